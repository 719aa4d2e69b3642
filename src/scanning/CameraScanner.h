#pragma once

#include "ScanCode.h"
#include "ScanField.h"
#include "platform/CameraFrame.h"
#include "platform/Lifetime.h"

#include <QObject>
#include <QVariant>

#include <QCoroTask>

namespace tillora {

class BarcodeDecoder;
class CameraSource;
class Clock;
class Feedback;

// The barcode field and the camera scanner: opening the camera, the frame loop and its hits.
class CameraScanner : public QObject, public ScanField {
    Q_OBJECT
    Q_PROPERTY(QString manualBarcode READ manualBarcode WRITE setManualBarcode NOTIFY manualBarcodeChanged)
    Q_PROPERTY(QString scannerMode READ scannerMode WRITE setScannerMode NOTIFY scannerModeChanged)
    Q_PROPERTY(bool isCameraScanning READ isCameraScanning NOTIFY cameraChanged)
    Q_PROPERTY(bool cameraScannerEnabled READ cameraScannerEnabled NOTIFY cameraChanged)
    Q_PROPERTY(QString cameraStatus READ cameraStatus NOTIFY cameraChanged)
    Q_PROPERTY(QString cameraError READ cameraError NOTIFY cameraChanged)
    Q_PROPERTY(
        QVariant selectedCamera READ selectedCamera WRITE setSelectedCamera NOTIFY selectedCameraChanged)
    Q_PROPERTY(QVariantList availableCameras READ availableCameras NOTIFY availableCamerasChanged)

public:
    static constexpr qint64 FrameIntervalMs = 300;
    static constexpr qint64 FirstFrameWaitMs = 250;
    // A camera that opens but shows no picture in this time has failed to start.
    static constexpr qint64 PreviewStartMs = 10'000;

    struct Parts {
        CameraSource& camera;
        BarcodeDecoder& decoder;
        Clock& clock;
        Feedback& feedback;
    };

    explicit CameraScanner(Parts parts, QObject* parent = nullptr)
        : QObject(parent)
        , m_parts(parts) {}

    [[nodiscard]] QString manualBarcode() const override { return m_manualBarcode; }
    [[nodiscard]] QString scannerMode() const { return m_scannerMode; }
    [[nodiscard]] bool isCameraScanning() const { return m_isCameraScanning; }
    [[nodiscard]] bool cameraScannerEnabled() const { return m_cameraScannerEnabled; }
    [[nodiscard]] QString cameraStatus() const { return m_cameraStatus; }
    [[nodiscard]] QString cameraError() const { return m_cameraError; }
    [[nodiscard]] QVariant selectedCamera() const { return m_selectedCamera; }
    [[nodiscard]] QVariantList availableCameras() const { return m_availableCameras; }

    void setManualBarcode(const QString& text) override;
    void setScannerMode(const QString& mode);
    void setSelectedCamera(const QVariant& id);

    Q_INVOKABLE void enumerate_cameras();
    // Lists the cameras the first time they are needed (the choice opened, a camera started):
    // listing loads the whole media stack, which a lane that never uses its camera never needs.
    Q_INVOKABLE void listCamerasOnce();
    Q_INVOKABLE void toggleCameraScanner(bool registration = false);
    Q_INVOKABLE void startCameraScan(bool registration = false);
    QCoro::Task<> startCameraScanTask(bool registration);
    Q_INVOKABLE void stopCameraScan(bool registration = false);
    Q_INVOKABLE void reset_scanner();
    // The restart after a selling hit: stop, then start again in selling mode.
    void restartSelling() override;

signals:
    void manualBarcodeChanged();
    void scannerModeChanged();
    void cameraChanged();
    void selectedCameraChanged();
    void availableCamerasChanged();
    // A code read while selling, for product matching.
    void sellingCodeRead(const tillora::ScanCode& code);
    // A code read while pairing, for the terminal's registration.
    void pairingCodeRead(const tillora::ScanCode& code);

private:
    QCoro::Task<> scanCameraFrame(bool registration, int chain);
    void scheduleFrame(bool registration, int chain, qint64 delayMs);
    void deliver(const ScanCode& code, bool registration);
    void setCamera(bool scanning, bool enabled, const QString& status, const QString& error);
    void failStart(const QString& error);
    void watchPreviewStart(int chain);
    [[nodiscard]] bool chosenCameraIsGone(const QString& device) const;
    QCoro::Task<bool> detectorStep(const CameraFrame& frame, bool registration, int chain);
    QCoro::Task<bool> qrStep(const CameraFrame& frame, bool registration, int chain);
    [[nodiscard]] QString modeWords() const;

    Parts m_parts;
    QString m_manualBarcode;
    QString m_scannerMode = QStringLiteral("both");
    bool m_isCameraScanning = false;
    bool m_cameraScannerEnabled = false;
    QString m_cameraStatus;
    QString m_cameraError;
    QVariant m_selectedCamera;
    QVariantList m_availableCameras;
    bool m_camerasListed = false;
    bool m_useDetector = false;
    bool m_previewPlaying = false;
    int m_chain = 0;     // only the newest frame chain may run
    Lifetime m_lifetime; // last: work that resumes after this is gone finds it gone
};

} // namespace tillora
