import QtQuick
import QtQuick.Layouts
import Tillora.App

// The receipt as a till roll: white, black mono text. Empty values before the first sale.
Rectangle {
    id: block
    // The last sale's receipt, or one opened from the journal.
    property var source: PosApp.checkout.lastReceipt
    readonly property var receipt: source || ({})
    function field(name) { return receipt[name] !== undefined && receipt[name] !== null ? String(receipt[name]) : "" }
    color: "white"
    radius: 12
    implicitHeight: groups.implicitHeight + 32

    component Line: RowLayout {
        property string label
        property string value
        property int size: 11
        property color ink: "black"
        property bool strong: false
        width: parent ? parent.width : 0
        Text { textFormat: Text.PlainText; text: parent.label; color: parent.ink; font.family: Theme.monoFamily; font.pixelSize: parent.size; font.bold: parent.strong }
        Item { Layout.fillWidth: true }
        Text { textFormat: Text.PlainText; text: parent.value; color: parent.ink; font.family: Theme.monoFamily; font.pixelSize: parent.size; font.bold: parent.strong }
    }
    component Dashed: Row {
        id: dashes
        width: parent ? parent.width : 0
        spacing: 3
        clip: true
        Repeater { model: Math.max(0, Math.ceil(dashes.width / 6)); Rectangle { width: 3; height: 1; color: "#9ca3af" } }
    }

    Column {
        id: groups
        x: 16; y: 16; width: parent.width - 32
        spacing: 12

        Column {
            width: parent.width; spacing: 2
            Text { textFormat: Text.PlainText; objectName: "receiptTitle"; width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: String(PosApp.receiptHeader.title).toUpperCase(); font.family: Theme.monoFamily; font.pixelSize: 16; font.bold: true; font.letterSpacing: 1; color: "black" }
            Repeater {
                model: PosApp.receiptHeader.lines
                Text { required property string modelData; textFormat: Text.PlainText; width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: modelData; font.family: Theme.monoFamily; font.pixelSize: 10; color: "black" }
            }
        }
        Column {
            width: parent.width; spacing: 2
            Dashed {}
            Item { width: 1; height: 4 }
            Line { label: "Receipt #:"; value: block.field("id"); ink: "#4b5563"; strong: false }
            Line { objectName: "receiptTransaction"; visible: block.field("transactionId") !== ""; label: "Txn:"; value: block.field("transactionId"); ink: "#4b5563"; size: 10 }
            Line { label: "Date:"; value: block.field("date"); ink: "#4b5563" }
            Line { label: "Cashier:"; value: block.field("cashier"); ink: "#4b5563" }
            Line { label: "Customer:"; value: block.field("customer"); ink: "#4b5563" }
            Item { width: 1; height: 4 }
            Dashed {}
        }
        Column {
            objectName: "receiptItems"
            width: parent.width; spacing: 4
            Repeater {
                model: block.receipt.items || []
                Column {
                    required property var modelData
                    width: groups.width
                    Line { label: modelData.name; value: modelData.amountText; size: 12; strong: true }
                    Text { textFormat: Text.PlainText; leftPadding: 8; text: modelData.unitsText + " x " + modelData.priceText + (modelData.discountText ? " less " + modelData.discountText : ""); color: "#4b5563"; font.family: Theme.monoFamily; font.pixelSize: 10 }
                }
            }
        }
        Column {
            width: parent.width; spacing: 4
            Dashed {}
            Item { width: 1; height: 4 }
            Line { label: "Subtotal:"; value: block.field("subtotalText") }
            Line { visible: Number(block.receipt.discountTotal || 0) > 0; label: "Discount:"; value: "-" + block.field("discountTotalText"); ink: "#4b5563" }
            Line { label: "Tax (" + PosApp.config.taxPercentText + "%):"; value: block.field("taxTotalText") }
            Rectangle { width: parent.width; height: 1; color: "#d1d5db" }
            Line { objectName: "receiptTotal"; label: "TOTAL:"; value: block.field("totalText"); size: 14; strong: true }
        }
        Column {
            width: parent.width; spacing: 2
            Dashed {}
            Item { width: 1; height: 6 }
            Line { label: "Payment Method:"; value: block.field("paymentMethod"); size: 10 }
            Line { visible: block.receipt.paymentMethod === "CASH"; label: "Tendered:"; value: block.field("cashGivenText"); size: 10 }
            Line { visible: block.receipt.paymentMethod === "CASH"; label: "Change:"; value: block.field("changeText"); size: 10 }
            Line { objectName: "receiptApproval"; visible: !!block.receipt.approvalCode; label: "Approval:"; value: block.field("approvalCode"); size: 10 }
        }
        Column {
            width: parent.width; spacing: 2
            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "*** Thank You for Shopping! ***"; color: "#6b7280"; font.family: Theme.monoFamily; font.pixelSize: 10 }
            Text { visible: !block.receipt.isRefund; textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "Please keep receipt for returns"; color: "#6b7280"; font.family: Theme.monoFamily; font.pixelSize: 10 }
        }
    }
}
