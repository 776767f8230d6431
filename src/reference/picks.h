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
    QString gg;   // specification
    QString dw;   // unit of measure
};

} // namespace reference
