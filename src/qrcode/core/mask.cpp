#include "qrcode/core/mask.h"

#include <climits>
#include <cstdlib>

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

// The scores over rows of N words; every row of the symbol fits in them.
template <int N> [[gnu::always_inline]] inline PenaltyScores scoresOf(const ModuleMatrix& matrix) {
    using Row = WordBits<N>;
    const int s = matrix.size();
    const Row inside = matrix.inside().first<N>();
    const Row pairs = shiftDown(inside, 1); // columns c with c + 1 inside
    const Row none;
    auto row = [&](int r) { return r >= 0 && r < s ? matrix.darkRow(r).first<N>() : none; };
    // Bit c of across(r): (r, c) and (r, c + 1) have one colour; of down(r): (r, c) and
    // (r + 1, c) have one colour. Both are recomputed where needed: cheaper than storing them.
    auto across = [&](int r) { return ~(row(r) ^ shiftDown(row(r), 1)) & pairs; };
    auto down = [&](int r) { return r >= 0 && r + 1 < s ? ~(row(r) ^ row(r + 1)) & inside : none; };

    PenaltyScores scores;
    int dark = 0;
    for (int r = 0; r < s; ++r) {
        const Row x = row(r);
        const Row a = across(r);
        const Row d = down(r);
        scores.runs +=
            runScore(a & shiftDown(a, 1) & shiftDown(a, 2) & shiftDown(a, 3), shiftUp1(a));
        scores.runs += runScore(d & down(r + 1) & down(r + 2) & down(r + 3), down(r - 1));
        if (r + 1 < s)
            scores.blocks += 3 * (a & across(r + 1) & d).count();
        scores.finders += 40 * finderStarts(x, inside).count();
        const Row verticalFinder = x & ~row(r + 1) & row(r + 2) & row(r + 3) & row(r + 4) &
                                   ~row(r + 5) & row(r + 6) & ~row(r - 1) & ~row(r + 7) & inside;
        scores.finders += 40 * verticalFinder.count();
        dark += x.count();
    }
    const int percent = dark * 100 / (s * s);
    scores.balance = 10 * (std::abs(percent - 50) / 5);
    return scores;
}

} // namespace

void ApplyMask(ModuleMatrix& matrix, int mask) {
    const std::array<ModuleRow, kMaskPeriod>& rows = kMaskRows[mask];
    for (int r = 0; r < matrix.size(); ++r)
        matrix.maskData(r, rows[r % kMaskPeriod]);
}

// The scan is mostly population counts: with the processor's own instruction where it has one.
__attribute__((target_clones("popcnt", "default"))) PenaltyScores
penaltyScores(const ModuleMatrix& matrix) {
    const int size = matrix.size();
    if (size <= 64)
        return scoresOf<1>(matrix);
    if (size <= 128)
        return scoresOf<2>(matrix);
    return scoresOf<3>(matrix);
}

int SelectMask(ModuleMatrix& matrix, int masktype) {
    if (masktype >= 0) {
        ApplyMask(matrix, masktype);
        return masktype;
    }
    int best = 0;
    int bestPenalty = INT_MAX;
    for (int mask = 0; mask < 8; ++mask) {
        ApplyMask(matrix, mask);
        const int penalty = MaskPenalty(matrix);
        if (penalty < bestPenalty) {
            best = mask;
            bestPenalty = penalty;
        }
    }
    if (best != 7)
        ApplyMask(matrix, best);
    return best;
}

} // namespace qrcode
