#pragma once

#include "platform/CameraSource.h"
#include "platform/ZXingDecoding.h"

namespace tillora::testing {

// A camera whose devices, opening outcome and current picture a test sets.
class FakeCameraSource final : public CameraSource {
public:
    [[nodiscard]] std::optional<std::vector<Device>> listCameras() override { return devices; }
    [[nodiscard]] bool captureSupported() const override { return supported; }
    QCoro::Task<OpenResult> open(QString deviceId, bool registrationPreview) override {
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
    [[nodiscard]] QImage currentFrame() const override { return isOpen ? frame : QImage(); }

    std::optional<std::vector<Device>> devices = std::vector<Device>{};
    bool supported = true;
    OpenResult result{true, {}};
    QImage frame;
    bool isOpen = false;
    QString openedDevice;
    bool openedForRegistration = false;
    int opens = 0;
    int closes = 0;
};

// The real ZXing decoding, run inline so the virtual clock alone drives the frame loop.
class InlineZXingDecoder final : public BarcodeDecoder {
public:
    explicit InlineZXingDecoder(bool withDetector = true)
        : m_withDetector(withDetector) {}
    [[nodiscard]] bool hasDetector() const override { return m_withDetector; }
    QCoro::Task<std::optional<Hit>> detect(QImage frame) override {
        ++detections;
        co_return detectBarcode(frame);
    }
    QCoro::Task<std::optional<QString>> decodeQr(QImage frame) override {
        ++qrDecodes;
        co_return decodeQrCode(frame);
    }
    bool m_withDetector;
    int detections = 0;
    int qrDecodes = 0;
};

} // namespace tillora::testing
