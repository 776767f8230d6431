#pragma once

#include <QString>
#include <optional>

class Tdbhouse;

namespace seeding {

// How the made-up invoices' dates follow their keys.
enum class SeedOrder {
    // As a shop types them, day by day: the dates rise with iid, so that one month's invoices
    // lie side by side in the table.
    Typed,
    // Scattered at random over the three years: a month's invoices lie on pages all over the
    // table, the pessimistic case for a search by dates.
    Random,
};

// "typed" or "random"; nullopt for anything else.
std::optional<SeedOrder> seedOrderNamed(const QString& name);

// Adds `count` made-up but realistic invoices to the database, in one transaction: a few
// thousand payers with Chinese names (also added to the payer list), one to four item lines,
// dates over the three years before 2026-12-01 in the given order, machine-printed numbers
// under a few code prefixes. The same `seed` and order give the same invoices. Throws
// data::StatementError.
void seedInvoices(Tdbhouse& house, long long count, unsigned seed = 1,
                  SeedOrder order = SeedOrder::Random);

} // namespace seeding
