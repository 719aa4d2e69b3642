import QtQuick
import Tillora.App

// What the cashier must know about the terminal's storage; stays until dismissed.
Rectangle {
    id: banner
    visible: PosApp.storageHealth.showBanner
    width: Math.min(720, parent ? parent.width - 32 : 720)
    height: texts.implicitHeight + 24
    radius: 12
    color: Theme.danger

    Text {
        textFormat: Text.PlainText
        id: texts
        objectName: "storageBannerText"
        x: 16; y: 12
        width: parent.width - 32 - dismiss.width - 12
        wrapMode: Text.Wrap
        text: PosApp.storageHealth.bannerText
        color: "#ffffff"
        font.pixelSize: 13
        font.family: Theme.sansFamily
    }
    PushButton {
        id: dismiss
        objectName: "storageBannerDismiss"
        anchors.right: parent.right; anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: label.implicitWidth + 20; height: 30
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.2)
        onClicked: PosApp.storageHealth.dismiss()
        Text { textFormat: Text.PlainText; id: label; anchors.centerIn: parent; text: "Dismiss"; color: "#ffffff"; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
    }
}
