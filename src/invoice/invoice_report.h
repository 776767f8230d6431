#pragma once

#include "report/prepared_report.h"
#include "report/report_template.h"

#include <QHash>

class Tdbhouse;

// The invoice's report: the template report/st.rmf of the program folder over the data set
// qkdst_s, the row staged in sw_djbdy.
namespace invoice {

// The columns the data set offers, those of sw_djbdy.
QStringList qkdstFields();
// What each of those columns means, as the forms call it (the record's Chinese names).
QHash<QString, QString> qkdstMeanings();
// The rows staged for printing (none or one). Throws data::StatementError.
std::vector<report::DataRow> qkdstRows(Tdbhouse& house);

// The template's path in `folder`.
QString templatePath(const QString& folder);
// The picture object that takes the invoice's QR image.
inline constexpr const char* kQrPicture = "Picture1";

// Loads the template afresh (TemplateError), gives Picture1, when it is a picture object,
// the folder's 555.bmp, and prepares the pages of the staged rows.
report::PreparedReport prepareInvoice(Tdbhouse& house, const QString& folder);

} // namespace invoice
