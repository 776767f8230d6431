#include "query/export_rows.h"

#include "data/invoice_record.h"
#include "data/paged_query_model.h"
#include "platform/dates.h"
#include "platform/numbers.h"
#include "query/invoice_query.h"
#include "query/xls/text_sheet.h"

#include <QDateTime>

namespace query {

QString tooManyRowsQuestion() {
    return QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？");
}

QString xlsFileName(const QString& chosen) {
    return chosen.right(4) == QLatin1String(".xls") ? chosen : chosen + QStringLiteral(".xls");
}

std::optional<QString> cellText(const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return platform::numberText(value.toDouble());
    case QMetaType::QDate:
        return platform::dateText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return moment.time() == QTime(0, 0)
                   ? platform::dateText(moment.date())
                   : moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        return value.toString();
    }
}

std::optional<xls::TextSheet> exportWorkbook(const data::PagedQueryModel& result,
                                             const std::vector<ExportColumn>& columns, int rows,
                                             const ExportProgress& progress) {
    xls::TextSheet sheet;
    std::vector<QString> titles;
    for (const ExportColumn& column : columns)
        titles.push_back(column.title);
    rows = std::min(rows, kMaxExportRows);
    sheet.reserve(rows + 1, static_cast<int>(columns.size()));
    sheet.addTitles(titles);
    std::vector<std::optional<QString>> cells(columns.size());
    int done = 0;
    const bool finished = result.readRows(0, rows, [&](const std::vector<QVariant>& values) {
        for (size_t c = 0; c < columns.size(); ++c)
            cells[c] = cellText(values[static_cast<size_t>(columns[c].field)]);
        sheet.addRow(cells);
        ++done;
        return !progress || done % 512 != 0 || progress(done);
    });
    if (!finished || (progress && !progress(done)))
        return std::nullopt;
    return sheet;
}

std::vector<ExportColumn> invoiceExportColumns(const data::PagedQueryModel& result) {
    std::vector<ExportColumn> columns;
    for (const data::InvoiceColumn* column : data::invoiceGridColumns()) {
        if (!column->grid.shown)
            continue;
        const int field = result.record().indexOf(
            QString::fromLatin1(column->name.data(), static_cast<qsizetype>(column->name.size())));
        if (field >= 0)
            columns.push_back(
                {field, QString::fromUtf8(column->grid.title.data(),
                                          static_cast<qsizetype>(column->grid.title.size()))});
    }
    // The status (作废 or empty) after the invoice's own columns.
    const int status = result.record().indexOf(QLatin1String(kStatusColumn));
    if (status >= 0)
        columns.push_back({status, QStringLiteral("状态")});
    return columns;
}

} // namespace query
