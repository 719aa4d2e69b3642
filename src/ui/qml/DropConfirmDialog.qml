import QtQuick
import Tillora.App

// Asks before a basket's lines are dropped (Clear, Delete): Keep is the safe answer and Escape's.
DialogFrame {
    id: dialog
    readonly property var drops: PosApp.drops
    shade: 0.7; maxWidth: 384; gap: 16
    initialFocus: keep

    Row {
        width: parent.width
        spacing: 12
        Rectangle {
            width: 40; height: 40; radius: 20
            color: Theme.alpha(Theme.danger, 0.2)
            Icon { anchors.centerIn: parent; name: "trash"; size: 22; color: Theme.danger }
        }
        Text {
            objectName: "dropQuestion"
            width: parent.width - 52
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText; wrapMode: Text.Wrap
            text: dialog.drops.question
            color: Theme.text; font.pixelSize: 14; font.weight: Font.DemiBold; font.family: Theme.sansFamily
        }
    }
    Row {
        width: parent.width
        spacing: 8
        PushButton {
            id: keep
            objectName: "keepLines"
            width: (parent.width - 8) / 2; height: 40; radius: 12
            color: hovered || activeFocus ? Theme.surface : Theme.alpha(Theme.surface, 0.5)
            border.width: 1; border.color: activeFocus ? Theme.accent : Theme.white10
            onClicked: dialog.drops.cancel()
            Keys.onEscapePressed: dialog.drops.cancel()
            Keys.onReturnPressed: dialog.drops.cancel()
            Keys.onEnterPressed: dialog.drops.cancel()
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Keep"; color: Theme.text; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
        PushButton {
            objectName: "dropLines"
            width: (parent.width - 8) / 2; height: 40; radius: 12
            color: Theme.alpha(Theme.danger, hovered ? 0.9 : 1)
            onClicked: dialog.drops.confirm()
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Drop"; color: "white"; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
    }
}
