#pragma once

#include <array>
#include <string_view>

// The tables of the numbered paper forms (schema version 7): the rolls received, the void
// table, the print log, and the audit table of deleted invoices (the audit columns below, then
// the invoice record's 43 columns as sw_djb has them). Schema and glossary are derived from
// these lists.
namespace data {

struct FormColumn {
    std::string_view name;
    std::string_view type;    // the engine's type: TEXT or INTEGER
    std::string_view chinese; // meaning, as the forms call it
    std::string_view english;
};

struct FormTable {
    std::string_view name;
    std::string_view chinese;
    std::string_view english;
    const FormColumn* columns; // after the key iid
    int columnCount;
};

// clang-format off
inline constexpr FormColumn kRollColumns[] = {
    {"fpdm",  "TEXT", "发票代码", "invoice code of the roll"},
    {"qshm",  "TEXT", "起始号码", "first number of the roll, with its leading zeros"},
    {"zzhm",  "TEXT", "终止号码", "last number of the roll, the same width as qshm"},
    {"lyrq",  "TEXT", "领用日期", "date received, yyyy-MM-dd"},
    {"czy",   "TEXT", "操作员", "operator who recorded it"},
    {"tqhm",  "TEXT", "提前结束号码", "a roll closed early: the number its closing starts from (it and the rest are voided as blank forms); null while open"},
    {"tqyy",  "TEXT", "结束原因", "why the roll was closed early"},
    {"tqczy", "TEXT", "结束操作员", "who closed it"},
    {"tqsj",  "TEXT", "结束时间", "when it was closed, yyyy-MM-dd HH:mm:ss"},
};

// zflx: 1 an invoice voided (the invoice stays, its number held by this row), 2 a form spoiled
// in the printer (the invoice took another number), 3 a blank form voided.
inline constexpr FormColumn kVoidColumns[] = {
    {"fpdm",  "TEXT",    "发票代码", "invoice code of the voided form"},
    {"fphm",  "TEXT",    "发票号码", "invoice number of the voided form; a code and number is voided once"},
    {"zflx",  "INTEGER", "作废类型", "1 invoice voided (作废), 2 form spoiled in the printer (打印作废), 3 blank form voided (空白作废)"},
    {"yy",    "TEXT",    "作废原因", "reason"},
    {"czy",   "TEXT",    "操作员", "operator"},
    {"zfsj",  "TEXT",    "作废时间", "when, yyyy-MM-dd HH:mm:ss"},
    {"djiid", "INTEGER", "单据编号", "the invoice (iid of sw_djb) voided or spoiled; null for a blank form"},
};

// zt: 0 pending, 1 completed, 2 aborted, 3 cancelled, 4 unknown.
inline constexpr FormColumn kPrintLogColumns[] = {
    {"djiid", "INTEGER", "单据编号", "the invoice printed (iid of sw_djb); 0 when printed before it was saved"},
    {"fpdm",  "TEXT",    "发票代码", "invoice code printed"},
    {"fphm",  "TEXT",    "发票号码", "invoice number printed"},
    {"dyj",   "TEXT",    "打印机", "printer (its CUPS name)"},
    {"fs",    "INTEGER", "份数", "copies"},
    {"czy",   "TEXT",    "操作员", "operator"},
    {"dysj",  "TEXT",    "打印时间", "when, yyyy-MM-dd HH:mm:ss"},
    {"zyh",   "INTEGER", "作业号", "the CUPS job id; 0 when not known"},
    {"mbjy",  "TEXT",    "模板校验和", "checksum of the template printed with"},
    {"zt",    "INTEGER", "打印结果", "the job's outcome read back from CUPS: 0 pending, 1 completed, 2 aborted, 3 cancelled, 4 unknown"},
};

// Followed by the invoice record's columns.
inline constexpr FormColumn kDeletedInvoiceColumns[] = {
    {"sczy",  "TEXT",    "删除操作员", "who deleted the invoice"},
    {"scsj",  "TEXT",    "删除时间", "when, yyyy-MM-dd HH:mm:ss"},
    {"hfczy", "TEXT",    "恢复操作员", "who brought it back (piaoju-admin undelete); null while deleted"},
    {"hfsj",  "TEXT",    "恢复时间", "when it was brought back"},
    {"yiid",  "INTEGER", "原单据编号", "the invoice's key (iid of sw_djb) when it was deleted"},
};

inline constexpr std::array<FormTable, 4> kFormTables{{
    {"fp_lyb",    "发票领用表", "rolls (or books) of numbered forms received", kRollColumns, std::size(kRollColumns)},
    {"fp_zfb",    "发票作废表", "voided numbers: invoices voided, forms spoiled in the printer, blank forms voided", kVoidColumns, std::size(kVoidColumns)},
    {"fp_dyrz",   "打印日志", "every print of an invoice to a printer", kPrintLogColumns, std::size(kPrintLogColumns)},
    {"sw_djb_sc", "删除单据表", "deleted invoices kept whole (the invoice record's columns after these), for piaoju-admin undelete", kDeletedInvoiceColumns, std::size(kDeletedInvoiceColumns)},
}};
// clang-format on

} // namespace data
