#include "CameraScanner.h"

#include "Feedback.h"
#include "platform/BarcodeDecoder.h"
#include "platform/CameraSource.h"
#include "platform/Clock.h"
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

void CameraScanner::setCamera(bool scanning, bool enabled, const QString& status, const QString& error) {
    m_isCameraScanning = scanning;
    m_cameraScannerEnabled = enabled;
    m_cameraStatus = status;
    m_cameraError = error;
    emit cameraChanged();
}

QString CameraScanner::modeWords() const {
    if (m_scannerMode == QLatin1String("barcode"))
        return QStringLiteral("barcodes");
    if (m_scannerMode == QLatin1String("qrcode"))
        return QStringLiteral("QR codes");
    return QStringLiteral("QR codes and barcodes");
}

void CameraScanner::enumerate_cameras() {
    const auto devices = m_parts.camera.listCameras();
    if (!devices) {
        m_availableCameras = {QVariantMap{{QStringLiteral("id"), QStringLiteral("default")},
                                          {QStringLiteral("label"), QStringLiteral("Default Camera")}}};
        emit availableCamerasChanged();
        setSelectedCamera(QStringLiteral("default"));
        return;
    }
    if (devices->empty())
        return;
    QVariantList entries;
    for (std::size_t i = 0; i < devices->size(); ++i) {
        const auto& device = (*devices)[i];
        entries.append(
            QVariantMap{{QStringLiteral("id"), device.id},
                        {QStringLiteral("label"),
                         device.label.isEmpty() ? QStringLiteral("Camera %1").arg(i + 1) : device.label}});
    }
    m_availableCameras = entries;
    emit availableCamerasChanged();
    setSelectedCamera(devices->front().id);
}

void CameraScanner::toggleCameraScanner(bool registration) {
    if (m_isCameraScanning)
        stopCameraScan(registration);
    else
        startCameraScan(registration);
}

void CameraScanner::startCameraScan(bool registration) {
    (void)startCameraScanTask(registration);
}

QCoro::Task<> CameraScanner::startCameraScanTask(bool registration) {
    if (m_isCameraScanning) {
        stopCameraScan(registration);
        co_return;
    }
    if (!m_parts.camera.captureSupported()) {
        setCamera(false, false, {}, QStringLiteral("Camera access is not supported on this system."));
        m_parts.feedback.notify(QStringLiteral("error"), QStringLiteral("Camera Not Available"),
                                QStringLiteral("Check camera permissions or use manual barcode entry."));
        co_return;
    }
    setCamera(true, true, QStringLiteral("Requesting camera access..."), {});
    const int chain = ++m_chain;
    const QString selected = m_selectedCamera.toString();
    const QString device = selected == QLatin1String("default") ? QString() : selected;
    const auto self = m_lifetime.watch();
    const CameraSource::OpenResult opened = co_await m_parts.camera.open(device, registration);
    if (!self.alive())
        co_return;
    if (chain != m_chain || !m_isCameraScanning) {
        // Stopped while the camera was opening: the capture goes straight back.
        if (opened.ok && !m_isCameraScanning)
            m_parts.camera.close();
        co_return;
    }
    if (!opened.ok) {
        const QString error =
            opened.error.isEmpty() ? QStringLiteral("Unable to open camera.") : opened.error;
        setCamera(false, false, {}, error);
        m_parts.feedback.notify(QStringLiteral("error"), QStringLiteral("Camera Unavailable"), error);
        co_return;
    }
    m_useDetector = m_scannerMode != QLatin1String("qrcode") && m_parts.decoder.hasDetector();
    m_cameraStatus = QStringLiteral("Scanning for %1...").arg(modeWords());
    emit cameraChanged();
    co_await scanCameraFrame(registration, chain);
}

void CameraScanner::stopCameraScan(bool) {
    ++m_chain;
    setCamera(false, false, QStringLiteral("Camera scanner stopped."), m_cameraError);
    m_useDetector = false;
    m_parts.camera.close();
}

void CameraScanner::restartSelling() {
    stopCameraScan(false);
    startCameraScan(false);
}

void CameraScanner::reset_scanner() {
    if (m_cameraScannerEnabled)
        stopCameraScan(false);
    setManualBarcode({});
    setCamera(m_isCameraScanning, m_cameraScannerEnabled, {}, {});
}

void CameraScanner::scheduleFrame(bool registration, int chain, qint64 delayMs) {
    m_parts.clock.startTimer(delayMs, m_lifetime.guard([this, registration, chain] {
        (void)scanCameraFrame(registration, chain);
    }));
}

void CameraScanner::deliver(const ScanCode& code, bool registration) {
    if (registration)
        emit pairingCodeRead(code);
    else
        emit sellingCodeRead(code);
}

QCoro::Task<> CameraScanner::scanCameraFrame(bool registration, int chain) {
    if (!m_isCameraScanning || chain != m_chain)
        co_return;
    const QImage frame = m_parts.camera.currentFrame();
    if (frame.isNull()) {
        scheduleFrame(registration, chain, FirstFrameWaitMs);
        co_return;
    }
    if (m_useDetector && m_scannerMode != QLatin1String("qrcode")) {
        const auto self = m_lifetime.watch();
        const auto hit = co_await m_parts.decoder.detect(frame);
        if (!self.alive() || chain != m_chain)
            co_return;
        const auto code = hit ? extractCodeFromUrl(hit->text.trimmed().toStdString()) : std::nullopt;
        if (code) {
            m_cameraStatus =
                QStringLiteral("\u2713 %1: %2").arg(hit->format, QString::fromStdString(code->raw));
            emit cameraChanged();
            deliver(*code, registration);
            stopCameraScan(registration);
            m_parts.feedback.tone(QStringLiteral("success"));
            co_return;
        }
    }
    if (m_scannerMode != QLatin1String("barcode")) {
        const auto self = m_lifetime.watch();
        const auto text = co_await m_parts.decoder.decodeQr(frame);
        if (!self.alive() || chain != m_chain)
            co_return;
        const auto code = text ? extractCodeFromUrl(text->trimmed().toStdString()) : std::nullopt;
        if (code) {
            m_cameraStatus = QStringLiteral("\u2713 QR Code: %1").arg(QString::fromStdString(code->raw));
            emit cameraChanged();
            deliver(*code, registration);
            m_parts.feedback.tone(QStringLiteral("success"));
            co_return;
        }
    }
    scheduleFrame(registration, chain, FrameIntervalMs);
}

} // namespace tillora
