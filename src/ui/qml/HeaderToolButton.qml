import QtQuick

// A header tool: glass button with an icon and a label hidden on narrow windows.
PushButton {
    id: root
    property string icon
    property color iconColor: Theme.accent
    property real iconSize: 16
    property string label
    property color labelColor: Theme.text
    property bool showLabel: true
    property bool spinning: false

    radius: 12
    implicitHeight: 36
    implicitWidth: row.implicitWidth + 20
    color: hovered ? Theme.glassHoverFill : Theme.card
    border.width: 1
    border.color: hovered ? Theme.glassHoverBorder : Theme.glassBorder
    Behavior on color { ColorAnimation { duration: 200 } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Icon {
            id: glyph
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: root.iconSize
            color: root.iconColor
            RotationAnimator on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite; running: root.spinning }
            Binding on rotation { when: !root.spinning; value: 0 }
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            visible: root.showLabel && root.label !== ""
            text: root.label
            color: root.labelColor
            font.family: Theme.sansFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
