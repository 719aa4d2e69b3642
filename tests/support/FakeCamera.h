#pragma once

#include "platform/CameraSource.h"
#include "platform/ZXingDecoding.h"

#include <stdexcept>
#include <string>

namespace tillora::testing {

// A camera whose devices, opening outcome and current picture a test sets.
class FakeCameraSource final : public CameraSource {
public:
    [[nodiscard]] std::optional<std::vector<Device>> listCameras() override {
        ++listings;
        return devices;
    }
    [[nodiscard]] bool captureSupported() const override { return supported; }
    QCoro::Task<OpenResult> open(QString deviceId, bool registrationPreview) override {
        // Recorded before the outcome is looked at, so a refused open counts as well.
        openedDevice = deviceId;
        openedForRegistration = registrationPreview;
        ++opens;
        if (result.ok)
            isOpen = true;
        co_return result;
    }
    void close() override {
        isOpen = false;
        ++closes;
    }
    [[nodiscard]] CameraFrame currentFrame() const override {
        // Comes before the open check, so a set failure is thrown even while the camera is closed.
        if (frameFailure)
            throw std::runtime_error(*frameFailure);
        return isOpen ? frame : CameraFrame();
    }

    std::optional<std::vector<Device>> devices = std::vector<Device>{};
    bool supported = true;
    OpenResult result{true, {}};
    CameraFrame frame;
    std::optional<std::string> frameFailure; // taking a frame throws this
    bool isOpen = false;
    QString openedDevice;
    bool openedForRegistration = false;
    int opens = 0;
    int listings = 0;
    int closes = 0;
};

// The real ZXing decoding, run inline so the virtual clock alone drives the frame loop.
class InlineZXingDecoder final : public BarcodeDecoder {
public:
    // The flag changes only what hasDetector() answers; detect() decodes either way.
    explicit InlineZXingDecoder(bool withDetector = true)
        : m_withDetector(withDetector) {}
    [[nodiscard]] bool hasDetector() const override { return m_withDetector; }
    [[nodiscard]] bool detectorCoversQr() const override { return true; }
    QCoro::Task<std::optional<Hit>> detect(CameraFrame frame) override {
        ++detections;
        // Thrown inside the coroutine, so it reaches whoever awaits the task. The call has been
        // counted by then.
        if (failing)
            throw std::runtime_error("decoder failed");
        co_return detectBarcode(frame);
    }
    QCoro::Task<std::optional<QString>> decodeQr(CameraFrame frame) override {
        ++qrDecodes;
        if (failing)
            throw std::runtime_error("decoder failed");
        co_return decodeQrCode(frame);
    }
    bool m_withDetector;
    bool failing = false;
    int detections = 0;
    int qrDecodes = 0;
};

} // namespace tillora::testing
