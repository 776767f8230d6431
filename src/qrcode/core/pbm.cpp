/*
 * Renders the symbols of the encoder's last split as text lines: "P1", a line with the mode name
 * and symbol count, and the width line. Then each symbol is encoded in turn by EncodeSymbol(k),
 * for k from 1 to Count. Each one is read back from matrix() before the next call replaces it.
 */
#include "qrcode/core/pbm.h"

namespace qrcode {
namespace {

const char* modeName(TQRMode mode) {
    switch (mode) {
    case qrConnect:
        return "Connect";
    case qrPlus:
        return "Plus";
    default:
        return "Single";
    }
}

} // namespace

int BuildPBM(Encoder& encoder, int pxmag, std::vector<std::string>& lines) {
    const int s = encoder.modules();
    // The symbol plus a 4-module quiet zone on each side, scaled. For example, 21 modules at pxmag
    // 2 give (21 + 8) × 2 = 58 values per line, and 8 + 42 + 8 = 58 lines per symbol.
    const int width = (s + 8) * pxmag;
    const int quiet = 4 * pxmag;
    lines.clear();
    lines.emplace_back("P1");
    lines.push_back(std::string(modeName(encoder.Mode())) +
                    " Mode (Count = " + std::to_string(encoder.Count()) + ")");
    lines.push_back(std::to_string(width) + " " + std::to_string(width));

    std::string lightLine;
    for (int i = 0; i < width; ++i)
        lightLine += " 0";

    int written = 0;
    for (int k = 1; k <= encoder.Count(); ++k) {
        if (!encoder.EncodeSymbol(k))
            break;
        const ModuleMatrix& matrix = encoder.matrix();
        lines.emplace_back();
        lines.emplace_back();
        lines.insert(lines.end(), static_cast<std::size_t>(quiet), lightLine);
        for (int r = 0; r < s; ++r) {
            // Each value takes two characters, so the first 2 × quiet characters of lightLine are
            // the quiet values of one side.
            std::string line(lightLine, 0, static_cast<std::size_t>(2 * quiet));
            for (int c = 0; c < s; ++c) {
                const char* value = matrix.dark(r, c) ? " 1" : " 0";
                for (int p = 0; p < pxmag; ++p)
                    line += value;
            }
            line.append(lightLine, 0, static_cast<std::size_t>(2 * quiet));
            lines.insert(lines.end(), static_cast<std::size_t>(pxmag), line);
        }
        lines.insert(lines.end(), static_cast<std::size_t>(quiet), lightLine);
        ++written;
    }
    return written;
}

} // namespace qrcode
