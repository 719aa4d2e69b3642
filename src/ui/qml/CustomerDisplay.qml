import QtQuick
import QtQuick.Window
import Tillora.App

// The second window, for the screen the customer faces. It takes no keys and no clicks: the
// cashier's window keeps the keyboard.
Window {
    id: window
    title: "Tillora - Customer"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
    color: Theme.bg
    CustomerScreen { anchors.fill: parent; enabled: false }
}
