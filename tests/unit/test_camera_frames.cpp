// The camera path against ZXing-cpp on its own, over frames as a counter camera makes them:
// every symbology, small and large, upright, turned and tilted, sharp and soft, on 720p and 1080p
// canvases, delivered as NV12, YUYV and RGB32 captures.
#include "platform/QrCodeImage.h"
#include "platform/ZXingDecoding.h"
#include "support/QtPrinters.h"
#include "support/SymbolFrames.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Must come before the ZXing headers: it makes Result::text() return a UTF-8 std::string, which
// zxingAlone() hands on.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <iostream>

using namespace tillora;
using namespace tillora::testing;
using ZXing::BarcodeFormat;

namespace {

std::vector<SymbolShot> frameSet() {
    // The EAN and UPC texts are one digit short, because the last digit of such a code is its
    // check digit. A reader reports the full number, so hits are compared with the baseline's text
    // and not with these.
    const std::pair<BarcodeFormat, const char*> symbols[] = {
        {BarcodeFormat::QRCode, "https://shop.test/u#P2/L1"},
        {BarcodeFormat::Code128, "P1001"},
        {BarcodeFormat::Code39, "P1002"},
        {BarcodeFormat::EAN13, "615000000100"},
        {BarcodeFormat::EAN8, "6150001"},
        {BarcodeFormat::UPCA, "03600029145"},
        {BarcodeFormat::UPCE, "0123456"},
    };
    // Seven symbols, two canvases, two scales, three angles, and sharp or soft: 7 * 2 * 2 * 3 * 2
    // = 168 shots.
    std::vector<SymbolShot> shots;
    for (const auto& [format, text] : symbols)
        for (const QSize canvas : {QSize(1280, 720), QSize(1920, 1080)})
            for (const double scale : {1.2, 3.2})
                for (const double angle : {0.0, 90.0, 8.0})
                    for (const bool soft : {false, true})
                        shots.push_back({format, text, canvas.width(), canvas.height(), scale, angle, soft});
    return shots;
}

// What ZXing-cpp reads in the picture by itself: with its defaults, or else asked for one symbol.
std::optional<std::string> zxingAlone(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into the grey picture, which therefore has to outlive it. QImage may
    // pad its rows, so the row length in bytes is passed along with the width.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    for (const int symbols : {0xff, 1}) {
        ZXing::DecodeHints hints;
        hints.setMaxNumberOfSymbols(static_cast<uint8_t>(symbols));
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (result.isValid())
            return result.text();
    }
    return std::nullopt;
}

std::string nameOf(const SymbolShot& shot) {
    // Gives, for instance, "QRCode 720p x1.200000 90deg soft".
    return std::string(ZXing::ToString(shot.format)) + " " + std::to_string(shot.canvasHeight) + "p x" +
           std::to_string(shot.scale) + " " + std::to_string(static_cast<int>(shot.angle)) + "deg" +
           (shot.soft ? " soft" : "");
}

} // namespace

// The shop's payment code on the checkout screen reads back as the setting's text, in any
// script; a text no QR code holds gives no picture rather than a wrong one.
TEST(PaymentQr, TheDrawnCodeReadsBackAsItsText) {
    for (const QString& text : {QStringLiteral("upi://pay?pa=mamaput@bank&pn=Mama%20Put&cu=NGN"),
                                QStringLiteral("Çağrı Büfe · ₦ · İstanbul")}) {
        const QImage image = qrCodeImage(text, 4);
        ASSERT_FALSE(image.isNull()) << text.toStdString();
        EXPECT_EQ(zxingAlone(image), text.toStdString());
    }
    EXPECT_TRUE(qrCodeImage(QString(8000, QLatin1Char('x')), 4).isNull());
    EXPECT_TRUE(qrCodeDataUrl(QString(8000, QLatin1Char('x')), 4).isEmpty());
    EXPECT_TRUE(qrCodeDataUrl(QStringLiteral("x"), 4).startsWith(QLatin1String("data:image/png;base64,")));
}

TEST(CameraFrameSet, TheCameraPathReadsEveryFrameZXingReadsOnItsOwn) {
    const std::pair<QVideoFrameFormat::PixelFormat, const char*> captures[] = {
        {QVideoFrameFormat::Format_NV12, "NV12"},
        {QVideoFrameFormat::Format_YUYV, "YUYV"},
        {Rgb32Capture, "RGB32"},
    };
    const std::vector<SymbolShot> shots = frameSet();
    int alone = 0;
    int read[3] = {};
    quint32 seed = 1;
    for (const SymbolShot& shot : shots) {
        // Each shot gets its own seed, the same on every run, and all three captures are made from
        // this one picture.
        const QImage picture = shotFrame(shot, ++seed);
        const auto baseline = zxingAlone(picture);
        alone += baseline ? 1 : 0;
        for (int i = 0; i < 3; ++i) {
            const CameraFrame frame(asCapture(picture, captures[i].first));
            const auto hit = detectBarcode(frame);
            const std::string where = nameOf(shot) + " as " + captures[i].second;
            // The demand goes one way: the camera path may read frames that ZXing alone does not,
            // and those only add to the counts.
            if (baseline) {
                EXPECT_TRUE(hit) << where << ": ZXing reads it on its own";
            }
            if (hit && baseline) {
                EXPECT_EQ(hit->text.toStdString(), *baseline) << where;
            }
            // In "both" mode the QR pass is skipped after the detector's: it must find nothing more.
            if (!hit && shot.format == BarcodeFormat::QRCode) {
                EXPECT_FALSE(decodeQrCode(frame)) << where << ": the QR pass reads what the detector missed";
            }
            read[i] += hit ? 1 : 0;
        }
    }
    std::cout << "frames " << shots.size() << ", ZXing alone " << alone << ", camera path NV12 " << read[0]
              << ", YUYV " << read[1] << ", RGB32 " << read[2] << "\n";
    // The checks above ask little of a frame without a baseline, so a set that ZXing could hardly
    // read would pass almost unchecked. At least 84 of the 168 must be readable.
    EXPECT_GE(alone, static_cast<int>(shots.size()) / 2) << "the set is mostly readable";
}

TEST(CameraFrameSet, EveryCaptureLayoutIsRead) {
    // An upright, sharp symbol, so that the pixel layout is the only thing that varies between the
    // rounds.
    const QImage picture = shotFrame({BarcodeFormat::QRCode, "P7", 1280, 720, 1.5, 0, false}, 3);
    for (const auto format :
         {QVideoFrameFormat::Format_NV12, QVideoFrameFormat::Format_NV21, QVideoFrameFormat::Format_YUV420P,
          QVideoFrameFormat::Format_YUYV, QVideoFrameFormat::Format_UYVY, QVideoFrameFormat::Format_BGRX8888,
          QVideoFrameFormat::Format_XRGB8888, QVideoFrameFormat::Format_RGBX8888,
          QVideoFrameFormat::Format_XBGR8888, QVideoFrameFormat::Format_Y16}) {
        EXPECT_EQ(decodeQrCode(CameraFrame(asCapture(picture, format))), QStringLiteral("P7"))
            << QVideoFrameFormat::pixelFormatToString(format).toStdString();
    }
    // A frame without a picture gives no hit, whether it is default-made or wraps an empty
    // QVideoFrame.
    EXPECT_FALSE(detectBarcode(CameraFrame()));
    EXPECT_FALSE(detectBarcode(CameraFrame(QVideoFrame())));
}

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while QGuiApplication is constructed, so the variable must be
    // set before that. With "offscreen" the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
