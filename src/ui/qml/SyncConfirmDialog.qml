import QtQuick
import Tillora.App

// Asks before the queue is sent; follows the connection while open.
DialogFrame {
    id: dialog
    readonly property var sales: PosApp.pendingSales
    readonly property bool canSync: !sales.isSyncing && PosApp.isOnlineMode
    shade: 0.7; maxWidth: 384; gap: 16

    Row {
        width: parent.width
        spacing: 12
        Rectangle {
            width: 40; height: 40; radius: 20
            color: Theme.alpha(Theme.accent, 0.2)
            Icon { anchors.centerIn: parent; name: "refresh"; size: 24; color: Theme.accent }
        }
        Column {
            width: parent.width - 52
            spacing: 4
            Text { textFormat: Text.PlainText; text: "Sync Pending Sales?"; color: Theme.text; font.pixelSize: 16; font.bold: true; font.family: Theme.sansFamily }
            Text {
                // Markup of our own around a number: nothing from outside reaches it.
                objectName: "syncConfirmText"
                width: parent.width; wrapMode: Text.Wrap; textFormat: Text.StyledText
                text: "You have <b><font color='" + Theme.accent + "'>" + dialog.sales.count + "</font></b> sale(s) waiting to be synced to the server."
                color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily
            }
        }
    }
    Rectangle {
        width: parent.width
        radius: 12
        color: Theme.alpha(Theme.surface, 0.4)
        implicitHeight: rows.implicitHeight + 24
        Column {
            id: rows
            x: 12; y: 12; width: parent.width - 24; spacing: 4
            DetailRow { objectName: "connection"; label: "Status:"; value: PosApp.isOnlineMode ? "🟢 Connected" : "🔴 Offline"; valueColor: PosApp.isOnlineMode ? Theme.success : Theme.danger; strong: true }
            DetailRow { label: "Pending:"; value: dialog.sales.count + " transaction(s)"; valueColor: Theme.accent; strong: true }
        }
    }
    Row {
        width: parent.width
        spacing: 8
        PushButton {
            objectName: "cancelSync"
            width: (parent.width - 8) / 2; height: 40; radius: 12
            color: hovered ? Theme.surface : Theme.alpha(Theme.surface, 0.5)
            border.width: 1; border.color: Theme.white10
            onClicked: dialog.sales.showSyncConfirmationModal = false
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Cancel"; color: Theme.text; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
        GradientButton {
            objectName: "syncNow"
            width: (parent.width - 8) / 2; implicitHeight: 40
            text: "Sync Now"; busyText: "Syncing..."
            busy: dialog.sales.isSyncing
            takesClicks: dialog.canSync
            onClicked: dialog.sales.confirmAutoSync()
        }
    }
}
