import QtQuick
import QtQuick.Controls.Basic

// A drawn button: hover, the press effect, an optional tooltip, and a state that takes no clicks.
Rectangle {
    id: root
    property alias hovered: area.containsMouse
    property alias pressed: area.pressed
    property string tooltip
    property bool takesClicks: true
    property bool pressEffect: true
    signal clicked()

    color: "transparent"
    scale: pressEffect && area.pressed && takesClicks ? 0.96 : 1
    Behavior on scale { NumberAnimation { duration: 100; easing.type: Easing.InOutQuad } }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.takesClicks ? Qt.PointingHandCursor : Qt.ForbiddenCursor
        onClicked: if (root.takesClicks) root.clicked()
    }

    ToolTip.visible: tooltip !== "" && area.containsMouse
    ToolTip.text: tooltip
    ToolTip.delay: 600
}
