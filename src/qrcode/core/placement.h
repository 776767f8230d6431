#pragma once

#include "qrcode/core/module_matrix.h"

#include <array>
#include <cstdint>

// The codeword bits in the symbol's data cells, and the proof that they all went where they
// belong.
namespace qrcode {

// Places the bits of `codewords` (most significant bit first) into the non-function cells in
// the standard's zigzag order: pairs of columns from the right, up and down in turn, the right
// cell of a row before the left one, the vertical timing pattern passed over. Cells left over
// keep a data bit of 0. With the invariant checks on, stops the program unless the placement
// is sound (see placementFault) for the version of the matrix's size.
void PlaceData(ModuleMatrix& matrix, const std::uint8_t* codewords, int count);

// What a placement did. Kept by columns, as the zigzag walks them: bit r of cells[c] is the
// cell (r, c).
struct PlacementRecord {
    std::array<ModuleRow, kMaxModules> cells{}; // every cell that took a bit or a remainder 0
    int visits = 0;                             // cells taken, a cell taken twice counting twice
    int bits = 0;                               // codeword bits that found a cell
};

enum class PlacementFault {
    None,
    BitsUnplaced,   // a codeword bit found no cell
    CellTwice,      // a cell was taken twice
    FunctionCell,   // a function cell was taken
    CellMissed,     // a data cell was passed over
    RemainderCells, // the cells left after the last codeword are not the version's remainder
};

// The first fault of `record`, a placement of `count` codewords into `matrix` (whose function
// cells and size are those of a symbol version), or None.
PlacementFault placementFault(const ModuleMatrix& matrix, const PlacementRecord& record, int count);

// With the invariant checks on, stops the program with the fault's name when there is one.
void CheckPlacement(const ModuleMatrix& matrix, const PlacementRecord& record, int count);

} // namespace qrcode
