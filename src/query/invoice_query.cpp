#include "query/invoice_query.h"

#include "data/statements.h"
#include "platform/dates.h"

namespace query {
namespace {

QString line(const char* text) {
    return QString::fromUtf8(text);
}

QString joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

} // namespace

InvoiceQuery buildInvoiceQuery(const InvoiceFilter& filter) {
    InvoiceQuery q;
    QStringList conditions;
    QStringList dates; // the conditions other than the payer
    q.bindings.emplace_back(QStringLiteral(":jdph"), filter.code + QLatin1Char('%'));
    if (!filter.from.isEmpty()) {
        conditions << line(sql::kInvoiceFromDate);
        dates << conditions.back();
        q.bindings.emplace_back(QStringLiteral(":rq0"), platform::readDate(filter.from));
    }
    if (!filter.to.isEmpty()) {
        conditions << line(sql::kInvoiceToDate);
        dates << conditions.back();
        q.bindings.emplace_back(QStringLiteral(":rq1"), platform::readDate(filter.to));
    }
    if (!filter.payer.isEmpty()) {
        conditions << line(sql::kInvoicePayerLike);
        q.bindings.emplace_back(QStringLiteral(":fkdw"), filter.payer + QLatin1Char('%'));
        q.bindings.emplace_back(QStringLiteral(":fkdwpyzjh"), filter.payer + QLatin1Char('%'));
    }
    q.rowLines = QStringList{line(sql::kInvoiceQueryHead)} + conditions;
    q.totalLines = QStringList{line(sql::kInvoiceTotalHead)} + conditions;
    q.pageRows = joined(q.rowLines + QStringList{line(sql::kInvoicePageOrder)});
    QStringList keyLines;
    if (filter.payer.isEmpty()) {
        q.countLines = QStringList{line(sql::kInvoiceCountHead)} + conditions;
        keyLines = QStringList{line(sql::kInvoiceKeysHead)} + conditions;
    } else {
        const QStringList part = QStringList{line(sql::kInvoicePayerPartHead)} + dates;
        QStringList keys = part;
        keys << line(sql::kInvoicePayerNameLike) << line(sql::kInvoicePayerUnion) << part
             << line(sql::kInvoicePayerInitialsLike) << line(sql::kInvoicePayerEnd);
        q.countLines = QStringList{line(sql::kInvoicePayerCountHead)} + keys;
        keyLines = QStringList{line(sql::kInvoicePayerKeysHead)} + keys;
    }
    q.pageKeys = joined(keyLines + QStringList{line(sql::kInvoicePageOrder)});
    q.pageKeysReversed = joined(keyLines + QStringList{line(sql::kInvoicePageOrderReversed)});
    q.rowLines << line(sql::kInvoiceOrder);
    return q;
}

InvoiceSummary summarizeInvoices(Tdbhouse& house, const InvoiceQuery& query) {
    InvoiceSummary summary;
    {
        Tdbhouse::Rows count = house.read(joined(query.countLines), query.bindings);
        summary.count = count.next() ? count.value(QStringLiteral("expr1001")).toLongLong() : 0;
    }
    Tdbhouse::Rows sum = house.read(joined(query.totalLines), query.bindings);
    summary.total = sum.next() ? sum.value(QStringLiteral("expr1001")).toDouble() : 0.0;
    return summary;
}

InvoiceSummary runInvoiceQuery(Tdbhouse& house, const InvoiceQuery& query,
                               data::PagedQueryModel& rows) {
    rows.clear();
    const InvoiceSummary summary = summarizeInvoices(house, query);
    rows.open(house, {query.pageRows, query.pageKeys, query.pageKeysReversed,
                      sql::text(sql::kInvoiceByKey), summary.count, query.bindings});
    return summary;
}

} // namespace query
