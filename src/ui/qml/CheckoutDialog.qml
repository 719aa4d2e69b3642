import QtQuick
import QtQuick.Layouts
import Tillora.App

// Payment method, amount due, cash tendered and change, and the submit button.
DialogFrame {
    id: dialog
    readonly property var checkout: PosApp.checkout
    shade: 0.6; maxWidth: 448; gap: 20
    initialFocus: cashField

    Connections {
        target: dialog.checkout
        function onSelectedPaymentChanged() { dialog.takeKeyboard() }
    }

    // While the sale is being completed nothing in the dialog changes it: it was frozen at confirm.
    TitleRow { enabled: !dialog.checkout.isProcessing; icon: "wallet"; iconSize: 20; title: "Complete Payment"; titleSize: 16; onClosed: dialog.checkout.showCheckoutModal = false }

    Row {
        width: parent.width
        spacing: 8
        enabled: !dialog.checkout.isProcessing
        Repeater {
            model: [{ value: "cash", label: "Cash", icon: "wallet" }, { value: "card", label: "Credit Card", icon: "card" }, { value: "qr", label: "Digital QR", icon: "qr" }]
            PushButton {
                required property var modelData
                readonly property bool chosen: dialog.checkout.selectedPayment === modelData.value
                objectName: "method_" + modelData.value
                width: (parent.width - 16) / 3
                height: 68
                radius: 12
                border.width: 1
                border.color: chosen ? Theme.accent : Theme.controlBorder
                color: chosen ? Theme.alpha(Theme.accent, 0.2) : (hovered ? Theme.alpha(Theme.surface, 0.5) : "transparent")
                onClicked: dialog.checkout.selectedPayment = modelData.value
                Column {
                    anchors.centerIn: parent; spacing: 6
                    Icon { anchors.horizontalCenter: parent.horizontalCenter; name: modelData.icon; size: 20; color: parent.parent.chosen ? Theme.accent : Theme.muted }
                    Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: modelData.label; color: parent.parent.chosen ? Theme.accentText : Theme.muted; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                }
            }
        }
    }

    Rectangle {
        width: parent.width
        radius: 12
        color: Theme.alpha(Theme.surface, 0.4)
        implicitHeight: due.implicitHeight + 32
        Column {
            id: due
            anchors.centerIn: parent
            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "TOTAL AMOUNT DUE"; color: Theme.muted; font.pixelSize: 12; font.weight: Font.DemiBold; font.letterSpacing: 1; font.family: Theme.sansFamily }
            Text { textFormat: Text.PlainText; objectName: "amountDue"; anchors.horizontalCenter: parent.horizontalCenter; text: dialog.checkout.amountDueText; color: Theme.accent; font.pixelSize: 24; font.bold: true; font.family: Theme.monoFamily }
        }
    }

    Column {
        objectName: "cashPanel"
        visible: dialog.checkout.selectedPayment === "cash"
        width: parent.width
        spacing: 4
        Text { textFormat: Text.PlainText; text: "Cash Tendered (" + PosApp.config.currency + ")"; color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily }
        StyledField {
            id: cashField
            objectName: "cashField"
            width: parent.width
            mono: true; textSize: 18; font.bold: true
            enabled: !dialog.checkout.isProcessing
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: dialog.checkout.cashGiven
            onTextEdited: dialog.checkout.cashGiven = text
            Keys.onReturnPressed: if (dialog.checkout.canConfirm) dialog.checkout.processCheckout()
            Keys.onEnterPressed: if (dialog.checkout.canConfirm) dialog.checkout.processCheckout()
        }
        Text {
            objectName: "cashProblem"
            visible: text !== ""
            textFormat: Text.PlainText
            width: parent.width; wrapMode: Text.Wrap
            text: dialog.checkout.isProcessing ? "" : dialog.checkout.cashProblem
            color: Theme.danger; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily
        }
        Item { width: 1; height: 8 }
        Rectangle {
            width: parent.width
            radius: 12
            color: Theme.alpha(Theme.success, 0.1)
            border.width: 1; border.color: Theme.alpha(Theme.success, 0.3)
            implicitHeight: 48
            Text { textFormat: Text.PlainText; x: 12; anchors.verticalCenter: parent.verticalCenter; text: "Change Return:"; color: Theme.successText; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
            Text { textFormat: Text.PlainText; objectName: "changeText"; anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: dialog.checkout.changeText; color: Theme.successText; font.pixelSize: 18; font.bold: true; font.family: Theme.monoFamily }
        }
    }

    Rectangle {
        visible: dialog.checkout.selectedPayment !== "cash"
        width: parent.width
        radius: 12
        color: Theme.alpha(Theme.surface, 0.3)
        border.width: 1; border.color: Theme.white10
        implicitHeight: methodColumn.implicitHeight + 32
        Column {
            id: methodColumn
            anchors.centerIn: parent
            spacing: 8
            Icon {
                id: cardIcon
                visible: dialog.checkout.selectedPayment === "card"
                anchors.horizontalCenter: parent.horizontalCenter
                name: "card"; size: 32; strokeWidth: 1.5; color: Theme.accent
                Pulsing { target: cardIcon }
            }
            // The shop's own payment code, drawn with its quiet zone on white.
            Image {
                objectName: "paymentQr"
                visible: dialog.checkout.selectedPayment === "qr" && PosApp.paymentQrSource !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: 168; height: 168
                source: PosApp.paymentQrSource
                // Drawn once per setting: kept out of the shared picture cache, which outlives the window.
                cache: false
                fillMode: Image.PreserveAspectFit
                smooth: false
            }
            Text {
                objectName: "paymentQrReference"
                visible: dialog.checkout.selectedPayment === "qr" && PosApp.paymentQrSource !== ""
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.checkout.amountDueText + "  ·  Ref " + dialog.checkout.saleReference
                color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.monoFamily
            }
            Text {
                objectName: "methodHint"
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, dialog.width - 80); wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
                text: dialog.checkout.selectedPayment === "card" ? "Tap or insert card on wireless terminal reader"
                      : PosApp.paymentQrSource !== "" ? "Scan QR Code with mobile wallet app"
                      : "This shop has no QR payment set up: take another method, or set TILLORA_PAYMENT_QR."
                color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily
            }
            StyledField {
                id: approvalField
                objectName: "approvalCode"
                visible: dialog.checkout.selectedPayment === "card"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 220
                enabled: !dialog.checkout.isProcessing
                placeholderText: "Approval code (optional)"
                text: dialog.checkout.approvalCode
                onTextEdited: dialog.checkout.approvalCode = text
                Keys.onReturnPressed: if (dialog.checkout.canConfirm) dialog.checkout.processCheckout()
                Keys.onEnterPressed: if (dialog.checkout.canConfirm) dialog.checkout.processCheckout()
            }
            Text {
                objectName: "approvalCodeProblem"
                visible: text !== ""
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.checkout.approvalCodeProblem
                color: Theme.danger; font.pixelSize: 11; font.family: Theme.sansFamily
            }
        }
    }

    GradientButton {
        objectName: "submitSale"
        width: parent.width
        from: Theme.success; to: Qt.darker(Theme.success, 1.15); glow: Theme.successGlow; ink: Theme.inkOnStatus
        textSize: 14
        // Disabled, it says why.
        text: dialog.checkout.canConfirm || dialog.checkout.confirmProblem === "" ? "Confirm & Submit Sale" : "Confirm: " + dialog.checkout.confirmProblem
        busyText: "Processing..."
        busy: dialog.checkout.isProcessing
        takesClicks: !busy && dialog.checkout.canConfirm
        dimmed: busy ? 1 : 0.75
        onClicked: dialog.checkout.processCheckout()
    }
}
