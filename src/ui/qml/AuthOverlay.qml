import QtQuick
import QtQuick.Controls.Basic
import Tillora.App

// The authentication overlay: pairing, activation, the three choices and the PIN, in one card.
Item {
    id: overlay
    property QtObject cameraDevice: null
    readonly property var auth: PosApp.authStore
    readonly property var steps: PosApp.activationSteps
    readonly property var signIn: PosApp.signIn
    readonly property var passwordErrors: signIn.loginErrors.password
    readonly property string passwordError: passwordErrors && passwordErrors.length > 0 ? passwordErrors[0] : ""
    // The minimum window is 650 high: there the card drops its emblem and tightens, so the PIN
    // pad's last row is on screen without scrolling.
    readonly property bool compact: height < 760

    property Item blurSource: null
    onVisibleChanged: if (visible) pop.restart()
    Backdrop { anchors.fill: parent; blurSource: overlay.blurSource; shade: 0.85; blurRadius: 24 }
    PopIn { id: pop; target: overlay }

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: Math.max(height, card.height)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        GlassPanel {
            id: card
            objectName: "authCard"
            // The large soft shadow, where shaders are available.
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: layer.enabled ? Qt.createComponent("CardShadow.qml") : null
            width: Math.min(448, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (parent.height - height) / 2)
            height: sections.implicitHeight + 48

            Column {
                id: sections
                x: 24; y: 24; width: parent.width - 48
                spacing: overlay.compact ? 10 : 20

                Column {
                    width: parent.width
                    Item {
                        visible: !overlay.compact
                        width: 48; height: 48
                        anchors.horizontalCenter: parent.horizontalCenter
                        SoftGlow { target: lockTile; radiusOfTarget: 16 }
                        Rectangle {
                            id: lockTile
                            width: 48; height: 48; radius: 16
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: Theme.accent }
                                GradientStop { position: 1; color: Theme.accent2 }
                            }
                            Icon { anchors.centerIn: parent; name: "lock"; size: 28; color: "white" }
                        }
                    }
                    Item { visible: !overlay.compact; width: 1; height: 8 }
                    Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "Ledgerline POS Authentication"; color: Theme.text; font.pixelSize: 18; font.bold: true; font.family: Theme.sansFamily }
                    Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "Offline-First Point of Sale Terminal"; color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily }
                }

                Rectangle {
                    objectName: "reauthBanner"
                    visible: overlay.auth.session_status === "reauth_required"
                    width: parent.width
                    radius: 12
                    color: Theme.alpha(Theme.danger, 0.15)
                    border.width: 1; border.color: Theme.alpha(Theme.danger, 0.4)
                    implicitHeight: bannerText.implicitHeight + 24
                    Icon { x: 12; y: 12; name: "alert"; size: 16; color: Theme.danger }
                    Column {
                        id: bannerText
                        x: 36; y: 12; width: parent.width - 48
                        spacing: 2
                        Text { textFormat: Text.PlainText; text: "Re-authentication Required"; color: Theme.dangerText; font.bold: true; font.pixelSize: 12; font.family: Theme.sansFamily }
                        Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: "Session expired or invalid token (401). Unsynced offline sales transactions are preserved safely."; color: Theme.text; font.pixelSize: 11; font.family: Theme.sansFamily }
                    }
                }

                Rectangle {
                    objectName: "generalError"
                    // Under the PIN pad its room is kept while empty: a refusal must not move the
                    // keys under the cashier's next tap.
                    visible: overlay.signIn.loginGeneralError !== "" || overlay.steps.showPinPad
                    opacity: overlay.signIn.loginGeneralError !== "" ? 1 : 0
                    width: parent.width
                    radius: 12
                    color: Theme.alpha(Theme.danger, 0.2)
                    border.width: 1; border.color: Theme.alpha(Theme.danger, 0.4)
                    // Room for two lines, which the back office's refusals fit in.
                    implicitHeight: Math.max(generalText.implicitHeight, overlay.steps.showPinPad ? 2 * generalLine.height : 0) + 24
                        + (pairAgain.visible ? pairAgain.height + 8 : 0)
                    FontMetrics { id: generalLine; font: generalText.font }
                    Text { textFormat: Text.PlainText; id: generalText; x: 12; y: 12; width: parent.width - 24; wrapMode: Text.Wrap; text: overlay.signIn.loginGeneralError; color: Theme.dangerText; font.pixelSize: 12; font.family: Theme.sansFamily }
                    // The remedy beside the refusal, where it shows at every window size.
                    PushButton {
                        id: pairAgain
                        objectName: "pairAgain"
                        visible: overlay.signIn.terminalRefused && overlay.steps.showPinPad
                        takesClicks: !overlay.signIn.isLoggingIn
                        x: 12; y: parent.height - height - 12
                        width: parent.width - 24; height: 36; radius: 12
                        color: hovered && takesClicks ? Theme.alpha(Theme.danger, 0.25) : "transparent"
                        border.width: 1; border.color: Theme.alpha(Theme.danger, 0.6)
                        onClicked: PosApp.session.checkPairing()
                        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Pair This Terminal Again"; color: parent.takesClicks ? Theme.dangerText : Theme.muted; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    }
                }

                Column {
                    objectName: "pairingForm"
                    visible: !overlay.auth.isPaired
                    width: parent.width
                    spacing: 8
                    Row {
                        spacing: 8
                        Text { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; text: "Camera:"; color: Theme.muted; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                        CameraChoice { width: sections.width - 70 }
                    }
                    Loader {
                        width: parent.width
                        active: PosApp.scanner.cameraScannerEnabled && !overlay.auth.isPaired
                        visible: active
                        Component.onCompleted: setSource("CameraBlock.qml", { width: Qt.binding(() => sections.width), registration: true, cameraDevice: Qt.binding(() => overlay.cameraDevice) })
                    }
                    Text { textFormat: Text.PlainText; text: "Pairing code"; color: Theme.muted; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    StyledField {
                        id: pairingCode
                        objectName: "pairingCode"
                        width: parent.width
                        mono: true
                        focusRing: true
                        placeholderText: "Type or scan the pairing code, then Enter"
                        Keys.onReturnPressed: submit()
                        Keys.onEnterPressed: submit()
                        // Kept (and selected) while the code is checked, so a refused one can be corrected.
                        function submit() {
                            PosApp.session.submitPairingCode(text)
                            selectAll()
                        }
                        Connections {
                            target: overlay.auth
                            function onPairingChanged() { if (overlay.auth.isPaired) pairingCode.clear() }
                        }
                    }
                    Text { textFormat: Text.PlainText; visible: overlay.passwordError !== ""; text: overlay.passwordError; color: Theme.danger; font.pixelSize: 10; font.family: Theme.sansFamily }
                    Text {
                        objectName: "keptSales"
                        textFormat: Text.PlainText
                        visible: text !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: PosApp.pendingSales.keptSalesNote
                        color: Theme.warning
                        font.pixelSize: 11
                        font.family: Theme.sansFamily
                    }
                    Item { width: 1; height: 8 }
                    GradientButton {
                        objectName: "registerButton"
                        width: parent.width
                        text: "Authenticate & Register Terminal"
                        busy: overlay.signIn.isLoggingIn
                        onClicked: PosApp.session.registerTerminal(pairingCode.text)
                    }
                }

                Column {
                    objectName: "activation"
                    visible: overlay.auth.isPaired
                    width: parent.width
                    spacing: overlay.compact ? 8 : 16

                    ListView {
                        objectName: "branchList"
                        visible: overlay.steps.showBranchList
                        width: parent.width
                        height: Math.min(128, contentHeight)
                        clip: true; spacing: 8
                        model: overlay.auth.branches || []
                        ScrollBar.vertical: ThinScrollBar {}
                        delegate: ChoiceEntry {
                            required property var modelData
                            required property int index
                            width: ListView.view.width
                            title: modelData.name || ""; detail: modelData.address || ""; action: "Use"
                            onClicked: PosApp.session.set_device_branche(index)
                        }
                    }
                    ListView {
                        objectName: "storeList"
                        visible: overlay.steps.showStoreList
                        width: parent.width
                        height: Math.min(128, contentHeight)
                        clip: true; spacing: 8
                        model: overlay.auth.stores || []
                        ScrollBar.vertical: ThinScrollBar {}
                        delegate: ChoiceEntry {
                            required property var modelData
                            required property int index
                            width: ListView.view.width
                            title: modelData.name || ""; detail: modelData.address || ""
                            onClicked: PosApp.session.set_device_store(index)
                        }
                    }
                    Rectangle {
                        objectName: "staffPanel"
                        visible: overlay.steps.showStaffPanel
                        width: parent.width
                        radius: 12
                        color: Theme.alpha(Theme.surface, 0.5)
                        border.width: 1; border.color: Theme.white10
                        implicitHeight: staffColumn.implicitHeight + 24
                        Column {
                            id: staffColumn
                            x: 12; y: 12; width: parent.width - 24
                            spacing: 8
                            Item {
                                width: parent.width; height: 18
                                Text { textFormat: Text.PlainText; text: "Available Staff"; color: Theme.text; font.weight: Font.DemiBold; font.pixelSize: 12; font.family: Theme.sansFamily }
                                Text { textFormat: Text.PlainText; anchors.right: parent.right; text: "Loaded from API"; color: Theme.accentText; font.pixelSize: 10; font.family: Theme.sansFamily }
                            }
                            Repeater {
                                model: overlay.auth.staffs || []
                                ChoiceEntry {
                                    required property var modelData
                                    required property int index
                                    width: staffColumn.width
                                    titleSize: 12
                                    title: modelData.name || ""; detail: modelData.role || ""
                                    onClicked: PosApp.session.set_device_user(index)
                                }
                            }
                            PushButton {
                                objectName: "keepCashier"
                                visible: overlay.steps.switchingCashier
                                width: parent.width; height: 36; radius: 12
                                color: hovered ? Theme.surface : "transparent"
                                border.width: 1; border.color: Theme.white10
                                onClicked: PosApp.session.keepCashier()
                                Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Cancel"; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                            }
                        }
                    }
                    Loader {
                        objectName: "pinPadLoader"
                        width: parent.width
                        active: overlay.steps.showPinPad
                        visible: active
                        sourceComponent: PinPad { compact: overlay.compact }
                    }
                    // A column leaves out an item of no width, so the reserved line needs one.
                    Text { id: passwordText; visible: overlay.passwordError !== "" || overlay.steps.showPinPad; width: parent.width; height: Math.max(implicitHeight, passwordLine.height); text: overlay.passwordError; color: Theme.danger; font.pixelSize: 10; font.family: Theme.sansFamily
                        textFormat: Text.PlainText
                        FontMetrics { id: passwordLine; font: passwordText.font } }
                    PushButton {
                        objectName: "switchCashier"
                        // Another cashier is refused as this one was when the terminal itself is.
                        visible: overlay.steps.canSwitchCashier && overlay.steps.showPinPad && !overlay.signIn.terminalRefused
                        takesClicks: !overlay.signIn.isLoggingIn
                        width: parent.width; height: 36; radius: 12
                        color: hovered && takesClicks ? Theme.surface : "transparent"
                        border.width: 1; border.color: Theme.white10
                        onClicked: PosApp.session.switchCashier()
                        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Switch cashier"; color: parent.takesClicks ? Theme.text : Theme.muted; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    }
                    GradientButton {
                        objectName: "activateButton"
                        visible: overlay.steps.showActivationButton
                        width: parent.width
                        text: "Activate and Load Data"
                        busy: overlay.signIn.isLoggingIn
                        onClicked: PosApp.session.activate_and_load_data()
                    }
                }
            }
        }
    }
}
