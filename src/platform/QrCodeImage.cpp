#include "QrCodeImage.h"

#include <QBuffer>

#include <algorithm>
#include <cstddef>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <stdexcept>

namespace tillora {
namespace {

constexpr int QuietZoneModules = 4;

} // namespace

QImage qrCodeImage(const QString& text, int moduleSize) {
    if (text.isEmpty() || moduleSize < 1)
        return {};
    ZXing::BitMatrix modules;
    try {
        // Width and height 0: one pixel per module, the code's own size.
        modules = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                      .setEncoding(ZXing::CharacterSet::UTF8)
                      .setMargin(0)
                      .encode(text.toStdString(), 0, 0);
    } catch (const std::exception&) {
        return {}; // more than a QR code holds
    }
    const int side = (modules.width() + 2 * QuietZoneModules) * moduleSize;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < modules.height(); ++y)
        for (int x = 0; x < modules.width(); ++x) {
            if (!modules.get(x, y))
                continue;
            for (int dy = 0; dy < moduleSize; ++dy) {
                uchar* row = image.scanLine((y + QuietZoneModules) * moduleSize + dy);
                std::fill_n(row + static_cast<std::ptrdiff_t>(x + QuietZoneModules) * moduleSize, moduleSize,
                            uchar{0});
            }
        }
    return image;
}

QString qrCodeDataUrl(const QString& text, int moduleSize) {
    const QImage image = qrCodeImage(text, moduleSize);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace tillora
