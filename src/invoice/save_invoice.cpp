#include "invoice/save_invoice.h"

#include "data/invoice_columns.h"
#include "invoice/amount_capitals.h"
#include "platform/dates.h"
#include "platform/numbers.h"
#include "reference/pinyin.h"

#include <stdexcept>

namespace invoice {
namespace {

const QString& textOf(const InvoiceTexts& texts, std::string_view column) {
    static const QString empty;
    const auto it = texts.find(column);
    return it == texts.end() ? empty : it->second;
}

QString parameter(std::string_view column) {
    return QLatin1Char(':') +
           QString::fromLatin1(column.data(), static_cast<qsizetype>(column.size()));
}

void addListEntries(Tdbhouse& house, const InvoiceTexts& texts) {
    const QString& payer = textOf(texts, "fkdw");
    // The empty payer is a payer too: it joins the list once.
    if (house.count(sql::kCountPayersByName, {{QStringLiteral(":dwmc"), payer}}) == 0) {
        house.run(house.qin, sql::kInsertPayerWithNumber,
                  {{QStringLiteral(":dwmc"), payer},
                   {QStringLiteral(":pyzjh"), reference::PinyinInitials(payer)},
                   {QStringLiteral(":bh"), textOf(texts, "fkfbh")}});
    }
    for (int line = 1; line <= 4; ++line) {
        const std::string k = std::to_string(line);
        const QString& name = textOf(texts, "pm" + k);
        if (name.isEmpty())
            continue;
        if (house.count(sql::kCountItemsByName, {{QStringLiteral(":jyxm"), name}}) == 0) {
            house.run(house.qin, sql::kInsertItemWithInitials,
                      {{QStringLiteral(":jyxm"), name},
                       {QStringLiteral(":pyzjh"), reference::PinyinInitials(name)},
                       {QStringLiteral(":gg"), textOf(texts, "gg" + k)},
                       {QStringLiteral(":dw"), textOf(texts, "dw" + k)}});
        }
    }
}

} // namespace

Bindings invoiceBindings(const InvoiceTexts& texts) {
    Bindings bindings;
    bindings.reserve(data::kInvoiceColumns.size());
    for (std::string_view column : data::kInvoiceColumns) {
        QVariant value;
        if (column == "jedx") {
            value = AmountToCapitals(textOf(texts, "je"));
        } else if (column == "fkdwpyzjh") {
            value = reference::PinyinInitials(textOf(texts, "fkdw"));
        } else if (column == "kprq") {
            // Stored as yyyy-MM-dd so that date ranges compare as text; a text that is no
            // date is refused before anything is written.
            value = platform::dateText(platform::readDate(textOf(texts, column)));
        } else if (data::isFigureColumn(column)) {
            const QString& text = textOf(texts, column);
            const auto number = platform::parseNumber(text);
            if (!number)
                throw std::runtime_error(platform::notANumberMessage(text).toStdString());
            value = static_cast<double>(*number);
        } else {
            value = textOf(texts, column);
        }
        bindings.emplace_back(parameter(column), std::move(value));
    }
    return bindings;
}

void saveInvoice(Tdbhouse& house, const InvoiceTexts& texts, long long iid) {
    Bindings bindings = invoiceBindings(texts);
    Tdbhouse::Transaction transaction(house);
    // An edited invoice whose row was deleted meanwhile is stored anew.
    const bool update =
        iid != 0 && house.count(sql::kCountInvoicesById, {{QStringLiteral(":iid"), iid}}) != 0;
    if (update) {
        bindings.emplace_back(QStringLiteral(":iid"), iid);
        house.run(house.qin, sql::kUpdateInvoice, bindings);
    } else {
        house.run(house.qin, sql::kInsertInvoice, bindings);
    }
    addListEntries(house, texts);
    transaction.commit();
}

} // namespace invoice
