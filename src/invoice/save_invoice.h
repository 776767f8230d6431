#pragma once

#include "data/dbhouse.h"
#include "data/invoice_record.h"

#include <QString>
#include <functional>
#include <map>
#include <string>

namespace invoice {

// The entry tab's texts by invoice column (every column that a control feeds, see
// data::kInvoiceRecord), exactly as typed.
using InvoiceTexts = std::map<std::string, QString, std::less<>>;

// The texts of an invoice with nothing typed yet: every column a control feeds, empty, and its
// figures "0", as the entry tab saves an untouched field.
InvoiceTexts blankInvoiceTexts();

// The text of `column` as typed; empty when the texts lack it.
const QString& columnText(const InvoiceTexts& texts, std::string_view column);
// A column's parameter in the invoice statements (":je").
QString columnParameter(std::string_view column);

// The parameters of the invoice insert and update: texts as typed, figures read as numbers,
// the date as yyyy-MM-dd, the capitals and pinyin initials derived. Throws std::runtime_error
// with the conversion message for a figure or date that cannot be read.
Bindings invoiceBindings(const InvoiceTexts& texts);

// The bindings of every column of the invoice record, in its order: a derived column computed
// from its source (capitals, pinyin initials), every other column from `valueOf`, which gets
// the column and its text.
using ColumnValue = std::function<QVariant(const data::InvoiceColumn&, const QString& text)>;
Bindings recordBindings(const InvoiceTexts& texts, const ColumnValue& valueOf);

// Stores the invoice (a new row when `iid` is 0 or its row is gone, else an update) and adds
// its payer and item names that the lists do not know, all in one transaction: on any error
// nothing is written. `checkInside`, when given, runs first inside that transaction and refuses
// by throwing: what it checks (that no other seat took the invoice's number meanwhile) then
// holds when the invoice is written. Throws data::StatementError, data::ConflictError when
// other seats kept getting in the way, and what `checkInside` throws.
void saveInvoice(Tdbhouse& house, const InvoiceTexts& texts, long long iid,
                 const std::function<void()>& checkInside = {});

} // namespace invoice
