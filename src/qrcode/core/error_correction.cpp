#include "qrcode/core/error_correction.h"

#include "qrcode/core/galois_field.h"

#include <array>
#include <cstring>

namespace qrcode {
namespace {

// Remainder of data(x) · x^e divided by the generator of degree e. The work area holds the k
// data codewords followed by e zeros; each step takes the leading coefficient and adds the
// generator, scaled by it, to the e coefficients that follow. After k steps the last e bytes
// are the remainder.
void divide(const std::uint8_t* data, int k, int e, std::uint8_t* remainder) {
    const GeneratorExponents& generator = kGenerators[e];
    std::array<std::uint8_t, kMaxBlockData + kMaxEcPerBlock> area;
    std::memcpy(area.data(), data, static_cast<std::size_t>(k));
    std::memset(area.data() + k, 0, static_cast<std::size_t>(e));
    for (int i = 0; i < k; ++i) {
        const std::uint8_t lead = area[static_cast<std::size_t>(i)];
        if (lead == 0)
            continue;
        const int logLead = kField.log[lead];
        std::uint8_t* next = area.data() + i + 1;
        for (int j = 0; j < e; ++j)
            next[j] ^= kField.exp[logLead + generator[j]];
    }
    std::memcpy(remainder, area.data() + k, static_cast<std::size_t>(e));
}

} // namespace

void MakeErrorCorrection(const LevelRecord& level, const std::uint8_t* data, std::uint8_t* ec) {
    const int e = level.ecPerBlock;
    for (const BlockKind& kind : level.kinds) {
        for (int b = 0; b < kind.blocks; ++b) {
            divide(data, kind.data, e, ec);
            data += kind.data;
            ec += e;
        }
    }
}

void InterleaveCodewords(const LevelRecord& level, const std::uint8_t* data, const std::uint8_t* ec,
                         std::uint8_t* out) {
    std::array<const std::uint8_t*, kMaxBlocks> starts{};
    std::array<int, kMaxBlocks> lengths{};
    int blocks = 0;
    int longest = 0;
    for (const BlockKind& kind : level.kinds) {
        for (int b = 0; b < kind.blocks; ++b) {
            starts[blocks] = data;
            lengths[blocks] = kind.data;
            ++blocks;
            data += kind.data;
            longest = kind.data > longest ? kind.data : longest;
        }
    }
    for (int i = 0; i < longest; ++i) {
        for (int b = 0; b < blocks; ++b) {
            if (i < lengths[b])
                *out++ = starts[b][i];
        }
    }
    const int e = level.ecPerBlock;
    for (int i = 0; i < e; ++i) {
        for (int b = 0; b < blocks; ++b)
            *out++ = ec[b * e + i];
    }
}

} // namespace qrcode
