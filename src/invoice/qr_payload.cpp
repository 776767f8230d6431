/*
 * Joins the QR fields with '|' in a fixed order; the second field runs variable2, the date as
 * yyyyMMdd, the print time as HHmmss and variable3 together without separators.
 */
#include "invoice/qr_payload.h"

#include "platform/dates.h"

#include <QStringList>

namespace invoice {

QString composePayload(const PayloadFields& f, QTime printTime) {
    const QDate date = platform::readDate(f.dateText);
    const QString middle = f.variable2 + date.toString(QStringLiteral("yyyyMMdd")) +
                           printTime.toString(QStringLiteral("HHmmss")) + f.variable3;
    return QStringList{f.variable1,     middle,        f.total,  f.invoiceCode,
                       f.invoiceNumber, f.payeeNumber, f.cashier}
        .join(QLatin1Char('|'));
}

} // namespace invoice
