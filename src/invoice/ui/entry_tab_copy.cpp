// Copying a saved invoice back into the entry tab, for re-printing or changing it.

#include "invoice/ui/entry_tab.h"

#include "data/invoice_record.h"
#include "platform/numbers.h"

#include <QComboBox>
#include <QLineEdit>
#include <array>
#include <string_view>
#include <utility>

namespace {

using Copy = std::pair<std::string_view, std::string_view>; // column, control

// The control a saved column comes back into: the record's own, except the total, which goes
// to the hidden Edit7 (its capitals shown at once) while Edit45 follows the copied line amounts.
constexpr std::string_view copyControl(const data::InvoiceColumn& column) {
    return column.name == "je" ? std::string_view("Edit7") : column.control;
}

constexpr size_t kCopied = [] {
    size_t n = 1; // the key
    for (const data::InvoiceColumn& column : data::kInvoiceRecord)
        n += column.control.empty() ? 0 : 1;
    return n;
}();

// Column → control, in the order the fields are filled: the key, then every column an entry
// field feeds, in the record's order. Two controls are filled twice, and the later column wins
// (the code ends up from fpdm, the number from fphmr); the change handlers run for each, so the
// total follows the copied line amounts. Derived columns (capitals, pinyin) are computed again
// when the invoice is saved, so they are not copied.
constexpr std::array<Copy, kCopied> kCopyOrder = [] {
    std::array<Copy, kCopied> order{};
    size_t at = 0;
    order[at++] = {"iid", "editiid"};
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        if (!column.control.empty())
            order[at++] = {column.name, copyControl(column)};
    }
    return order;
}();

// A stored value as the field shows it: null as empty, figures in their shortest form.
QString fieldText(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double)
        return platform::numberText(value.toDouble());
    return value.toString();
}

} // namespace

void EntryTab::copyInvoice(const QVariantMap& invoice) {
    auto put = [&](std::string_view column, std::string_view control) {
        const QString text =
            fieldText(invoice.value(QString::fromLatin1(column.data(), qsizetype(column.size()))));
        const QString name = QString::fromLatin1(control.data(), qsizetype(control.size()));
        if (auto* edit = findChild<QLineEdit*>(name))
            edit->setText(text);
        else if (auto* box = findChild<QComboBox*>(name))
            box->setEditText(text);
    };
    for (const auto& [column, control] : kCopyOrder)
        put(column, control);
}
