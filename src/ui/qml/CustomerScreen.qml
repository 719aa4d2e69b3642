import QtQuick
import Tillora.App

// What the customer sees on their own screen: the lines as they are rung up and the total, what
// was paid and the change, and the shop's welcome between customers. Every text comes ready
// from the terminal's own state.
Rectangle {
    id: screen
    readonly property var shown: PosApp.customerDisplay
    color: Theme.bg

    // Large enough to read from the far side of the counter.
    readonly property real unit: Math.max(12, Math.min(width / 48, height / 30))

    Text {
        id: shop
        objectName: "customerShop"
        textFormat: Text.PlainText
        x: screen.unit * 2; y: screen.unit * 1.5
        width: parent.width - 4 * screen.unit
        elide: Text.ElideRight
        text: screen.shown.shopName
        color: Theme.accentText
        font.pixelSize: screen.unit * 1.4; font.bold: true; font.family: Theme.sansFamily
    }

    Item {
        objectName: "customerBasket"
        visible: screen.shown.phase === "basket"
        anchors { left: parent.left; right: parent.right; top: shop.bottom; bottom: totals.top; margins: screen.unit * 2 }
        ListView {
            id: lines
            objectName: "customerLines"
            anchors.fill: parent
            clip: true
            spacing: screen.unit * 0.5
            model: screen.shown.lines
            // The line just scanned is the one the customer looks for.
            onCountChanged: positionViewAtEnd()
            delegate: Item {
                required property string name
                required property int quantity
                required property string unitPriceText
                required property string lineAmountText
                required property string scaleText
                width: ListView.view.width
                height: lineName.height + lineDetail.height + screen.unit * 0.25
                Text {
                    id: lineName
                    objectName: "customerLineName"
                    textFormat: Text.PlainText
                    width: parent.width - lineAmount.width - screen.unit
                    elide: Text.ElideRight
                    text: parent.name
                    color: Theme.text
                    font.pixelSize: screen.unit * 1.1; font.weight: Font.DemiBold; font.family: Theme.sansFamily
                }
                Text {
                    id: lineDetail
                    textFormat: Text.PlainText
                    anchors.top: lineName.bottom
                    text: parent.scaleText !== "" ? parent.scaleText : parent.quantity + " × " + parent.unitPriceText
                    color: Theme.muted
                    font.pixelSize: screen.unit * 0.8; font.family: Theme.monoFamily
                }
                Text {
                    id: lineAmount
                    objectName: "customerLineAmount"
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    text: parent.lineAmountText
                    color: Theme.text
                    font.pixelSize: screen.unit * 1.1; font.bold: true; font.family: Theme.monoFamily
                }
            }
        }
    }

    Column {
        objectName: "customerWelcome"
        visible: screen.shown.phase !== "basket"
        anchors.centerIn: parent
        width: parent.width - 4 * screen.unit
        spacing: screen.unit
        Text {
            objectName: "customerGreeting"
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.shown.phase === "thanks" ? "Thank you!" : "Welcome"
            color: Theme.text
            font.pixelSize: screen.unit * 3; font.bold: true; font.family: Theme.sansFamily
        }
        Text {
            textFormat: Text.PlainText
            visible: screen.shown.phase === "idle" && screen.shown.shopName !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.shown.shopName
            color: Theme.muted
            font.pixelSize: screen.unit * 1.4; font.family: Theme.sansFamily
        }
    }

    Column {
        id: totals
        objectName: "customerTotals"
        visible: screen.shown.totalText !== ""
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: screen.unit * 2 }
        spacing: screen.unit * 0.5
        Rectangle { width: parent.width; height: 1; color: Theme.controlBorder }
        Repeater {
            model: [
                { name: "customerItems", label: "", value: screen.shown.itemsText, big: false },
                { name: "customerTotal", label: "Total", value: screen.shown.totalText, big: true },
                { name: "customerPaid", label: "Paid", value: screen.shown.paidText, big: false },
                { name: "customerChange", label: "Change", value: screen.shown.changeText, big: true }
            ]
            Item {
                required property var modelData
                visible: modelData.value !== ""
                width: totals.width
                height: value.height
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData.label
                    color: Theme.muted
                    font.pixelSize: screen.unit * (parent.modelData.big ? 1.4 : 1); font.family: Theme.sansFamily
                }
                Text {
                    id: value
                    objectName: parent.modelData.name
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    text: parent.modelData.value
                    color: parent.modelData.big ? Theme.accentText : Theme.text
                    font.pixelSize: screen.unit * (parent.modelData.big ? 2.2 : 1.2); font.bold: true; font.family: Theme.monoFamily
                }
            }
        }
    }
}
