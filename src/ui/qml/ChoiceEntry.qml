import QtQuick

// One branch, store or staff entry: name over its detail, the action word at the right.
PushButton {
    id: entry
    property string title
    property string detail
    property string action: "Select"
    property int titleSize: 16
    radius: 8
    // The light theme's card is pale: a fifth of black there left the muted texts unreadable.
    color: Theme.dark ? Qt.rgba(0, 0, 0, 0.2) : Qt.rgba(0, 0, 0, 0.05)
    border.width: 1
    border.color: hovered ? Theme.alpha(Theme.accent, 0.5) : Theme.white10
    implicitHeight: texts.implicitHeight + 16
    pressEffect: false
    Column {
        id: texts
        x: 12; anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 80
        Text { textFormat: Text.PlainText; width: parent.width; elide: Text.ElideRight; text: entry.title; color: Theme.text; font.pixelSize: entry.titleSize; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        Text { textFormat: Text.PlainText; width: parent.width; elide: Text.ElideRight; text: entry.detail; color: Theme.muted; font.pixelSize: 10; font.family: Theme.sansFamily }
    }
    Text { textFormat: Text.PlainText; anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: entry.action; color: Theme.accentText; font.pixelSize: 10; font.family: Theme.sansFamily }
}
