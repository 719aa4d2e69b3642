#pragma once

#include "CameraFrame.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace tillora {

// Finds codes in camera frames: a barcode detector for seven symbologies, which a platform may
// lack, and a QR decoder.
class BarcodeDecoder {
public:
    struct Hit {
        QString text;
        QString format; // "qr_code", "code_128", "code_39", "ean_13", "ean_8", "upc_a", "upc_e"
    };
    virtual ~BarcodeDecoder() = default;
    [[nodiscard]] virtual bool hasDetector() const = 0;
    // True when a detector that found nothing has searched for QR as hard as the QR decoder
    // would: a second, QR-only pass over the same frame cannot find more.
    [[nodiscard]] virtual bool detectorCoversQr() const = 0;
    virtual QCoro::Task<std::optional<Hit>> detect(CameraFrame frame) = 0;
    virtual QCoro::Task<std::optional<QString>> decodeQr(CameraFrame frame) = 0;
};

} // namespace tillora
