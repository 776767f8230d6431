#pragma once

#include <array>
#include <string_view>

namespace data {

// The invoice record's columns after the key, in the order of the statements.
inline constexpr std::array<std::string_view, 43> kInvoiceColumns{
    "jdph",      "jqbm", "skdw", "swdjh", "kprq",  "sky",   "fwxm", "je",    "jedx", "skm", "fkdw",
    "fkdwpyzjh", "pm1",  "gg1",  "dw1",   "sl1",   "dj1",   "je1",  "pm2",   "gg2",  "dw2", "sl2",
    "dj2",       "je2",  "pm3",  "gg3",   "dw3",   "sl3",   "dj3",  "je3",   "pm4",  "gg4", "dw4",
    "sl4",       "dj4",  "je4",  "fphm",  "fkfbh", "skfbh", "fpdm", "fphmr", "fkfs", "hylb"};

// Figure columns hold numbers in the invoice table: the total, quantities, prices, amounts.
constexpr bool isFigureColumn(std::string_view column) {
    return column == "je" || column.starts_with("sl") || column.starts_with("dj") ||
           (column.starts_with("je") && column.size() == 3);
}

} // namespace data
