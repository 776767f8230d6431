/*
 * Implements the password-change dialog: three password fields, a confirm button and a return
 * button. changeFor stores the operator number, names the operator in Label4 and runs the dialog
 * modally. BitBtn1Click checks that all three fields are filled, that the new password equals its
 * confirmation and that the old one matches the stored one, and only then writes the new one. The
 * fields are cleared in showEvent and again in done, so each opening starts empty and nothing
 * typed survives a close. An event filter on the three fields makes Enter move to the next field
 * and confirm from the last.
 */
#include "reference/ui/formmmxg.h"

#include "data/login.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::named;

TFormmmxg::TFormmmxg(Tdbhouse& house, QWidget* parent) : QDialog(parent), house_(house) {
    setObjectName(QStringLiteral("Formmmxg"));
    setWindowTitle(QStringLiteral("登录密码修改"));
    // CustomizeWindowHint with only WindowTitleHint leaves a title bar with just the title,
    // without the usual window buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFont(platform::formFont(12));

    Label4 = named(new QLabel(this), "Label4");
    auto* fields = new QGridLayout;
    int row = 0;
    // Each tuple holds where to store the edit, its object name and its label, so one loop builds
    // all three fields alike.
    for (auto [edit, name, label] :
         {std::tuple{&Edit1, "Edit1", "原密码"}, std::tuple{&Edit2, "Edit2", "新密码"},
          std::tuple{&Edit3, "Edit3", "确认密码"}}) {
        *edit = named(new QLineEdit(this), name);
        (*edit)->setEchoMode(QLineEdit::Password);
        (*edit)->setMinimumWidth(180);
        (*edit)->installEventFilter(this);
        fields->addWidget(platform::labelFor(QString::fromUtf8(label), *edit, this), row, 0);
        fields->addWidget(*edit, row++, 1);
    }
    BitBtn1 = named(new QPushButton(QStringLiteral("确定"), this), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("返回"), this), "BitBtn2");
    // With auto-default off, Enter in a field cannot fire a button by default; the event filter
    // alone decides what Enter does.
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* page = new QVBoxLayout(this);
    page->addWidget(Label4);
    page->addLayout(fields);
    page->addLayout(buttons);
    page->setSizeConstraint(QLayout::SetFixedSize);

    using platform::ui::connectGuarded;
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

// number must be set before exec, because BitBtn1Click reads it to check and write the password.
bool TFormmmxg::changeFor(const QString& operatorNumber, const QString& name) {
    number = operatorNumber;
    Label4->setText(QStringLiteral("员工：%1（编号 %2）").arg(name, operatorNumber));
    return exec() == QDialog::Accepted;
}

void TFormmmxg::refuse(const QString& message, QLineEdit* field) {
    platform::inform(this, message);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void TFormmmxg::clearFields() {
    for (QLineEdit* e : {Edit1, Edit2, Edit3})
        e->clear();
}

// Fields are cleared before the base class shows the dialog, and the focus goes to the old
// password after.
void TFormmmxg::showEvent(QShowEvent* event) {
    clearFields();
    QDialog::showEvent(event);
    Edit1->setFocus(Qt::OtherFocusReason);
}

// done is the common exit of accept, reject and Escape, so clearing here covers every way out.
void TFormmmxg::done(int result) {
    clearFields();
    QDialog::done(result);
}

void TFormmmxg::BitBtn1Click() {
    // The first empty field in order is the one refused, so with all three empty the focus lands
    // on Edit1.
    for (QLineEdit* e : {Edit1, Edit2, Edit3}) {
        if (e->text().isEmpty()) {
            refuse(QStringLiteral("密码录入不全！"), e);
            return;
        }
    }
    if (Edit2->text() != Edit3->text()) {
        refuse(QStringLiteral("密码和确认密码不相同！"), Edit3);
        return;
    }
    // Passwords are stored hashed: the old one is verified here, never compared in SQL.
    if (!data::operatorPasswordMatches(house_, number, Edit1->text())) {
        refuse(QStringLiteral("原密码输入不对！"), Edit1);
        return;
    }
    // Edit3's text equals Edit2's here, because the check above returned on any difference.
    data::setOperatorPassword(house_, number, Edit3->text());
    platform::inform(this, QStringLiteral("登录密码修改成功！"));
    accept();
}

void TFormmmxg::BitBtn2Click() {
    reject();
}

// Enter moves from field to field and confirms from the last one.
bool TFormmmxg::eventFilter(QObject* watched, QEvent* event) {
    return platform::ui::guardedEvent(this, [&] {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // Only the three fields carry the filter, so the else branch is Edit3, where Enter
        // confirms.
        if (watched == Edit1)
            Edit2->setFocus(Qt::TabFocusReason);
        else if (watched == Edit2)
            Edit3->setFocus(Qt::TabFocusReason);
        else
            BitBtn1Click();
        return true;
    });
}
