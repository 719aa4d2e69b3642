#pragma once

#include <QObject>
#include <QVariant>

namespace tillora {

// The barcode field and the camera block's state.
class CameraScanner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString manualBarcode READ manualBarcode WRITE setManualBarcode NOTIFY manualBarcodeChanged)
    Q_PROPERTY(QString scannerMode READ scannerMode WRITE setScannerMode NOTIFY scannerModeChanged)
    Q_PROPERTY(bool isCameraScanning READ isCameraScanning NOTIFY cameraChanged)
    Q_PROPERTY(bool cameraScannerEnabled READ cameraScannerEnabled NOTIFY cameraChanged)
    Q_PROPERTY(QString cameraStatus READ cameraStatus NOTIFY cameraChanged)
    Q_PROPERTY(QString cameraError READ cameraError NOTIFY cameraChanged)
    Q_PROPERTY(QVariant selectedCamera READ selectedCamera WRITE setSelectedCamera NOTIFY selectedCameraChanged)
    Q_PROPERTY(QVariantList availableCameras READ availableCameras NOTIFY availableCamerasChanged)

public:
    explicit CameraScanner(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QString manualBarcode() const { return m_manualBarcode; }
    [[nodiscard]] QString scannerMode() const { return m_scannerMode; }
    [[nodiscard]] bool isCameraScanning() const { return m_isCameraScanning; }
    [[nodiscard]] bool cameraScannerEnabled() const { return m_cameraScannerEnabled; }
    [[nodiscard]] QString cameraStatus() const { return m_cameraStatus; }
    [[nodiscard]] QString cameraError() const { return m_cameraError; }
    [[nodiscard]] QVariant selectedCamera() const { return m_selectedCamera; }
    [[nodiscard]] QVariantList availableCameras() const { return m_availableCameras; }

    void setManualBarcode(const QString& text);
    void setScannerMode(const QString& mode);
    void setSelectedCamera(const QVariant& id);

    // Lists the cameras on offer; the camera issue fills this in through the CameraSource port.
    void enumerate_cameras();

signals:
    void manualBarcodeChanged();
    void scannerModeChanged();
    void cameraChanged();
    void selectedCameraChanged();
    void availableCamerasChanged();

private:
    QString m_manualBarcode;
    QString m_scannerMode = QStringLiteral("both");
    bool m_isCameraScanning = false;
    bool m_cameraScannerEnabled = false;
    QString m_cameraStatus;
    QString m_cameraError;
    QVariant m_selectedCamera;
    QVariantList m_availableCameras;
};

} // namespace tillora
