/*
 * Login dialog. run() sets the outcome to Exit, then FormShow opens the database and lists the
 * operators' py values in the editable combo box. If the connection fails, the outcome is
 * DataError and the dialog never shows. Enter in the combo box moves to the password field, and
 * Enter there acts like the OK button. That button checks the password and only sets LoggedIn on a
 * match. Closing and Esc are refused, so outcome_ alone tells the caller which button ended the
 * dialog.
 */
#include "app/formdl.h"

#include "app/connect_database.h"
#include "data/dbhouse.h"
#include "data/login.h"
#include "data/schema.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::named;

TFormdl::TFormdl(TGlobal& global, Tdbhouse& house, QWidget* parent)
    : QDialog(parent), global_(global), house_(house) {
    setObjectName(QStringLiteral("Formdl"));
    setWindowTitle(QStringLiteral("用户登陆"));
    // No system menu and no close box: the dialog is left by its buttons only. One size: no
    // window manager gives it a resize border.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFont(platform::formFont(14));
    resize(367, 245);

    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    // Editable without completer or insertion: the user may type an id that is not listed, and
    // typed ids never become list items.
    ComboBox1->setEditable(true);
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setEchoMode(QLineEdit::Password);
    Label1 = named(platform::labelFor(QStringLiteral("员工/用户编号"), ComboBox1, this), "Label1");
    Label2 = named(platform::labelFor(QStringLiteral("密码"), Edit1, this), "Label2");
    BitBtn1 = named(new QPushButton(QStringLiteral("确定"), this), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("退出"), this), "BitBtn2");
    // Enter is handled by the fields themselves, never by a default button.
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(88);
    }
    // Shows data::kDefaultPassword so a new operator knows what to type first.
    Label3 = named(new QLabel(QStringLiteral("提示：初始密码为 %1，登录后请及时修改。")
                                  .arg(QString::fromUtf8(data::kDefaultPassword)),
                              this),
                   "Label3");
    Label3->setFont(platform::formFont(12));
    Label3->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));

    platform::ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    platform::ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Key presses on both fields go through eventFilter first, which makes the Enter handling
    // possible.
    ComboBox1->installEventFilter(this);
    Edit1->installEventFilter(this);

    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(14);
    fields->addWidget(Label1, 0, 0, Qt::AlignRight);
    fields->addWidget(ComboBox1, 0, 1);
    fields->addWidget(Label2, 1, 0, Qt::AlignRight);
    fields->addWidget(Edit1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addSpacing(24);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(32, 24, 32, 16);
    page->addLayout(fields);
    page->addSpacing(12);
    page->addLayout(buttons);
    page->addStretch(1);
    page->addWidget(Label3, 0, Qt::AlignCenter);
}

bool TFormdl::FormShow() {
    if (!connectDatabase(global_, house_)) {
        outcome_ = Outcome::DataError;
        return false;
    }
    // If the read fails, this returns false and outcome_ keeps the Exit that run() set, so the
    // dialog is not shown.
    return platform::guarded(this, [this] {
        Tdbhouse::Rows q = house_.read(sql::kOperatorsByIid);
        ComboBox1->clear();
        // Adding the first item to an empty combo box makes it current and fills the edit text, so
        // the text is cleared again after the loop to leave the id field empty.
        ComboBox1->setEditText(QString());
        while (q.next())
            ComboBox1->addItem(q.value(QStringLiteral("py")).toString());
        ComboBox1->setEditText(QString());
    });
}

TFormdl::Outcome TFormdl::run() {
    // Reset on each run so a LoggedIn from an earlier run cannot carry over.
    outcome_ = Outcome::Exit;
    if (!FormShow())
        return outcome_;
    ComboBox1->setFocus();
    // Blocks until BitBtn1Click accepts or BitBtn2Click calls done.
    exec();
    return outcome_;
}

bool TFormdl::eventFilter(QObject* watched, QEvent* event) {
    // Falls back to QDialog's filter only when filterEvent did not consume the event.
    return platform::ui::guardedEvent(this, [&] { return filterEvent(watched, event); }) ||
           QDialog::eventFilter(watched, event);
}

bool TFormdl::filterEvent(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true swallows Enter, so the combo box does not act on it and focus simply
            // moves on to the password.
            if (watched == ComboBox1) {
                Edit1->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (watched == Edit1) {
                BitBtn1Click();
                return true;
            }
        }
    }
    return false;
}

void TFormdl::BitBtn1Click() {
    // Only the id must be non-empty; an empty password still goes to the check.
    if (ComboBox1->currentText().isEmpty()) {
        platform::inform(this, QStringLiteral("用户编号不能为空"));
        ComboBox1->setFocus();
        return;
    }
    bool ok = false;
    // When guarded reports failure, return without the mismatch message and leave the dialog open.
    if (!platform::guarded(this, [&] {
            ok = data::operatorPasswordMatches(house_, ComboBox1->currentText(), Edit1->text());
        }))
        return;
    if (!ok) {
        platform::inform(this, QStringLiteral("用户编号或密码不对！"));
        return;
    }
    // Set before accept() so that closeEvent lets the dialog close.
    outcome_ = Outcome::LoggedIn;
    accept();
}

void TFormdl::BitBtn2Click() {
    outcome_ = Outcome::Exit;
    // Uses done directly because reject() is overridden to do nothing.
    done(QDialog::Rejected);
}

void TFormdl::closeEvent(QCloseEvent* event) {
    // Closing is allowed after a login, or when the dialog is not visible; any other close request
    // is ignored.
    if (outcome_ == Outcome::LoggedIn || !isVisible())
        QDialog::closeEvent(event);
    else
        event->ignore(); // only the buttons leave the dialog
}

void TFormdl::reject() {} // Esc does not leave the dialog either
