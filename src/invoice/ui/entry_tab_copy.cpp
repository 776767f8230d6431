// Copying a saved invoice back into the entry tab, for re-printing or changing it.

#include "invoice/ui/entry_tab.h"

#include "platform/numbers.h"

#include <QComboBox>
#include <QLineEdit>
#include <array>
#include <utility>

namespace {

// Column → control, in the order the fields are filled. Some controls are filled twice: the
// later column wins (the code ends up from fpdm, the number from fphmr), and the change
// handlers run for each, so the total follows the copied line amounts.
constexpr std::array<std::pair<const char*, const char*>, 43> kCopyOrder{{
    {"iid", "editiid"},     {"jdph", "Edit1"},   {"jqbm", "Edit2"},     {"skdw", "Edit3"},
    {"swdjh", "Edit4"},     {"kprq", "Edit5"},   {"sky", "ComboBox11"}, {"fkdw", "Edit6"},
    {"fwxm", "ComboBox22"}, {"je", "Edit7"},     {"skm", "Edit9"},      {"pm1", "Edit21"},
    {"gg1", "Edit22"},      {"dw1", "Edit23"},   {"sl1", "Edit24"},     {"dj1", "Edit25"},
    {"je1", "Edit26"},      {"pm2", "Edit27"},   {"gg2", "Edit28"},     {"dw2", "Edit29"},
    {"sl2", "Edit30"},      {"dj2", "Edit31"},   {"je2", "Edit32"},     {"pm3", "Edit33"},
    {"gg3", "Edit34"},      {"dw3", "Edit35"},   {"sl3", "Edit36"},     {"dj3", "Edit37"},
    {"je3", "Edit38"},      {"pm4", "Edit39"},   {"gg4", "Edit40"},     {"dw4", "Edit41"},
    {"sl4", "Edit42"},      {"dj4", "Edit43"},   {"je4", "Edit44"},     {"fphm", "Edit48"},
    {"fkfbh", "Edit49"},    {"skfbh", "Edit50"}, {"skm", "Edit9"},      {"fpdm", "Edit1"},
    {"fphmr", "Edit48"},    {"fkfs", "Edit51"},  {"hylb", "Edit57"},
}};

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
    auto put = [&](const char* column, const char* control) {
        const QString text = fieldText(invoice.value(QLatin1String(column)));
        if (auto* edit = findChild<QLineEdit*>(QLatin1String(control)))
            edit->setText(text);
        else if (auto* box = findChild<QComboBox*>(QLatin1String(control)))
            box->setEditText(text);
    };
    for (const auto& [column, control] : kCopyOrder)
        put(column, control);
}
