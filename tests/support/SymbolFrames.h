/*
 * Makes synthetic camera pictures for decoder tests and packs them into video frames. The picture
 * functions write a symbol as a bit matrix, paint it black on white or in greys, and place it on a
 * plain or cluttered background through a transform; seeded noise makes a picture repeatable. They
 * return 32-bit RGB images, which asCapture() then turns into the byte layout of a chosen pixel
 * format, using the three colour conversion helpers for the YUV ones. A test can thus feed the
 * same picture through several formats and compare the results.
 */
#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>
#include <QVideoFrame>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tillora::testing {

// A symbol made by ZXing-cpp's writer, drawn into a 1280 × 720 camera frame: moved off centre,
// scaled, turned a little and sprinkled with noise, as a camera would see it.
inline QImage symbolFrame(ZXing::BarcodeFormat format, const std::string& text, int width, int height,
                          double angleDegrees = 3, quint32 noiseSeed = 7) {
    // The margin leaves the quiet zone that readers need around a code. Later sizes come from
    // `bits`, not from `width` and `height`, because the writer enlarges a symbol that does not
    // fit the size asked for.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
    QImage symbol(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            symbol.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));

    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(180, 176, 170));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The last step added acts on the symbol first: it is centred on the origin, enlarged, turned
    // about its own middle and only then moved. Its middle so lands on (520, 300) at any angle,
    // 120 pixels left of and 60 above the frame's centre.
    QTransform placement;
    placement.translate(520, 300);
    placement.rotate(angleDegrees);
    placement.scale(1.3, 1.3);
    placement.translate(-symbol.width() / 2.0, -symbol.height() / 2.0);
    painter.setTransform(placement);
    painter.drawImage(0, 0, symbol);
    // The painter has to finish before the loop below changes the image's bytes directly.
    painter.end();

    // Sensor noise: every pixel's brightness jitters a little.
    QRandomGenerator noise(noiseSeed);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            // bounded(41) gives 0 to 40, so the shift is -20 to 20. The background (180, 176, 170)
            // has grey value 176 and ends between 156 and 196; the clamp matters for the symbol's
            // black and white, which would otherwise leave 0 to 255.
            const int shade = std::clamp(qGray(line[x]) + static_cast<int>(noise.bounded(41)) - 20, 0, 255);
            line[x] = qRgb(shade, shade, shade);
        }
    }
    return frame;
}

// A symbol as a camera at the counter sees it, on a canvas of the camera's size.
struct SymbolShot {
    ZXing::BarcodeFormat format;
    std::string text;
    int canvasWidth = 1280;
    int canvasHeight = 720;
    double scale = 1;  // the symbol's size on the canvas, against the writer's own
    double angle = 0;  // degrees
    bool soft = false; // out of focus and poorly lit: blurred, low contrast
};

// Unlike symbolFrame(), this keeps the background's colour, and the symbol's place follows the
// canvas size. The same shot and seed give the same frame; another seed changes only the noise.
inline QImage shotFrame(const SymbolShot& shot, quint32 seed) {
    // Everything except a QR code gets the wide 300 × 100 shape, so another two-dimensional format
    // would be written in that shape too.
    const bool linear = shot.format != ZXing::BarcodeFormat::QRCode;
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(shot.format)
                                      .setMargin(10)
                                      .encode(shot.text, linear ? 300 : 160, linear ? 100 : 160);
    // A soft shot leaves 70 grey levels between bars and paper, against 215 for a sharp one.
    const int ink = shot.soft ? 95 : 20;
    const int paper = shot.soft ? 165 : 235;
    QImage symbol(bits.width(), bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            symbol.setPixel(x, y, bits.get(x, y) ? qRgb(ink, ink, ink) : qRgb(paper, paper, paper));

    QImage frame(shot.canvasWidth, shot.canvasHeight, QImage::Format_RGB32);
    frame.fill(QColor(150, 140, 128));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QTransform placement;
    // On the default canvas the symbol's middle lands on (576, 396).
    placement.translate(shot.canvasWidth * 0.45, shot.canvasHeight * 0.55);
    placement.rotate(shot.angle);
    placement.scale(shot.scale, shot.scale);
    placement.translate(-symbol.width() / 2.0, -symbol.height() / 2.0);
    painter.setTransform(placement);
    painter.drawImage(0, 0, symbol);
    painter.end();
    // Blurring comes before the noise, which it would otherwise smooth away. `frame` is assigned
    // only at the end, so the second size is still the original one. The final conversion
    // guarantees the 32-bit pixels that the loop below casts to.
    if (shot.soft) // out of focus: a third of the size and back
        frame = frame.scaled(frame.size() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);

    QRandomGenerator noise(seed);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            // One shift of -12 to 12 serves all three channels, so the noise changes brightness
            // and hardly touches the hue.
            const int jitter = static_cast<int>(noise.bounded(25)) - 12;
            line[x] =
                qRgb(std::clamp(qRed(line[x]) + jitter, 0, 255), std::clamp(qGreen(line[x]) + jitter, 0, 255),
                     std::clamp(qBlue(line[x]) + jitter, 0, 255));
        }
    }
    return frame;
}

// A counter as a camera sees it with no code in view: a lit gradient, goods and boxes of many
// shades, printed words and sensor noise. Decoders reject a flat fill at once; this they must search.
inline QImage counterScene(int width, int height, quint32 seed) {
    // One generator supplies shapes, text positions and noise in turn, so adding or removing a
    // draw anywhere changes everything after it for the same seed.
    QImage scene(width, height, QImage::Format_RGB32);
    QPainter painter(&scene);
    QLinearGradient light(0, 0, width, height);
    light.setColorAt(0, QColor(210, 200, 185));
    light.setColorAt(1, QColor(90, 85, 80));
    painter.fillRect(scene.rect(), light);
    QRandomGenerator random(seed);
    for (int i = 0; i < 40; ++i) {
        // Only the corner is sure to lie inside the scene; the painter clips what sticks out. At
        // 1280 × 720 a box is 20 to 275 wide and 20 to 163 high.
        const QRect box(static_cast<int>(random.bounded(width)), static_cast<int>(random.bounded(height)),
                        20 + static_cast<int>(random.bounded(width / 5)),
                        20 + static_cast<int>(random.bounded(height / 5)));
        const QColor shade(static_cast<int>(random.bounded(256)), static_cast<int>(random.bounded(256)),
                           static_cast<int>(random.bounded(256)));
        painter.setPen(QPen(shade.darker(160), 3));
        painter.setBrush(shade);
        if (i % 3 == 0)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    painter.setPen(Qt::black);
    // Letters grow from 14 to 47 pixels, giving decoders stripes of many widths to rule out.
    for (int line = 0; line < 12; ++line) {
        QFont font = painter.font();
        font.setPixelSize(14 + line * 3);
        painter.setFont(font);
        painter.drawText(static_cast<int>(random.bounded(width / 2)),
                         static_cast<int>(random.bounded(height)),
                         QStringLiteral("Rice 5 kg  \u20A6 12,500.00  Best before 03/27"));
    }
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(scene.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int jitter = static_cast<int>(random.bounded(17)) - 8;
            row[x] =
                qRgb(std::clamp(qRed(row[x]) + jitter, 0, 255), std::clamp(qGreen(row[x]) + jitter, 0, 255),
                     std::clamp(qBlue(row[x]) + jitter, 0, 255));
        }
    }
    return scene;
}

// A symbol laid on a counter scene, as the cashier holds it up.
inline QImage symbolOnScene(ZXing::BarcodeFormat format, const std::string& text, int width, int height) {
    // The fixed seed gives the same background for each call of one size, so results differ by
    // symbol alone. The noise is already in it, so the symbol painted on top stays free of jitter.
    QImage scene = counterScene(width, height, 11);
    const bool linear = format != ZXing::BarcodeFormat::QRCode;
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(format).setMargin(10).encode(text, linear ? 300 : 160, linear ? 100 : 160);
    QImage symbol(bits.width(), bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            symbol.setPixel(x, y, bits.get(x, y) ? qRgb(25, 25, 25) : qRgb(240, 240, 235));
    QPainter painter(&scene);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QTransform placement;
    placement.translate(width * 0.5, height * 0.5);
    placement.rotate(4);
    // Scaling by height keeps the symbol's share of the picture equal at each resolution: at 720
    // the factor is 1.44, and a 160-pixel symbol covers about 230 pixels.
    placement.scale(height / 500.0, height / 500.0);
    placement.translate(-symbol.width() / 2.0, -symbol.height() / 2.0);
    painter.setTransform(placement);
    painter.drawImage(0, 0, symbol);
    return scene;
}

// ITU-R BT.601 studio-range luma and chroma, as cameras deliver them.
inline int lumaOf(QRgb p) {
    // Black gives 16 and white 235, the ends of the studio range; adding 128 before the division
    // rounds to nearest.
    return std::clamp((66 * qRed(p) + 129 * qGreen(p) + 25 * qBlue(p) + 128) / 256 + 16, 0, 255);
}
// The three weights add up to 0, so any grey gives exactly 128. Pure blue gives 240, while pure
// yellow gives 17 because integer division cuts towards zero.
inline int blueDiffOf(QRgb p) {
    return std::clamp((-38 * qRed(p) - 74 * qGreen(p) + 112 * qBlue(p) + 128) / 256 + 128, 0, 255);
}
// Greys give 128 here too, and pure red gives 240.
inline int redDiffOf(QRgb p) {
    return std::clamp((112 * qRed(p) - 94 * qGreen(p) - 18 * qBlue(p) + 128) / 256 + 128, 0, 255);
}

// The picture as a capture in one of the pixel formats cameras deliver (NV12, YUYV, RGB32 and
// their relatives), or Y16 for a format read through Qt's own conversion.
inline QVideoFrame asCapture(const QImage& picture, QVideoFrameFormat::PixelFormat format) {
    using F = QVideoFrameFormat;
    // The lambda `at` reads pixels as QRgb, which is right only for a 32-bit image.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(rgb.size(), format));
    // A frame that cannot be mapped comes back as an invalid one, so callers should check
    // isValid().
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const int width = rgb.width();
    const int height = rgb.height();
    const auto at = [&rgb](int x, int y) { return reinterpret_cast<const QRgb*>(rgb.constScanLine(y))[x]; };
    const auto put = [&frame](int plane, int x, int y, int value) {
        // Here `x` counts bytes, not pixels. Rows may be padded, so the row offset uses the
        // frame's own stride and not the width.
        frame.bits(plane)[y * frame.bytesPerLine(plane) + x] = static_cast<uchar>(value);
    };
    switch (format) {
    case F::Format_NV12:
    case F::Format_NV21:
    case F::Format_YUV420P: {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                put(0, x, y, lumaOf(at(x, y)));
        const bool swapped = format == F::Format_NV21;
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                // Each 2 × 2 block takes its colour from its top-left pixel, without averaging:
                // chroma sample (3, 2) comes from pixel (6, 4).
                const QRgb p = at(2 * x, 2 * y);
                if (format == F::Format_YUV420P) {
                    put(1, x, y, blueDiffOf(p));
                    put(2, x, y, redDiffOf(p));
                } else {
                    // Both kinds share one interleaved plane; NV12 stores blue difference first
                    // and NV21 red difference first.
                    put(1, 2 * x, y, swapped ? redDiffOf(p) : blueDiffOf(p));
                    put(1, 2 * x + 1, y, swapped ? blueDiffOf(p) : redDiffOf(p));
                }
            }
        break;
    }
    case F::Format_YUYV:
    case F::Format_UYVY: {
        const bool lumaFirst = format == F::Format_YUYV;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; x += 2) {
                // Two neighbours share the left one's colour and fill four bytes. Reading x + 1
                // means the width must be even.
                const int bytes[4] = {lumaOf(at(x, y)), blueDiffOf(at(x, y)), lumaOf(at(x + 1, y)),
                                      redDiffOf(at(x, y))};
                // Each entry is an index into `bytes`: for UYVY, 1, 0, 3, 2 picks blue difference,
                // first luma, red difference, second luma.
                const int order[2][4] = {{1, 0, 3, 2}, {0, 1, 2, 3}}; // UYVY, YUYV
                for (int i = 0; i < 4; ++i)
                    put(0, 2 * x + i, y, bytes[order[lumaFirst ? 1 : 0][i]]);
            }
        break;
    }
    case F::Format_Y16:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Multiplying by 257 repeats the luma in both bytes and stretches 255 to 65535;
                // 235 becomes 0xEBEB.
                const int luma = lumaOf(at(x, y)) * 257;
                put(0, 2 * x, y, luma & 0xff); // little-endian 16-bit
                put(0, 2 * x + 1, y, luma >> 8);
            }
        break;
    default: { // 32-bit RGB, in the byte order the format names
        // The last choice also takes any format not handled above, so such a format must have four
        // bytes per pixel. The `x` byte is filled with 255.
        const char* order = format == F::Format_XRGB8888   ? "xrgb"
                            : format == F::Format_RGBX8888 ? "rgbx"
                            : format == F::Format_XBGR8888 ? "xbgr"
                                                           : "bgrx";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb p = at(x, y);
                for (int i = 0; i < 4; ++i) {
                    const char c = order[i];
                    put(0, 4 * x + i, y,
                        c == 'r'   ? qRed(p)
                        : c == 'g' ? qGreen(p)
                        : c == 'b' ? qBlue(p)
                                   : 255);
                }
            }
        break;
    }
    }
    // Ends the write access, so that a reader can map the frame for itself.
    frame.unmap();
    return frame;
}

// The pixel format of a 32-bit QImage as a capture names it.
constexpr QVideoFrameFormat::PixelFormat Rgb32Capture = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                                            ? QVideoFrameFormat::Format_BGRX8888
                                                            : QVideoFrameFormat::Format_XRGB8888;

} // namespace tillora::testing
