import QtQuick
import QtQuick.Layouts
import Tillora.App

// One basket line with its pack counters (kept only while the row exists).
GlassPanel {
    id: row
    required property int index
    required property string name
    required property int quantity
    required property var discount
    required property string unitPriceText
    required property string lineAmountText
    required property var sale_units
    required property string scaleText

    property real total_qty: 0
    property var packCounts: ({})

    radius: 12
    implicitHeight: content.implicitHeight + 24

    Component.onCompleted: slideUp.start()
    ParallelAnimation {
        id: slideUp
        NumberAnimation { target: row; property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.popCurve }
        NumberAnimation { target: shift; property: "y"; from: 20; to: 0; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.popCurve }
    }
    transform: Translate { id: shift }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Column {
                Layout.fillWidth: true
                Text { textFormat: Text.PlainText; width: parent.width; text: row.name; elide: Text.ElideRight; color: Theme.text; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                Text { textFormat: Text.PlainText; objectName: "unitPrice"; text: row.scaleText !== "" ? row.scaleText : PosApp.config.currency + row.unitPriceText + " each"; color: Theme.muted; font.family: Theme.monoFamily; font.pixelSize: 11 }
            }
            PushButton {
                objectName: "removeLine"
                Layout.alignment: Qt.AlignTop
                width: 20; height: 20; radius: 4
                tooltip: "Remove Item"
                onClicked: PosApp.baskets.removeFromCart(row.index)
                Icon { anchors.centerIn: parent; name: "x"; size: 14; color: parent.hovered ? Theme.danger : Theme.muted }
            }
        }

        Repeater {
            model: row.sale_units
            RowLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Rectangle {
                    radius: 4
                    color: Theme.alpha(Theme.surface, 0.6)
                    implicitWidth: chip.implicitWidth + 12; implicitHeight: chip.implicitHeight + 4
                    // The pack's label comes from the back office: shown as it is, never as markup.
                    Row {
                        id: chip
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            textFormat: Text.PlainText
                            text: modelData.label
                            color: Theme.muted; font.family: Theme.monoFamily; font.pixelSize: 10
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "x" + modelData.quantityText
                            color: Theme.text; font.family: Theme.monoFamily; font.pixelSize: 10; font.bold: true
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                Stepper {
                    objectName: "packStepper"
                    valueText: String(row.packCounts[index] || 0)
                    // A refused step counts nothing, or the line's own "-" would stay blocked.
                    onPlus: {
                        if (PosApp.baskets.updateQuantity(row.index, modelData.quantity))
                            row.countPack(index, 1, modelData.quantity)
                    }
                    onMinus: {
                        if (PosApp.baskets.updateQuantity(row.index, -modelData.quantity))
                            row.countPack(index, -1, modelData.quantity)
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.alpha(Theme.surface, 0.3) }

        RowLayout {
            spacing: 8
            StyledField {
                objectName: "lineDiscount"
                Layout.preferredWidth: 80
                mono: true; textSize: 11
                focusRing: true
                placeholderText: "Disc."
                validator: DoubleValidator { bottom: 0; notation: DoubleValidator.StandardNotation }
                text: row.discount === "" || row.discount === undefined || row.discount === null ? "" : String(row.discount)
                onTextEdited: PosApp.baskets.setLineDiscount(row.index, text)
                background: Rectangle { radius: 6; color: Theme.card; border.width: parent.activeFocus ? 1 : 0; border.color: Theme.accent }
            }
            Item { Layout.fillWidth: true }
            // A scale's label is one line of one pack: its weight or price is the label's.
            Stepper {
                objectName: "quantityStepper"
                visible: row.scaleText === ""
                valueText: String(row.quantity)
                minusTakesClicks: !(row.total_qty !== 0 && row.quantity <= row.total_qty)
                onMinus: PosApp.baskets.updateQuantity(row.index, -1)
                onPlus: PosApp.baskets.updateQuantity(row.index, 1)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "lineAmount"
                Layout.minimumWidth: 56
                horizontalAlignment: Text.AlignRight
                text: PosApp.config.currency + row.lineAmountText
                color: Theme.accent; font.family: Theme.monoFamily; font.pixelSize: 12; font.bold: true
            }
        }
    }

    function countPack(position, step, units) {
        const counts = Object.assign({}, packCounts)
        counts[position] = (counts[position] || 0) + step
        packCounts = counts
        total_qty += step * units
    }
}
