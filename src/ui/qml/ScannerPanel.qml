import QtQuick
import QtQuick.Layouts
import Tillora.App

// Scanner panel: mode and camera, the barcode field, and the camera block while the camera runs.
Rectangle {
    id: panel
    property alias barcodeField: barcode
    property QtObject cameraDevice: null
    readonly property var scanner: PosApp.scanner

    radius: 16
    color: Theme.alpha(Theme.surface, 0.4)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.1)
    implicitHeight: content.implicitHeight + 28

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        RowLayout {
            spacing: 8
            Text { textFormat: Text.PlainText; text: "Mode:"; color: Theme.muted; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
            StyledCombo {
                objectName: "modeChoice"
                Layout.preferredWidth: 130
                entries: [{ value: "barcode", text: "📊 Barcode" }, { value: "qrcode", text: "🔲 QR Code" }, { value: "both", text: "🔄 Both" }]
                current: panel.scanner.scannerMode
                onPicked: (value) => { panel.scanner.scannerMode = value; panel.scanner.reset_scanner() }
            }
            Text { textFormat: Text.PlainText; text: "Camera:"; color: Theme.muted; font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
            CameraChoice { objectName: "cameraChoice"; Layout.fillWidth: true; Layout.maximumWidth: 220 }
            Item { Layout.fillWidth: true }
            PushButton {
                id: startStop
                objectName: "cameraToggle"
                readonly property bool running: panel.scanner.cameraScannerEnabled
                implicitWidth: startStopText.implicitWidth + 24
                implicitHeight: 28
                radius: 8
                color: Theme.alpha(running ? Theme.danger : Theme.accent, hovered ? 0.9 : 1)
                onClicked: panel.scanner.toggleCameraScanner(false)
                Text {
                    textFormat: Text.PlainText
                    id: startStopText
                    anchors.centerIn: parent
                    text: startStop.running ? "⏹ Stop" : "▶ Start"
                    color: startStop.running ? Theme.inkOnStatus : Theme.inkOnAccent; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily
                }
            }
        }

        RowLayout {
            spacing: 8
            StyledField {
                id: barcode
                objectName: "barcode-input"
                Layout.fillWidth: true
                mono: true
                font.weight: Font.DemiBold
                focusRing: true
                placeholderText: "Scan barcode/QR or type here (F2)..."
                text: panel.scanner.manualBarcode
                onTextChanged: if (text !== panel.scanner.manualBarcode) panel.scanner.manualBarcode = text
                // Ctrl+Enter on an empty field is the checkout shortcut, not a scan of nothing. A
                // code that was not found stays selected, so the next scan replaces it.
                function scan(event) {
                    if ((event.modifiers & Qt.ControlModifier) && text === "")
                        return
                    PosApp.codes.scanBarcode()
                    if (text !== "")
                        selectAll()
                }
                Keys.onReturnPressed: (event) => scan(event)
                Keys.onEnterPressed: (event) => scan(event)
            }
            PushButton {
                objectName: "scanButton"
                implicitWidth: 64; implicitHeight: 28; radius: 8
                color: Theme.accent
                onClicked: PosApp.codes.scanBarcode()
                Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "Scan"; color: Theme.inkOnAccent; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
            }
        }

        Loader {
            id: cameraLoader
            objectName: "cameraBlock"
            Layout.fillWidth: true
            // Kept for the 75 ms of its fade-out after the camera stops.
            property bool shown: false
            active: shown
            visible: active
            // The camera's file (and the multimedia module) is read when the camera first starts.
            Component.onCompleted: {
                setSource("CameraBlock.qml", { width: Qt.binding(() => cameraLoader.width), cameraDevice: Qt.binding(() => panel.cameraDevice) })
                shown = panel.scanner.cameraScannerEnabled
            }
            onLoaded: { item.opacity = 0; item.scale = 0.95; fadeIn.restart() }
            Connections {
                target: panel.scanner
                function onCameraChanged() {
                    if (panel.scanner.cameraScannerEnabled) {
                        fadeOut.stop()
                        cameraLoader.shown = true
                    } else if (cameraLoader.shown && !fadeOut.running) {
                        fadeOut.restart()
                    }
                }
            }
            ParallelAnimation {
                id: fadeOut
                onFinished: cameraLoader.shown = panel.scanner.cameraScannerEnabled
                NumberAnimation { target: cameraLoader.item; property: "opacity"; to: 0; duration: 75; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.fadeScaleCurve }
                NumberAnimation { target: cameraLoader.item; property: "scale"; to: 0.95; duration: 75; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.fadeScaleCurve }
            }
            ParallelAnimation {
                id: fadeIn
                NumberAnimation { target: cameraLoader.item; property: "opacity"; to: 1; duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.fadeScaleCurve }
                NumberAnimation { target: cameraLoader.item; property: "scale"; to: 1; duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.fadeScaleCurve }
            }
        }
    }
}
