import QtQuick
import Tillora.App

// Who is signed in, this terminal, the sync state, and the session actions.
DialogFrame {
    id: dialog
    readonly property var devices: PosApp.deviceSessions
    readonly property var staff: PosApp.authStore.staff
    shade: 0.7; maxWidth: 384; gap: 16

    TitleRow { icon: "user-circle"; title: "Session & Device Controls"; onClosed: dialog.devices.showLogoutModal = false }
    Rectangle {
        width: parent.width
        radius: 12
        color: Theme.alpha(Theme.surface, 0.4)
        implicitHeight: details.implicitHeight + 24
        Column {
            id: details
            x: 12; y: 12; width: parent.width - 24; spacing: 4
            DetailRow { label: "Active Operator:"; value: dialog.staff && dialog.staff.name ? dialog.staff.name : ""; strong: true }
            DetailRow { label: "Terminal ID:"; value: PosApp.authStore.deviceName; mono: true; valueColor: Theme.accent }
            DetailRow {
                objectName: "syncState"
                label: "Sync State:"; value: PosApp.sync_statusText; strong: true
                valueColor: PosApp.sync_statusBadgeClass.token === "pos-danger" ? Theme.danger : Theme.success
            }
        }
    }
    Column {
        width: parent.width
        spacing: 8
        ActionButton { objectName: "lockTerminal"; icon: "lock"; iconColor: Theme.warning; label: "Lock Terminal (Keep Offline Session)"; tag: "Quick Lock"; onClicked: PosApp.session.lockTerminal() }
        ActionButton { objectName: "openDevices"; icon: "monitor"; iconColor: Theme.accent; label: "Active Devices & Terminals"; tag: "Manage"; tagColor: Theme.accentText; onClicked: PosApp.session.openDevicesModal() }
        ActionButton {
            objectName: "logoutTerminal"
            icon: "logout"; iconColor: Theme.danger; label: "Logout Current Terminal"; labelColor: Theme.dangerText; tag: "POST /logout"; tagColor: Theme.dangerText
            fill: Theme.alpha(Theme.danger, 0.15); hoverFill: Theme.alpha(Theme.danger, 0.25); border.color: Theme.alpha(Theme.danger, 0.3)
            onClicked: PosApp.session.logoutCurrentTerminal()
        }
        ActionButton {
            objectName: "logoutAll"
            icon: "trash"; iconColor: Theme.danger; label: "Revoke All User Sessions"; labelColor: Theme.dangerText; strong: true; tag: "POST /logout-all"; tagColor: Theme.dangerText
            verticalPadding: 8
            fill: Theme.alpha(Theme.danger, 0.25); hoverFill: Theme.alpha(Theme.danger, 0.35); border.color: Theme.alpha(Theme.danger, 0.5)
            onClicked: PosApp.session.logoutAllDevices()
        }
    }
    PushButton {
        objectName: "closeSession"
        width: parent.width; height: 32; radius: 12
        color: Theme.surface
        onClicked: dialog.devices.showLogoutModal = false
        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Close"; color: parent.hovered ? Theme.text : Theme.muted; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
    }
}
