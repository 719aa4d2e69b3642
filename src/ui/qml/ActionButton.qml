import QtQuick

// A full-width action: icon and label at left, a small tag at right.
PushButton {
    id: action
    property string icon
    property color iconColor: Theme.text
    property string label
    property color labelColor: Theme.text
    property bool strong: false
    property string tag
    property color tagColor: Theme.muted
    property color fill: Theme.alpha(Theme.surface, 0.5)
    property color hoverFill: Theme.surface
    property real verticalPadding: 10
    width: parent ? parent.width : 0
    implicitHeight: Math.max(label.implicitHeight, 16) + 2 * verticalPadding
    radius: 12
    color: hovered ? hoverFill : fill
    border.width: 1
    border.color: Theme.white10
    Row {
        x: 16; anchors.verticalCenter: parent.verticalCenter; spacing: 8
        Icon { name: action.icon; size: 16; color: action.iconColor; anchors.verticalCenter: parent.verticalCenter }
        // Never under the tag: a label too long for the row is elided.
        Text { textFormat: Text.PlainText; id: label; width: Math.min(implicitWidth, action.width - 16 - 16 - 8 - tagText.implicitWidth - 12 - 24); elide: Text.ElideRight; text: action.label; color: action.labelColor; font.pixelSize: 12; font.weight: action.strong ? Font.Bold : Font.DemiBold; font.family: Theme.sansFamily; anchors.verticalCenter: parent.verticalCenter }
    }
    Text { textFormat: Text.PlainText; id: tagText; anchors.right: parent.right; anchors.rightMargin: 16; anchors.verticalCenter: parent.verticalCenter; text: action.tag; color: action.tagColor; font.pixelSize: 10; font.family: Theme.sansFamily }
}
