#pragma once

#include "BarcodeDecoder.h"

namespace tillora {

// The decoding itself, on the calling thread: ZXing-cpp over a grey copy of the frame.
[[nodiscard]] std::optional<BarcodeDecoder::Hit> detectBarcode(const QImage& frame);
[[nodiscard]] std::optional<QString> decodeQrCode(const QImage& frame);

// BarcodeDecoder over ZXing-cpp, decoding on a worker thread so the interface never waits on a frame.
class ZXingBarcodeDecoder final : public BarcodeDecoder {
public:
    explicit ZXingBarcodeDecoder(bool withDetector = true)
        : m_withDetector(withDetector) {}
    [[nodiscard]] bool hasDetector() const override { return m_withDetector; }
    QCoro::Task<std::optional<Hit>> detect(QImage frame) override;
    QCoro::Task<std::optional<QString>> decodeQr(QImage frame) override;

private:
    bool m_withDetector;
};

} // namespace tillora
