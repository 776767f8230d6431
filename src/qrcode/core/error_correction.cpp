#include "qrcode/core/error_correction.h"

#include "qrcode/core/checks.h"
#include "qrcode/core/galois_field.h"

#include <array>
#include <cstring>

namespace qrcode {
namespace {

// The generator of degree e scaled by every field element, split by nibbles: lo[e][n] is the
// generator times n and hi[e][n] the generator times 16·n (n = 0..15), so that the generator
// times v is lo[e][v & 15] ^ hi[e][v >> 4]. Coefficients from x^(e−1) down to x⁰ in bytes 0 to
// e − 1 of four little-endian words; the bytes past e are 0.
using ScaledGenerator = std::array<std::uint64_t, 4>;
struct NibbleTables {
    std::array<std::array<ScaledGenerator, 16>, kMaxEcPerBlock + 1> lo{};
    std::array<std::array<ScaledGenerator, 16>, kMaxEcPerBlock + 1> hi{};
};

constexpr std::uint8_t multiply(int a, int logB) {
    return a == 0 ? 0 : kField.exp[kField.log[a] + logB];
}

constexpr NibbleTables makeNibbleTables() {
    NibbleTables tables;
    for (int e = 1; e <= kMaxEcPerBlock; ++e) {
        for (int n = 0; n < 16; ++n) {
            for (int j = 0; j < e; ++j) {
                const int shift = 8 * (j % 8);
                tables.lo[e][n][j / 8] |= std::uint64_t{multiply(n, kGenerators[e][j])} << shift;
                tables.hi[e][n][j / 8] |= std::uint64_t{multiply(n << 4, kGenerators[e][j])}
                                          << shift;
            }
        }
    }
    return tables;
}

constexpr NibbleTables kNibbleTables = makeNibbleTables();

// Remainder of data(x) · x^e divided by the generator of degree e, by the shift register of
// the division: the e bytes of the running remainder sit in four words, byte j of the
// remainder in byte j % 8 of word j / 8. Each data codeword plus the remainder's leading byte
// gives the factor; the remainder moves on by a byte and takes the generator times the factor.
void divide(const std::uint8_t* data, int k, int e, std::uint8_t* remainder) {
    const std::array<ScaledGenerator, 16>& lo = kNibbleTables.lo[static_cast<std::size_t>(e)];
    const std::array<ScaledGenerator, 16>& hi = kNibbleTables.hi[static_cast<std::size_t>(e)];
    std::uint64_t r0 = 0;
    std::uint64_t r1 = 0;
    std::uint64_t r2 = 0;
    std::uint64_t r3 = 0;
    for (int i = 0; i < k; ++i) {
        const unsigned factor = (data[i] ^ static_cast<unsigned>(r0)) & 0xFFU;
        const ScaledGenerator& a = lo[factor & 15U];
        const ScaledGenerator& b = hi[factor >> 4];
        r0 = ((r0 >> 8) | (r1 << 56)) ^ a[0] ^ b[0];
        r1 = ((r1 >> 8) | (r2 << 56)) ^ a[1] ^ b[1];
        r2 = ((r2 >> 8) | (r3 << 56)) ^ a[2] ^ b[2];
        r3 = (r3 >> 8) ^ a[3] ^ b[3];
    }
    const std::uint64_t words[4] = {r0, r1, r2, r3};
    for (int j = 0; j < e; ++j)
        remainder[j] = static_cast<std::uint8_t>(words[j / 8] >> (8 * (j % 8)));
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
    const std::uint8_t* const first = out;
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
    QRCODE_CHECK(out - first == level.dataCodewords + blocks * e,
                 "the interleaving left out a codeword or wrote one twice");
}

} // namespace qrcode
