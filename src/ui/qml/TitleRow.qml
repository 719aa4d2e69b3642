import QtQuick

// Dialog title row: icon and title at left, "✕" at right, a rule under it.
Item {
    id: row
    property string icon
    property color iconColor: Theme.accent
    property real iconSize: 16
    property string title
    property int titleSize: 14
    property bool closable: true
    signal closed()
    width: parent ? parent.width : 0
    implicitHeight: Math.max(titleText.implicitHeight, 24) + 12

    Row {
        spacing: 8
        Icon { visible: row.icon !== ""; name: row.icon; size: row.iconSize; color: row.iconColor; anchors.verticalCenter: parent.verticalCenter }
        Text { textFormat: Text.PlainText; id: titleText; text: row.title; color: Theme.text; font.pixelSize: row.titleSize; font.bold: true; font.family: Theme.sansFamily; anchors.verticalCenter: parent.verticalCenter }
    }
    PushButton {
        objectName: "closeButton"
        visible: row.closable
        anchors.right: parent.right
        width: 24; height: 24
        onClicked: row.closed()
        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "✕"; color: parent.hovered ? Theme.text : Theme.muted; font.pixelSize: 14 }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.white10 }
}
