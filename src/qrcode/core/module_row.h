#pragma once

#include <array>
#include <bit>
#include <cstdint>

// A row of a symbol as bits: bit c is column c. Three 64-bit words hold the 177 modules of
// version 40; smaller symbols may be scanned through their first one or two words only.
namespace qrcode {

template <int N> struct WordBits {
    std::array<std::uint64_t, N> w{};

    constexpr bool test(int c) const { return (w[c >> 6] >> (c & 63)) & 1U; }
    constexpr void set(int c) { w[c >> 6] |= std::uint64_t{1} << (c & 63); }
    constexpr void reset(int c) { w[c >> 6] &= ~(std::uint64_t{1} << (c & 63)); }
    constexpr void assign(int c, bool on) { on ? set(c) : reset(c); }
    [[gnu::always_inline]] constexpr int count() const {
        int n = 0;
        for (int i = 0; i < N; ++i)
            n += std::popcount(w[i]);
        return n;
    }

    // The first M words.
    template <int M> [[gnu::always_inline]] constexpr WordBits<M> first() const {
        WordBits<M> out;
        for (int i = 0; i < M; ++i)
            out.w[i] = w[i];
        return out;
    }

    [[gnu::always_inline]] friend constexpr WordBits operator&(WordBits a, const WordBits& b) {
        for (int i = 0; i < N; ++i)
            a.w[i] &= b.w[i];
        return a;
    }
    [[gnu::always_inline]] friend constexpr WordBits operator|(WordBits a, const WordBits& b) {
        for (int i = 0; i < N; ++i)
            a.w[i] |= b.w[i];
        return a;
    }
    [[gnu::always_inline]] friend constexpr WordBits operator^(WordBits a, const WordBits& b) {
        for (int i = 0; i < N; ++i)
            a.w[i] ^= b.w[i];
        return a;
    }
    [[gnu::always_inline]] friend constexpr WordBits operator~(WordBits a) {
        for (int i = 0; i < N; ++i)
            a.w[i] = ~a.w[i];
        return a;
    }
};

using ModuleRow = WordBits<3>;

// Bit c of the result is bit c + k of `row` (0 < k < 64): the row seen k columns further on.
template <int N>
[[gnu::always_inline]] constexpr WordBits<N> shiftDown(const WordBits<N>& row, int k) {
    WordBits<N> out;
    for (int i = 0; i < N; ++i)
        out.w[i] = (row.w[i] >> k) | (i + 1 < N ? row.w[i + 1] << (64 - k) : 0);
    return out;
}

// Bit c of the result is bit c − 1 of `row`; bit 0 is 0.
template <int N> [[gnu::always_inline]] constexpr WordBits<N> shiftUp1(const WordBits<N>& row) {
    WordBits<N> out;
    for (int i = 0; i < N; ++i)
        out.w[i] = (row.w[i] << 1) | (i > 0 ? row.w[i - 1] >> 63 : 0);
    return out;
}

// Bits 0 to n − 1 set.
constexpr ModuleRow firstBits(int n) {
    ModuleRow row;
    for (int i = 0; i < 3; ++i) {
        const int bits = n - 64 * i;
        row.w[i] = bits >= 64 ? ~std::uint64_t{0} : bits > 0 ? (std::uint64_t{1} << bits) - 1 : 0;
    }
    return row;
}

} // namespace qrcode
