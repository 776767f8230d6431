#pragma once

#include <array>
#include <cstdint>

// Arithmetic in GF(256) with the primitive polynomial x⁸ + x⁴ + x³ + x² + 1, and the
// Reed-Solomon generator polynomials of the QR Code standard.
namespace qrcode {

inline constexpr int kMaxGeneratorDegree = 68;

struct GaloisField {
    // exp[i] = α^i; doubled so that exp[log a + log b] needs no reduction modulo 255.
    std::array<std::uint8_t, 512> exp{};
    std::array<std::uint8_t, 256> log{}; // log[0] is unused
};

constexpr GaloisField makeGaloisField() {
    GaloisField field;
    int value = 1;
    for (int i = 0; i < 255; ++i) {
        field.exp[i] = static_cast<std::uint8_t>(value);
        field.log[value] = static_cast<std::uint8_t>(i);
        value <<= 1;
        if (value & 0x100)
            value ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i)
        field.exp[i] = field.exp[i - 255];
    return field;
}

inline constexpr GaloisField kField = makeGaloisField();

// Generator polynomial of degree e, (x − α⁰)(x − α¹)…(x − α^(e−1)), as the exponents of its
// coefficients from x^(e−1) down to x⁰ (the leading 1 is implied). The standard lists them for
// 7 to 68 error correction codewords; the symbol versions use 7 to 30.
using GeneratorExponents = std::array<std::uint8_t, kMaxGeneratorDegree>;

// Each generator is the one before it times (x + α^(e−1)).
constexpr std::array<GeneratorExponents, kMaxGeneratorDegree + 1> makeGenerators() {
    std::array<GeneratorExponents, kMaxGeneratorDegree + 1> generators{};
    // Coefficient values, lowest degree first, starting from the polynomial 1.
    std::array<std::uint8_t, kMaxGeneratorDegree + 1> poly{};
    poly[0] = 1;
    for (int degree = 1; degree <= kMaxGeneratorDegree; ++degree) {
        const int i = degree - 1;
        for (int j = degree; j > 0; --j) {
            const std::uint8_t product = poly[j] == 0 ? 0 : kField.exp[kField.log[poly[j]] + i];
            poly[j] = static_cast<std::uint8_t>(poly[j - 1] ^ product);
        }
        poly[0] = kField.exp[kField.log[poly[0]] + i];
        // poly[degree] is the leading 1; list the others from x^(degree−1) down to x⁰.
        for (int j = 0; j < degree; ++j)
            generators[degree][j] = kField.log[poly[degree - 1 - j]];
    }
    return generators;
}

inline constexpr std::array<GeneratorExponents, kMaxGeneratorDegree + 1> kGenerators =
    makeGenerators();

static_assert(kGenerators[7][0] == 87 && kGenerators[7][1] == 229 && kGenerators[7][6] == 21);

} // namespace qrcode
