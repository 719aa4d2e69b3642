import QtQuick
import QtQuick.Controls.Basic
import Tillora.App

// The back office's device sessions with a revoke button each.
DialogFrame {
    id: dialog
    readonly property var devices: PosApp.deviceSessions
    shade: 0.75; maxWidth: 448; gap: 16

    TitleRow { icon: "monitor"; title: "Active Terminal Sessions"; onClosed: dialog.devices.showDevicesModal = false }
    Text {
        textFormat: Text.PlainText
        id: actionMessage
        visible: dialog.devices.deviceActionMessage !== ""
        text: dialog.devices.deviceActionMessage
        color: Theme.accent; font.pixelSize: 12; font.family: Theme.sansFamily
        Pulsing { target: actionMessage }
    }
    Item {
        visible: dialog.devices.isFetchingDevices
        width: parent.width; height: 16 + 64
        Row {
            anchors.centerIn: parent; spacing: 8
            Spinner { size: 16; color: Theme.accent }
            Text { textFormat: Text.PlainText; text: "Loading device sessions from backend..."; color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily }
        }
    }
    ListView {
        objectName: "deviceList"
        visible: !dialog.devices.isFetchingDevices
        width: parent.width
        height: Math.min(240, contentHeight)
        clip: true; spacing: 8
        model: dialog.devices.devicesList
        ScrollBar.vertical: ThinScrollBar {}
        delegate: GlassPanel {
            required property var modelData
            width: ListView.view.width
            radius: 12
            implicitHeight: entryText.implicitHeight + 24
            Column {
                id: entryText
                x: 12; y: 12; spacing: 2
                Row {
                    spacing: 6
                    Text { textFormat: Text.PlainText; text: modelData.device_name || modelData.name || "Terminal Session"; color: Theme.text; font.bold: true; font.pixelSize: 12; font.family: Theme.sansFamily }
                    Rectangle {
                        visible: modelData.is_current === true
                        radius: 4; color: Theme.alpha(Theme.accent, 0.2)
                        width: tagText.implicitWidth + 12; height: tagText.implicitHeight + 4
                        Text { textFormat: Text.PlainText; id: tagText; anchors.centerIn: parent; text: "THIS TERMINAL"; color: Theme.accent; font.pixelSize: 9; font.bold: true; font.family: Theme.sansFamily }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: "IP: " + (modelData.ip_address || "127.0.0.1") + "        Last active: " + (modelData.last_active || "Now")
                    color: Theme.muted; font.pixelSize: 10; font.family: Theme.sansFamily
                }
            }
            PushButton {
                objectName: "revoke"
                anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter
                width: revokeText.implicitWidth + 20; height: revokeText.implicitHeight + 8; radius: 8
                color: Theme.alpha(Theme.danger, hovered ? 0.4 : 0.2)
                onClicked: PosApp.session.revokeDeviceSession(modelData.id !== undefined && modelData.id !== null ? modelData.id : modelData.token_id)
                Text { textFormat: Text.PlainText; id: revokeText; anchors.centerIn: parent; text: "Revoke"; color: Theme.danger; font.pixelSize: 11; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
            }
        }
    }
    PushButton {
        objectName: "devicesDone"
        width: parent.width; height: 36; radius: 12
        color: hovered ? Theme.alpha(Theme.surface, 0.7) : Theme.surface
        onClicked: dialog.devices.showDevicesModal = false
        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Done"; color: Theme.text; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
    }
}
