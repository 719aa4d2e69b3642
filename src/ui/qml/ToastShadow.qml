import QtQuick
import Qt5Compat.GraphicalEffects

// A notification's lighter shadow (made on demand, like the card's).
DropShadow {
    verticalOffset: 20
    radius: 25
    samples: 51
    spread: 0
    color: Qt.rgba(0, 0, 0, 0.1)
    transparentBorder: true
}
