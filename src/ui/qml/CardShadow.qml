import QtQuick
import Qt5Compat.GraphicalEffects

// The large soft shadow under a card. A layer effect made on demand, so the effects module is
// loaded only where shaders draw it.
DropShadow {
    verticalOffset: 25
    radius: 50
    samples: 101
    spread: 0
    color: Qt.rgba(0, 0, 0, 0.25)
    transparentBorder: true
}
