import QtQuick
import QtQuick.Controls.Basic
import Tillora.App

// This lane's sales, today's newest first: found by receipt number, transaction id, amount or
// time, opened as printed, and printed again as a marked copy.
DialogFrame {
    id: dialog
    readonly property var journal: PosApp.journal
    shade: 0.7; maxWidth: 560; gap: 12
    initialFocus: search

    TitleRow { icon: "search"; title: "Sales Journal"; onClosed: dialog.journal.showJournal = false }
    StyledField {
        id: search
        objectName: "journalSearch"
        visible: !dialog.journal.hasSelection
        width: parent.width
        focusRing: true
        placeholderText: "Receipt #, transaction, amount or time (14:32)"
        text: dialog.journal.searchText
        onTextEdited: dialog.journal.searchText = text
        Keys.onEscapePressed: dialog.journal.showJournal = false
    }
    Text {
        objectName: "journalStatus"
        visible: !dialog.journal.hasSelection
        textFormat: Text.PlainText
        width: parent.width; wrapMode: Text.Wrap
        text: dialog.journal.statusText
        color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily
    }
    ListView {
        id: list
        objectName: "journalList"
        visible: !dialog.journal.hasSelection && count > 0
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
    Flickable {
        visible: dialog.journal.hasSelection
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
            objectName: "journalReprint"
            visible: dialog.journal.hasSelection
            width: parent.width - journalBack.width - 8; height: 36; radius: 12
            color: Theme.alpha(Theme.accent, hovered ? 0.9 : 1)
            takesClicks: !PosApp.printingReceipt
            onClicked: PosApp.reprintSelectedReceipt()
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: PosApp.printingReceipt ? "Printing..." : "Reprint (DUPLICATE)"; color: Theme.inkOnAccent; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
        }
        PushButton {
            id: journalBack
            objectName: "journalBack"
            width: dialog.journal.hasSelection ? 96 : parent.width; height: 36; radius: 12
            color: Theme.surface
            border.width: 1; border.color: Theme.white10
            onClicked: dialog.journal.hasSelection ? dialog.journal.clearSelection() : (dialog.journal.showJournal = false)
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: dialog.journal.hasSelection ? "Back" : "Close"; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
    }
}
