import QtQuick
import QtQuick.Controls.Basic
import Tillora.App

// The queued sales in queue order; empties in front of the cashier when a sync sends them.
DialogFrame {
    id: dialog
    readonly property var sales: PosApp.pendingSales
    shade: 0.7; maxWidth: 512; gap: 16

    TitleRow { icon: "clock"; iconColor: Theme.warning; title: "Unsynced Orders"; onClosed: dialog.sales.pending_sales_modal = false }
    Rectangle {
        objectName: "noPendingSales"
        visible: dialog.sales.count === 0
        width: parent.width
        radius: 12
        color: Theme.alpha(Theme.surface, 0.3)
        border.width: 1; border.color: Theme.white10
        implicitHeight: 48
        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "No unsynced sales right now."; color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily }
    }
    ListView {
        objectName: "pendingList"
        visible: dialog.sales.count > 0
        width: parent.width
        height: Math.min(288, contentHeight)
        clip: true; spacing: 8
        model: dialog.sales.pending_sales
        ScrollBar.vertical: ThinScrollBar {}
        delegate: Rectangle {
            required property string customer
            required property string totalText
            required property var payment_method
            required property string createdAt
            required property string itemsText
            required property string lastAnswer
            width: ListView.view.width
            radius: 12
            color: Theme.alpha(Theme.surface, 0.4)
            border.width: 1; border.color: Theme.white10
            implicitHeight: lines.implicitHeight + 24
            Column {
                id: lines
                x: 12; y: 12; width: parent.width - 24
                Item {
                    width: parent.width; height: 18
                    Text { textFormat: Text.PlainText; text: customer; color: Theme.text; font.weight: Font.DemiBold; font.pixelSize: 12; font.family: Theme.sansFamily }
                    Text { textFormat: Text.PlainText; anchors.right: parent.right; text: totalText; color: Theme.warning; font.pixelSize: 12; font.family: Theme.sansFamily }
                }
                Item { width: 1; height: 4 }
                Item {
                    width: parent.width; height: 16
                    Text { textFormat: Text.PlainText; text: payment_method || "cash"; color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily }
                    Text { textFormat: Text.PlainText; anchors.right: parent.right; text: createdAt; color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily }
                }
                Item { width: 1; height: 8 }
                Text { textFormat: Text.PlainText; text: itemsText; color: Theme.muted; font.pixelSize: 10; font.family: Theme.sansFamily }
                Text {
                    textFormat: Text.PlainText
                    objectName: "pendingLastAnswer"
                    visible: lastAnswer !== ""
                    width: parent.width; wrapMode: Text.Wrap; topPadding: 4
                    text: lastAnswer; color: Theme.danger; font.pixelSize: 10; font.family: Theme.sansFamily
                }
            }
        }
    }
    Row {
        width: parent.width
        spacing: 8
        PushButton {
            objectName: "pendingSyncNow"
            width: parent.width - closePending.width - 8; height: 36; radius: 12
            color: Theme.alpha(Theme.accent, hovered ? 0.9 : 1)
            onClicked: { dialog.sales.pending_sales_modal = false; dialog.sales.manualSyncTrigger() }
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Sync Now"; color: Theme.inkOnAccent; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
        PushButton {
            id: closePending
            objectName: "closePending"
            width: 80; height: 36; radius: 12
            color: Theme.surface
            border.width: 1; border.color: Theme.white10
            onClicked: dialog.sales.pending_sales_modal = false
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Close"; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
    }
}
