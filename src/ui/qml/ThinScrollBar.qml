import QtQuick
import QtQuick.Controls.Basic

// Thin themed scroll bar: 6 wide (or high), thumb radius 3.
ScrollBar {
    id: bar
    implicitWidth: 6
    implicitHeight: 6
    padding: 0
    minimumSize: 0.05
    policy: ScrollBar.AsNeeded
    visible: size < 1
    background: Rectangle { color: Theme.scrollTrack; radius: 3 }
    contentItem: Rectangle {
        radius: 3
        color: bar.hovered || bar.pressed ? Theme.scrollThumbHover : Theme.scrollThumb
    }
}
