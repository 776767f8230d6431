#pragma once

#include <array>
#include <string_view>
#include <vector>

// The invoice record: the one list of its 43 columns (after the key iid), in the order of the
// invoice statements. The tables sw_djb and sw_djbdy, the bindings of a saved invoice, the
// entry tab's reading of its fields and the query grid are all derived from it; it is also
// the glossary of the short column names.
namespace data {

enum class ColumnKind {
    Text,   // TEXT, bound as typed
    Figure, // REAL, the typed text read as a number
    Date,   // TEXT holding yyyy-MM-dd, so that date ranges compare as text
};

// How a column that no entry field feeds is computed when an invoice is saved.
enum class Derivation {
    None,
    Capitals,       // the total in Chinese capitals (AmountToCapitals of the source's text)
    PinyinInitials, // the pinyin initials of the source's text
};

// The part an item line's column plays: the printed form has four item lines of six parts.
enum class LinePart { Whole, Name, Model, Unit, Quantity, Price, Amount };

// The item line (1 to 4) a column belongs to and its part in it; line 0 and Whole for the
// columns of the whole invoice.
struct LineSpot {
    int line = 0;
    LinePart part = LinePart::Whole;
};

// Where the query grid shows a column: position from 1 (0: not listed, so hidden), title
// (UTF-8), width in pixels (0: the default) and whether it is shown.
struct GridPlace {
    int position = 0;
    std::string_view title;
    int width = 0;
    bool shown = false;
};

struct InvoiceColumn {
    std::string_view name;
    ColumnKind kind;
    // Searched with the case-insensitive prefix "like" of the invoice query: the column
    // compares without regard to Latin case, so that its index serves those searches.
    bool prefixSearched;
    // The objectName of the entry-tab control whose text fills the column; empty when derived.
    std::string_view control;
    Derivation derivation;
    std::string_view source; // the column a derived column is computed from
    LineSpot spot;
    GridPlace grid;
    std::string_view chinese; // meaning, as the forms call it
    std::string_view english;
};

namespace record_detail {
using enum ColumnKind;
using enum Derivation;
using enum LinePart;
inline constexpr bool kSearched = true;
inline constexpr bool kNot = false;
} // namespace record_detail

// clang-format off
inline constexpr std::array<InvoiceColumn, 43> kInvoiceRecord = [] {
    using namespace record_detail;
    return std::array<InvoiceColumn, 43>{{
    // name       kind    searched  control       derived from             item line        query grid                  meaning
    {"jdph",      Text,   kSearched, "Edit1",      None, "",                {},              {1, "机打票号", 0, false},   "机打票号", "machine-printed ticket number; the query searches it by prefix and sorts by it; the same text as fpdm"},
    {"jqbm",      Text,   kNot,     "Edit2",       None, "",                {},              {2, "机器编码", 0, false},   "机器编码（税控装置号）", "machine code (tax-control device number); always 1"},
    {"skdw",      Text,   kNot,     "Edit3",       None, "",                {},              {3, "收款方名称", 133, true}, "收款方名称", "payee name"},
    {"swdjh",     Text,   kNot,     "Edit4",       None, "",                {},              {4, "主管税务机关", 80, true}, "主管税务机关", "supervising tax office"},
    {"kprq",      Date,   kNot,     "Edit5",       None, "",                {},              {5, "开票日期", 80, true},    "开票日期", "invoice date"},
    {"sky",       Text,   kNot,     "ComboBox11",  None, "",                {},              {6, "收款人", 80, true},      "收款员", "cashier"},
    {"fwxm",      Text,   kNot,     "ComboBox22",  None, "",                {},              {},                          "经营项目（整张发票）", "service item of the whole invoice; empty for new invoices"},
    {"je",        Figure, kNot,     "Edit45",      None, "",                {},              {23, "合计金额", 80, true},   "合计金额", "total"},
    {"jedx",      Text,   kNot,     "",            Capitals, "je",          {},              {24, "", 0, false},        "金额大写", "total in Chinese capitals"},
    {"skm",       Text,   kNot,     "Edit9",       None, "",                {},              {25, "税控码", 180, true},    "税控码", "tax-control code"},
    {"fkdw",      Text,   kSearched, "Edit6",      None, "",                {},              {},                          "付款方名称", "payer name; the query searches it by prefix"},
    {"fkdwpyzjh", Text,   kSearched, "",           PinyinInitials, "fkdw",  {},              {},                 "付款方拼音助记符", "pinyin initials of the payer name; the query searches them by prefix"},
    {"pm1",       Text,   kNot,     "Edit21",      None, "",                {1, Name},       {7, "品名1", 80, true},       "品名1（经营项目）", "item name, line 1"},
    {"gg1",       Text,   kNot,     "Edit22",      None, "",                {1, Model},      {},                          "规格1", "model or size (规格), line 1"},
    {"dw1",       Text,   kNot,     "Edit23",      None, "",                {1, Unit},       {},                          "单位1", "unit of measure, line 1"},
    {"sl1",       Figure, kNot,     "Edit24",      None, "",                {1, Quantity},   {9, "数量1", 70, true},       "数量1", "quantity, line 1"},
    {"dj1",       Figure, kNot,     "Edit25",      None, "",                {1, Price},      {8, "单价1", 70, true},       "单价1", "unit price, line 1"},
    {"je1",       Figure, kNot,     "Edit26",      None, "",                {1, Amount},     {10, "金额1", 70, true},      "金额1", "amount, line 1"},
    {"pm2",       Text,   kNot,     "Edit27",      None, "",                {2, Name},       {11, "品名2", 80, true},      "品名2（经营项目）", "item name, line 2"},
    {"gg2",       Text,   kNot,     "Edit28",      None, "",                {2, Model},      {},                          "规格2", "model or size (规格), line 2"},
    {"dw2",       Text,   kNot,     "Edit29",      None, "",                {2, Unit},       {},                          "单位2", "unit of measure, line 2"},
    {"sl2",       Figure, kNot,     "Edit30",      None, "",                {2, Quantity},   {13, "数量2", 70, true},      "数量2", "quantity, line 2"},
    {"dj2",       Figure, kNot,     "Edit31",      None, "",                {2, Price},      {12, "单价2", 70, true},      "单价2", "unit price, line 2"},
    {"je2",       Figure, kNot,     "Edit32",      None, "",                {2, Amount},     {14, "金额2", 70, true},      "金额2", "amount, line 2"},
    {"pm3",       Text,   kNot,     "Edit33",      None, "",                {3, Name},       {15, "品名3", 80, true},      "品名3（经营项目）", "item name, line 3"},
    {"gg3",       Text,   kNot,     "Edit34",      None, "",                {3, Model},      {},                          "规格3", "model or size (规格), line 3"},
    {"dw3",       Text,   kNot,     "Edit35",      None, "",                {3, Unit},       {},                          "单位3", "unit of measure, line 3"},
    {"sl3",       Figure, kNot,     "Edit36",      None, "",                {3, Quantity},   {17, "数量3", 70, true},      "数量3", "quantity, line 3"},
    {"dj3",       Figure, kNot,     "Edit37",      None, "",                {3, Price},      {16, "单价3", 70, true},      "单价3", "unit price, line 3"},
    {"je3",       Figure, kNot,     "Edit38",      None, "",                {3, Amount},     {18, "金额3", 70, true},      "金额3", "amount, line 3"},
    {"pm4",       Text,   kNot,     "Edit39",      None, "",                {4, Name},       {19, "品名4", 80, true},      "品名4（经营项目）", "item name, line 4"},
    {"gg4",       Text,   kNot,     "Edit40",      None, "",                {4, Model},      {},                          "规格4", "model or size (规格), line 4"},
    {"dw4",       Text,   kNot,     "Edit41",      None, "",                {4, Unit},       {},                          "单位4", "unit of measure, line 4"},
    {"sl4",       Figure, kNot,     "Edit42",      None, "",                {4, Quantity},   {21, "数量4", 70, true},      "数量4", "quantity, line 4"},
    {"dj4",       Figure, kNot,     "Edit43",      None, "",                {4, Price},      {20, "单价4", 70, true},      "单价4", "unit price, line 4"},
    {"je4",       Figure, kNot,     "Edit44",      None, "",                {4, Amount},     {22, "金额4", 70, true},      "金额4", "amount, line 4"},
    {"fphm",      Text,   kNot,     "Edit48",      None, "",                {},              {},                          "发票号码", "invoice number; the same text as fphmr"},
    {"fkfbh",     Text,   kNot,     "Edit49",      None, "",                {},              {},                          "付款方识别号", "payer identification number"},
    {"skfbh",     Text,   kNot,     "Edit50",      None, "",                {},              {},                          "收款方识别号", "payee identification number"},
    {"fpdm",      Text,   kNot,     "Edit1",       None, "",                {},              {},                          "发票代码", "invoice code; the same text as jdph"},
    {"fphmr",     Text,   kNot,     "Edit48",      None, "",                {},              {},                          "发票号码（第二份）", "invoice number, second copy"},
    {"fkfs",      Text,   kNot,     "Edit51",      None, "",                {},              {},                          "付款方式", "payment method"},
    {"hylb",      Text,   kNot,     "Edit57",      None, "",                {},              {},                          "行业类别", "industry category"},
    }};
}();
// clang-format on

// The column's type in sw_djb; every column of the print staging table sw_djbdy is TEXT,
// since the report prints formatted figures.
constexpr std::string_view sqlType(const InvoiceColumn& column) {
    return column.kind == ColumnKind::Figure ? "REAL" : "TEXT";
}

// The column named `name`, or nullptr.
constexpr const InvoiceColumn* invoiceColumn(std::string_view name) {
    for (const InvoiceColumn& column : kInvoiceRecord) {
        if (column.name == name)
            return &column;
    }
    return nullptr;
}

// The column of item line `line` (1 to 4) that plays `part`, or nullptr.
constexpr const InvoiceColumn* lineColumn(int line, LinePart part) {
    for (const InvoiceColumn& column : kInvoiceRecord) {
        if (column.spot.line == line && column.spot.part == part)
            return &column;
    }
    return nullptr;
}

// The columns the query grid lists, in its order.
std::vector<const InvoiceColumn*> invoiceGridColumns();

// Every derived column's source is a column of the record fed by a control; every other
// column is fed by a control; the grid positions run from 1 without gaps.
constexpr bool recordIsConsistent() {
    int listed = 0;
    int positions = 0;
    for (const InvoiceColumn& column : kInvoiceRecord) {
        if (column.grid.position > 0) {
            ++listed;
            positions += column.grid.position;
        }
        const bool derived = column.derivation != Derivation::None;
        if (derived == !column.control.empty())
            return false;
        if (derived) {
            // By name and index rather than by pointer: the sanitizer build cannot compare
            // pointers in a constant expression.
            bool fed = false;
            for (const InvoiceColumn& source : kInvoiceRecord)
                fed = fed || (source.name == column.source && !source.control.empty());
            if (!fed)
                return false;
        }
    }
    for (size_t a = 0; a < kInvoiceRecord.size(); ++a) {
        for (size_t b = a + 1; b < kInvoiceRecord.size(); ++b) {
            const InvoiceColumn& x = kInvoiceRecord[a];
            const InvoiceColumn& y = kInvoiceRecord[b];
            if (x.name == y.name || (x.grid.position > 0 && x.grid.position == y.grid.position))
                return false;
        }
    }
    return positions == listed * (listed + 1) / 2;
}
static_assert(recordIsConsistent());

// Each of the four item lines has one column of each part, its figures are figure columns,
// and the columns of the whole invoice belong to no line.
constexpr bool linesAreConsistent() {
    constexpr LinePart kParts[] = {LinePart::Name,     LinePart::Model, LinePart::Unit,
                                   LinePart::Quantity, LinePart::Price, LinePart::Amount};
    int inLines = 0;
    for (const InvoiceColumn& column : kInvoiceRecord) {
        const bool whole = column.spot.part == LinePart::Whole;
        if (whole != (column.spot.line == 0) || column.spot.line < 0 || column.spot.line > 4)
            return false;
        const bool figure = column.spot.part == LinePart::Quantity ||
                            column.spot.part == LinePart::Price ||
                            column.spot.part == LinePart::Amount;
        if (!whole && figure != (column.kind == ColumnKind::Figure))
            return false;
        inLines += whole ? 0 : 1;
    }
    // Counted rather than looked up: the sanitizer build cannot compare pointers in a constant
    // expression.
    for (int line = 1; line <= 4; ++line) {
        for (LinePart part : kParts) {
            int found = 0;
            for (const InvoiceColumn& column : kInvoiceRecord)
                found += column.spot.line == line && column.spot.part == part ? 1 : 0;
            if (found != 1)
                return false;
        }
    }
    return inLines == 4 * 6;
}
static_assert(linesAreConsistent());

} // namespace data
