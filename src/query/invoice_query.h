#pragma once

#include "data/dbhouse.h"

#include <QString>
#include <QStringList>

namespace query {

// What the clerk typed into the query's conditions.
struct InvoiceFilter {
    QString code;  // beginning of the machine-printed number
    QString from;  // first date, yyyy-MM-dd; empty for none
    QString to;    // last date
    QString payer; // beginning of the payer's name or of its pinyin initials
};

// The invoice query put together line by line from the filter: the rows as the grid lists
// them, the count and total (one statement: expr1001 and expr1002), and the two orderings the
// grid reads pages in.
struct InvoiceQuery {
    QStringList rowLines; // ends with the ordering
    QStringList summaryLines;
    QStringList voidedSummaryLines; // the count and total of the voided invoices among them
    QString pageRows;               // the rows' lines in an order without ties
    QString pageKeys;               // their keys in that order
    QString pageKeysReversed;
    Bindings bindings;
};

// The lines are the store's (Tdbhouse::store()). Throws std::runtime_error with the
// conversion message when a date cannot be read.
InvoiceQuery buildInvoiceQuery(const InvoiceFilter& filter, sql::Store store = sql::Store::File);

// The last column of the query's rows, after the invoice's own: 作废 for a voided invoice,
// empty otherwise (computed from the void table fp_zfb).
inline constexpr const char* kStatusColumn = "zfzt";

struct InvoiceSummary {
    long long count = 0;  // every invoice of the result, voided ones included
    double total = 0;     // the sum of je of those not voided; 0 when none
    long long voided = 0; // the voided invoices of the result
};

// Runs the query: the grid model `rows` shows its result, and the count and total are
// returned. The model is closed first, so that a failure leaves it empty. Throws
// data::StatementError.
InvoiceSummary runInvoiceQuery(Tdbhouse& house, const InvoiceQuery& query,
                               data::PagedQueryModel& rows);

// The count and total only.
InvoiceSummary summarizeInvoices(Tdbhouse& house, const InvoiceQuery& query);

} // namespace query
