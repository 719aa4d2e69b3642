import QtQuick
import QtQuick.Window
import Tillora.App

Window {
    id: root
    objectName: "main"
    title: "Tillora | Point of Sale"
    width: 1280
    height: 800
    minimumWidth: 900
    minimumHeight: 650
    x: Screen.virtualX + (Screen.width - width) / 2
    y: Screen.virtualY + (Screen.height - height) / 2
    visible: true
    color: Theme.bg

    Binding {
        target: Theme
        property: "dark"
        value: PosApp.appearance.pageDark
    }

    // The main screen sets this to its barcode field while it shows one.
    property Item barcodeField: null

    Connections {
        target: PosApp
        function onFocusBarcodeFieldRequested() {
            if (root.barcodeField)
                root.barcodeField.forceActiveFocus()
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            objectName: "storeName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: PosApp.config.store_name
            color: Theme.text
            font.family: Theme.sansFamily
            font.pixelSize: 24
            font.weight: Font.Bold
        }
        Text {
            objectName: "syncStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            text: PosApp.sync_statusText
            color: Theme.token(PosApp.sync_statusBadgeClass.token)
            font.family: Theme.monoFamily
            font.pixelSize: 12
        }
    }
}
