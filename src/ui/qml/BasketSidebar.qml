import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Tillora.App

// The basket sidebar: header, basket strip with customer fields, item list, totals and pay button.
GlassPanel {
    id: sidebar
    readonly property var baskets: PosApp.baskets
    radius: 16

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            implicitHeight: 48
            RowLayout {
                anchors.fill: parent; anchors.leftMargin: 16; anchors.rightMargin: 16
                spacing: 8
                Icon { name: "cart"; size: 20; color: Theme.accent }
                Text { textFormat: Text.PlainText; text: "Current Order"; color: Theme.text; font.pixelSize: 14; font.bold: true; font.family: Theme.sansFamily }
                Rectangle {
                    radius: height / 2
                    color: Theme.alpha(Theme.accent, 0.2)
                    implicitWidth: countText.implicitWidth + 16; implicitHeight: countText.implicitHeight + 4
                    Text { textFormat: Text.PlainText; id: countText; objectName: "itemCount"; anchors.centerIn: parent; text: sidebar.baskets.itemCount; color: Theme.accentText; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
                }
                Item { Layout.fillWidth: true }
                PushButton {
                    id: clearButton
                    objectName: "clearCart"
                    implicitWidth: clearRow.implicitWidth; implicitHeight: 24
                    onClicked: PosApp.drops.askClear()
                    Row {
                        id: clearRow; anchors.centerIn: parent; spacing: 4
                        Icon { name: "trash"; size: 14; color: clearButton.hovered ? Theme.danger : Theme.muted; anchors.verticalCenter: parent.verticalCenter }
                        Text { textFormat: Text.PlainText; text: "Clear"; color: clearButton.hovered ? Theme.danger : Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily }
                    }
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.white10 }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: strip.implicitHeight + 16
            color: Theme.alpha(Theme.surface, 0.3)
            ColumnLayout {
                id: strip
                anchors.fill: parent; anchors.leftMargin: 16; anchors.rightMargin: 16; anchors.topMargin: 8; anchors.bottomMargin: 8
                spacing: 8
                ListView {
                    objectName: "basketStrip"
                    Layout.fillWidth: true
                    implicitHeight: 30
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: sidebar.baskets.cartLabels
                    ScrollBar.horizontal: ThinScrollBar {}
                    header: Item {
                        width: 36; height: 28
                        PushButton {
                            objectName: "newCart"
                            width: 28; height: 28; radius: 8
                            color: Theme.alpha(Theme.accent, 0.2)
                            tooltip: "Create New Cart"
                            onClicked: sidebar.baskets.create_cart()
                            Icon { anchors.centerIn: parent; name: "plus"; size: 14; color: Theme.accent }
                        }
                    }
                    delegate: Row {
                        required property string modelData
                        required property int index
                        spacing: 4
                        height: 28
                        PushButton {
                            objectName: "cartPill"
                            readonly property bool active: index === sidebar.baskets.activeCartIndex
                            anchors.verticalCenter: parent.verticalCenter
                            radius: height / 2
                            implicitWidth: pillText.implicitWidth + 20; implicitHeight: pillText.implicitHeight + 8
                            border.width: 1
                            border.color: active ? Theme.accent : Theme.white10
                            color: active ? Theme.alpha(Theme.accent, 0.2) : "transparent"
                            onClicked: sidebar.baskets.switch_cart(index)
                            Text { textFormat: Text.PlainText; id: pillText; anchors.centerIn: parent; text: modelData; color: parent.active ? Theme.accentText : Theme.muted; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
                        }
                        PushButton {
                            objectName: "deleteCart"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24; height: 24; radius: 6
                            color: hovered ? Theme.alpha(Theme.danger, 0.2) : "transparent"
                            tooltip: "Delete cart"
                            onClicked: PosApp.drops.askDelete(index)
                            Icon { anchors.centerIn: parent; name: "trash"; size: 14; color: parent.hovered ? Theme.danger : Theme.muted }
                        }
                    }
                }
                Text { textFormat: Text.PlainText; objectName: "activeCartLine"; text: "Active: " + sidebar.baskets.activeCartLabel; color: Theme.muted; font.pixelSize: 10; font.family: Theme.sansFamily }
                RowLayout {
                    spacing: 8
                    StyledField {
                        objectName: "customerPhone"
                        Layout.fillWidth: true; Layout.preferredWidth: 1
                        placeholderText: "Phone Number..."
                        text: sidebar.baskets.customer_phone
                        onTextEdited: sidebar.baskets.customer_phone = text
                    }
                    StyledField {
                        objectName: "customerName"
                        Layout.fillWidth: true; Layout.preferredWidth: 1
                        placeholderText: "Customer Name..."
                        text: sidebar.baskets.customer_name
                        readOnly: true
                    }
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.white10 }
        }

        ListView {
            id: items
            objectName: "basketItems"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            topMargin: 16; bottomMargin: 16; leftMargin: 16; rightMargin: 16
            model: sidebar.baskets.cart
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ThinScrollBar {}
            delegate: BasketRow { width: items.width - 32 }

            Column {
                objectName: "emptyCart"
                visible: items.count === 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: 48
                spacing: 6
                Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "bag"; size: 40; color: Theme.alpha(Theme.muted, 0.3) }
                Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "Cart is currently empty"; color: Theme.muted; font.pixelSize: 12; font.weight: Font.Medium; font.family: Theme.sansFamily }
                Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "Click any product or scan barcode to add"; color: Theme.muted; font.pixelSize: 10; font.family: Theme.sansFamily }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: footer.implicitHeight + 32
            color: Theme.alpha(Theme.surface, 0.2)
            Rectangle { width: parent.width; height: 1; color: Theme.white10 }
            ColumnLayout {
                id: footer
                anchors.fill: parent; anchors.margins: 16
                spacing: 12
                ColumnLayout {
                    spacing: 6
                    TotalsRow { label: "Subtotal"; value: sidebar.baskets.subtotalText; objectName: "subtotalRow" }
                    TotalsRow {
                        objectName: "discountRow"
                        visible: sidebar.baskets.orderDiscount > 0
                        label: sidebar.baskets.discountLabel; value: "-" + sidebar.baskets.discountTotalText
                        tone: Theme.success
                    }
                    TotalsRow { objectName: "taxRow"; label: "Tax (" + PosApp.config.taxPercentText + "%)"; value: sidebar.baskets.taxTotalText }
                    Rectangle { Layout.fillWidth: true; height: 1; color: Theme.white10 }
                    RowLayout {
                        Layout.topMargin: 2
                        Text { textFormat: Text.PlainText; text: "Total Amount"; color: Theme.text; font.pixelSize: 16; font.bold: true; font.family: Theme.sansFamily }
                        Item { Layout.fillWidth: true }
                        Text { textFormat: Text.PlainText; objectName: "totalText"; text: sidebar.baskets.totalText; color: Theme.accent; font.family: Theme.monoFamily; font.pixelSize: 18; font.bold: true }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: 48
                    SoftGlow { target: payButton; radiusOfTarget: 12; color: Theme.successGlow; visible: payButton.takesClicks }
                    PushButton {
                        id: payButton
                        objectName: "payNow"
                        anchors.fill: parent
                        radius: 12
                        takesClicks: sidebar.baskets.lineCount > 0
                        opacity: takesClicks ? 1 : 0.4
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: Theme.success }
                                GradientStop { position: 1; color: Qt.darker(Theme.success, 1.15) }
                            }
                        }
                        onClicked: PosApp.openCheckout()
                        Row {
                            anchors.centerIn: parent; spacing: 8
                            Icon { name: "wallet"; size: 20; color: Theme.inkOnStatus; anchors.verticalCenter: parent.verticalCenter }
                            Text { textFormat: Text.PlainText; text: "Pay Now (F9)"; color: Theme.inkOnStatus; font.pixelSize: 14; font.bold: true; font.family: Theme.sansFamily; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                }
            }
        }
    }
}
