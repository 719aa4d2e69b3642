import QtQuick
import Tillora.App

// "Transaction Complete!" for a moment after every sale.
DialogFrame {
    shade: 0.7; blurRadius: 4; padding: 32; gap: 0
    Column {
        width: parent.width
        Item {
            width: parent.width; height: 64
            SoftGlow { target: disc; radiusOfTarget: 32; color: Theme.successGlow }
            Rectangle {
                id: disc
                width: 64; height: 64; radius: 32
                anchors.horizontalCenter: parent.horizontalCenter
                color: Theme.success
                Icon { anchors.centerIn: parent; name: "check"; size: 40; strokeWidth: 3; color: "white" }
            }
        }
        Item { width: 1; height: 16 }
        Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "Transaction Complete!"; color: Theme.text; font.pixelSize: 20; font.bold: true; font.family: Theme.sansFamily }
        Item { width: 1; height: 4 }
        Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "Sale successfully processed"; color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily }
        Item { width: 1; height: 12 }
        Text { textFormat: Text.PlainText; objectName: "saleTotal"; anchors.horizontalCenter: parent.horizontalCenter; text: PosApp.checkout.lastSaleTotalText; color: Theme.success; font.pixelSize: 24; font.bold: true; font.family: Theme.monoFamily }
    }
}
