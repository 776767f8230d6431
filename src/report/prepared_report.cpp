/*
 * Turns a template and data rows into prepared pages, and searches them. prepareReport loads each
 * picture object's image once, then copies the template per row, filling every text object's
 * "[column]" fields through fillFields and recording the columns it used; all pages hold the same
 * image map. find scans the finished texts.
 */
#include "report/prepared_report.h"

#include "report/picture_file.h"

#include <QDir>

namespace report {

QString fillFields(const QString& text, const DataRow& row) {
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        // Only the innermost bracket pair counts as a field: "a[[x]b" copies "a[", then replaces
        // "[x]", giving "a[" plus the value of x plus "b". An unclosed "[" leaves the rest of the
        // text unchanged.
        const qsizetype open = text.indexOf(QLatin1Char('['), at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        const qsizetype nested = open < 0 ? -1 : text.indexOf(QLatin1Char('['), open + 1);
        if (open < 0 || close < 0) {
            out += QStringView(text).mid(at);
            break;
        }
        if (nested >= 0 && nested < close) { // "[[x]": the first bracket is plain text
            out += QStringView(text).mid(at, nested - at);
            at = nested;
            continue;
        }
        out += QStringView(text).mid(at, open - at);
        // A column the row lacks gives QMap::value's default, an empty string; "[]" looks up the
        // empty column name.
        out += row.value(text.mid(open + 1, close - open - 1));
        at = close + 1;
    }
    return out;
}

std::vector<PreparedReport::Hit> PreparedReport::find(const QString& text) const {
    std::vector<Hit> hits;
    if (text.isEmpty())
        return hits;
    for (size_t p = 0; p < pages.size(); ++p) {
        for (const ReportObject& object : pages[p].objects) {
            // Only text objects are searched, case-insensitively, and an object is listed once per
            // page however often the text occurs in it.
            if (object.kind == ObjectKind::Text && object.text.contains(text, Qt::CaseInsensitive))
                hits.push_back({static_cast<int>(p), object.name});
        }
    }
    return hits;
}

PreparedReport prepareReport(const ReportTemplate& report, const std::vector<DataRow>& rows,
                             const QString& folder, const std::map<QString, QImage>& pictures) {
    // Pictures are read once, whatever the number of pages.
    std::map<QString, QImage> images;
    for (const ReportObject& object : report.objects) {
        if (object.kind != ObjectKind::Picture)
            continue;
        // A picture passed in by name wins over the file; a picture object with neither stays out
        // of the map.
        if (const auto given = pictures.find(object.name); given != pictures.end()) {
            images[object.name] = given->second;
        } else if (!object.picture.isEmpty()) {
            // A file that cannot be used throws PictureError here, before any page is built.
            images[object.name] = readPicture(pictureInFolder(object.picture, folder));
        }
    }
    PreparedReport prepared;
    prepared.background = report.background;
    // The scan is named within the program folder, as pictures are.
    if (!folder.isEmpty() && !prepared.background.image.isEmpty())
        prepared.background.image = QDir(folder).absoluteFilePath(prepared.background.image);
    for (const DataRow& row : rows) {
        PreparedPage page;
        page.page = report.page;
        page.minFontSize = report.minFontSize;
        page.objects = report.objects;
        for (ReportObject& object : page.objects) {
            if (object.kind != ObjectKind::Text)
                continue;
            // The columns are read from the text before fillFields replaces it, so the record
            // keeps the field names.
            if (const QStringList columns = fieldsOf(object.text); !columns.isEmpty())
                page.fields[object.name] = columns;
            object.text = fillFields(object.text, row);
        }
        page.images = images;
        prepared.pages.push_back(std::move(page));
    }
    return prepared;
}

} // namespace report
