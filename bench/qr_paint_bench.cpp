// Paints per second of the QR component (encode and draw into its 32-bit bitmap), and the
// share of encoding (the same paint with SymbolDebug, which encodes and draws nothing). The
// peer encodes with libqrencode and draws its modules into a QImage with QPainter, one
// rectangle per dark module.

#include "qrcode/tqrcode.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdlib>
#include <random>

namespace {

// Seeded with 42, so every call with the same length returns the same bytes; bytes equal to '~'
// are skipped, as in the encoder benchmark, so the run only ends once `length` kept bytes are
// collected.
QByteArray payload(int length) {
    std::mt19937 random(42);
    QByteArray text;
    while (text.size() < length) {
        const char c = static_cast<char>(random() % 256);
        if (c != '~')
            text += c;
    }
    return text;
}

// eclevel indexes L, M, Q, H as 0..3, pxmag is pixels per module, and length is the payload size
// in bytes.
struct Case {
    const char* name;
    int version;
    int eclevel;
    int pxmag;
    int length;
};

// With drawing false the same setup runs with SymbolDebug on, so subtracting the two results
// isolates drawing; the fit check happens once, before the timed loop.
void paint(benchmark::State& state, const Case& c, bool drawing) {
    TQRCode code;
    code.setSymbolEnabled(false);
    code.setVersion(c.version);
    code.setEclevel(c.eclevel);
    code.setPxmag(c.pxmag);
    code.setCode(payload(c.length));
    code.setSymbolDebug(!drawing);
    code.setSymbolEnabled(true);
    if (!code.SymbolDisped())
        state.SkipWithError("does not fit");
    for (auto _ : state) {
        code.RepaintSymbols();
        benchmark::DoNotOptimize(code.SymbolDisped());
    }
    state.SetItemsProcessed(state.iterations());
}

void peer(benchmark::State& state, const Case& c) {
    const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    const QByteArray text = payload(c.length);
    // For version 10 this gives 57 modules and for version 40 it gives 177; side adds a
    // four-module quiet zone on each edge, so 10-M at Pxmag 1 is 65 px and 40-L at Pxmag 4 is 740
    // px.
    const int modules = 17 + 4 * c.version;
    const int side = (modules + 8) * c.pxmag;
    for (auto _ : state) {
        QRcode* symbol = QRcode_encodeData(static_cast<int>(text.size()),
                                           reinterpret_cast<const unsigned char*>(text.data()),
                                           c.version, levels[c.eclevel]);
        // libqrencode may pick a larger version than asked, so a width other than `modules` means
        // the symbol differs from ours.
        if (symbol == nullptr || symbol->width != modules) {
            state.SkipWithError("wrong symbol size");
            QRcode_free(symbol);
            break;
        }
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int r = 0; r < modules; ++r) {
            for (int col = 0; col < modules; ++col) {
                // Only the low bit of each libqrencode byte marks a dark module; the +4 shifts it
                // past the quiet zone.
                if (symbol->data[r * modules + col] & 1)
                    painter.fillRect((col + 4) * c.pxmag, (r + 4) * c.pxmag, c.pxmag, c.pxmag,
                                     Qt::black);
            }
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        QRcode_free(symbol);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform the caller already set, while still letting Qt run
    // without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    static const Case cases[] = {
        {"10-M 213 bytes, Pxmag 1", 10, 1, 1, 213},
        {"40-L 2953 bytes, Pxmag 4", 40, 0, 4, 2953},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("paint/" + name).c_str(), paint, c, true);
        benchmark::RegisterBenchmark(("encode only/" + name).c_str(), paint, c, false);
        benchmark::RegisterBenchmark(("libqrencode+QPainter/" + name).c_str(), peer, c);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
