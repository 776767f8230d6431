#include "qrcode/core/mask.h"

#include <climits>
#include <cstdlib>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qrcode {
namespace {

constexpr bool maskCondition(int mask, int i, int j) {
    switch (mask) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return (i / 2 + j / 3) % 2 == 0;
    case 5:
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
        return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

// Every mask repeats down the rows with a period dividing 12, so twelve rows per mask describe
// the whole matrix.
constexpr int kMaskPeriod = 12;
using MaskRows = std::array<std::array<ModuleRow, kMaskPeriod>, 8>;

constexpr MaskRows makeMaskRows() {
    MaskRows rows{};
    for (int mask = 0; mask < 8; ++mask) {
        for (int i = 0; i < kMaskPeriod; ++i) {
            for (int j = 0; j < kMaxModules; ++j) {
                if (maskCondition(mask, i, j))
                    rows[mask][i].set(j);
            }
        }
    }
    return rows;
}

constexpr MaskRows kMaskRows = makeMaskRows();

static_assert(maskCondition(5, 12, 7) == maskCondition(5, 0, 7));
static_assert(maskCondition(4, 13, 7) == maskCondition(4, 1, 7));

// Start columns of dark-light-dark-dark-dark-light-dark with a light module or the edge on
// both sides. Bits past the symbol are 0, so the edge reads as light.
template <int N>
[[gnu::always_inline]] inline WordBits<N> finderStarts(const WordBits<N>& x,
                                                       const WordBits<N>& inside) {
    const WordBits<N> light = ~x & inside;
    return x & shiftDown(light, 1) & shiftDown(x, 2) & shiftDown(x, 3) & shiftDown(x, 4) &
           shiftDown(light, 5) & shiftDown(x, 6) & ~shiftUp1(x) & ~shiftDown(x, 7);
}

// Score of the runs of five or more along lines: bit k of `fiveEqual` is set where cells k to
// k + 4 have one colour, bit k of `equalBefore` where cells k − 1 and k have one colour.
template <int N>
[[gnu::always_inline]] inline int runScore(const WordBits<N>& fiveEqual,
                                           const WordBits<N>& equalBefore) {
    // A run of length n ≥ 5 holds n − 4 windows of five and one start: n − 4 + 2 = 3 + (n − 5).
    return fiveEqual.count() + 2 * (fiveEqual & ~equalBefore).count();
}

// Light rows around the symbol: the vertical scans look up to 7 rows past either edge, and the
// vector scan below up to 3 rows more past the last.
constexpr int kMargin = 16;

// The rows of one masked symbol, in words of N, with kMargin light rows before and after.
template <int N> struct PaddedRows {
    std::array<WordBits<N>, kMaxModules + 2 * kMargin> rows{};
    WordBits<N>& operator[](int r) { return rows[static_cast<std::size_t>(r + kMargin)]; }
    const WordBits<N>& operator[](int r) const {
        return rows[static_cast<std::size_t>(r + kMargin)];
    }
};

// The scores of the s × s symbol in `x` (rows −kMargin..−1 and s..s + kMargin − 1 light).
template <int N>
[[gnu::always_inline]] inline PenaltyScores scoresOf(const PaddedRows<N>& x, int s,
                                                     const WordBits<N>& inside) {
    using Row = WordBits<N>;
    const Row pairs = shiftDown(inside, 1); // columns c with c + 1 inside
    // Bit c of across[r]: (r, c) and (r, c + 1) have one colour; of down[r]: (r, c) and
    // (r + 1, c) have one colour. Rows past the symbol have neither.
    PaddedRows<N> across;
    PaddedRows<N> down;
    for (int r = 0; r < s; ++r) {
        across[r] = ~(x[r] ^ shiftDown(x[r], 1)) & pairs;
        down[r] = ~(x[r] ^ x[r + 1]) & inside;
    }
    down[s - 1] = Row{};

    PenaltyScores scores;
    int dark = 0;
    for (int r = 0; r < s; ++r) {
        const Row a = across[r];
        const Row d = down[r];
        scores.runs +=
            runScore(a & shiftDown(a, 1) & shiftDown(a, 2) & shiftDown(a, 3), shiftUp1(a));
        scores.runs += runScore(d & down[r + 1] & down[r + 2] & down[r + 3], down[r - 1]);
        scores.blocks += 3 * (a & across[r + 1] & d).count();
        scores.finders += 40 * finderStarts(x[r], inside).count();
        const Row verticalFinder = x[r] & ~x[r + 1] & x[r + 2] & x[r + 3] & x[r + 4] & ~x[r + 5] &
                                   x[r + 6] & ~x[r - 1] & ~x[r + 7] & inside;
        scores.finders += 40 * verticalFinder.count();
        dark += x[r].count();
    }
    const int percent = dark * 100 / (s * s);
    scores.balance = 10 * (std::abs(percent - 50) / 5);
    return scores;
}

#if defined(__x86_64__)
#define QRCODE_AVX2 __attribute__((target("avx2"), always_inline)) inline

QRCODE_AVX2 __m256i load4(const std::uint64_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Bit counts of the 32 bytes of v, by nibbles through a table.
QRCODE_AVX2 __m256i byteCounts(__m256i v) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, //
                                           0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    return _mm256_add_epi8(
        _mm256_shuffle_epi8(table, _mm256_and_si256(v, nibble)),
        _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi64(v, 4), nibble)));
}

// The byte counts summed into each 64-bit lane.
QRCODE_AVX2 __m256i laneSums(__m256i bytes) {
    return _mm256_sad_epu8(bytes, _mm256_setzero_si256());
}

QRCODE_AVX2 int total(__m256i v) {
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
    return static_cast<int>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
}

// The scores of a symbol of at most 64 modules a side, four rows at a time with the AVX2
// instructions. `x` points at row 0 of the padded rows. Population counts go by nibbles
// through a table of 16 bytes, then byte sums into the four 64-bit lanes.
__attribute__((target("avx2"))) PenaltyScores narrowScoresAvx2(const std::uint64_t* x, int s,
                                                               std::uint64_t insideBits) {
    alignas(32) std::uint64_t acrossRows[kMaxModules + 2 * kMargin] = {};
    alignas(32) std::uint64_t downRows[kMaxModules + 2 * kMargin] = {};
    std::uint64_t* across = acrossRows + kMargin;
    std::uint64_t* down = downRows + kMargin;
    const __m256i inside = _mm256_set1_epi64x(static_cast<long long>(insideBits));
    const __m256i pairs = _mm256_set1_epi64x(static_cast<long long>(insideBits >> 1));
    for (int r = 0; r < s; r += 4) {
        const __m256i row = load4(x + r);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(across + r),
            _mm256_andnot_si256(_mm256_xor_si256(row, _mm256_srli_epi64(row, 1)), pairs));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + r),
                            _mm256_andnot_si256(_mm256_xor_si256(row, load4(x + r + 1)), inside));
    }
    // Rows past the symbol have no pairs; the last row has none downwards.
    for (int r = s; r < s + 4; ++r)
        across[r] = 0;
    for (int r = s - 1; r < s + 4; ++r)
        down[r] = 0;

    const __m256i zero = _mm256_setzero_si256();
    __m256i fives = zero;
    __m256i starts = zero;
    __m256i blocks = zero;
    __m256i finders = zero;
    __m256i dark = zero;
    for (int r = 0; r < s; r += 4) {
        const __m256i a = load4(across + r);
        const __m256i fiveAcross =
            _mm256_and_si256(_mm256_and_si256(a, _mm256_srli_epi64(a, 1)),
                             _mm256_and_si256(_mm256_srli_epi64(a, 2), _mm256_srli_epi64(a, 3)));
        const __m256i startAcross = _mm256_andnot_si256(_mm256_slli_epi64(a, 1), fiveAcross);
        const __m256i d = load4(down + r);
        const __m256i fiveDown =
            _mm256_and_si256(_mm256_and_si256(d, load4(down + r + 1)),
                             _mm256_and_si256(load4(down + r + 2), load4(down + r + 3)));
        const __m256i startDown = _mm256_andnot_si256(load4(down + r - 1), fiveDown);
        const __m256i square = _mm256_and_si256(_mm256_and_si256(a, load4(across + r + 1)), d);

        const __m256i row = load4(x + r);
        const __m256i light = _mm256_andnot_si256(row, inside);
        const __m256i finderAcross = _mm256_and_si256(
            _mm256_and_si256(_mm256_and_si256(_mm256_and_si256(row, _mm256_srli_epi64(light, 1)),
                                              _mm256_and_si256(_mm256_srli_epi64(row, 2),
                                                               _mm256_srli_epi64(row, 3))),
                             _mm256_and_si256(_mm256_and_si256(_mm256_srli_epi64(row, 4),
                                                               _mm256_srli_epi64(light, 5)),
                                              _mm256_srli_epi64(row, 6))),
            _mm256_andnot_si256(
                _mm256_or_si256(_mm256_slli_epi64(row, 1), _mm256_srli_epi64(row, 7)), inside));
        const __m256i darkDown =
            _mm256_and_si256(_mm256_and_si256(row, load4(x + r + 2)),
                             _mm256_and_si256(_mm256_and_si256(load4(x + r + 3), load4(x + r + 4)),
                                              load4(x + r + 6)));
        const __m256i lightDown =
            _mm256_or_si256(_mm256_or_si256(load4(x + r + 1), load4(x + r + 5)),
                            _mm256_or_si256(load4(x + r - 1), load4(x + r + 7)));
        const __m256i finderDown =
            _mm256_andnot_si256(lightDown, _mm256_and_si256(darkDown, inside));

        fives = _mm256_add_epi64(
            fives, laneSums(_mm256_add_epi8(byteCounts(fiveAcross), byteCounts(fiveDown))));
        starts = _mm256_add_epi64(
            starts, laneSums(_mm256_add_epi8(byteCounts(startAcross), byteCounts(startDown))));
        blocks = _mm256_add_epi64(blocks, laneSums(byteCounts(square)));
        finders = _mm256_add_epi64(
            finders, laneSums(_mm256_add_epi8(byteCounts(finderAcross), byteCounts(finderDown))));
        dark = _mm256_add_epi64(dark, laneSums(byteCounts(row)));
    }
    PenaltyScores scores;
    scores.runs = total(fives) + 2 * total(starts);
    scores.blocks = 3 * total(blocks);
    scores.finders = 40 * total(finders);
    const int percent = total(dark) * 100 / (s * s);
    scores.balance = 10 * (std::abs(percent - 50) / 5);
    return scores;
}

const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#undef QRCODE_AVX2
#endif

// The scores of `x`, through the vector scan where the processor has one for its size.
template <int N>
[[gnu::always_inline]] inline PenaltyScores fastScoresOf(const PaddedRows<N>& x, int s,
                                                         const WordBits<N>& inside) {
#if defined(__x86_64__)
    if constexpr (N == 1) {
        if (kHasAvx2)
            return narrowScoresAvx2(&x[0].w[0], s, inside.w[0]);
    }
#endif
    return scoresOf<N>(x, s, inside);
}

template <int N> [[gnu::always_inline]] inline PaddedRows<N> rowsOf(const ModuleMatrix& matrix) {
    PaddedRows<N> x;
    for (int r = 0; r < matrix.size(); ++r)
        x[r] = matrix.darkRow(r).first<N>();
    return x;
}

template <int N>
[[gnu::always_inline]] inline PenaltyScores scoresOfMatrix(const ModuleMatrix& matrix) {
    return fastScoresOf<N>(rowsOf<N>(matrix), matrix.size(), matrix.inside().first<N>());
}

// The first mask with the lowest penalty. Each mask is scored on a copy of the rows: the
// function cells' colours stay, the other cells take their data bit, inverted by the mask.
template <int N> [[gnu::always_inline]] inline int bestMask(const ModuleMatrix& matrix) {
    using Row = WordBits<N>;
    const int s = matrix.size();
    const Row inside = matrix.inside().first<N>();
    std::array<Row, kMaxModules> fixed;
    std::array<Row, kMaxModules> data;
    std::array<Row, kMaxModules> free;
    for (int r = 0; r < s; ++r) {
        const Row function = matrix.functionRow(r).first<N>();
        fixed[static_cast<std::size_t>(r)] = matrix.darkRow(r).first<N>() & function;
        data[static_cast<std::size_t>(r)] = matrix.dataRow(r).first<N>();
        free[static_cast<std::size_t>(r)] = ~function & inside;
    }
    PaddedRows<N> x;
    int best = 0;
    int bestPenalty = INT_MAX;
    for (int mask = 0; mask < 8; ++mask) {
        const std::array<ModuleRow, kMaskPeriod>& pattern = kMaskRows[mask];
        for (int r = 0; r < s; ++r) {
            const auto i = static_cast<std::size_t>(r);
            x[r] = fixed[i] | ((data[i] ^ pattern[i % kMaskPeriod].first<N>()) & free[i]);
        }
        const int penalty = fastScoresOf<N>(x, s, inside).total();
        if (penalty < bestPenalty) {
            best = mask;
            bestPenalty = penalty;
        }
    }
    return best;
}

// The scans are mostly population counts: with the processor's own instruction where it has
// one.
__attribute__((target_clones("popcnt", "default"))) int bestMaskOf(const ModuleMatrix& matrix) {
    const int size = matrix.size();
    if (size <= 64)
        return bestMask<1>(matrix);
    if (size <= 128)
        return bestMask<2>(matrix);
    return bestMask<3>(matrix);
}

} // namespace

void ApplyMask(ModuleMatrix& matrix, int mask) {
    const std::array<ModuleRow, kMaskPeriod>& rows = kMaskRows[mask];
    for (int r = 0; r < matrix.size(); ++r)
        matrix.maskData(r, rows[r % kMaskPeriod]);
}

__attribute__((target_clones("popcnt", "default"))) PenaltyScores
penaltyScores(const ModuleMatrix& matrix) {
    const int size = matrix.size();
    if (size <= 64)
        return scoresOfMatrix<1>(matrix);
    if (size <= 128)
        return scoresOfMatrix<2>(matrix);
    return scoresOfMatrix<3>(matrix);
}

int SelectMask(ModuleMatrix& matrix, int masktype) {
    const int mask = masktype >= 0 ? masktype : bestMaskOf(matrix);
    ApplyMask(matrix, mask);
    return mask;
}

} // namespace qrcode
