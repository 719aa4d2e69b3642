import QtQuick
import QtQuick.Controls.Basic
import Tillora.App

// The receipt preview with print and close. A receipt taller than the window scrolls; the title
// and the buttons stay in view.
DialogFrame {
    id: dialog
    shade: 0.7; maxWidth: 384; gap: 16

    TitleRow { id: title; title: "Thermal Receipt Preview"; onClosed: PosApp.checkout.showReceiptModal = false }
    Flickable {
        objectName: "receiptScroll"
        // The card keeps 16 px from the window's edges.
        readonly property real room: dialog.height - 32 - 2 * dialog.padding - title.height - buttons.height - 2 * dialog.gap
        width: parent.width
        height: Math.max(0, Math.min(receipt.implicitHeight, room))
        contentHeight: receipt.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ThinScrollBar {}
        ReceiptBlock { id: receipt; objectName: "printable-receipt"; width: parent.width }
    }
    Row {
        id: buttons
        width: parent.width
        spacing: 8
        Item {
            width: parent.width - closeButton.width - 8; height: 40
            SoftGlow { target: printButton; radiusOfTarget: 12 }
            PushButton {
                id: printButton
                objectName: "printReceipt"
                anchors.fill: parent
                radius: 12
                color: Theme.alpha(Theme.accent, hovered ? 0.9 : 1)
                takesClicks: !PosApp.printingReceipt
                onClicked: PosApp.checkout.print_receipt()
                Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: PosApp.printingReceipt ? "Printing..." : "Print Receipt"; color: Theme.inkOnAccent; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
            }
        }
        PushButton {
            id: closeButton
            objectName: "closeReceipt"
            width: closeText.implicitWidth + 32; height: 40; radius: 12
            color: hovered ? Theme.alpha(Theme.surface, 0.5) : Theme.card
            border.width: 1; border.color: Theme.glassBorder
            onClicked: PosApp.checkout.showReceiptModal = false
            Text { textFormat: Text.PlainText; id: closeText; anchors.centerIn: parent; text: "Close"; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
    }
}
