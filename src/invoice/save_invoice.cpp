/*
 * Turns the entry tab's texts into statement parameters and stores the invoice. recordBindings
 * walks data::kInvoiceRecord in order, computing derived columns from their source text and
 * handing every other column to a caller's conversion. invoiceBindings supplies the conversion
 * used for saving. saveInvoice converts before opening the transaction, then updates or inserts
 * the row and adds unknown payer and item names inside that same transaction.
 */
#include "invoice/save_invoice.h"

#include "data/invoice_record.h"
#include "invoice/amount_capitals.h"
#include "platform/dates.h"
#include "platform/numbers.h"
#include "reference/pinyin.h"

#include <stdexcept>

namespace invoice {
namespace {

// Names are looked up by their exact text before inserting, so a name already listed keeps its
// stored initials, number, model and unit.
void addListEntries(Tdbhouse& house, const InvoiceTexts& texts) {
    const QString& payer = columnText(texts, "fkdw");
    // The empty payer is a payer too: it joins the list once.
    if (house.count(sql::kCountPayersByName, {{QStringLiteral(":dwmc"), payer}}) == 0) {
        house.execute(sql::kInsertPayerWithNumber,
                      {{QStringLiteral(":dwmc"), payer},
                       {QStringLiteral(":pyzjh"), reference::PinyinInitials(payer)},
                       {QStringLiteral(":bh"), columnText(texts, "fkfbh")}});
    }
    // Keys are built per line as pm1, gg1, dw1 and so on up to 4; a line with an empty name adds
    // nothing, even if it has a model or unit.
    for (int line = 1; line <= 4; ++line) {
        const std::string k = std::to_string(line);
        const QString& name = columnText(texts, "pm" + k);
        if (name.isEmpty())
            continue;
        if (house.count(sql::kCountItemsByName, {{QStringLiteral(":jyxm"), name}}) == 0) {
            house.execute(sql::kInsertItemWithInitials,
                          {{QStringLiteral(":jyxm"), name},
                           {QStringLiteral(":pyzjh"), reference::PinyinInitials(name)},
                           {QStringLiteral(":gg"), columnText(texts, "gg" + k)},
                           {QStringLiteral(":dw"), columnText(texts, "dw" + k)}});
        }
    }
}

} // namespace

InvoiceTexts blankInvoiceTexts() {
    InvoiceTexts texts;
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        // Columns with no control get no entry, and columnText then returns the empty text for
        // them.
        if (!column.control.empty())
            texts[std::string(column.name)] =
                column.kind == data::ColumnKind::Figure ? QStringLiteral("0") : QString();
    }
    return texts;
}

const QString& columnText(const InvoiceTexts& texts, std::string_view column) {
    // The string is static, so the returned reference stays valid when the column is missing.
    static const QString empty;
    const auto it = texts.find(column);
    return it == texts.end() ? empty : it->second;
}

QString columnParameter(std::string_view column) {
    return QLatin1Char(':') +
           QString::fromLatin1(column.data(), static_cast<qsizetype>(column.size()));
}

Bindings recordBindings(const InvoiceTexts& texts, const ColumnValue& valueOf) {
    Bindings bindings;
    bindings.reserve(data::kInvoiceRecord.size());
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        QVariant value;
        // A derived column ignores its own text and valueOf: it reads the text of column.source
        // exactly as typed, before any conversion.
        if (column.derivation == data::Derivation::Capitals)
            value = AmountToCapitals(columnText(texts, column.source));
        else if (column.derivation == data::Derivation::PinyinInitials)
            value = reference::PinyinInitials(columnText(texts, column.source));
        else
            value = valueOf(column, columnText(texts, column.name));
        bindings.emplace_back(columnParameter(column.name), std::move(value));
    }
    return bindings;
}

Bindings invoiceBindings(const InvoiceTexts& texts) {
    return recordBindings(
        texts, [](const data::InvoiceColumn& column, const QString& text) -> QVariant {
            if (column.kind == data::ColumnKind::Date) {
                // A text that is no date is refused before anything is written.
                return platform::dateText(platform::readDate(text));
            }
            if (column.kind == data::ColumnKind::Figure) {
                const auto number = platform::parseNumber(text);
                if (!number)
                    throw std::runtime_error(platform::notANumberMessage(text).toStdString());
                return static_cast<double>(*number);
            }
            return text;
        });
}

void saveInvoice(Tdbhouse& house, const InvoiceTexts& texts, long long iid,
                 const std::function<void()>& checkInside) {
    // Conversion runs before the transaction, so a bad figure or date throws before anything is
    // written.
    const Bindings bindings = invoiceBindings(texts);
    house.transact([&] {
        if (checkInside)
            checkInside();
        // An edited invoice whose row was deleted meanwhile is stored anew.
        const bool update =
            iid != 0 && house.count(sql::kCountInvoicesById, {{QStringLiteral(":iid"), iid}}) != 0;
        // An iid of 0 skips the lookup; a nonzero iid whose row count is 0 falls through to an
        // insert with the same bindings and no :iid.
        if (update) {
            // Only the update takes :iid as well as the column parameters, so the key is appended
            // to a copy.
            Bindings withKey = bindings;
            withKey.emplace_back(QStringLiteral(":iid"), iid);
            house.execute(sql::kUpdateInvoice, withKey);
        } else {
            house.execute(sql::kInsertInvoice, bindings);
        }
        addListEntries(house, texts);
    });
}

} // namespace invoice
