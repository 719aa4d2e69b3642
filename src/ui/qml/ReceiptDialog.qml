import QtQuick
import Tillora.App

// The receipt preview with print and close.
DialogFrame {
    id: dialog
    shade: 0.7; maxWidth: 384; gap: 16

    TitleRow { title: "Thermal Receipt Preview"; onClosed: PosApp.checkout.showReceiptModal = false }
    ReceiptBlock { objectName: "printable-receipt"; width: parent.width }
    Row {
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
                onClicked: PosApp.checkout.print_receipt()
                Text { anchors.centerIn: parent; text: "Print Receipt"; color: "white"; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
            }
        }
        PushButton {
            id: closeButton
            objectName: "closeReceipt"
            width: closeText.implicitWidth + 32; height: 40; radius: 12
            color: hovered ? Theme.alpha(Theme.surface, 0.5) : Theme.card
            border.width: 1; border.color: Theme.glassBorder
            onClicked: PosApp.checkout.showReceiptModal = false
            Text { id: closeText; anchors.centerIn: parent; text: "Close"; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
    }
}
