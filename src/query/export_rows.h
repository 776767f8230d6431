#pragma once

#include "query/xls/text_sheet.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace data {
class PagedQueryModel;
}

namespace query {

// Rows below the title row of an exported sheet.
inline constexpr int kMaxExportRows = 65535;

// The question asked before an export that would not fit.
QString tooManyRowsQuestion();

// The file an export is saved to: the chosen name with ".xls" appended unless it already
// ends with exactly ".xls" (so "report.XLS" becomes "report.XLS.xls").
QString xlsFileName(const QString& chosen);

// A field as the sheet shows it: texts as they are, numbers in their shortest decimal form,
// dates as yyyy-MM-dd (with the time when it is not midnight); nullopt for a null field.
std::optional<QString> cellText(const QVariant& value);

// One exported column: the field's index in the result and the title over it.
struct ExportColumn {
    int field;
    QString title;
};

// Called with the number of rows written so far; false cancels the export.
using ExportProgress = std::function<bool(int rowsDone)>;

// The sheet of the first `rows` rows of `result`: the titles, then one row per record; its
// write() gives the .xls file. nullopt when `progress` cancelled. Throws data::StatementError.
std::optional<xls::TextSheet> exportWorkbook(const data::PagedQueryModel& result,
                                             const std::vector<ExportColumn>& columns, int rows,
                                             const ExportProgress& progress = {});

// The invoice grid's exported columns, for a caller without the grid: its shown columns in
// its order, located in `result`.
std::vector<ExportColumn> invoiceExportColumns(const data::PagedQueryModel& result);

} // namespace query
