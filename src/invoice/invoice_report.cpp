/*
 * Builds the pages of a printable invoice. The field list is the key iid followed by every column
 * of data::kInvoiceRecord, and that list is used twice: to name the columns read from the print
 * staging table and to load the template. prepareInvoice loads the template, points its QR picture
 * at a bitmap, and prepares the pages from the staged rows.
 */
#include "invoice/invoice_report.h"

#include "data/dbhouse.h"
#include "data/invoice_record.h"
#include "report/template_file.h"

#include <QDir>

namespace invoice {

// The iid comes first, then each record column in the record's own order, so a column added to
// kInvoiceRecord reaches both the template and qkdstRows.
QStringList qkdstFields() {
    QStringList fields{QStringLiteral("iid")};
    for (const data::InvoiceColumn& column : data::kInvoiceRecord)
        fields << QString::fromLatin1(column.name.data(), qsizetype(column.name.size()));
    return fields;
}

QHash<QString, QString> qkdstMeanings() {
    QHash<QString, QString> meanings{{QStringLiteral("iid"), QStringLiteral("单据序号")}};
    for (const data::InvoiceColumn& column : data::kInvoiceRecord)
        meanings.insert(QString::fromLatin1(column.name.data(), qsizetype(column.name.size())),
                        QString::fromUtf8(column.chinese.data(), qsizetype(column.chinese.size())));
    return meanings;
}

std::vector<report::DataRow> qkdstRows(Tdbhouse& house) {
    const QStringList fields = qkdstFields();
    std::vector<report::DataRow> rows;
    Tdbhouse::Rows read = house.read(sql::kPrintStaging);
    while (read.next()) {
        report::DataRow row;
        // Every value is stored as its toString text; with no staged row the returned vector is
        // empty.
        for (const QString& field : fields)
            row.insert(field, read.value(field).toString());
        rows.push_back(std::move(row));
    }
    return rows;
}

QString templatePath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("report/st.rmf"));
}

report::PreparedReport prepareInvoice(Tdbhouse& house, const QString& folder) {
    report::ReportTemplate loaded = report::loadTemplate(templatePath(folder), qkdstFields());
    // The picture is set only when Picture1 exists and is a picture object; otherwise the template
    // is prepared unchanged. Only the bare file name is given, and the folder goes on to
    // prepareReport with the rows.
    if (report::ReportObject* qr = loaded.find(QLatin1String(kQrPicture));
        qr && qr->kind == report::ObjectKind::Picture)
        qr->picture = QStringLiteral("555.bmp");
    return report::prepareReport(loaded, qkdstRows(house), folder);
}

} // namespace invoice
