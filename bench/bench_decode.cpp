// Decoding one 1280 × 720 camera frame, per scanner mode: an empty frame (most live frames) and
// a frame holding a code. "both" asks the detector first and the QR decoder when it found nothing.
#include "platform/ZXingDecoding.h"
#include "support/SymbolFrames.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace tillora;

namespace {

QImage frameFor(int kind) {
    switch (kind) {
    case 1:
        return testing::symbolFrame(ZXing::BarcodeFormat::QRCode, "https://shop.test/u#P2/L1", 240, 240);
    case 2:
        return testing::symbolFrame(ZXing::BarcodeFormat::EAN13, "615000000100", 360, 140);
    default: {
        QImage blank(1280, 720, QImage::Format_RGB32);
        blank.fill(QColor(180, 176, 170));
        return blank;
    }
    }
}

void DecodeBoth(benchmark::State& state) {
    const QImage frame = frameFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto hit = detectBarcode(frame);
        if (!hit)
            benchmark::DoNotOptimize(decodeQrCode(frame));
        benchmark::DoNotOptimize(hit);
    }
}
void DecodeBarcodeOnly(benchmark::State& state) {
    const QImage frame = frameFor(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(detectBarcode(frame));
}
void DecodeQrOnly(benchmark::State& state) {
    const QImage frame = frameFor(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeQrCode(frame));
}
// Arg: 0 empty frame, 1 QR code, 2 EAN-13.
BENCHMARK(DecodeBoth)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeBarcodeOnly)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeQrOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
