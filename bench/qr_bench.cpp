// Symbols per second of our QR encoder and of libqrencode, side by side, on the same payloads:
// (a) version 10-M, 213 bytes, the invoice's own case; (b) version 40-L, 2,953 bytes;
// (c) version 1-H, "123456". Both choose the mask automatically.

#include "qrcode/core/encoder.h"

#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <random>
#include <string>

namespace {

// Seeded bytes without "~", so that our escape syntax leaves them alone.
std::string payload(std::size_t length) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    while (text.size() < length) {
        const int c = byte(random);
        if (c != '~')
            text += static_cast<char>(c);
    }
    return text;
}

struct Case {
    const char* name;
    std::string text;
    int version;
    int eclevel; // 0..3 for L, M, Q, H
    bool usejis; // let digits take numeric mode, as libqrencode does
};

void ours(benchmark::State& state, const Case& c) {
    qrcode::Encoder encoder;
    encoder.setVersion(c.version);
    encoder.setEclevel(c.eclevel);
    encoder.setUsejis(c.usejis);
    for (auto _ : state) {
        encoder.setCode(c.text);
        encoder.SplitData();
        encoder.CheckSettings();
        if (!encoder.EncodeSymbol(1)) {
            state.SkipWithError("does not fit");
            break;
        }
        benchmark::DoNotOptimize(encoder.matrix());
    }
    state.SetItemsProcessed(state.iterations());
}

void libqrencode(benchmark::State& state, const Case& c) {
    const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    const int width = 17 + 4 * c.version;
    for (auto _ : state) {
        QRcode* code =
            c.usejis
                ? QRcode_encodeString(c.text.c_str(), c.version, levels[c.eclevel], QR_MODE_8, 1)
                : QRcode_encodeData(static_cast<int>(c.text.size()),
                                    reinterpret_cast<const unsigned char*>(c.text.data()),
                                    c.version, levels[c.eclevel]);
        // libqrencode raises the version silently when the data does not fit.
        if (code == nullptr || code->width != width) {
            state.SkipWithError("wrong symbol size");
            QRcode_free(code);
            break;
        }
        benchmark::DoNotOptimize(code->data);
        QRcode_free(code);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    static const Case cases[] = {
        {"10-M 213 bytes", payload(213), 10, 1, false},
        {"40-L 2953 bytes", payload(2953), 40, 0, false},
        {"1-H 123456", "123456", 1, 3, true},
    };
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((std::string("ours/") + c.name).c_str(), ours, c);
        benchmark::RegisterBenchmark((std::string("libqrencode/") + c.name).c_str(), libqrencode,
                                     c);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
