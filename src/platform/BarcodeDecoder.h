#pragma once

#include <QImage>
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
    virtual QCoro::Task<std::optional<Hit>> detect(QImage frame) = 0;
    virtual QCoro::Task<std::optional<QString>> decodeQr(QImage frame) = 0;
};

} // namespace tillora
