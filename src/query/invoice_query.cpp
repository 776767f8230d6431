/*
 * Builds the invoice search from a filter as SQL line lists and joined statements, then runs it.
 * buildInvoiceQuery picks each statement's head by whether a code was typed. All statements share
 * one list of date and payer conditions and one set of bindings. summarizeInvoices runs the count
 * statement and then the voided statement over those bindings. runInvoiceQuery clears the paged
 * model, gets the summary, and then opens the model with the summary's count.
 */
#include "query/invoice_query.h"

#include "data/statements.h"
#include "platform/dates.h"

namespace query {
namespace {

QString joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

} // namespace

InvoiceQuery buildInvoiceQuery(const InvoiceFilter& filter, sql::Store store) {
    // Every head and condition goes through sql::line with the given store, so each text is the
    // one for the store the statements will run on.
    const auto line = [store](const char* text) { return sql::line(text, store); };
    InvoiceQuery q;
    QStringList conditions;
    // An empty code binds no :jdph and selects the AnyCode heads, so those heads must not name
    // that placeholder. A typed code such as 1440 is bound as "1440%" to match the codes that
    // begin with it.
    const bool anyCode = filter.code.isEmpty();
    if (!anyCode)
        q.bindings.emplace_back(QStringLiteral(":jdph"), filter.code + QLatin1Char('%'));
    if (!filter.from.isEmpty()) {
        conditions << line(sql::kInvoiceFromDate);
        q.bindings.emplace_back(QStringLiteral(":rq0"), platform::readDate(filter.from));
    }
    if (!filter.to.isEmpty()) {
        conditions << line(sql::kInvoiceToDate);
        q.bindings.emplace_back(QStringLiteral(":rq1"), platform::readDate(filter.to));
    }
    if (!filter.payer.isEmpty()) {
        conditions << line(sql::kInvoicePayerLike);
        // The one payer prefix is bound twice, for the name and for the pinyin initials. For
        // example, "gz" binds "gz%" to both.
        q.bindings.emplace_back(QStringLiteral(":fkdw"), filter.payer + QLatin1Char('%'));
        q.bindings.emplace_back(QStringLiteral(":fkdwpyzjh"), filter.payer + QLatin1Char('%'));
    }
    // The row, summary and key statements all take the same condition list, so they all count the
    // same invoices.
    q.rowLines =
        QStringList{line(anyCode ? sql::kInvoiceAnyCodeQueryHead : sql::kInvoiceQueryHead)} +
        conditions;
    // The model reads the rows with the status column at their end, as its pages have it.
    q.pageRows = joined(QStringList{line(anyCode ? sql::kInvoiceAnyCodeStatusQueryHead
                                                 : sql::kInvoiceStatusQueryHead)} +
                        conditions + QStringList{line(sql::kInvoicePageOrder)});
    q.summaryLines =
        QStringList{line(anyCode ? sql::kInvoiceAnyCodeSummaryHead : sql::kInvoiceSummaryHead)} +
        conditions;
    q.voidedSummaryLines =
        QStringList{line(anyCode ? sql::kVoidedAnyCodeSummaryHead : sql::kVoidedSummaryHead)} +
        conditions;
    const QStringList keyLines =
        QStringList{line(anyCode ? sql::kInvoiceAnyCodeKeysHead : sql::kInvoiceKeysHead)} +
        conditions;
    // The paged model reads keys in the page order and its reverse. Both lists end in a unique
    // ordering, so page boundaries do not shift.
    q.pageKeys = joined(keyLines + QStringList{line(sql::kInvoicePageOrder)});
    q.pageKeysReversed = joined(keyLines + QStringList{line(sql::kInvoicePageOrderReversed)});
    // The row lines get their ordering only now. The other statements are built from the condition
    // list, not from rowLines, so they never carry it.
    q.rowLines << line(sql::kInvoiceOrder);
    return q;
}

InvoiceSummary summarizeInvoices(Tdbhouse& house, const InvoiceQuery& query) {
    InvoiceSummary summary;
    Tdbhouse::Rows rows = house.read(joined(query.summaryLines), query.bindings);
    if (rows.next()) {
        // The summary statement returns one row: the count in expr1001 and the sum in expr1002.
        summary.count = rows.value(QStringLiteral("expr1001")).toLongLong();
        summary.total = rows.value(QStringLiteral("expr1002")).toDouble(); // null: no row
    }
    // Voided invoices stay in the result but not in its total.
    Tdbhouse::Rows voided = house.read(joined(query.voidedSummaryLines), query.bindings);
    if (voided.next()) {
        summary.voided = voided.value(QStringLiteral("expr1001")).toLongLong();
        // When every invoice is voided, the total is set to exactly 0 instead of a subtraction.
        // Otherwise the voided sum is taken off: with count 5 and total 500, 2 voided worth 120
        // leave 380.
        if (summary.voided == summary.count)
            summary.total = 0;
        else if (summary.voided > 0)
            summary.total -= voided.value(QStringLiteral("expr1002")).toDouble();
    }
    return summary;
}

InvoiceSummary runInvoiceQuery(Tdbhouse& house, const InvoiceQuery& query,
                               data::PagedQueryModel& rows) {
    rows.clear();
    // The summary runs before open because the model needs the count. The clear comes first, so a
    // statement that throws leaves the model empty.
    const InvoiceSummary summary = summarizeInvoices(house, query);
    rows.open(house, {query.pageRows, query.pageKeys, query.pageKeysReversed,
                      sql::line(sql::kInvoicePageHead, house.store()),
                      sql::line(sql::kInvoicePageTail, house.store()), summary.count,
                      query.bindings,
                      sql::line(sql::kInvoicePageTailInTableOrder, house.store())});
    return summary;
}

} // namespace query
