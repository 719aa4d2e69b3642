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

ZXing::ImageFormat imageFormat(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Luma:
        return ZXing::ImageFormat::Lum;
    case PixelLayout::Rgbx:
        return ZXing::ImageFormat::RGBX;
    case PixelLayout::Bgrx:
        return ZXing::ImageFormat::BGRX;
    case PixelLayout::Xrgb:
        return ZXing::ImageFormat::XRGB;
    case PixelLayout::Xbgr:
        return ZXing::ImageFormat::XBGR;
    }
    return ZXing::ImageFormat::None;
}

std::optional<ZXing::Result> read(const CameraFrame& frame, ZXing::BarcodeFormats formats, bool thorough) {
    const MappedFrame mapped(frame);
    const PixelView* pixels = mapped.view();
    if (!pixels)
        return std::nullopt;
    const ZXing::ImageView view(pixels->data, pixels->width, pixels->height, imageFormat(pixels->layout),
                                pixels->rowStride, pixels->pixelStride);
    ZXing::DecodeHints hints;
    // One symbol is all a step uses; asking for one also lets ZXing try its downscaled pass,
    // which finds large symbols in camera-sized frames that the full-size pass misses.
    hints.setMaxNumberOfSymbols(1);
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

std::optional<BarcodeDecoder::Hit> detectBarcode(const CameraFrame& frame) {
    using F = ZXing::BarcodeFormat;
    const auto result =
        read(frame, F::QRCode | F::Code128 | F::Code39 | F::EAN13 | F::EAN8 | F::UPCA | F::UPCE, true);
    if (!result)
        return std::nullopt;
    return BarcodeDecoder::Hit{QString::fromStdString(result->text()), formatName(result->format())};
}

std::optional<QString> decodeQrCode(const CameraFrame& frame) {
    const auto result = read(frame, ZXing::BarcodeFormat::QRCode, false);
    if (!result)
        return std::nullopt;
    return QString::fromStdString(result->text());
}

// The result is awaited into a variable before it is returned: GCC 12 destroys a by-value
// parameter twice when a co_await stands inside the co_return.
QCoro::Task<std::optional<BarcodeDecoder::Hit>> ZXingBarcodeDecoder::detect(CameraFrame frame) {
    QFuture<std::optional<Hit>> decoding =
        QtConcurrent::run([picture = std::move(frame)] { return detectBarcode(picture); });
    std::optional<Hit> hit = co_await decoding;
    co_return hit;
}

QCoro::Task<std::optional<QString>> ZXingBarcodeDecoder::decodeQr(CameraFrame frame) {
    QFuture<std::optional<QString>> decoding =
        QtConcurrent::run([picture = std::move(frame)] { return decodeQrCode(picture); });
    std::optional<QString> text = co_await decoding;
    co_return text;
}

} // namespace tillora
