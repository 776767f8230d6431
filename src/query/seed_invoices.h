#pragma once

class Tdbhouse;

namespace query {

// Adds `count` made-up but realistic invoices to the database, in one transaction: a few
// thousand payers with Chinese names (also added to the payer list), one to four item lines,
// dates over the three years before 2026-12-01, machine-printed numbers under a few code
// prefixes. The same `seed` gives the same invoices. Throws data::StatementError.
void seedInvoices(Tdbhouse& house, long long count, unsigned seed = 1);

} // namespace query
