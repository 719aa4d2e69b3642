import QtQuick
import Tillora.App

// The running shift's totals.
DialogFrame {
    id: dialog
    readonly property var stats: PosApp.checkout.shiftStats
    shade: 0.7; maxWidth: 448; gap: 16

    TitleRow { icon: "bar-chart"; iconSize: 20; title: "Active Shift Summary"; titleSize: 16; onClosed: PosApp.checkout.showShiftModal = false }
    Grid {
        width: parent.width
        columns: 2
        spacing: 12
        Repeater {
            model: [
                { label: "TOTAL REVENUE", value: dialog.stats.totalRevenueText, tone: "pos-accent", name: "revenue" },
                { label: "TRANSACTIONS", value: dialog.stats.salesCountText, tone: "pos-text", name: "transactions" },
                { label: "ITEMS SOLD", value: dialog.stats.itemsSoldText, tone: "pos-text", name: "itemsSold" },
                { label: "AVERAGE SALE", value: dialog.stats.avgSaleText, tone: "pos-success", name: "averageSale" }
            ]
            Rectangle {
                required property var modelData
                objectName: "tile_" + modelData.name
                width: (parent.width - 12) / 2
                radius: 12
                color: Theme.alpha(Theme.surface, 0.4)
                implicitHeight: tile.implicitHeight + 24
                Column {
                    id: tile
                    x: 12; y: 12
                    Text { textFormat: Text.PlainText; text: modelData.label; color: Theme.muted; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    Text { textFormat: Text.PlainText; objectName: "value"; text: modelData.value; color: modelData.tone === "pos-accent" ? Theme.accentText : Theme.token(modelData.tone); font.pixelSize: 18; font.bold: true; font.family: Theme.monoFamily }
                }
            }
        }
    }
    Rectangle {
        width: parent.width
        radius: 12
        color: Theme.alpha(Theme.surface, 0.2)
        implicitHeight: breakdown.implicitHeight + 24
        Column {
            id: breakdown
            x: 12; y: 12; width: parent.width - 24; spacing: 8
            Text { textFormat: Text.PlainText; text: "PAYMENT BREAKDOWN"; color: Theme.text; font.pixelSize: 11; font.bold: true; font.letterSpacing: 1; font.family: Theme.sansFamily }
            DetailRow { objectName: "cashInDrawer"; label: "Cash In Drawer:"; value: dialog.stats.cashTotalText; mono: true }
            DetailRow { label: "Card Terminal:"; value: dialog.stats.cardTotalText; mono: true }
            DetailRow { label: "Digital / QR:"; value: dialog.stats.digitalTotalText; mono: true }
            DetailRow { objectName: "noSaleOpenings"; visible: PosApp.hasCashDrawer; label: "Drawer Opened Without Sale:"; value: dialog.stats.noSaleOpeningsText; mono: true }
        }
    }
    Row {
        width: parent.width
        spacing: 8
        // Opens the drawer without a sale; only a terminal with an ESC/POS printer has one.
        PushButton {
            id: noSaleButton
            objectName: "noSale"
            visible: PosApp.hasCashDrawer
            width: noSaleText.implicitWidth + 32; height: 36; radius: 12
            color: hovered ? Theme.alpha(Theme.surface, 0.5) : Theme.card
            border.width: 1; border.color: Theme.glassBorder
            onClicked: PosApp.noSale()
            Text { textFormat: Text.PlainText; id: noSaleText; anchors.centerIn: parent; text: "No Sale (F8)"; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
        PushButton {
            objectName: "closeReport"
            width: parent.width - (noSaleButton.visible ? noSaleButton.width + 8 : 0); height: 36; radius: 12
            color: Theme.alpha(Theme.accent, hovered ? 0.9 : 1)
            onClicked: PosApp.checkout.showShiftModal = false
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Close Report"; color: Theme.inkOnAccent; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
    }
}
