// Decoding one camera frame as the scanner does in each mode, from the camera's own pixel format
// (NV12), at 1280 × 720 and 1920 × 1080. Cases: `scene`, a counter with no code in view (most live
// frames); `qr` and `ean13`, a code held up over the same counter. `Earlier*` repeats the path this
// replaced (a colour image made on the interface thread, a grey copy, two passes in "both" mode)
// on the same frames, for comparison.
#include "platform/ZXingDecoding.h"
#include "support/SymbolFrames.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

using namespace tillora;

namespace {

enum Kind { Scene = 0, Qr = 1, Ean13 = 2 };

QImage picture(int kind, int height) {
    const int width = height * 16 / 9;
    switch (kind) {
    case Qr:
        return testing::symbolOnScene(ZXing::BarcodeFormat::QRCode, "https://shop.test/u#P2/L1", width,
                                      height);
    case Ean13:
        return testing::symbolOnScene(ZXing::BarcodeFormat::EAN13, "615000000100", width, height);
    default:
        return testing::counterScene(width, height, 11);
    }
}

QVideoFrame capture(const benchmark::State& state, QVideoFrameFormat::PixelFormat format) {
    return testing::asCapture(picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))),
                              format);
}

void setLabel(benchmark::State& state, bool found) {
    static const char* const names[] = {"scene", "qr", "ean13"};
    state.SetLabel(std::string(names[state.range(0)]) + (found ? " (read)" : ""));
}

// Decodes one capture of the benchmark's picture over and over.
template <typename Decode>
void decodeRepeatedly(benchmark::State& state, QVideoFrameFormat::PixelFormat format, Decode decode) {
    const CameraFrame frame(capture(state, format));
    bool found = false;
    for (auto _ : state) {
        auto result = decode(frame);
        found = result.has_value();
        benchmark::DoNotOptimize(result);
    }
    setLabel(state, found);
}

// "both": the detector, whose pass looks for QR too.
void DecodeBoth(benchmark::State& state) {
    decodeRepeatedly(state, QVideoFrameFormat::Format_NV12,
                     [](const CameraFrame& frame) { return detectBarcode(frame); });
}
void DecodeQrOnly(benchmark::State& state) {
    decodeRepeatedly(state, QVideoFrameFormat::Format_NV12,
                     [](const CameraFrame& frame) { return decodeQrCode(frame); });
}
void DecodeBothFromRgb32(benchmark::State& state) {
    decodeRepeatedly(state, testing::Rgb32Capture,
                     [](const CameraFrame& frame) { return detectBarcode(frame); });
}

// The earlier path, as it was.
std::optional<std::string> earlierRead(const QImage& image, ZXing::BarcodeFormats formats, bool thorough) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(thorough);
    hints.setTryRotate(thorough);
    hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Ignore);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? std::optional<std::string>(result.text()) : std::nullopt;
}
void EarlierDecodeBoth(benchmark::State& state) {
    using F = ZXing::BarcodeFormat;
    const QVideoFrame frame = capture(state, QVideoFrameFormat::Format_NV12);
    bool found = false;
    for (auto _ : state) {
        const QImage image = frame.toImage();
        auto hit = earlierRead(
            image, F::QRCode | F::Code128 | F::Code39 | F::EAN13 | F::EAN8 | F::UPCA | F::UPCE, true);
        if (!hit)
            hit = earlierRead(image, F::QRCode, false);
        found = hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    setLabel(state, found);
}

// What the interface thread does with each new frame: take it, and before, convert it. Every
// iteration gets a capture of its own, since a frame keeps the image it was once converted to.
template <typename Take> void perNewFrame(benchmark::State& state, Take take) {
    const QImage scene = picture(Scene, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        const QVideoFrame latest = testing::asCapture(scene, QVideoFrameFormat::Format_NV12);
        state.ResumeTiming();
        take(latest);
    }
    setLabel(state, false);
}
void InterfaceThreadPerFrame(benchmark::State& state) {
    perNewFrame(state, [](const QVideoFrame& latest) {
        CameraFrame frame(latest);
        benchmark::DoNotOptimize(frame.isNull());
    });
}
void EarlierInterfaceThreadPerFrame(benchmark::State& state) {
    perNewFrame(state, [](const QVideoFrame& latest) { benchmark::DoNotOptimize(latest.toImage()); });
}

void Frames(benchmark::internal::Benchmark* bench) {
    for (const int height : {720, 1080})
        for (const int kind : {Scene, Qr, Ean13})
            bench->Args({kind, height});
    bench->ArgNames({"kind", "height"})->Unit(benchmark::kMillisecond);
}
void Sizes(benchmark::internal::Benchmark* bench) {
    // Making each capture takes far longer than what is measured: a fixed count keeps runs short.
    bench->Args({Scene, 720})
        ->Args({Scene, 1080})
        ->ArgNames({"kind", "height"})
        ->Iterations(40)
        ->Unit(benchmark::kMicrosecond);
}
BENCHMARK(DecodeBoth)->Apply(Frames);
BENCHMARK(DecodeQrOnly)->Apply(Frames);
BENCHMARK(DecodeBothFromRgb32)->Apply(Frames);
BENCHMARK(EarlierDecodeBoth)->Apply(Frames);
BENCHMARK(InterfaceThreadPerFrame)->Apply(Sizes);
BENCHMARK(EarlierInterfaceThreadPerFrame)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
