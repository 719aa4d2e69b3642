#pragma once

#include "BarcodeDecoder.h"

namespace tillora {

// The decoding itself, on the calling thread: ZXing-cpp over the frame's own pixels.
[[nodiscard]] std::optional<BarcodeDecoder::Hit> detectBarcode(const CameraFrame& frame);
[[nodiscard]] std::optional<QString> decodeQrCode(const CameraFrame& frame);

// BarcodeDecoder over ZXing-cpp, decoding on a worker thread so the interface never waits on a frame.
class ZXingBarcodeDecoder final : public BarcodeDecoder {
public:
    explicit ZXingBarcodeDecoder(bool withDetector = true)
        : m_withDetector(withDetector) {}
    [[nodiscard]] bool hasDetector() const override { return m_withDetector; }
    // The detector's pass looks for QR too, harder than the QR-only pass.
    [[nodiscard]] bool detectorCoversQr() const override { return true; }
    QCoro::Task<std::optional<Hit>> detect(CameraFrame frame) override;
    QCoro::Task<std::optional<QString>> decodeQr(CameraFrame frame) override;

private:
    bool m_withDetector;
};

} // namespace tillora
