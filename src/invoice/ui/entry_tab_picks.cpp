// The entry tab's "选择" buttons: payer and item lines filled from their lists.

#include "invoice/ui/entry_tab.h"
#include "platform/ui/guard.h"

#include <QLineEdit>
#include <QPushButton>

void EntryTab::connectPicks() {
    using platform::ui::connectGuarded;
    connectGuarded(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    for (size_t i = 0; i < lines.size(); ++i)
        connectGuarded(lines[i].pick, &QPushButton::clicked, this, [this, i] { pickItemLine(i); });
}

void EntryTab::BitBtn13Click() {
    if (!pickPayer)
        return;
    if (const auto payer = pickPayer(this)) {
        Edit6->setText(payer->dwmc);
        Edit49->setText(payer->bh);
        // The clerk goes on typing at the next field. Not asked of the button: after a lookup
        // dialog the window has not got its focus back yet, and an Enter on the button would
        // open the lookup again.
        Edit49->setFocus(Qt::TabFocusReason);
    }
}

void EntryTab::pickItemLine(size_t index) {
    if (!pickItem)
        return;
    const ItemLine& line = lines.at(index);
    if (const auto item = pickItem(this)) {
        line.name->setText(item->jyxm);
        line.model->setText(item->gg);
        line.unit->setText(item->dw);
        line.amount->setFocus(Qt::TabFocusReason);
    }
}
