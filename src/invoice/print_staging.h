#pragma once

#include "invoice/save_invoice.h"

// The invoice staged for printing: the one row of sw_djbdy that the report reads.
namespace invoice {

// A figure as the printed form shows it: two decimals, halves rounded away from zero.
QString printedFigure(long double value);

// The parameters of the staging insert: texts as typed (the date too), the total as "0.00"
// text with the capitals of its unchanged text, and for each item line with a non-zero
// amount the quantity as a number (its shortest text) and price and amount as "0.00" text; a line
// whose amount is 0 is staged without figures. Throws std::runtime_error with the conversion
// message for a figure that cannot be read.
Bindings printBindings(const InvoiceTexts& texts);

// Empties sw_djbdy and stages the invoice. A figure that cannot be read stops after the
// table was emptied, which then stays empty. Throws data::StatementError, std::runtime_error.
void stagePrint(Tdbhouse& house, const InvoiceTexts& texts);

} // namespace invoice
