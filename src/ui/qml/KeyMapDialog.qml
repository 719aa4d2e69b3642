import QtQuick
import Tillora.App

// F1: every key of the counter and what it does; Escape or F1 closes it.
DialogFrame {
    id: dialog
    shade: 0.7; maxWidth: 440; gap: 12

    TitleRow { icon: "search"; title: "Keys"; onClosed: PosApp.showKeyMap = false }
    Column {
        objectName: "keyRows"
        width: parent.width
        spacing: 6
        Repeater {
            model: PosApp.keyMap
            delegate: Item {
                required property var modelData
                objectName: "keyRow"
                width: parent ? parent.width : 0; height: 22
                Rectangle {
                    id: keyCap
                    width: 150; height: 22; radius: 6
                    color: Theme.alpha(Theme.surface, 0.6)
                    border.width: 1; border.color: Theme.white10
                    Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: modelData.keys; color: Theme.text; font.pixelSize: 11; font.weight: Font.DemiBold; font.family: Theme.monoFamily }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.left: keyCap.right; anchors.leftMargin: 12; anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: modelData.action
                    color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily
                }
            }
        }
    }
}
