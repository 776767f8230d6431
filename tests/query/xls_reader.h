#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <optional>

// A written workbook as an independent reader (xlrd under the system's Python) sees it: per
// row, per cell, [text, number format, cell type]. nullopt when that reader is not installed.
inline std::optional<QJsonArray> readWorkbook(const QString& path) {
    static const char* script = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
rows = []
for r in range(sheet.nrows):
    cells = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
        cells.append([cell.value, fmt, cell.ctype])
    rows.append(cells)
json.dump({"sheets": book.nsheets, "rows": rows}, sys.stdout, ensure_ascii=True)
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        if (python.readAllStandardError().contains("No module named"))
            return std::nullopt;
        return QJsonArray{QStringLiteral("reader failed")};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput())
        .object()
        .value(QStringLiteral("rows"))
        .toArray();
}
