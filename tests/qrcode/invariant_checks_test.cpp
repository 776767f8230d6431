// The encoder's checks of its own invariants, in a build that has them on: sound symbols of
// every version pass, and a wrong placement of the codeword bits stops the program.

#include "qrcode/core/encoder.h"
#include "qrcode/core/placement.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace qrcode;

namespace {

// A symbol's function cells with the record of a sound placement of all its codewords.
struct Placed {
    ModuleMatrix matrix;
    PlacementRecord record;
    int count = 0;
};

Placed soundPlacement(int version) {
    Placed placed;
    PlaceFunctionPatterns(placed.matrix, version);
    const int s = placed.matrix.size();
    for (int r = 0; r < s; ++r) {
        for (int c = 0; c < s; ++c) {
            if (!placed.matrix.isFunction(r, c)) {
                placed.record.cells[static_cast<std::size_t>(c)].set(r);
                ++placed.record.visits;
            }
        }
    }
    placed.count = versionRecord(version).totalCodewords;
    placed.record.bits = placed.count * 8;
    return placed;
}

// The record of `version` changed by `change`, as a placement that went wrong would leave it.
TEST(PlacementFault, EachWrongPlacementIsNamed) {
    struct Case {
        const char* what;
        int version;
        void (*change)(Placed&);
        PlacementFault fault;
    };
    const Case cases[] = {
        {"sound, no remainder", 10, [](Placed&) {}, PlacementFault::None},
        {"sound, 7 remainder cells", 2, [](Placed&) {}, PlacementFault::None},
        {"last bit without a cell", 10, [](Placed& p) { --p.record.bits; },
         PlacementFault::BitsUnplaced},
        {"a cell taken twice", 10, [](Placed& p) { ++p.record.visits; }, PlacementFault::CellTwice},
        {"the dark module taken", 10,
         [](Placed& p) {
             p.record.cells[8].set(p.matrix.size() - 8);
             ++p.record.visits;
         },
         PlacementFault::FunctionCell},
        {"a data cell passed over", 10,
         [](Placed& p) {
             p.record.cells[0].reset(9);
             --p.record.visits;
         },
         PlacementFault::CellMissed},
        {"a codeword short of the version", 10, [](Placed& p) { p.record.bits -= 8, --p.count; },
         PlacementFault::RemainderCells},
    };
    for (const Case& c : cases) {
        Placed placed = soundPlacement(c.version);
        c.change(placed);
        EXPECT_EQ(placementFault(placed.matrix, placed.record, placed.count), c.fault) << c.what;
    }
}

// With the checks on, every version's symbols come out as before: the checks stay quiet.
TEST(InvariantChecks, SoundSymbolsPass) {
    std::mt19937 random(18);
    for (int version = kMinVersion; version <= kMaxVersion; ++version) {
        Encoder encoder;
        encoder.setVersion(version);
        encoder.setEclevel(version % kLevels);
        const int capacity = versionRecord(version).levels[version % kLevels].capacity[kByte];
        std::string text(static_cast<std::size_t>(random() % (capacity + 1)), '\0');
        for (char& c : text)
            c = static_cast<char>('A' + random() % 26);
        encoder.setCode(text);
        encoder.SplitData();
        encoder.CheckSettings();
        EXPECT_TRUE(encoder.EncodeSymbol(1)) << version;
    }
}

TEST(InvariantChecksDeathTest, WrongPlacementStopsTheProgram) {
    const std::array<std::uint8_t, kMaxTotalCodewords> codewords{};
    const int count = versionRecord(10).totalCodewords;
    // One data cell made a function cell: version 10 has no remainder cells, so the last
    // codeword bit finds no cell.
    EXPECT_DEATH(
        {
            ModuleMatrix matrix;
            PlaceFunctionPatterns(matrix, 10);
            matrix.setFunction(20, 20, false);
            PlaceData(matrix, codewords.data(), count);
        },
        "QR invariant broken: a codeword bit found no cell");
    // One function cell too few: a cell is left over that the version does not have.
    EXPECT_DEATH(
        {
            ModuleMatrix matrix;
            PlaceFunctionPatterns(matrix, 10);
            ModuleMatrix wrong;
            wrong.clear(matrix.size());
            for (int r = 0; r < matrix.size(); ++r) {
                for (int c = 0; c < matrix.size(); ++c) {
                    if (matrix.isFunction(r, c) && !(r == 8 && c == 0))
                        wrong.setFunction(r, c, matrix.dark(r, c));
                }
            }
            PlaceData(wrong, codewords.data(), count);
        },
        "QR invariant broken: the cells after the last codeword");
    // A record that took a function cell.
    EXPECT_DEATH(
        {
            Placed placed = soundPlacement(10);
            placed.record.cells[8].set(placed.matrix.size() - 8);
            ++placed.record.visits;
            CheckPlacement(placed.matrix, placed.record, placed.count);
        },
        "QR invariant broken: a function cell took a data bit");
}

} // namespace
