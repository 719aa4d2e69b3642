import QtQuick
import Tillora.App

// The first sign-in after a close counts the float into the drawer and opens the next shift.
DialogFrame {
    id: dialog
    readonly property var shift: PosApp.shift
    shade: 0.7; maxWidth: 400; gap: 14
    initialFocus: floatField

    TitleRow { icon: "wallet"; iconSize: 20; title: "Open Shift"; titleSize: 16; closable: false }
    Text {
        width: parent.width; wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.shift.floatRequired ? "Count the cash in the drawer and type it: the shift opens with it."
                                         : "Count the cash in the drawer and type it, or leave it empty for no float."
        color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily
    }
    StyledField {
        id: floatField
        objectName: "openingFloat"
        width: parent.width; textSize: 18; mono: true
        placeholderText: dialog.shift.floatRequired ? "Opening float" : "0.00"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onAccepted: openButton.clicked()
    }
    PushButton {
        id: openButton
        objectName: "openShift"
        width: parent.width; height: 40; radius: 12
        color: Theme.alpha(Theme.accent, hovered ? 0.9 : 1)
        onClicked: dialog.shift.openShift(floatField.text)
        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Open Shift"; color: Theme.inkOnAccent; font.pixelSize: 13; font.bold: true; font.family: Theme.sansFamily }
    }
}
