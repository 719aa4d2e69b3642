#pragma once

#include <QImage>
#include <QString>

namespace tillora {

// `text` as a QR code a phone's camera reads (UTF-8): black modules on white with the four-module
// quiet zone, each module `moduleSize` pixels. A null image when the text does not fit a QR code.
[[nodiscard]] QImage qrCodeImage(const QString& text, int moduleSize);

// The same as a PNG in a data URL, for an Image to show; empty when the text does not fit.
[[nodiscard]] QString qrCodeDataUrl(const QString& text, int moduleSize);

} // namespace tillora
