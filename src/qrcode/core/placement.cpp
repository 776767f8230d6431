#include "qrcode/core/placement.h"

#include "qrcode/core/checks.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qrcode {
namespace {

using Columns = std::array<ModuleRow, kMaxModules>;

// Transposes the 64 × 64 bit block `a` in place: bit c of a[r] goes to bit r of a[c]. Swaps
// ever smaller blocks: the top right and bottom left halves, then their quarters, and so on.
void transpose64(std::uint64_t* a) {
    std::uint64_t m = 0x00000000FFFFFFFFULL;
    for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
    }
}

// Bit c of in[r] to bit r of out[c], for the size × size square; every other bit of out[0] to
// out[size − 1] is 0.
void transpose(const ModuleRow* in, int size, ModuleRow* out) {
    const int words = (size + 63) / 64;
    std::uint64_t block[64];
    for (int c = 0; c < size; ++c)
        out[c] = {};
    for (int bi = 0; bi < words; ++bi) {
        for (int bj = 0; bj < words; ++bj) {
            for (int t = 0; t < 64; ++t) {
                const int r = 64 * bi + t;
                block[t] = r < size ? in[r].w[static_cast<std::size_t>(bj)] : 0;
            }
            transpose64(block);
            for (int t = 0; t < 64 && 64 * bj + t < size; ++t)
                out[64 * bj + t].w[static_cast<std::size_t>(bi)] = block[t];
        }
    }
}

// The codewords as a stream of bits, most significant first; 0 past the last codeword.
class CodewordBits {
public:
    CodewordBits(const std::uint8_t* codewords, int count) : codewords_(codewords), count_(count) {}

    // The next n bits (1..56), the first of them the most significant of the result.
    std::uint64_t take(int n) {
        const int byte = position_ >> 3;
        const int shift = position_ & 7;
        std::uint64_t word = 0;
        if (byte + 8 <= count_) {
            std::memcpy(&word, codewords_ + byte, 8);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
        } else {
            for (int i = 0; i < 8; ++i)
                word = (word << 8) | (byte + i < count_ ? codewords_[byte + i] : 0U);
        }
        position_ += n;
        return (word << shift) >> (64 - n);
    }

    int position() const { return position_; }

private:
    const std::uint8_t* codewords_;
    int count_;
    int position_ = 0;
};

// The bits at even (odd = false) or odd positions of x, packed into the low half.
std::uint64_t alternateBits(std::uint64_t x, bool odd) {
    if (odd)
        x >>= 1;
    x &= 0x5555555555555555ULL;
    x = (x | (x >> 1)) & 0x3333333333333333ULL;
    x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x >> 4)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFULL;
    return x;
}

// The low n bits of x (1..64) in reverse order.
std::uint64_t reverseBits(std::uint64_t x, int n) {
    x = __builtin_bswap64(x);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((x & 0x0F0F0F0F0F0F0F0FULL) << 4);
    x = ((x >> 2) & 0x3333333333333333ULL) | ((x & 0x3333333333333333ULL) << 2);
    x = ((x >> 1) & 0x5555555555555555ULL) | ((x & 0x5555555555555555ULL) << 1);
    return x >> (64 - n);
}

// ORs the bits of `value` (at most 56 of them) into `bits` from bit `offset` on.
void orAt(ModuleRow& bits, std::uint64_t value, int offset) {
    const int word = offset >> 6;
    const int shift = offset & 63;
    bits.w[static_cast<std::size_t>(word)] |= value << shift;
    if (shift != 0 && word + 1 < 3)
        bits.w[static_cast<std::size_t>(word) + 1] |= value >> (64 - shift);
}

// The first set bit at or after `from`, or 192.
int nextSet(const ModuleRow& bits, int from) {
    for (int word = from >> 6; word < 3; ++word) {
        std::uint64_t w = bits.w[static_cast<std::size_t>(word)];
        if (word == from >> 6)
            w &= ~std::uint64_t{0} << (from & 63);
        if (w != 0)
            return 64 * word + std::countr_zero(w);
    }
    return 192;
}

// The last set bit at or before `from`, or −1.
int previousSet(const ModuleRow& bits, int from) {
    for (int word = from >> 6; word >= 0; --word) {
        std::uint64_t w = bits.w[static_cast<std::size_t>(word)];
        if (word == from >> 6)
            w &= ~std::uint64_t{0} >> (63 - (from & 63));
        if (w != 0)
            return 64 * word + 63 - std::countl_zero(w);
    }
    return -1;
}

// Rows of one run, all with the same free cells in both columns, at most this many at a time:
// twice as many bits must come from one 64-bit read.
constexpr int kPairRows = 28;
constexpr int kSingleRows = 56;

// The walk down (or up) the two columns `right` and `right` − 1. Rows come in runs with the same
// free cells on both sides, so the bits of a run are either every other bit of the stream for
// each column or a stretch of the stream for one column; `data` and `record` are kept by
// columns.
void walkPair(int right, bool upward, int size, const ModuleRow& inside, const Columns& function,
              CodewordBits& stream, Columns& data, PlacementRecord* record) {
    const int left = right - 1;
    const ModuleRow freeRight = ~function[static_cast<std::size_t>(right)] & inside;
    const ModuleRow freeLeft = ~function[static_cast<std::size_t>(left)] & inside;
    int row = upward ? size - 1 : 0;
    while (upward ? row >= 0 : row < size) {
        const bool takeRight = freeRight.test(row);
        const bool takeLeft = freeLeft.test(row);
        // Where the free cells change, or the edge.
        const ModuleRow change =
            (takeRight ? ~freeRight : freeRight) | (takeLeft ? ~freeLeft : freeLeft);
        int rows =
            upward ? row - previousSet(change, row) : std::min(nextSet(change, row), size) - row;
        if (!takeRight && !takeLeft) {
            row += upward ? -rows : rows;
            continue;
        }
        const int limit = takeRight && takeLeft ? kPairRows : kSingleRows;
        while (rows > 0) {
            const int k = std::min(rows, limit);
            const int low = upward ? row - k + 1 : row;
            // Bit k − 1 − i of each part belongs to the i-th row walked.
            std::uint64_t rightBits = 0;
            std::uint64_t leftBits = 0;
            if (takeRight && takeLeft) {
                const std::uint64_t both = stream.take(2 * k);
                rightBits = alternateBits(both, true);
                leftBits = alternateBits(both, false);
            } else if (takeRight) {
                rightBits = stream.take(k);
            } else {
                leftBits = stream.take(k);
            }
            if (!upward) {
                rightBits = reverseBits(rightBits, k);
                leftBits = reverseBits(leftBits, k);
            }
            const std::uint64_t cells = k == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1;
            if (takeRight) {
                orAt(data[static_cast<std::size_t>(right)], rightBits, low);
                if (record != nullptr) {
                    orAt(record->cells[static_cast<std::size_t>(right)], cells, low);
                    record->visits += k;
                }
            }
            if (takeLeft) {
                orAt(data[static_cast<std::size_t>(left)], leftBits, low);
                if (record != nullptr) {
                    orAt(record->cells[static_cast<std::size_t>(left)], cells, low);
                    record->visits += k;
                }
            }
            rows -= k;
            row += upward ? -k : k;
        }
    }
}

const char* faultName(PlacementFault fault) {
    switch (fault) {
    case PlacementFault::BitsUnplaced:
        return "a codeword bit found no cell";
    case PlacementFault::CellTwice:
        return "a cell took two bits";
    case PlacementFault::FunctionCell:
        return "a function cell took a data bit";
    case PlacementFault::CellMissed:
        return "a data cell was passed over";
    case PlacementFault::RemainderCells:
        return "the cells after the last codeword are not the version's remainder";
    default:
        return "none";
    }
}

} // namespace

namespace {

// The walk over every column pair; returns the bits taken from the stream, remainder cells
// included. Keeps `record` when it is given.
int placeAll(ModuleMatrix& matrix, const std::uint8_t* codewords, int count,
             PlacementRecord* record) {
    const int s = matrix.size();
    Columns function;
    std::array<ModuleRow, kMaxModules> rows;
    for (int r = 0; r < s; ++r)
        rows[static_cast<std::size_t>(r)] = matrix.functionRow(r);
    transpose(rows.data(), s, function.data());

    Columns data;
    for (int c = 0; c < s; ++c)
        data[static_cast<std::size_t>(c)] = {};
    CodewordBits stream(codewords, count);
    bool upward = true;
    // Pairs of columns from the right; the vertical timing pattern in column 6 is passed over,
    // so the pair after (8, 7) is (5, 4).
    for (int right = s - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5;
        walkPair(right, upward, s, matrix.inside(), function, stream, data, record);
        upward = !upward;
    }

    transpose(data.data(), s, rows.data());
    for (int r = 0; r < s; ++r)
        matrix.setDataRow(r, rows[static_cast<std::size_t>(r)]);
    return stream.position();
}

} // namespace

void PlaceData(ModuleMatrix& matrix, const std::uint8_t* codewords, int count) {
    if constexpr (kInvariantChecks) {
        PlacementRecord record;
        record.bits = std::min(placeAll(matrix, codewords, count, &record), count * 8);
        CheckPlacement(matrix, record, count);
    } else {
        placeAll(matrix, codewords, count, nullptr);
    }
}

PlacementFault placementFault(const ModuleMatrix& matrix, const PlacementRecord& record,
                              int count) {
    const int s = matrix.size();
    if (record.bits < count * 8)
        return PlacementFault::BitsUnplaced;
    std::array<ModuleRow, kMaxModules> rows;
    for (int r = 0; r < s; ++r)
        rows[static_cast<std::size_t>(r)] = matrix.functionRow(r);
    Columns function;
    transpose(rows.data(), s, function.data());
    const ModuleRow inside = firstBits(s);
    int taken = 0;
    for (int c = 0; c < s; ++c)
        taken += (record.cells[static_cast<std::size_t>(c)] & inside).count();
    if (taken != record.visits)
        return PlacementFault::CellTwice;
    for (int c = 0; c < s; ++c) {
        const ModuleRow& cells = record.cells[static_cast<std::size_t>(c)];
        if ((cells & function[static_cast<std::size_t>(c)]).count() != 0)
            return PlacementFault::FunctionCell;
    }
    for (int c = 0; c < s; ++c) {
        const ModuleRow& cells = record.cells[static_cast<std::size_t>(c)];
        if ((~cells & ~function[static_cast<std::size_t>(c)] & inside).count() != 0)
            return PlacementFault::CellMissed;
    }
    const int version = (s - 17) / 4;
    if (version < kMinVersion || version > kMaxVersion || (s - 17) % 4 != 0 ||
        record.visits - count * 8 != versionRecord(version).remainderBits)
        return PlacementFault::RemainderCells;
    return PlacementFault::None;
}

void CheckPlacement(const ModuleMatrix& matrix, const PlacementRecord& record, int count) {
    if constexpr (kInvariantChecks) {
        const PlacementFault fault = placementFault(matrix, record, count);
        if (fault != PlacementFault::None)
            invariantBroken(faultName(fault), __FILE__, __LINE__);
    }
}

} // namespace qrcode
