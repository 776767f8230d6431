/*
 * Builds an .xls text sheet from a paged query result. invoiceExportColumns picks which result
 * fields to export and titles them. exportWorkbook writes a title row, then turns each chosen
 * field of each engine row into cell text and puts the row at its place below the titles. A
 * progress callback, asked every 512 rows and once at the end, can cancel the export. cellText
 * formats QVariant values the same way as the engine-row path.
 */
#include "query/export_rows.h"

#include "data/engine_row.h"
#include "data/invoice_record.h"
#include "data/paged_query_model.h"
#include "platform/dates.h"
#include "platform/numbers.h"
#include "query/invoice_query.h"
#include "query/xls/text_sheet.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>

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
        // Only a time of exactly 00:00:00.000 counts as midnight and shows the date alone; one
        // millisecond later gets the full date and time.
        return moment.time() == QTime(0, 0)
                   ? platform::dateText(moment.date())
                   : moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        return value.toString();
    }
}

namespace {

void appendLatin1(std::vector<char16_t>& out, const char* text, qsizetype size) {
    // Each byte is widened through unsigned char to one UTF-16 unit. This holds for the ASCII
    // digit and number texts passed here.
    for (qsizetype i = 0; i < size; ++i)
        out.push_back(static_cast<unsigned char>(text[i]));
}

// Appends to `out` the text cellText() gives for the value the driver makes of a field as the
// engine holds it; false for a null field.
bool appendFieldText(const data::EngineRow& row, int field, std::vector<char16_t>& out) {
    switch (row.kind(field)) {
    case data::EngineRow::Kind::Null:
        return false;
    case data::EngineRow::Kind::Integer: {
        // 24 characters hold any 64-bit integer with its sign.
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, row.integer(field)).ptr;
        appendLatin1(out, digits, end - digits);
        return true;
    }
    case data::EngineRow::Kind::Real: {
        char digits[platform::kNumberTextChars];
        appendLatin1(out, digits, platform::writeNumberText(row.real(field), digits));
        return true;
    }
    case data::EngineRow::Kind::Text:
    case data::EngineRow::Kind::Blob:
        break;
    }
    const QByteArrayView bytes = row.bytes(field);
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = begin + bytes.size();
    // Pure ASCII bytes are widened one by one with no decoding. Anything else is decoded as UTF-8,
    // so the bytes C3 A9 become the single unit é.
    if (std::all_of(begin, end, [](unsigned char b) { return b < 0x80; })) {
        out.insert(out.end(), begin, end);
    } else {
        const QString text = QString::fromUtf8(bytes);
        out.insert(out.end(), text.utf16(), text.utf16() + text.size());
    }
    return true;
}

} // namespace

std::optional<xls::TextSheet> exportWorkbook(const data::PagedQueryModel& result,
                                             const std::vector<ExportColumn>& columns, int rows,
                                             const ExportProgress& progress) {
    xls::TextSheet sheet;
    std::vector<QString> titles;
    for (const ExportColumn& column : columns)
        titles.push_back(column.title);
    // 65535 data rows plus the title row gives 65536 sheet rows, and reserve counts that title
    // row.
    rows = std::min(rows, kMaxExportRows);
    sheet.reserve(rows + 1, static_cast<int>(columns.size()));
    sheet.addTitles(titles);
    // A row's texts back to back, where each cell's ends (-1: null), and the cells' views.
    std::vector<char16_t> texts;
    std::vector<qsizetype> ends(columns.size());
    std::vector<std::optional<QStringView>> cells(columns.size());
    int done = 0;
    // The rows may come in the table's order: each goes to its place below the titles.
    const bool finished =
        result.readEngineRows(0, rows, [&](const data::EngineRow& row, int place) {
            // The shared buffer is reused for every row. Views are built only after the whole row
            // is appended, because appending can reallocate the buffer and leave earlier views
            // dangling.
            texts.clear();
            for (size_t c = 0; c < columns.size(); ++c)
                ends[c] = appendFieldText(row, columns[c].field, texts)
                              ? static_cast<qsizetype>(texts.size())
                              : -1;
            // Each end is cumulative. For cells "12", null and "ab", texts holds "12ab" and ends
            // is [2, -1, 4], giving the views [0,2) and [2,4). A null cell leaves start where it
            // is.
            qsizetype start = 0;
            for (size_t c = 0; c < columns.size(); ++c) {
                if (ends[c] < 0) {
                    cells[c] = std::nullopt;
                    continue;
                }
                cells[c] = QStringView(texts.data() + start, ends[c] - start);
                start = ends[c];
            }
            // Sheet row 0 holds the titles.
            sheet.placeRowOfViews(place + 1, cells);
            ++done;
            // False stops the read, which makes finished false.
            return !progress || done % 512 != 0 || progress(done);
        });
    // The final call reports the full count and can still cancel. When done is a multiple of 512,
    // that count has already been reported once.
    if (!finished || (progress && !progress(done)))
        return std::nullopt;
    return sheet;
}

std::vector<ExportColumn> invoiceExportColumns(const data::PagedQueryModel& result) {
    std::vector<ExportColumn> columns;
    for (const data::InvoiceColumn* column : data::invoiceGridColumns()) {
        // Columns hidden in the grid are left out.
        if (!column->grid.shown)
            continue;
        const int field = result.record().indexOf(
            QString::fromLatin1(column->name.data(), static_cast<qsizetype>(column->name.size())));
        // A grid column whose field is not in the result is skipped instead of failing.
        if (field >= 0)
            columns.push_back(
                {field, QString::fromUtf8(column->grid.title.data(),
                                          static_cast<qsizetype>(column->grid.title.size()))});
    }
    // The status (作废 or empty) after the invoice's own columns.
    const int status = result.record().indexOf(QLatin1String(kStatusColumn));
    // The status column is added, titled 状态, only when the result has it.
    if (status >= 0)
        columns.push_back({status, QStringLiteral("状态")});
    return columns;
}

} // namespace query
