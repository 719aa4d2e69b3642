import QtQuick
import QtQuick.Window
import Tillora.App

Window {
    id: window
    objectName: "main"
    // Set by the shell when a camera can show its picture.
    property QtObject cameraDevice: null
    readonly property Item barcodeField: screenLoader.item ? screenLoader.item.barcodeField : null

    title: "Tillora | Point of Sale"
    width: 1280
    height: 800
    minimumWidth: 900
    minimumHeight: 650
    visible: true
    // Centred once; bindings would pull the window back to the centre at every resize.
    Component.onCompleted: {
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 2
    }
    color: Theme.bg

    Binding { target: Theme; property: "dark"; value: PosApp.appearance.pageDark }

    // A terminal starts behind the sign-in overlay (a stored session starts locked): the overlay is
    // the first screen, and the selling screen under its shade is made over the next frames. Named
    // by its file, not written inline: inline, every type it uses would be read before the first frame.
    Loader {
        id: screenLoader
        objectName: "sellingScreenLoader"
        anchors.fill: parent
        asynchronous: PosApp.showAuthOverlay
        Component.onCompleted: setSource("SellingScreen.qml", { objectName: "sellingScreen", cameraDevice: Qt.binding(() => window.cameraDevice), enabled: Qt.binding(() => !PosApp.showAuthOverlay) })
    }
    Layers { objectName: "layers"; anchors.fill: parent; screen: screenLoader.item; cameraDevice: window.cameraDevice }
}
