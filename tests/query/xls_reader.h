#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <optional>

// A written workbook as an independent reader (xlrd under the system's Python) sees it: its
// rows, the width of each column (1/256 of a character) and the default row height (1/20
// point). nullopt when that reader is not installed.
inline std::optional<QJsonObject> readWorkbookWhole(const QString& path) {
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
widths = [sheet.colinfo_map[c].width if c in sheet.colinfo_map else 0
          for c in range(sheet.ncols)]
json.dump({"sheets": book.nsheets, "rows": rows, "widths": widths,
           "row_height": sheet.default_row_height}, sys.stdout, ensure_ascii=True)
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        if (python.readAllStandardError().contains("No module named"))
            return std::nullopt;
        return QJsonObject{{QStringLiteral("rows"), QStringLiteral("reader failed")}};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Its rows: per row, per cell, [text, number format, cell type].
inline std::optional<QJsonArray> readWorkbook(const QString& path) {
    const auto whole = readWorkbookWhole(path);
    if (!whole)
        return std::nullopt;
    const QJsonValue rows = whole->value(QStringLiteral("rows"));
    return rows.isArray() ? rows.toArray() : QJsonArray{rows};
}

// A written workbook as LibreOffice sees it: converted headless to UTF-8 CSV, every field as
// text. nullopt when LibreOffice is not installed.
inline std::optional<QList<QStringList>> readThroughLibreOffice(const QString& path,
                                                                const QString& workDir) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return std::nullopt;
    QProcess office;
    office.start(soffice, {QStringLiteral("-env:UserInstallation=file://%1/profile").arg(workDir),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                           QStringLiteral("--outdir"), workDir, path});
    if (!office.waitForFinished(180000) || office.exitCode() != 0)
        return QList<QStringList>{{QStringLiteral("LibreOffice failed"),
                                   QString::fromUtf8(office.readAllStandardError())}};
    QFile csv(QDir(workDir).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly))
        return QList<QStringList>{{QStringLiteral("no CSV written")}};
    // Fields separated by commas, quoted when they hold text; a quote inside is doubled.
    const QString text = QString::fromUtf8(csv.readAll());
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}
