#pragma once

#include <QString>

// What a lookup hands back to the entry tab: the fields of the chosen row.
namespace reference {

struct PayerPick {
    QString dwmc; // name
    QString bh;   // identification number
};

struct ItemPick {
    QString jyxm; // name
    QString gg;   // model or size (规格)
    QString dw;   // unit of measure
};

} // namespace reference
