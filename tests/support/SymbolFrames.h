#pragma once

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <string>

namespace tillora::testing {

// A symbol made by ZXing-cpp's writer, drawn into a 1280 × 720 camera frame: moved off centre,
// scaled, turned a little and sprinkled with noise, as a camera would see it.
inline QImage symbolFrame(ZXing::BarcodeFormat format, const std::string& text, int width, int height,
                          double angleDegrees = 3, quint32 noiseSeed = 7) {
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
    QImage symbol(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            symbol.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));

    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(180, 176, 170));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QTransform placement;
    placement.translate(520, 300);
    placement.rotate(angleDegrees);
    placement.scale(1.3, 1.3);
    placement.translate(-symbol.width() / 2.0, -symbol.height() / 2.0);
    painter.setTransform(placement);
    painter.drawImage(0, 0, symbol);
    painter.end();

    // Sensor noise: every pixel's brightness jitters a little.
    QRandomGenerator noise(noiseSeed);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const int shade = std::clamp(qGray(line[x]) + static_cast<int>(noise.bounded(41)) - 20, 0, 255);
            line[x] = qRgb(shade, shade, shade);
        }
    }
    return frame;
}

} // namespace tillora::testing
