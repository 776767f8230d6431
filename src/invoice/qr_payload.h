#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace invoice {

// What the QR code of a printed invoice carries.
struct PayloadFields {
    QString variable1;
    QString variable2;
    QString variable3;
    QString dateText; // the invoice date as typed, yyyy-MM-dd
    QString total;    // as typed, not reformatted
    QString invoiceCode;
    QString invoiceNumber;
    QString payeeNumber;
    QString cashier;
};

// variable1|variable2 YYYYMMDD hhmmss variable3|total|code|number|payee number|cashier, with
// nothing escaped. Throws std::runtime_error with the conversion message when the date text
// is not a date.
QString composePayload(const PayloadFields& fields, QTime printTime);

} // namespace invoice
