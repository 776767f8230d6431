// The entry tab's "保存": the invoice checked and saved, the form made ready for the next one.

#include "invoice/ui/entry_tab.h"

#include "forms/forms.h"
#include "invoice/save_invoice.h"
#include "platform/global.h"
#include "platform/numbers.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

void EntryTab::BitBtn4Click() {
    Edit2->setText(QStringLiteral("1"));
    struct Required {
        QWidget* field;
        QString text;
        const char* message;
    };
    const Required required[] = {
        {Edit1, Edit1->text(), "机打票号不能为空！"},
        {Edit3, Edit3->text(), "收款单位不能为空！"},
        {Edit4, Edit4->text(), "税务登记号不能为空！"},
        {Edit5, Edit5->text(), "开票日期 不能为空！"},
        {ComboBox11, ComboBox11->currentText(), "收款员不能为空！"},
        {Edit45, Edit45->text(), "金额不能为空！"},
    };
    for (const Required& r : required) {
        if (r.text.isEmpty()) {
            platform::inform(this, QString::fromUtf8(r.message));
            // The clerk types the missing value at once.
            r.field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A number another invoice or a void holds is refused before anything is kept.
    bool mayUse = false;
    if (!platform::guarded(this, [&] { mayUse = numberMayBeUsed(true); }) || !mayUse)
        return;
    global_.strfpdm = Edit1->text();
    global_.str_fkfs = Edit51->text();
    global_.str_hylb = Edit57->text();
    zeroEmptyFigures();
    global_.strskfbh = Edit50->text();
    // Another seat may take the number between the check above and the save: the save checks
    // again inside its transaction, where no other seat can come between.
    bool taken = false;
    const bool saved = platform::guarded(this, [this, &taken] {
        bool isNumber = false;
        const long long iid = editiid->text().toLongLong(&isNumber);
        if (!isNumber)
            throw std::runtime_error(platform::notAnIntegerMessage(editiid->text()).toStdString());
        const QString code = Edit1->text().trimmed();
        const QString number = Edit48->text().trimmed();
        invoice::saveInvoice(house_, invoiceTexts(), iid, [&] {
            taken = false;
            if (forms::numberHolder(house_, code, number, editedInvoice())) {
                taken = true;
                throw std::runtime_error(
                    QStringLiteral("发票代码 %1 号码 %2 刚被其他收款台使用，这张票据没有保存。")
                        .arg(code, number)
                        .toStdString());
            }
        });
    });
    if (!saved) {
        // The next free number is offered, as when the number was taken before.
        if (taken)
            numberMayBeUsed(true);
        return;
    }
    global_.str_skdw = Edit3->text();
    global_.str_swdjh = Edit4->text();
    global_.str_jqbm = Edit2->text();
    global_.str_skr = ComboBox11->currentText();
    Edit55->clear();
    BitBtn1->click();
}
