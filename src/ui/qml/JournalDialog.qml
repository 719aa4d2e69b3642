import QtQuick
import QtQuick.Controls.Basic
import Tillora.App

// This lane's sales, today's newest first: found by receipt number, transaction id, amount or
// time, opened as printed, and printed again as a marked copy.
DialogFrame {
    id: dialog
    readonly property var journal: PosApp.journal
    // The list shows unless a receipt is open or a refund without one is being drafted.
    readonly property bool listing: !journal.hasSelection && !PosApp.refunds.withoutReceipt
    readonly property bool drafting: PosApp.refunds.active && (journal.hasSelection || PosApp.refunds.withoutReceipt)
    shade: 0.7; maxWidth: 560; gap: 12
    initialFocus: search

    TitleRow { icon: "search"; title: "Sales Journal"; onClosed: dialog.journal.showJournal = false }
    StyledField {
        id: search
        objectName: "journalSearch"
        visible: dialog.listing
        width: parent.width
        focusRing: true
        placeholderText: "Receipt #, transaction, amount or time (14:32)"
        text: dialog.journal.searchText
        onTextEdited: dialog.journal.searchText = text
        Keys.onEscapePressed: dialog.journal.showJournal = false
    }
    Text {
        objectName: "journalStatus"
        visible: dialog.listing
        textFormat: Text.PlainText
        width: parent.width; wrapMode: Text.Wrap
        text: dialog.journal.statusText
        color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily
    }
    ListView {
        id: list
        objectName: "journalList"
        visible: dialog.listing && count > 0
        width: parent.width
        height: Math.min(Math.max(120, dialog.height - 300), contentHeight)
        clip: true; spacing: 6
        model: dialog.journal.entries
        ScrollBar.vertical: ThinScrollBar {}
        delegate: PushButton {
            id: row
            required property int index
            required property string receiptNumber
            required property string timeText
            required property string totalText
            required property string method
            required property string cashier
            required property string stateText
            objectName: "journalRow"
            width: ListView.view.width
            height: 52; radius: 10
            color: hovered ? Theme.alpha(Theme.surface, 0.6) : Theme.alpha(Theme.surface, 0.4)
            border.width: 1; border.color: Theme.white10
            onClicked: dialog.journal.select(index)
            Column {
                x: 12; y: 8; width: parent.width - 24; spacing: 4
                Item {
                    width: parent.width; height: 16
                    Text { textFormat: Text.PlainText; text: row.receiptNumber; color: Theme.text; font.weight: Font.DemiBold; font.pixelSize: 12; font.family: Theme.monoFamily }
                    Text { textFormat: Text.PlainText; anchors.right: parent.right; text: row.totalText; color: Theme.text; font.weight: Font.DemiBold; font.pixelSize: 12; font.family: Theme.sansFamily }
                }
                Item {
                    width: parent.width; height: 14
                    Text { textFormat: Text.PlainText; text: row.timeText + "  ·  " + row.method + "  ·  " + row.cashier; color: Theme.muted; font.pixelSize: 10; font.family: Theme.sansFamily }
                    Text {
                        objectName: "journalState"
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        text: row.stateText
                        color: row.stateText === "Accepted" ? Theme.accent : row.stateText.startsWith("Refused") ? Theme.danger : Theme.warning
                        font.pixelSize: 10; font.family: Theme.sansFamily
                    }
                }
            }
        }
    }
    Text {
        objectName: "journalSelectedState"
        visible: dialog.journal.hasSelection
        textFormat: Text.PlainText
        width: parent.width; wrapMode: Text.Wrap
        text: dialog.journal.selectedStateText
        color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily
    }
    // The refund drafted for the receipt on screen: the units brought back, the method, a reason.
    Column {
        id: refund
        objectName: "refundPanel"
        readonly property var refunds: PosApp.refunds
        visible: dialog.drafting
        width: parent.width
        spacing: 8
        Text {
            visible: refund.refunds.withoutReceipt
            textFormat: Text.PlainText
            width: parent.width; wrapMode: Text.Wrap
            text: "Refund without a receipt: find the goods the customer brings back."
            color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily
        }
        StyledField {
            objectName: "refundProductSearch"
            visible: refund.refunds.withoutReceipt
            width: parent.width
            placeholderText: "Product name or code"
            text: refund.refunds.productSearch
            onTextEdited: refund.refunds.productSearch = text
        }
        Repeater {
            model: refund.refunds.productMatches
            delegate: PushButton {
                required property var modelData
                objectName: "refundProductMatch"
                width: refund.width; height: 30; radius: 8
                color: hovered ? Theme.alpha(Theme.surface, 0.6) : Theme.alpha(Theme.surface, 0.4)
                border.width: 1; border.color: Theme.white10
                onClicked: refund.refunds.addProduct(modelData.index)
                Text { textFormat: Text.PlainText; x: 10; anchors.verticalCenter: parent.verticalCenter; width: parent.width - 110; elide: Text.ElideRight; text: modelData.name; color: Theme.text; font.pixelSize: 12; font.family: Theme.sansFamily }
                Text { textFormat: Text.PlainText; anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; text: modelData.priceText; color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily }
            }
        }
        Repeater {
            model: refund.refunds.lines
            delegate: Item {
                required property int index
                required property var modelData
                objectName: "refundLine"
                width: refund.width; height: 36
                Column {
                    width: parent.width - lineStepper.width - 8
                    anchors.verticalCenter: parent.verticalCenter
                    Text { textFormat: Text.PlainText; width: parent.width; elide: Text.ElideRight; text: modelData.name; color: Theme.text; font.pixelSize: 12; font.family: Theme.sansFamily }
                    Text { textFormat: Text.PlainText; text: modelData.detailText; color: Theme.muted; font.pixelSize: 10; font.family: Theme.sansFamily }
                }
                Stepper {
                    id: lineStepper
                    objectName: "refundUnits"
                    anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                    valueText: String(modelData.chosen)
                    minusTakesClicks: modelData.chosen > 0
                    onMinus: refund.refunds.setQuantity(index, modelData.chosen - 1)
                    onPlus: refund.refunds.setQuantity(index, modelData.chosen + 1)
                }
            }
        }
        Row {
            spacing: 8
            Repeater {
                model: refund.refunds.originalMethod !== "cash" && refund.refunds.originalMethod !== "" ? ["cash", refund.refunds.originalMethod] : ["cash"]
                delegate: PushButton {
                    required property string modelData
                    objectName: "refundMethod_" + modelData
                    width: 96; height: 30; radius: 8
                    color: refund.refunds.method === modelData ? Theme.alpha(Theme.accent, 0.25) : Theme.surface
                    border.width: 1; border.color: refund.refunds.method === modelData ? Theme.accent : Theme.white10
                    onClicked: refund.refunds.method = modelData
                    Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: modelData.toUpperCase(); color: Theme.text; font.pixelSize: 11; font.family: Theme.sansFamily }
                }
            }
        }
        StyledField {
            objectName: "refundReason"
            width: parent.width
            placeholderText: "Reason (damaged, wrong item, …)"
            text: refund.refunds.reason
            onTextEdited: refund.refunds.reason = text
        }
        Item {
            width: parent.width; height: 20
            Text { textFormat: Text.PlainText; text: "Refund"; color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily }
            Text { objectName: "refundTotal"; textFormat: Text.PlainText; anchors.right: parent.right; text: refund.refunds.totalText; color: Theme.text; font.bold: true; font.pixelSize: 14; font.family: Theme.sansFamily }
        }
    }
    Text {
        objectName: "refundNotAllowed"
        visible: dialog.journal.hasSelection && !PosApp.refunds.active && !PosApp.refunds.allowed
            && !(dialog.journal.selectedReceipt && dialog.journal.selectedReceipt.isRefund)
        textFormat: Text.PlainText
        width: parent.width; wrapMode: Text.Wrap
        text: PosApp.refunds.notAllowedText
        color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily
    }
    Flickable {
        visible: dialog.journal.hasSelection && !PosApp.refunds.active
        width: parent.width
        height: Math.max(0, Math.min(copy.implicitHeight, dialog.height - 260))
        contentHeight: copy.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ThinScrollBar {}
        ReceiptBlock { id: copy; objectName: "journalReceipt"; width: parent.width; source: dialog.journal.selectedReceipt }
    }
    Row {
        width: parent.width
        spacing: 8
        PushButton {
            objectName: "refundConfirm"
            visible: dialog.drafting
            width: parent.width - journalBack.width - 8; height: 36; radius: 12
            color: Theme.alpha(Theme.danger, takesClicks ? (hovered ? 0.9 : 1) : 0.4)
            takesClicks: PosApp.refunds.canConfirm
            onClicked: PosApp.refunds.confirm()
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: PosApp.refunds.isProcessing ? "Refunding..." : "Refund " + PosApp.refunds.totalText; color: "white"; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
        PushButton {
            objectName: "journalRefund"
            visible: dialog.journal.hasSelection && !PosApp.refunds.active && PosApp.refunds.allowed
                && !(dialog.journal.selectedReceipt && dialog.journal.selectedReceipt.isRefund)
            width: 96; height: 36; radius: 12
            color: Theme.surface
            border.width: 1; border.color: Theme.danger
            onClicked: PosApp.refundSelectedReceipt()
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Refund…"; color: Theme.danger; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
        PushButton {
            objectName: "journalReprint"
            visible: dialog.journal.hasSelection && !PosApp.refunds.active
            width: parent.width - journalBack.width - 8 - (journalRefundVisible ? 104 : 0); height: 36; radius: 12
            readonly property bool journalRefundVisible: dialog.journal.hasSelection && PosApp.refunds.allowed
                && !(dialog.journal.selectedReceipt && dialog.journal.selectedReceipt.isRefund)
            color: Theme.alpha(Theme.accent, hovered ? 0.9 : 1)
            takesClicks: !PosApp.printingReceipt
            onClicked: PosApp.reprintSelectedReceipt()
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: PosApp.printingReceipt ? "Printing..." : "Reprint (DUPLICATE)"; color: Theme.inkOnAccent; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
        PushButton {
            id: journalBack
            objectName: "journalBack"
            width: dialog.journal.hasSelection || dialog.drafting ? 96 : parent.width - (journalNoReceipt.visible ? journalNoReceipt.width + 8 : 0); height: 36; radius: 12
            color: Theme.surface
            border.width: 1; border.color: Theme.white10
            onClicked: dialog.drafting ? PosApp.refunds.cancel()
                       : dialog.journal.hasSelection ? dialog.journal.clearSelection() : (dialog.journal.showJournal = false)
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: dialog.drafting ? "Cancel" : dialog.journal.hasSelection ? "Back" : "Close"; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
        PushButton {
            id: journalNoReceipt
            objectName: "journalRefundWithoutReceipt"
            visible: dialog.listing && PosApp.refunds.allowed
            width: 200; height: 36; radius: 12
            color: Theme.surface
            border.width: 1; border.color: Theme.danger
            onClicked: PosApp.refundWithoutReceipt()
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Refund without receipt…"; color: Theme.danger; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
    }
}
