import QtQuick
import Tillora.App

// The camera choice list: one entry per listed camera, by its id.
StyledCombo {
    entries: PosApp.scanner.availableCameras.map(c => ({ value: c.id, text: c.label !== "" ? c.label : "Camera: " + String(c.id).substring(0, 8) }))
    current: PosApp.scanner.selectedCamera
    onPicked: (value) => PosApp.scanner.selectedCamera = value
    popup.onAboutToShow: PosApp.scanner.listCamerasOnce()
}
