#include "CameraScanner.h"

#include "platform/PropertyAssign.h"

namespace tillora {

void CameraScanner::setManualBarcode(const QString& text) {
    assignProperty(this, m_manualBarcode, text, &CameraScanner::manualBarcodeChanged);
}

void CameraScanner::setScannerMode(const QString& mode) {
    assignProperty(this, m_scannerMode, mode, &CameraScanner::scannerModeChanged);
}

void CameraScanner::setSelectedCamera(const QVariant& id) {
    assignProperty(this, m_selectedCamera, id, &CameraScanner::selectedCameraChanged);
}

void CameraScanner::enumerate_cameras() {}

} // namespace tillora
