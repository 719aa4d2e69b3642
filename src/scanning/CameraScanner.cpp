#include "CameraScanner.h"

#include "Feedback.h"
#include "platform/BarcodeDecoder.h"
#include "platform/CameraSource.h"
#include "platform/Clock.h"
#include "platform/PropertyAssign.h"

#include <algorithm>
#include <exception>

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

// Sets all four fields before the one signal, so a listener never sees a mix of old and new state.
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
    // Any other mode searches for both kinds, as scanCameraFrame does.
    return QStringLiteral("QR codes and barcodes");
}

void CameraScanner::listCamerasOnce() {
    if (!m_camerasListed)
        enumerate_cameras();
}

void CameraScanner::enumerate_cameras() {
    m_camerasListed = true;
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

// The task may be dropped: a QCoro task starts at once and runs on without its handle.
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
    listCamerasOnce();
    const QString selected = m_selectedCamera.toString();
    const QString device = selected == QLatin1String("default") ? QString() : selected;
    // The chosen camera is asked for exactly: another one is never opened in its place.
    if (chosenCameraIsGone(device)) {
        failStart(QStringLiteral("The chosen camera is no longer connected. Choose another camera."));
        co_return;
    }
    setCamera(true, true, QStringLiteral("Requesting camera access..."), {});
    const int chain = ++m_chain;
    m_previewPlaying = false;
    watchPreviewStart(chain);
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
        failStart(opened.error.isEmpty() ? QStringLiteral("Unable to open camera.") : opened.error);
        co_return;
    }
    m_useDetector = m_scannerMode != QLatin1String("qrcode") && m_parts.decoder.hasDetector();
    m_cameraStatus = QStringLiteral("Scanning for %1...").arg(modeWords());
    emit cameraChanged();
    co_await scanCameraFrame(registration, chain);
}

// An empty name means the default camera, which is never reported as gone. An empty listing does
// count a named camera as gone.
bool CameraScanner::chosenCameraIsGone(const QString& device) const {
    if (device.isEmpty())
        return false;
    const auto devices = m_parts.camera.listCameras();
    if (!devices) // a platform that cannot list them lets the opening decide
        return false;
    return std::none_of(devices->begin(), devices->end(),
                        [&device](const CameraSource::Device& present) { return present.id == device; });
}

// The run number goes up first, so frames, timers and openings still pending for this run end
// without effect.
void CameraScanner::failStart(const QString& error) {
    ++m_chain;
    m_useDetector = false;
    m_parts.camera.close();
    setCamera(false, false, {}, error);
    m_parts.feedback.notify(QStringLiteral("error"), QStringLiteral("Camera Unavailable"), error);
}

// A camera that never opens, or opens and never shows a picture, fails like a refused one
// instead of leaving the cashier looking at "Requesting camera access..." for ever.
void CameraScanner::watchPreviewStart(int chain) {
    // The timer is not cancelled when a picture arrives; it finds m_previewPlaying set, or a newer
    // run number, and does nothing.
    m_parts.clock.startTimer(PreviewStartMs, m_lifetime.guard([this, chain] {
        if (chain == m_chain && m_isCameraScanning && !m_previewPlaying)
            failStart(QStringLiteral("The camera preview did not start."));
    }));
}

void CameraScanner::stopCameraScan(bool) {
    ++m_chain;
    // The last error is passed back in, so stopping does not wipe a message the cashier may still
    // need.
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
    // stopCameraScan leaves its own status text and the old error behind; the last call clears
    // both and keeps the two flags as they are.
    setManualBarcode({});
    setCamera(m_isCameraScanning, m_cameraScannerEnabled, {}, {});
}

// The run number travels with the timer, so a frame due after a stop or restart ends at the first
// check of scanCameraFrame.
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

// Handles one frame: the detector first, then the QR pass if it is still needed, then the timer
// for the next frame. A hit in either step returns before that timer is set.
QCoro::Task<> CameraScanner::scanCameraFrame(bool registration, int chain) {
    if (!m_isCameraScanning || chain != m_chain)
        co_return;
    const auto self = m_lifetime.watch();
    try {
        const CameraFrame frame = m_parts.camera.currentFrame();
        // No picture yet: m_previewPlaying stays false, so the watch from watchPreviewStart can
        // still end the run.
        if (frame.isNull()) {
            scheduleFrame(registration, chain, FirstFrameWaitMs);
            co_return;
        }
        m_previewPlaying = true;
        // The mode is read again for each frame, so switching to "qrcode" during a run turns the
        // detector off at once.
        const bool detected = m_useDetector && m_scannerMode != QLatin1String("qrcode");
        if (detected && co_await detectorStep(frame, registration, chain))
            co_return;
        // A false from detectorStep can also mean that the run ended while it waited, so this is
        // checked again before the QR pass.
        if (!self.alive() || chain != m_chain)
            co_return;
        // The detector already looked for QR as hard as the QR pass would.
        const bool qrSearched = detected && m_parts.decoder.detectorCoversQr();
        if (m_scannerMode != QLatin1String("barcode") && !qrSearched &&
            co_await qrStep(frame, registration, chain))
            co_return;
    } catch (const std::exception& failure) {
        // Failures of the decoders are caught inside the two steps. Whatever arrives here is shown
        // as an error, and the run goes on with the next frame.
        if (!self.alive())
            co_return;
        const QString message = QString::fromLocal8Bit(failure.what());
        m_cameraError = message.isEmpty() ? QStringLiteral("Scanning failed.") : message;
        emit cameraChanged();
    }
    if (!self.alive() || chain != m_chain)
        co_return;
    scheduleFrame(registration, chain, FrameIntervalMs);
}

// True when the step ends with a hit. A failing detector is passed over.
QCoro::Task<bool> CameraScanner::detectorStep(const CameraFrame& frame, bool registration, int chain) {
    // The frame is only a reference; it stays valid across the await because scanCameraFrame holds
    // it until this step is done.
    const auto self = m_lifetime.watch();
    std::optional<BarcodeDecoder::Hit> hit;
    try {
        hit = co_await m_parts.decoder.detect(frame);
    } catch (const std::exception&) {
        hit.reset();
    }
    if (!self.alive() || chain != m_chain || !hit)
        co_return false;
    // A symbol that was read but holds no usable code is no hit, so scanning goes on.
    const auto code = extractCodeFromUrl(hit->text.trimmed().toStdString());
    if (!code)
        co_return false;
    // Announced before the stop below, which replaces this status with its own text.
    m_cameraStatus = QStringLiteral("\u2713 %1: %2").arg(hit->format, QString::fromStdString(code->raw));
    emit cameraChanged();
    deliver(*code, registration);
    stopCameraScan(registration);
    m_parts.feedback.tone(QStringLiteral("success"));
    co_return true;
}

// True when the step ends with a hit. A failing decoder is passed over; the camera stays open.
QCoro::Task<bool> CameraScanner::qrStep(const CameraFrame& frame, bool registration, int chain) {
    const auto self = m_lifetime.watch();
    std::optional<QString> text;
    try {
        text = co_await m_parts.decoder.decodeQr(frame);
    } catch (const std::exception&) {
        text.reset();
    }
    if (!self.alive() || chain != m_chain || !text)
        co_return false;
    const auto code = extractCodeFromUrl(text->trimmed().toStdString());
    if (!code)
        co_return false;
    // There is no stop after this hit: m_isCameraScanning stays true and the status remains
    // visible, but returning true means that no further frame is scheduled.
    m_cameraStatus = QStringLiteral("\u2713 QR Code: %1").arg(QString::fromStdString(code->raw));
    emit cameraChanged();
    deliver(*code, registration);
    m_parts.feedback.tone(QStringLiteral("success"));
    co_return true;
}

} // namespace tillora
