#include "ZXingDecoding.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace tillora {
namespace {

QString formatName(ZXing::BarcodeFormat format) {
    switch (format) {
    case ZXing::BarcodeFormat::QRCode:
        return QStringLiteral("qr_code");
    case ZXing::BarcodeFormat::Code128:
        return QStringLiteral("code_128");
    case ZXing::BarcodeFormat::Code39:
        return QStringLiteral("code_39");
    case ZXing::BarcodeFormat::EAN13:
        return QStringLiteral("ean_13");
    case ZXing::BarcodeFormat::EAN8:
        return QStringLiteral("ean_8");
    case ZXing::BarcodeFormat::UPCA:
        return QStringLiteral("upc_a");
    case ZXing::BarcodeFormat::UPCE:
        return QStringLiteral("upc_e");
    default:
        return {};
    }
}

std::optional<ZXing::Result> read(const QImage& frame, ZXing::BarcodeFormats formats, bool thorough) {
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    const QImage grey = frame.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    // A QR symbol is found in any orientation without help; turning the frame is for 1D codes.
    hints.setTryHarder(thorough);
    hints.setTryRotate(thorough);
    // UPC-A is read as EAN-13 with a leading 0 unless asked to keep it apart.
    hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Ignore);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<BarcodeDecoder::Hit> detectBarcode(const QImage& frame) {
    using F = ZXing::BarcodeFormat;
    const auto result =
        read(frame, F::QRCode | F::Code128 | F::Code39 | F::EAN13 | F::EAN8 | F::UPCA | F::UPCE, true);
    if (!result)
        return std::nullopt;
    return BarcodeDecoder::Hit{QString::fromStdString(result->text()), formatName(result->format())};
}

std::optional<QString> decodeQrCode(const QImage& frame) {
    const auto result = read(frame, ZXing::BarcodeFormat::QRCode, false);
    if (!result)
        return std::nullopt;
    return QString::fromStdString(result->text());
}

// The result is awaited into a variable before it is returned: GCC 12 destroys a by-value
// parameter twice when a co_await stands inside the co_return.
QCoro::Task<std::optional<BarcodeDecoder::Hit>> ZXingBarcodeDecoder::detect(QImage frame) {
    QFuture<std::optional<Hit>> decoding =
        QtConcurrent::run([image = std::move(frame)] { return detectBarcode(image); });
    std::optional<Hit> hit = co_await decoding;
    co_return hit;
}

QCoro::Task<std::optional<QString>> ZXingBarcodeDecoder::decodeQr(QImage frame) {
    QFuture<std::optional<QString>> decoding =
        QtConcurrent::run([image = std::move(frame)] { return decodeQrCode(image); });
    std::optional<QString> text = co_await decoding;
    co_return text;
}

} // namespace tillora
