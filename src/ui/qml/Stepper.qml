import QtQuick

// "-" value "+" on a surface pill; the minus can be told to take no clicks.
Rectangle {
    id: stepper
    property string valueText
    property bool minusTakesClicks: true
    signal minus()
    signal plus()
    radius: 8
    color: Theme.alpha(Theme.surface, 0.6)
    implicitWidth: row.implicitWidth + 4
    implicitHeight: 28

    Row {
        id: row
        anchors.centerIn: parent
        PushButton {
            objectName: "minus"
            width: 24; height: 24; radius: 6
            takesClicks: stepper.minusTakesClicks
            color: hovered ? Theme.card : "transparent"
            onClicked: stepper.minus()
            Icon { anchors.centerIn: parent; name: "minus"; size: 12; color: parent.hovered ? Theme.text : Theme.muted }
        }
        Text {
            textFormat: Text.PlainText
            width: 24; height: 24
            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
            text: stepper.valueText
            color: Theme.text; font.family: Theme.monoFamily; font.pixelSize: 12; font.bold: true
        }
        PushButton {
            objectName: "plus"
            width: 24; height: 24; radius: 6
            color: hovered ? Theme.card : "transparent"
            onClicked: stepper.plus()
            Icon { anchors.centerIn: parent; name: "plus"; size: 12; color: parent.hovered ? Theme.text : Theme.muted }
        }
    }
}
