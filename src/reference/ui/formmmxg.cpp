#include "reference/ui/formmmxg.h"

#include "data/login.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::named;

TFormmmxg::TFormmmxg(Tdbhouse& house, QWidget* parent) : QDialog(parent), house_(house) {
    setObjectName(QStringLiteral("Formmmxg"));
    setWindowTitle(QStringLiteral("登录密码修改"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFont(platform::formFont(12));

    auto* fields = new QGridLayout;
    int row = 0;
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
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* page = new QVBoxLayout(this);
    page->addLayout(fields);
    page->addLayout(buttons);
    page->setSizeConstraint(QLayout::SetFixedSize);

    using platform::ui::connectGuarded;
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

bool TFormmmxg::changeFor(const QString& operatorNumber) {
    number = operatorNumber;
    return exec() == QDialog::Accepted;
}

void TFormmmxg::clearFields() {
    for (QLineEdit* e : {Edit1, Edit2, Edit3})
        e->clear();
}

void TFormmmxg::showEvent(QShowEvent* event) {
    clearFields();
    QDialog::showEvent(event);
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TFormmmxg::done(int result) {
    clearFields();
    QDialog::done(result);
}

void TFormmmxg::BitBtn1Click() {
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty() || Edit3->text().isEmpty()) {
        platform::inform(this, QStringLiteral("密码录入不全！"));
        return;
    }
    if (Edit2->text() != Edit3->text()) {
        platform::inform(this, QStringLiteral("密码和确认密码不相同！"));
        return;
    }
    // Passwords are stored hashed: the old one is verified here, never compared in SQL.
    if (!data::operatorPasswordMatches(house_, number, Edit1->text())) {
        platform::inform(this, QStringLiteral("原密码输入不对！"));
        return;
    }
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
        if (watched == Edit1)
            Edit2->setFocus(Qt::TabFocusReason);
        else if (watched == Edit2)
            Edit3->setFocus(Qt::TabFocusReason);
        else
            BitBtn1Click();
        return true;
    });
}
