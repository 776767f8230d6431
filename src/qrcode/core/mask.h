#pragma once

#include "qrcode/core/module_matrix.h"

// The eight data masks, the component's penalty rule and the choice of mask.
namespace qrcode {

// Sets the colour of every non-function cell to its data bit, inverted where the condition of
// mask `mask` (0..7, the standard's mask pattern reference) holds.
void ApplyMask(ModuleMatrix& matrix, int mask);

struct PenaltyScores {
    int runs = 0;    // runs of five or more modules of one colour in a row or column
    int blocks = 0;  // 2 × 2 squares of one colour
    int finders = 0; // dark-light-dark-dark-dark-light-dark with light or edge on both sides
    int balance = 0; // distance of the dark share from one half
    int total() const { return runs + blocks + finders + balance; }
};

// The four scores over the whole matrix, function patterns included.
PenaltyScores penaltyScores(const ModuleMatrix& matrix);

inline int MaskPenalty(const ModuleMatrix& matrix) {
    return penaltyScores(matrix).total();
}

// Applies `masktype` when it is 0..7; for −1 scores all eight masks and applies the first with
// the lowest penalty. Returns the mask applied.
int SelectMask(ModuleMatrix& matrix, int masktype);

} // namespace qrcode
