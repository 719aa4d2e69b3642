import QtQuick
import QtQuick.Layouts
import Tillora.App

// Header bar: branding with the sync status, the search field, and the tools.
GlassPanel {
    id: header
    property bool wide: true
    radius: 0
    implicitHeight: 64

    readonly property var staff: PosApp.authStore ? PosApp.authStore.staff : null
    readonly property string staffName: staff && staff.name ? String(staff.name) : ""
    readonly property string badgeToken: PosApp.sync_statusBadgeClass.token || "pos-muted"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16; anchors.rightMargin: 16
        anchors.topMargin: 12; anchors.bottomMargin: 12
        spacing: 16

        Row {
            spacing: 12
            Layout.maximumWidth: header.width * 0.3
            Item {
                width: 40; height: 40
                SoftGlow { target: brandTile }
                Rectangle {
                    id: brandTile
                    width: 40; height: 40; radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.accent }
                        GradientStop { position: 1; color: Theme.accent2 }
                    }
                    Icon { anchors.centerIn: parent; name: "calculator"; size: 20; color: "white" }
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, header.width * 0.3 - 52)
                Text {
                    textFormat: Text.PlainText
                    id: storeName
                    objectName: "storeName"
                    width: parent.width
                    text: PosApp.config.store_name
                    font.family: Theme.sansFamily; font.pixelSize: 20; font.bold: true
                    color: Theme.accent
                    elide: Text.ElideRight
                    // Its letters are filled with the accent gradient where shaders are available.
                    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                    layer.effect: layer.enabled ? Qt.createComponent("AccentTextFill.qml") : null
                }
                Row {
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        objectName: "terminalName"
                        text: PosApp.authStore && PosApp.authStore.deviceName !== "" ? PosApp.authStore.deviceName : "Tillora Terminal"
                        font.family: Theme.monoFamily; font.pixelSize: 11
                        color: Theme.muted
                    }
                    Rectangle {
                        id: statusDot
                        objectName: "statusDot"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8; height: 8; radius: 4
                        color: Theme.token(header.badgeToken)
                        Pulsing { target: statusDot; running: PosApp.sync_statusBadgeClass.pulsing === true }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "syncStatusText"
                        text: PosApp.sync_statusText
                        font.family: Theme.sansFamily; font.pixelSize: 11; font.weight: Font.Medium
                        color: Theme.muted
                    }
                    Text {
                        objectName: "queueSummary"
                        visible: text !== ""
                        text: PosApp.pendingSales.waitingSummary
                        textFormat: Text.PlainText
                        font.family: Theme.sansFamily; font.pixelSize: 11
                        font.weight: PosApp.pendingSales.waitingOverdue ? Font.DemiBold : Font.Medium
                        color: PosApp.pendingSales.waitingOverdue ? Theme.warning : Theme.muted
                    }
                }
            }
        }

        Item { Layout.fillWidth: true; Layout.fillHeight: true
            StyledField {
                id: search
                objectName: "searchField"
                anchors.centerIn: parent
                width: Math.min(448, parent.width)
                leftPadding: 36
                textSize: 14
                focusRing: true
                placeholderText: "Search product name or price..."
                text: PosApp.catalog.search
                onTextEdited: PosApp.catalog.search = text
                Icon { name: "search"; size: 16; color: Theme.muted; x: 12; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        Row {
            spacing: 8
            HeaderToolButton {
                objectName: "verifyButton"
                icon: "shield-check"; tooltip: "Verify Auth Token"
                onClicked: PosApp.session.triggerManualVerification()
            }
            HeaderToolButton {
                objectName: "themeButton"
                icon: PosApp.appearance.is_dark ? "moon" : "sun"; iconSize: 20; tooltip: "Toggle Theme"
                onClicked: PosApp.appearance.toggleTheme()
            }
            HeaderToolButton {
                objectName: "syncButton"
                readonly property color tone: PosApp.isOnlineMode ? Theme.accent : Theme.danger
                icon: "refresh"
                spinning: PosApp.pendingSales.isSyncing
                iconColor: PosApp.pendingSales.isSyncing ? tone : Theme.accent
                label: PosApp.syncButtonText
                labelColor: tone
                // Sales waiting and the lane offline are said at every width; "Synced" only where there is room.
                showLabel: header.wide || PosApp.syncButtonText !== "Synced"
                tooltip: PosApp.isOnlineMode ? "Connected - Click to sync pending sales" : "Offline - Waiting for connection"
                onClicked: PosApp.pendingSales.manualSyncTrigger()
            }
            HeaderToolButton {
                objectName: "pendingButton"
                icon: "clock"; iconColor: Theme.warning; label: "Pending"; showLabel: header.wide
                onClicked: PosApp.pendingSales.openpending_salesModal()
            }
            HeaderToolButton {
                objectName: "journalButton"
                // Labelled only where the search field keeps its room beside it.
                icon: "search"; label: "Journal"; tooltip: "Sales Journal"; showLabel: header.wide && header.width >= 1400
                onClicked: PosApp.journal.openJournal()
            }
            HeaderToolButton {
                objectName: "shiftButton"
                icon: "bar-chart"; label: "Shift Stats"; showLabel: header.wide
                onClicked: PosApp.checkout.showShiftModal = true
            }
            PushButton {
                id: badge
                objectName: "sessionBadge"
                radius: 12
                implicitHeight: 36
                implicitWidth: badgeRow.implicitWidth + 20
                color: hovered ? Theme.glassHoverFill : Theme.card
                border.width: 1
                border.color: hovered ? Theme.glassHoverBorder : Theme.glassBorder
                onClicked: PosApp.deviceSessions.showLogoutModal = true
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        width: 24; height: 24; radius: 12
                        anchors.verticalCenter: parent.verticalCenter
                        color: Theme.alpha(Theme.accent, 0.2)
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: header.staffName.charAt(0)
                            color: Theme.accentText; font.bold: true
                            font.family: Theme.sansFamily; font.pixelSize: 12
                        }
                    }
                    Column {
                        visible: header.wide
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            textFormat: Text.PlainText
                            objectName: "staffName"
                            text: header.staffName
                            color: Theme.text; font.bold: true
                            font.family: Theme.sansFamily; font.pixelSize: 12
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: header.staff ? (header.staff.role ? String(header.staff.role) : "Cashier") : ""
                            color: Theme.muted
                            font.family: Theme.sansFamily; font.pixelSize: 10
                        }
                    }
                    Icon { anchors.verticalCenter: parent.verticalCenter; name: "chevron-down"; size: 16; color: Theme.muted }
                }
            }
        }
    }
}
