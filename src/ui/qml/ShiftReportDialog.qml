import QtQuick
import Tillora.App

// The open shift: its figures, the drawer, cash in and out, the count and close, the history.
DialogFrame {
    id: dialog
    readonly property var shift: PosApp.shift
    readonly property var stats: shift.summary
    // Which face the dialog shows: the figures, a cash in or out form, the count, or the history.
    property string mode: "summary"
    shade: 0.7; maxWidth: 480; gap: 14
    initialFocus: mode === "count" ? countedField : (mode === "cashIn" || mode === "cashOut" ? amountField : null)
    onModeChanged: Qt.callLater(takeKeyboard)

    TitleRow {
        icon: "bar-chart"; iconSize: 20; titleSize: 16
        title: dialog.mode === "count" ? "Close Shift" : dialog.mode === "history" ? "Closed Shifts"
             : dialog.mode === "cashIn" ? "Cash In" : dialog.mode === "cashOut" ? "Cash Out" : "Active Shift Summary"
        onClosed: PosApp.checkout.showShiftModal = false
    }

    // The figures.
    Text {
        objectName: "shiftOpened"
        visible: dialog.mode === "summary"
        width: parent.width; wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.shift.isOpen ? "Opened " + dialog.stats.openedAtText + " by " + dialog.stats.openedBy : "No shift is open: the next sale opens one."
        color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily
    }
    Grid {
        visible: dialog.mode === "summary"
        width: parent.width
        columns: 2
        spacing: 10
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
                width: (parent.width - 10) / 2
                radius: 12
                color: Theme.alpha(Theme.surface, 0.4)
                implicitHeight: tile.implicitHeight + 20
                Column {
                    id: tile
                    x: 12; y: 10
                    Text { textFormat: Text.PlainText; text: modelData.label; color: Theme.muted; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                    Text { textFormat: Text.PlainText; objectName: "value"; text: modelData.value; color: modelData.tone === "pos-accent" ? Theme.accentText : Theme.token(modelData.tone); font.pixelSize: 18; font.bold: true; font.family: Theme.monoFamily }
                }
            }
        }
    }
    Rectangle {
        visible: dialog.mode === "summary" || dialog.mode === "count"
        width: parent.width
        radius: 12
        color: Theme.alpha(Theme.surface, 0.2)
        implicitHeight: breakdown.implicitHeight + 20
        Column {
            id: breakdown
            x: 12; y: 10; width: parent.width - 24; spacing: 6
            Text { textFormat: Text.PlainText; text: "PAYMENT BREAKDOWN"; color: Theme.text; font.pixelSize: 11; font.bold: true; font.letterSpacing: 1; font.family: Theme.sansFamily }
            DetailRow { objectName: "cashSales"; label: "Cash Sales:"; value: dialog.stats.cashTotalText; mono: true }
            DetailRow { label: "Card Terminal:"; value: dialog.stats.cardTotalText; mono: true }
            DetailRow { label: "Digital / QR:"; value: dialog.stats.digitalTotalText; mono: true }
            DetailRow { objectName: "openingFloat"; label: "Opening Float:"; value: dialog.stats.openingFloatText; mono: true }
            DetailRow { objectName: "cashInTotal"; label: "Cash In / Out:"; value: dialog.stats.cashInText + " / " + dialog.stats.cashOutText; mono: true }
            DetailRow { objectName: "cashInDrawer"; label: "Expected Cash In Drawer:"; value: dialog.stats.expectedCashText; mono: true; strong: true }
            DetailRow { objectName: "noSaleOpenings"; visible: PosApp.hasCashDrawer; label: "Drawer Opened Without Sale:"; value: dialog.stats.noSaleOpeningsText; mono: true }
        }
    }
    Column {
        objectName: "cashiers"
        visible: dialog.mode === "summary" && dialog.stats.cashiers.length > 1
        width: parent.width; spacing: 4
        Repeater {
            model: dialog.stats.cashiers
            DetailRow { required property var modelData; label: modelData.staff + " (" + modelData.detailText + ")"; value: modelData.totalText; mono: true }
        }
    }

    // Cash in or out.
    Column {
        visible: dialog.mode === "cashIn" || dialog.mode === "cashOut"
        width: parent.width; spacing: 10
        StyledField {
            id: amountField
            objectName: "movementAmount"
            width: parent.width; textSize: 16; mono: true
            placeholderText: "Amount"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onAccepted: reasonField.forceActiveFocus()
        }
        StyledField {
            id: reasonField
            objectName: "movementReason"
            width: parent.width
            placeholderText: dialog.mode === "cashIn" ? "Reason (change from the bank, ...)" : "Reason (supplier paid, ...)"
            maximumLength: 120
            onAccepted: movementConfirm.clicked()
        }
        PushButton {
            id: movementConfirm
            objectName: "movementConfirm"
            width: parent.width; height: 40; radius: 12
            color: Theme.alpha(Theme.accent, hovered ? 0.9 : 1)
            onClicked: {
                if (dialog.shift.moveCash(dialog.mode === "cashIn", amountField.text, reasonField.text)) {
                    amountField.text = ""; reasonField.text = ""; dialog.mode = "summary"
                }
            }
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: dialog.mode === "cashIn" ? "Put In Drawer" : "Take From Drawer"; color: Theme.inkOnAccent; font.pixelSize: 13; font.bold: true; font.family: Theme.sansFamily }
        }
    }

    // The count and the close.
    Column {
        visible: dialog.mode === "count"
        width: parent.width; spacing: 10
        Text { textFormat: Text.PlainText; text: "COUNTED CASH IN DRAWER"; color: Theme.muted; font.pixelSize: 11; font.weight: Font.DemiBold; font.letterSpacing: 1; font.family: Theme.sansFamily }
        StyledField {
            id: countedField
            objectName: "countedCash"
            width: parent.width; textSize: 18; mono: true
            placeholderText: "0.00"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: dialog.shift.countedText
            onTextEdited: dialog.shift.countedText = text
            onAccepted: if (dialog.shift.canClose) closeConfirm.clicked()
        }
        DetailRow { objectName: "countDifference"; label: "Difference:"; value: dialog.shift.countDifferenceText; mono: true; strong: true; textSize: 14 }
        Text {
            objectName: "waitingWarning"
            visible: dialog.shift.waitingText !== ""
            width: parent.width; wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: dialog.shift.waitingText + ". The shift closes with them: they are still sent."
            color: Theme.token("pos-warning"); font.pixelSize: 12; font.family: Theme.sansFamily
        }
        PushButton {
            id: closeConfirm
            objectName: "closeShiftConfirm"
            enabled: dialog.shift.canClose
            opacity: enabled ? 1 : 0.5
            width: parent.width; height: 40; radius: 12
            color: Theme.alpha(Theme.accent, hovered ? 0.9 : 1)
            onClicked: if (dialog.shift.closeShift()) { dialog.mode = "summary"; PosApp.checkout.showShiftModal = false }
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Close Shift and Print Z Report"; color: Theme.inkOnAccent; font.pixelSize: 13; font.bold: true; font.family: Theme.sansFamily }
        }
    }

    // The closed shifts.
    ListView {
        objectName: "shiftHistory"
        visible: dialog.mode === "history"
        width: parent.width
        height: Math.min(contentHeight, 320)
        clip: true
        spacing: 6
        model: dialog.mode === "history" ? dialog.shift.history : []
        delegate: Rectangle {
            required property var modelData
            width: ListView.view.width
            radius: 10
            color: Theme.alpha(Theme.surface, 0.3)
            implicitHeight: entry.implicitHeight + 16
            Column {
                id: entry
                x: 10; y: 8; width: parent.width - 20 - reprint.width
                Text { textFormat: Text.PlainText; width: parent.width; elide: Text.ElideRight; text: modelData.openedAtText + " - " + modelData.closedAtText + " (" + modelData.closedBy + ")"; color: Theme.text; font.pixelSize: 12; font.family: Theme.sansFamily }
                Text { textFormat: Text.PlainText; width: parent.width; elide: Text.ElideRight; text: modelData.salesCountText + " sales, " + modelData.totalRevenueText + ", counted " + modelData.countedText + ", " + modelData.differenceText; color: Theme.muted; font.pixelSize: 11; font.family: Theme.monoFamily }
            }
            PushButton {
                id: reprint
                objectName: "reprintShift"
                anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                width: 64; height: 28; radius: 8
                color: hovered ? Theme.alpha(Theme.surface, 0.5) : Theme.card
                border.width: 1; border.color: Theme.glassBorder
                onClicked: dialog.shift.reprint(modelData.id)
                Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Print"; color: Theme.text; font.pixelSize: 11; font.family: Theme.sansFamily }
            }
        }
    }
    Text {
        visible: dialog.mode === "history" && dialog.shift.history.length === 0
        textFormat: Text.PlainText
        text: "No shift has been closed on this terminal yet."
        color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily
    }

    // The drawer's actions, under the figures.
    Flow {
        visible: dialog.mode === "summary"
        width: parent.width
        spacing: 8
        Repeater {
            model: [
                { name: "cashIn", label: "Cash In", shown: true },
                { name: "cashOut", label: "Cash Out", shown: true },
                { name: "xReport", label: "Print X Report", shown: true },
                { name: "history", label: "History", shown: true },
                { name: "noSale", label: "No Sale (F8)", shown: PosApp.hasCashDrawer }
            ]
            PushButton {
                required property var modelData
                objectName: modelData.name
                visible: modelData.shown
                width: label.implicitWidth + 28; height: 34; radius: 12
                color: hovered ? Theme.alpha(Theme.surface, 0.5) : Theme.card
                border.width: 1; border.color: Theme.glassBorder
                onClicked: {
                    if (modelData.name === "noSale") PosApp.noSale()
                    else if (modelData.name === "xReport") dialog.shift.printXReport()
                    else dialog.mode = modelData.name
                }
                Text { textFormat: Text.PlainText; id: label; anchors.centerIn: parent; text: modelData.label; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
            }
        }
    }
    Row {
        width: parent.width
        spacing: 8
        PushButton {
            objectName: "back"
            visible: dialog.mode !== "summary"
            width: 90; height: 36; radius: 12
            color: hovered ? Theme.alpha(Theme.surface, 0.5) : Theme.card
            border.width: 1; border.color: Theme.glassBorder
            onClicked: dialog.mode = "summary"
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Back"; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
        PushButton {
            objectName: "closeShift"
            visible: dialog.mode === "summary" && dialog.shift.isOpen
            width: (parent.width - 8) / 2; height: 36; radius: 12
            color: hovered ? Theme.alpha(Theme.surface, 0.5) : Theme.card
            border.width: 1; border.color: Theme.glassBorder
            onClicked: { dialog.shift.countedText = ""; dialog.mode = "count" }
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Close Shift"; color: Theme.text; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
        PushButton {
            objectName: "closeReport"
            visible: dialog.mode === "summary"
            width: dialog.shift.isOpen ? (parent.width - 8) / 2 : parent.width; height: 36; radius: 12
            color: Theme.alpha(Theme.accent, hovered ? 0.9 : 1)
            onClicked: PosApp.checkout.showShiftModal = false
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Close Report"; color: Theme.inkOnAccent; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
    }
}
