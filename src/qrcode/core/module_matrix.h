#pragma once

#include "qrcode/core/module_row.h"
#include "qrcode/core/version_table.h"

#include <array>
#include <cstdint>

// The module matrix of one symbol: for every cell the data bit placed before masking, the
// final colour (dark) and whether it belongs to a function pattern. Rows and columns count from
// the top left, from 0; only the size × size square is used.
namespace qrcode {

class ModuleMatrix {
public:
    // Clears every cell and sets the side length (21..177, or smaller for tests).
    void clear(int size);

    int size() const { return size_; }
    bool dark(int row, int column) const { return dark_[row].test(column); }
    bool isFunction(int row, int column) const { return function_[row].test(column); }
    bool dataBit(int row, int column) const { return data_[row].test(column); }

    const ModuleRow& darkRow(int row) const { return dark_[row]; }
    const ModuleRow& functionRow(int row) const { return function_[row]; }
    const ModuleRow& dataRow(int row) const { return data_[row]; }
    // Bits 0 to size − 1.
    const ModuleRow& inside() const { return inside_; }

    void setDark(int row, int column, bool on) { dark_[row].assign(column, on); }
    // Makes the cell a function cell of the given colour.
    void setFunction(int row, int column, bool on) {
        function_[row].set(column);
        dark_[row].assign(column, on);
    }
    // The data bits of a whole row.
    void setDataRow(int row, const ModuleRow& bits) { data_[row] = bits; }

    // Every non-function cell takes its data bit, inverted where `pattern` has a 1.
    void maskData(int row, const ModuleRow& pattern) {
        const ModuleRow free = ~function_[row] & inside_;
        dark_[row] = (dark_[row] & function_[row]) | ((data_[row] ^ pattern) & free);
    }

private:
    int size_ = 0;
    ModuleRow inside_;
    std::array<ModuleRow, kMaxModules> dark_{};
    std::array<ModuleRow, kMaxModules> function_{};
    std::array<ModuleRow, kMaxModules> data_{};
};

// Calls fill(row, first, end) for every maximal run of dark modules in a row, columns first to
// end − 1, row by row from the top.
template <typename Fill> void forEachDarkRun(const ModuleMatrix& matrix, Fill fill) {
    const int s = matrix.size();
    for (int r = 0; r < s; ++r) {
        for (int c = 0; c < s;) {
            if (!matrix.dark(r, c)) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < s && matrix.dark(r, c))
                ++c;
            fill(r, first, c);
        }
    }
}

// Clears the matrix for `version` and sets its function cells: finder patterns and separators,
// alignment and timing patterns, and the (still light) format and version information areas.
void PlaceFunctionPatterns(ModuleMatrix& matrix, int version);

// The 15-bit format word of error correction level `eclevel` (0..3 for L, M, Q, H) and `mask`.
int formatWord(int eclevel, int mask);

// Writes the format word into both of its places, the dark module and, from version 7, the
// version information.
void PlaceFormatInfo(ModuleMatrix& matrix, int eclevel, int mask, int version);

} // namespace qrcode
