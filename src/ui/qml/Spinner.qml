import QtQuick

// Spinning ring: one turn a second.
Item {
    id: root
    property real size: 16
    property color color: "white"
    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Theme.alpha(root.color, 0.3)
    }
    Rectangle {
        width: root.size / 3
        height: 2
        radius: 1
        color: root.color
        x: root.size / 2
        y: 0
    }
    RotationAnimator on rotation {
        from: 0; to: 360; duration: 1000; loops: Animation.Infinite; running: root.visible
    }
}
