/*
 * Lets the clerk record received invoice rolls, choose the roll this seat prints on, close a roll
 * early and void single blank forms. Each of these actions writes through the forms functions or
 * the seat setting and then calls reload. reload rebuilds the grid from listRolls, asks nextNumber
 * for each roll, marks the seat's roll in bold and keeps the selected roll by its key. The seat's
 * roll lives in global_.str_fpj, is saved as soon as it changes, and is read back through
 * seatRoll. FormsError texts from the forms layer are shown to the clerk as they come.
 */
#include "forms/ui/rolls_dialog.h"

#include "forms/forms.h"
#include "forms/ui/number_validator.h"
#include "forms/ui/numbering.h"
#include "platform/dates.h"
#include "platform/global.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using platform::named;
using platform::ui::connectGuarded;

namespace {

// Grid column positions; Columns is their count and sizes both the table and each row's text
// array.
enum Column { Code, First, Last, Count, Next, Received, Operator, State, Columns };

// Checked in order: an early close wins over everything, then a roll without a next number is used
// up, and only then is the seat's roll marked as in use on this machine instead of available.
QString stateText(const forms::Roll& roll, const std::optional<forms::NextNumber>& next,
                  bool seat) {
    if (!roll.closedFrom.isEmpty())
        return QStringLiteral("已提前结束（自 %1 起作废：%2）")
            .arg(roll.closedFrom, roll.closeReason);
    if (!next)
        return QStringLiteral("已用完");
    return seat ? QStringLiteral("本机使用中") : QStringLiteral("可用");
}

} // namespace

// reload runs guarded at the end, after the widgets and layout exist, so the grid and the seat
// line are filled when the dialog first shows.
RollsDialog::RollsDialog(TGlobal& global, Tdbhouse& house, QString operatorName, QWidget* parent)
    : QDialog(parent), global_(global), house_(house), operator_(std::move(operatorName)) {
    setObjectName(QStringLiteral("RollsDialog"));
    setWindowTitle(QStringLiteral("发票领用"));
    rollsGrid = named(new QTableWidget(0, Columns, this), "rollsGrid");
    rollsGrid->setAccessibleName(QStringLiteral("已领用的发票"));
    rollsGrid->setHorizontalHeaderLabels({QStringLiteral("发票代码"), QStringLiteral("起始号码"),
                                          QStringLiteral("终止号码"), QStringLiteral("份数"),
                                          QStringLiteral("下一号码"), QStringLiteral("领用日期"),
                                          QStringLiteral("经办人"), QStringLiteral("状态")});
    rollsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    rollsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    rollsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rollsGrid->setTabKeyNavigation(false);
    rollsGrid->verticalHeader()->hide();
    rollsGrid->horizontalHeader()->setStretchLastSection(true);
    codeEdit = named(new QLineEdit(this), "codeEdit");
    firstEdit = named(new QLineEdit(this), "firstEdit");
    lastEdit = named(new QLineEdit(this), "lastEdit");
    receivedEdit = named(new QLineEdit(platform::todayText(), this), "receivedEdit");
    forms::ui::acceptDigitsOnly(codeEdit, forms::NumberField::Code);
    forms::ui::acceptDigitsOnly(firstEdit, forms::NumberField::First);
    forms::ui::acceptDigitsOnly(lastEdit, forms::NumberField::Last);
    addButton = named(new QPushButton(QStringLiteral("登记(&A)"), this), "addButton");
    useButton = named(new QPushButton(QStringLiteral("本机使用此卷(&U)"), this), "useButton");
    closeRollButton =
        named(new QPushButton(QStringLiteral("提前结束(&E)"), this), "closeRollButton");
    voidBlankButton =
        named(new QPushButton(QStringLiteral("空白发票作废(&V)"), this), "voidBlankButton");
    closeButton = named(new QPushButton(QStringLiteral("关闭"), this), "closeButton");
    seatLabel = named(new QLabel(this), "seatLabel");
    // No button is auto-default, so pressing Enter in an edit field does not trigger 登记 or any
    // other button of the dialog.
    for (QPushButton* b : {addButton, useButton, closeRollButton, voidBlankButton, closeButton})
        b->setAutoDefault(false);
    connectGuarded(addButton, &QPushButton::clicked, this, [this] { addClicked(); });
    connectGuarded(useButton, &QPushButton::clicked, this, [this] { useClicked(); });
    connectGuarded(closeRollButton, &QPushButton::clicked, this, [this] { closeRollClicked(); });
    connectGuarded(voidBlankButton, &QPushButton::clicked, this, [this] { voidBlankClicked(); });
    // Close only rejects the dialog; each change was already written when its own button was
    // pressed.
    connectGuarded(closeButton, &QPushButton::clicked, this, [this] { reject(); });
    buildLayout();
    resize(900, 560);
    platform::guarded(this, [this] { reload(); });
}

void RollsDialog::buildLayout() {
    auto* entry = named(new QGroupBox(QStringLiteral("登记新领的发票"), this), "entryGroup");
    auto* fields = new QGridLayout(entry);
    using platform::labelFor;
    fields->addWidget(labelFor(QStringLiteral("发票代码"), codeEdit, entry), 0, 0);
    fields->addWidget(codeEdit, 0, 1);
    fields->addWidget(labelFor(QStringLiteral("领用日期"), receivedEdit, entry), 0, 2);
    fields->addWidget(receivedEdit, 0, 3);
    fields->addWidget(labelFor(QStringLiteral("起始号码"), firstEdit, entry), 1, 0);
    fields->addWidget(firstEdit, 1, 1);
    fields->addWidget(labelFor(QStringLiteral("终止号码"), lastEdit, entry), 1, 2);
    fields->addWidget(lastEdit, 1, 3);
    fields->addWidget(addButton, 1, 4);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(seatLabel, 1);
    for (QPushButton* b : {useButton, closeRollButton, voidBlankButton, closeButton})
        buttons->addWidget(b);

    auto* page = new QVBoxLayout(this);
    page->addWidget(entry);
    page->addWidget(rollsGrid, 1);
    page->addLayout(buttons);
    // Tab follows reading order, code, date, first, last, then the register button, although the
    // date sits beside the code in the grid layout.
    setTabOrder(codeEdit, receivedEdit);
    setTabOrder(receivedEdit, firstEdit);
    setTabOrder(firstEdit, lastEdit);
    setTabOrder(lastEdit, addButton);
    setTabOrder(addButton, rollsGrid);
    setTabOrder(rollsGrid, useButton);
    setTabOrder(useButton, closeRollButton);
    setTabOrder(closeRollButton, voidBlankButton);
    setTabOrder(voidBlankButton, closeButton);
}

// The roll's key is kept in the code cell's UserRole. 0 stands for no selection, which use and
// close treat as nothing to do, while voidBlankClicked then starts with empty prompts.
qint64 RollsDialog::currentRoll() const {
    const int row = rollsGrid->currentRow();
    if (row < 0 || !rollsGrid->item(row, Code))
        return 0;
    return rollsGrid->item(row, Code)->data(Qt::UserRole).toLongLong();
}

void RollsDialog::reload() {
    // The selected roll's key is read before the rows are rebuilt so the same roll stays selected;
    // when it is gone the first row is chosen, and an empty list selects nothing.
    const qint64 keep = currentRoll();
    const qint64 seat = forms::ui::seatRoll(global_);
    const std::vector<forms::Roll> rolls = forms::listRolls(house_);
    rollsGrid->setRowCount(int(rolls.size()));
    int current = rolls.empty() ? -1 : 0;
    for (int r = 0; r < int(rolls.size()); ++r) {
        const forms::Roll& roll = rolls[size_t(r)];
        // One nextNumber call per roll; nullopt means used up or closed, which leaves the 下一号码
        // cell empty.
        const std::optional<forms::NextNumber> next = forms::nextNumber(house_, roll.iid);
        const QString texts[Columns] = {roll.code,
                                        roll.first,
                                        roll.last,
                                        QString::number(roll.size()),
                                        next ? next->number : QString(),
                                        platform::dateText(roll.received),
                                        roll.operatorName,
                                        stateText(roll, next, roll.iid == seat)};
        for (int c = 0; c < Columns; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (c == Code)
                item->setData(Qt::UserRole, roll.iid);
            // Every cell of the seat's row is bold, matching its 本机使用中 state.
            if (roll.iid == seat) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            rollsGrid->setItem(r, c, item);
        }
        if (roll.iid == keep)
            current = r;
    }
    rollsGrid->resizeColumnsToContents();
    if (current >= 0)
        rollsGrid->setCurrentCell(current, 0);
    showSeat();
}

void RollsDialog::showSeat() {
    // A seat setting of 0 and a key with no roll behind it both read as no roll assigned;
    // otherwise the line shows the range and the next number, or 已用完.
    const qint64 seat = forms::ui::seatRoll(global_);
    const std::optional<forms::Roll> roll = seat ? forms::roll(house_, seat) : std::nullopt;
    if (!roll) {
        seatLabel->setText(QStringLiteral("本机还没有指定使用哪一卷发票。"));
        return;
    }
    const std::optional<forms::NextNumber> next = forms::nextNumber(house_, seat);
    seatLabel->setText(QStringLiteral("本机使用：代码 %1，号码 %2—%3，%4")
                           .arg(roll->code, roll->first, roll->last,
                                next ? QStringLiteral("下一号码 %1").arg(next->number)
                                     : QStringLiteral("已用完")));
}

void RollsDialog::addClicked() {
    forms::Roll roll;
    roll.code = codeEdit->text().trimmed();
    roll.first = firstEdit->text().trimmed();
    roll.last = lastEdit->text().trimmed();
    roll.operatorName = operator_;
    // Only the received date is checked here; everything else about the new roll is left to
    // addRoll, whose refusal is shown with focus back on the code.
    const std::optional<QDate> received = platform::parseDate(receivedEdit->text().trimmed());
    if (!received) {
        platform::inform(this, platform::notADateMessage(receivedEdit->text()));
        receivedEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    roll.received = *received;
    qint64 iid = 0;
    try {
        iid = forms::addRoll(house_, roll);
    } catch (const forms::FormsError& e) {
        platform::inform(this, QString::fromUtf8(e.what()));
        codeEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The first roll of a seat without one becomes its roll.
    if (forms::ui::seatRoll(global_) == 0) {
        // Saved at once, so the setting holds even if the dialog is then closed.
        global_.str_fpj = QString::number(iid);
        global_.save();
    }
    // Only the numbers are cleared; code and date stay filled for a further roll of the same code
    // received on the same day.
    firstEdit->clear();
    lastEdit->clear();
    reload();
    // reload kept the earlier selection, so the new roll is selected afterwards by matching its
    // key.
    for (int r = 0; r < rollsGrid->rowCount(); ++r) {
        if (rollsGrid->item(r, Code)->data(Qt::UserRole).toLongLong() == iid)
            rollsGrid->setCurrentCell(r, 0);
    }
    firstEdit->setFocus(Qt::OtherFocusReason);
}

void RollsDialog::useClicked() {
    const qint64 iid = currentRoll();
    if (iid == 0)
        return;
    // A used-up or closed roll cannot become the seat's roll; otherwise the key is saved and
    // reload moves the bold marking.
    if (!forms::nextNumber(house_, iid)) {
        platform::inform(this, QStringLiteral("这一卷已用完或已提前结束，不能再使用。"));
        return;
    }
    global_.str_fpj = QString::number(iid);
    global_.save();
    reload();
}

void RollsDialog::closeRollClicked() {
    const qint64 iid = currentRoll();
    if (iid == 0)
        return;
    // Roll and next number are read again from the store, not from the grid, so a change since the
    // last reload is taken into account.
    const std::optional<forms::Roll> roll = forms::roll(house_, iid);
    const std::optional<forms::NextNumber> next = forms::nextNumber(house_, iid);
    if (!roll || !next) {
        platform::inform(this, QStringLiteral("这一卷已用完或已提前结束。"));
        return;
    }
    // The message names the range that will be voided, from the next number to the roll's last: a
    // roll 00000001–00000050 whose next number is 00000031 loses 00000031 through 00000050.
    if (!platform::confirm(this, QStringLiteral("提前结束发票卷（代码 %1，号码 %2—%3）：\n"
                                                "从 %4 到 %3 的号码都将作为空白发票作废，"
                                                "不能再使用。确定吗？")
                                     .arg(roll->code, roll->first, roll->last, next->number)))
        return;
    const std::optional<QString> reason =
        forms::ui::askReason(this, QStringLiteral("提前结束"), QStringLiteral("结束原因："));
    // Cancelling the confirmation or the reason stops before anything is written; askReason asks
    // again on an empty answer.
    if (!reason)
        return;
    try {
        forms::closeRoll(house_, iid, *reason, operator_);
    } catch (const forms::FormsError& e) {
        platform::inform(this, QString::fromUtf8(e.what()));
        return;
    }
    reload();
}

void RollsDialog::voidBlankClicked() {
    const qint64 iid = currentRoll();
    // Works with or without a selected roll: the prompts are prefilled with the selected roll's
    // code and next number when there are any, and the clerk may enter any code and number.
    const std::optional<forms::Roll> roll = iid ? forms::roll(house_, iid) : std::nullopt;
    const std::optional<forms::NextNumber> next =
        iid ? forms::nextNumber(house_, iid) : std::nullopt;
    const std::optional<QString> code =
        platform::prompt().input(this, QStringLiteral("空白发票作废"), QStringLiteral("发票代码："),
                                 roll ? roll->code : QString());
    // A cancelled or blank answer ends the action without a message.
    if (!code || code->trimmed().isEmpty())
        return;
    const std::optional<QString> number =
        platform::prompt().input(this, QStringLiteral("空白发票作废"), QStringLiteral("发票号码："),
                                 next ? next->number : QString());
    if (!number || number->trimmed().isEmpty())
        return;
    const std::optional<QString> reason = forms::ui::askReason(
        this, QStringLiteral("空白发票作废"), QStringLiteral("作废原因（如遗失、损坏）："));
    if (!reason)
        return;
    try {
        // The values go in trimmed; any refusal comes back as FormsError and is shown as it is.
        forms::voidBlank(house_, code->trimmed(), number->trimmed(), *reason, operator_);
    } catch (const forms::FormsError& e) {
        platform::inform(this, QString::fromUtf8(e.what()));
        return;
    }
    // The confirmation shows the input passed through typedDigits, while voidBlank received it
    // only trimmed.
    platform::inform(this, QStringLiteral("发票代码 %1 号码 %2 已作为空白发票作废。")
                               .arg(forms::typedDigits(*code), forms::typedDigits(*number)));
    reload();
}
