// seed-invoices, query, export-xls: the invoice query of a program folder's database, through
// the code the query tab runs.

#include "command.h"
#include "folder_database.h"

#include "data/dbhouse.h"
#include "data/schema.h"
#include "platform/atomic_file.h"
#include "platform/global.h"
#include "platform/numbers.h"
#include "query/export_rows.h"
#include "query/invoice_query.h"
#include "seeding/seed_invoices.h"

#include <QDir>
#include <stdexcept>

namespace {

// Reads --code, --from, --to and --payer; false on anything else.
bool readFilter(const QStringList& args, query::InvoiceFilter& filter) {
    // Pairs are read from index 0 because callers pass only the words after their positional ones.
    // An empty list means no filter, a trailing flag without a value fails, and a repeated flag
    // keeps its last value.
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return false;
        const QString& value = args[i + 1];
        if (args[i] == QLatin1String("--code"))
            filter.code = value;
        else if (args[i] == QLatin1String("--from"))
            filter.from = value;
        else if (args[i] == QLatin1String("--to"))
            filter.to = value;
        else if (args[i] == QLatin1String("--payer"))
            filter.payer = value;
        else
            return false;
    }
    return true;
}

int seedInvoices(const QStringList& args, QTextStream&, QTextStream& err) {
    // The words are folder, count, then flag and value pairs, so the total is even and at least 2.
    bool ok = args.size() >= 2 && args.size() % 2 == 0;
    const long long count = ok ? args[1].toLongLong(&ok) : 0;
    // A count of zero is accepted.
    ok = ok && count >= 0;
    unsigned seed = 1;
    seeding::SeedOrder order = seeding::SeedOrder::Random;
    for (qsizetype i = 2; ok && i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--seed")) {
            // toUInt clears ok for negative or non-numeric seeds, which ends the loop.
            seed = args[i + 1].toUInt(&ok);
        } else if (args[i] == QLatin1String("--order")) {
            // An unknown order name gives nullopt and so the usage; otherwise order stays Random.
            const auto named = seeding::seedOrderNamed(args[i + 1]);
            ok = named.has_value();
            order = named.value_or(order);
        } else {
            ok = false;
        }
    }
    if (!ok)
        return kUsageStatus;
    return reporting(err, [&] {
        Tdbhouse house;
        openFolder(house, args[0]);
        seeding::seedInvoices(house, count, seed, order);
        return 0;
    });
}

int queryInvoices(const QStringList& args, QTextStream& out, QTextStream& err) {
    query::InvoiceFilter filter;
    // args[0] is the folder and the filter words follow it.
    if (args.isEmpty() || !readFilter(args.mid(1), filter))
        return kUsageStatus;
    return reporting(err, [&] {
        Tdbhouse house;
        openFolder(house, args[0]);
        // The query is built for the database kind house.store() reports; runInvoiceQuery fills
        // house.qdjcx and returns the count and total printed here.
        const query::InvoiceSummary summary = query::runInvoiceQuery(
            house, query::buildInvoiceQuery(filter, house.store()), house.qdjcx);
        out << "总记录数：" << summary.count << '\n'
            << "总金额数：" << platform::numberText(summary.total) << '\n';
        return 0;
    });
}

int exportXls(const QStringList& args, QTextStream& out, QTextStream& err) {
    query::InvoiceFilter filter;
    // The folder and the output path come first, the filter after them.
    if (args.size() < 2 || !readFilter(args.mid(2), filter))
        return kUsageStatus;
    return reporting(err, [&] {
        Tdbhouse house;
        openFolder(house, args[0]);
        query::runInvoiceQuery(house, query::buildInvoiceQuery(filter, house.store()), house.qdjcx);
        // The export is capped at kMaxExportRows; rowCount is compared against the cap again at
        // the end to warn.
        const int rows = std::min(house.qdjcx.rowCount(), query::kMaxExportRows);
        const auto workbook =
            query::exportWorkbook(house.qdjcx, query::invoiceExportColumns(house.qdjcx), rows);
        // The printed path is xlsFileName's result, not the raw argument.
        const QString path = query::xlsFileName(args[1]);
        // The workbook is written through writeFileAtomically with private access.
        platform::writeFileAtomically(
            path, [&](QIODevice& file) { return workbook->write(file); },
            platform::FileAccess::Private);
        out << path << '\n';
        // The truncation warning goes to err after the path is on out, and the status stays 0.
        if (house.qdjcx.rowCount() > rows)
            err << "piaoju-admin: only the first " << rows << " of " << house.qdjcx.rowCount()
                << " rows fit in the sheet\n";
        return 0;
    });
}

} // namespace

extern const AdminCommand kSeedInvoicesCommand{
    "seed-invoices", "PROGRAM_FOLDER N [--seed S] [--order typed|random]", seedInvoices};
extern const AdminCommand kQueryCommand{
    "query", "PROGRAM_FOLDER [--code P] [--from D] [--to D] [--payer P]", queryInvoices};
extern const AdminCommand kExportXlsCommand{
    "export-xls", "PROGRAM_FOLDER OUT.xls [--code P] [--from D] [--to D] [--payer P]", exportXls};
