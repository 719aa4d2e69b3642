import QtQuick
import Tillora.App

// One product: picture or fallback, stock badge, details and price. A click adds it to the basket.
Item {
    id: card
    required property int index
    required property string name
    required property var uuid
    required property var sub_title
    required property var category
    required property var image
    required property var emoji
    required property string priceText
    required property string stockText
    required property string stockLevel
    required property string unsellable
    required property int catalogueIndex

    property bool imageFailed: false
    // A card is given other products as the grid is scrolled or filtered; a picture that failed was another's.
    onImageChanged: imageFailed = false
    readonly property bool hovered: area.containsMouse

    GlassPanel {
        id: panel
        objectName: "productCard"
        width: card.width - 12
        height: card.height - 12
        hoverable: true
        hovered: card.hovered
        y: card.hovered ? -4 : 0
        Behavior on y { NumberAnimation { duration: 200 } }

        Column {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8

            Rectangle {
                id: imageArea
                objectName: "pictureArea"
                width: parent.width
                height: width * 9 / 16
                radius: 12
                color: "#18181b"
                clip: true
                readonly property bool showPicture: card.image !== undefined && card.image !== null && card.image !== "" && !card.imageFailed

                Image {
                    objectName: "cardPicture"
                    anchors.fill: parent
                    visible: imageArea.showPicture
                    source: imageArea.showPicture ? card.image : ""
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    sourceSize.width: 320
                    scale: card.hovered ? 1.05 : 1
                    Behavior on scale { NumberAnimation { duration: 300 } }
                    onStatusChanged: if (status === Image.Error) card.imageFailed = true
                }
                Rectangle {
                    objectName: "imageFallback"
                    anchors.fill: parent
                    visible: !imageArea.showPicture
                    gradient: Gradient {
                        orientation: Gradient.Vertical
                        GradientStop { position: 0; color: "#18181b" }
                        GradientStop { position: 0.5; color: "#020617" }
                        GradientStop { position: 1; color: "#083344" }
                    }
                    Column {
                        anchors.centerIn: parent
                        width: parent.width
                        spacing: 4
                        Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: card.emoji ? card.emoji : "📦"; font.pixelSize: 30 }
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 1; color: Qt.rgba(34 / 255, 211 / 255, 238 / 255, 0.4) }
                        // Left out where the picture is too short for it: the name stands below anyway.
                        Text {
                            textFormat: Text.PlainText
                            visible: imageArea.height >= 60
                            width: parent.width; leftPadding: 8; rightPadding: 8
                            horizontalAlignment: Text.AlignHCenter
                            text: card.name; elide: Text.ElideRight
                            color: Qt.rgba(165 / 255, 243 / 255, 252 / 255, 0.7)
                            font.pixelSize: 10; font.weight: Font.Medium; font.family: Theme.sansFamily
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent; radius: 12; color: "transparent"
                    border.width: 1; border.color: Qt.rgba(34 / 255, 211 / 255, 238 / 255, card.hovered ? 0.3 : 0.1)
                }
                Rectangle {
                    objectName: "stockBadge"
                    // Closer to the corner on narrow cards, so that "Out of stock" stays whole.
                    anchors.top: parent.top; anchors.right: parent.right; anchors.margins: imageArea.width < 100 ? 4 : 8
                    radius: 6
                    width: badgeText.implicitWidth + 12; height: badgeText.implicitHeight + 4
                    // On the dark theme the red is deepened under white text; dark text fails on it.
                    readonly property bool deepRed: Theme.dark && card.stockLevel === "danger"
                    color: Theme.alpha(deepRed ? Qt.darker(Theme.danger, 1.2) : Theme.token("pos-" + card.stockLevel), 0.9)
                    Text { textFormat: Text.PlainText; id: badgeText; anchors.centerIn: parent; text: card.stockText; color: parent.deepRed ? "white" : Theme.inkOnStatus; font.pixelSize: 10; font.bold: true; font.family: Theme.sansFamily }
                }
            }

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: card.category ? String(card.category).toUpperCase() : ""
                color: Theme.accent; font.pixelSize: 10; font.weight: Font.DemiBold; font.letterSpacing: 1; font.family: Theme.sansFamily
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight
                text: card.name
                color: card.hovered ? Theme.accent : Theme.text
                font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight
                text: card.sub_title ? card.sub_title : ""
                color: card.hovered ? Theme.accent : Theme.text
                font.pixelSize: 12; font.family: Theme.sansFamily
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width; maximumLineCount: 2; wrapMode: Text.WrapAnywhere; elide: Text.ElideRight
                text: card.uuid ? card.uuid : ""
                color: card.hovered ? Theme.accent : Theme.text
                font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily
            }
        }

        Item {
            anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
            anchors.margins: 12
            height: 36
            Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.05) }
            Text {
                textFormat: Text.PlainText
                objectName: "priceText"
                visible: card.unsellable === ""
                anchors.bottom: parent.bottom; anchors.bottomMargin: 4
                text: PosApp.config.currency + card.priceText
                color: Theme.text; font.family: Theme.monoFamily; font.pixelSize: 14; font.bold: true
            }
            Text {
                textFormat: Text.PlainText
                objectName: "unsellableReason"
                visible: card.unsellable !== ""
                anchors.bottom: parent.bottom; anchors.bottomMargin: 4
                width: parent.width - 36; elide: Text.ElideRight
                text: "Not for sale: " + card.unsellable
                color: Theme.dangerText; font.family: Theme.sansFamily; font.pixelSize: 11; font.bold: true
            }
            Rectangle {
                id: addMark
                anchors.right: parent.right; anchors.bottom: parent.bottom
                width: 28; height: 28; radius: 8
                color: card.hovered ? Theme.accent : Theme.alpha(Theme.accent, 0.2)
                // The icon set's plus as two round-ended bars: its drawn path was made again for every card.
                readonly property color markColor: card.hovered ? "white" : Theme.accent
                readonly property real markLength: 16 * 14 / 24 + 2
                Rectangle { anchors.centerIn: parent; width: 2; height: addMark.markLength; radius: 1; color: addMark.markColor }
                Rectangle { anchors.centerIn: parent; width: addMark.markLength; height: 2; radius: 1; color: addMark.markColor }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: panel
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: PosApp.baskets.addToCart(card.catalogueIndex)
    }
}
