#include "qrcode/core/module_matrix.h"

#include <algorithm>
#include <cstdlib>

namespace qrcode {
namespace {

// Format information cells: (row, column), a negative number counting back from the far edge.
// Bit i of the format word goes to entry i of both lists.
constexpr std::array<std::array<int, 2>, 15> kFormatCellsColumn8 = {{
    {0, 8},
    {1, 8},
    {2, 8},
    {3, 8},
    {4, 8},
    {5, 8},
    {7, 8},
    {8, 8},
    {-7, 8},
    {-6, 8},
    {-5, 8},
    {-4, 8},
    {-3, 8},
    {-2, 8},
    {-1, 8},
}};
constexpr std::array<std::array<int, 2>, 15> kFormatCellsRow8 = {{
    {8, -1},
    {8, -2},
    {8, -3},
    {8, -4},
    {8, -5},
    {8, -6},
    {8, -7},
    {8, -8},
    {8, 7},
    {8, 5},
    {8, 4},
    {8, 3},
    {8, 2},
    {8, 1},
    {8, 0},
}};

int fromEdge(int coordinate, int size) {
    return coordinate < 0 ? size + coordinate : coordinate;
}

// 7 × 7 finder: dark ring, light ring, dark 3 × 3 core.
void placeFinder(ModuleMatrix& matrix, int top, int left) {
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 7; ++c) {
            const int ring = std::max(std::abs(r - 3), std::abs(c - 3));
            matrix.setFunction(top + r, left + c, ring != 2);
        }
    }
}

// 5 × 5 alignment pattern centred at (row, column): dark ring, light ring, dark centre.
void placeAlignment(ModuleMatrix& matrix, int row, int column) {
    for (int r = -2; r <= 2; ++r) {
        for (int c = -2; c <= 2; ++c)
            matrix.setFunction(row + r, column + c, std::max(std::abs(r), std::abs(c)) != 1);
    }
}

// The light separators around the three finders.
void placeSeparators(ModuleMatrix& matrix) {
    const int s = matrix.size();
    for (int i = 0; i < 8; ++i) {
        matrix.setFunction(7, i, false); // top left
        matrix.setFunction(i, 7, false);
        matrix.setFunction(7, s - 1 - i, false); // top right
        matrix.setFunction(i, s - 8, false);
        matrix.setFunction(s - 8, i, false); // bottom left
        matrix.setFunction(s - 1 - i, 7, false);
    }
}

// The two cells of version information bit i: rows s − 11 .. s − 9 of columns 0..5 above the
// bottom left finder, and the transposed block left of the top right finder.
void setVersionCells(ModuleMatrix& matrix, int bit, bool on, bool asFunction) {
    const int a = matrix.size() - 11 + bit % 3;
    const int b = bit / 3;
    if (asFunction) {
        matrix.setFunction(a, b, on);
        matrix.setFunction(b, a, on);
    } else {
        matrix.setDark(a, b, on);
        matrix.setDark(b, a, on);
    }
}

} // namespace

void ModuleMatrix::clear(int size) {
    size_ = size;
    inside_ = firstBits(size);
    for (int r = 0; r < size; ++r) {
        dark_[r] = {};
        function_[r] = {};
        data_[r] = {};
    }
}

void PlaceFunctionPatterns(ModuleMatrix& matrix, int version) {
    const VersionRecord& record = versionRecord(version);
    const int s = record.modules;
    matrix.clear(s);

    placeFinder(matrix, 0, 0);
    placeFinder(matrix, 0, s - 7);
    placeFinder(matrix, s - 7, 0);
    placeSeparators(matrix);

    // Every combination of the centre list; those whose centre lies in a finder are left out.
    for (int i = 0; i < record.alignmentCount; ++i) {
        for (int j = 0; j < record.alignmentCount; ++j) {
            const int row = record.alignment[i];
            const int column = record.alignment[j];
            if (!matrix.isFunction(row, column))
                placeAlignment(matrix, row, column);
        }
    }

    for (int n = 7; n <= s - 9; ++n) {
        matrix.setFunction(6, n, n % 2 == 0);
        matrix.setFunction(n, 6, n % 2 == 0);
    }

    for (int i = 0; i < 15; ++i) {
        matrix.setFunction(fromEdge(kFormatCellsColumn8[i][0], s), kFormatCellsColumn8[i][1],
                           false);
        matrix.setFunction(kFormatCellsRow8[i][0], fromEdge(kFormatCellsRow8[i][1], s), false);
    }
    matrix.setFunction(s - 8, 8, false);

    if (version >= 7) {
        for (int bit = 0; bit < 18; ++bit)
            setVersionCells(matrix, bit, false, true);
    }
}

int formatWord(int eclevel, int mask) {
    const int data = ((eclevel ^ 1) << 3) | mask;
    int remainder = data << 10;
    for (int i = 14; i >= 10; --i) {
        if ((remainder >> i) & 1)
            remainder ^= 0x537 << (i - 10);
    }
    return ((data << 10) | remainder) ^ 0x5412;
}

void PlaceFormatInfo(ModuleMatrix& matrix, int eclevel, int mask, int version) {
    const int s = matrix.size();
    const int word = formatWord(eclevel, mask);
    for (int i = 0; i < 15; ++i) {
        const bool on = (word >> i) & 1;
        matrix.setDark(fromEdge(kFormatCellsColumn8[i][0], s), kFormatCellsColumn8[i][1], on);
        matrix.setDark(kFormatCellsRow8[i][0], fromEdge(kFormatCellsRow8[i][1], s), on);
    }
    matrix.setDark(s - 8, 8, true);

    if (version >= 7) {
        const std::uint32_t info = versionRecord(version).versionInfo;
        for (int bit = 0; bit < 18; ++bit)
            setVersionCells(matrix, bit, (info >> bit) & 1U, false);
    }
}

} // namespace qrcode
