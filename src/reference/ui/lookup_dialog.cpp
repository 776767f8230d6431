/*
 * Implements a reusable lookup picker whose subclasses supply search, the statement that reopens
 * the query the grid shows. pickRow is the entry point: it opens the query, settles the zero-row
 * and one-row cases itself, and only otherwise builds a dialog through make and runs it. A chosen
 * row ends the dialog with Answer::Yes, and the cancel button and Escape end it with Answer::No.
 * The chosen row is read from the grid's current index after exec returns. Printable keys in the
 * grid go to the search field. Enter there searches, then takes a single match, moves to the grid
 * on several, or reselects the text on none.
 */
#include "reference/ui/lookup_dialog.h"

#include "data/dbhouse.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQueryModel>
#include <QVBoxLayout>
#include <algorithm>

using platform::named;

LookupDialog::LookupDialog(Tdbhouse& house, QSqlQueryModel& query,
                           std::vector<platform::GridColumn> columns, const QString& label,
                           const QString& widthsKey, QWidget* parent)
    : QDialog(parent), house_(house) {
    setFont(platform::formFont(12));
    GroupBox1 = named(new QGroupBox(QStringLiteral("查询条件"), this), "GroupBox1");
    BitBtn1 = named(new QPushButton(QStringLiteral("选择"), GroupBox1), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("取消"), GroupBox1), "BitBtn2");
    Edit1 = named(new QLineEdit(GroupBox1), "Edit1");
    // The label is tied to Edit1 as its buddy, so its shortcut focuses the search field.
    Label1 = named(platform::labelFor(label, Edit1, GroupBox1), "Label1");
    BitBtn3 = named(new QPushButton(QStringLiteral("查询"), GroupBox1), "BitBtn3");
    DBGrid1 = named(new platform::BoundGrid(&query, std::move(columns), this), "DBGrid1");
    DBGrid1->rememberWidthsAs(widthsKey);
    DBGrid1->setAccessibleName(QStringLiteral("查询结果"));
    // Enter belongs to the field or grid that has the focus, never to a default button.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        b->setAutoDefault(false);

    auto* conditions = new QHBoxLayout(GroupBox1);
    conditions->addWidget(Label1);
    conditions->addWidget(Edit1, 1);
    conditions->addWidget(BitBtn3);
    conditions->addSpacing(16);
    conditions->addWidget(BitBtn1);
    conditions->addWidget(BitBtn2);
    auto* page = new QVBoxLayout(this);
    page->addWidget(GroupBox1);
    page->addWidget(DBGrid1, 1);
    // With a fixed-size constraint the dialog follows its contents, so the grid's fixed size below
    // decides the window's size.
    page->setSizeConstraint(QLayout::SetFixedSize);

    // Room for the row marks, the frame and the scroll bar besides the columns as the user
    // left them, within the screen.
    int gridWidth = DBGrid1->columnsWidth() + DBGrid1->verticalHeader()->sizeHint().width() + 24;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        gridWidth = std::min(gridWidth, screen->availableGeometry().width() - 80);
    // The height is fixed at 320 whatever the row count.
    DBGrid1->setFixedSize(gridWidth, 320);

    using platform::ui::connectGuarded;
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Cancel ends with Answer::No, not QDialog::Rejected, the same code reject uses below.
    connectGuarded(BitBtn2, &QPushButton::clicked, this,
                   [this] { done(int(platform::Answer::No)); });
    connectGuarded(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    // The grid's filter redirects typing and Enter. Edit1's filter turns Enter into a search.
    DBGrid1->installEventFilter(this);
    Edit1->installEventFilter(this);
    // The caller opened the query before the grid existed: highlight its first row, so that
    // Enter takes it at once.
    if (query.rowCount() > 0)
        DBGrid1->selectRow(0);
}

int LookupDialog::rows() const {
    return DBGrid1->model()->rowCount();
}

void LookupDialog::BitBtn1Click() {
    // Without a row there is nothing to hand back: the dialog stays for another search rather
    // than emptying the caller's fields.
    if (rows() > 0 && DBGrid1->currentIndex().isValid())
        done(int(platform::Answer::Yes));
}

void LookupDialog::BitBtn3Click() {
    // The pattern is the typed text followed by "%": "zh" gives "zh%", and an empty field gives
    // "%".
    search(Edit1->text() + QLatin1Char('%'));
}

// On an empty grid a double-click does nothing.
void LookupDialog::DBGrid1DblClick() {
    if (rows() > 0)
        BitBtn1Click();
}

// rows is read after the search has reopened the query. One row is taken at once, several send the
// focus to the grid, none reselects the text for retyping.
void LookupDialog::searchFromKeyboard() {
    BitBtn3Click();
    if (rows() == 1)
        BitBtn1Click();
    else if (rows() > 1)
        DBGrid1->setFocus(Qt::OtherFocusReason);
    else
        Edit1->selectAll();
}

// Escape and the window's close go through reject, so they end with Answer::No like the cancel
// button.
void LookupDialog::reject() {
    done(int(platform::Answer::No));
}

// The base class runs first so the window has its size. Centring and the grid focus then happen on
// the first show only.
void LookupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

bool LookupDialog::eventFilter(QObject* watched, QEvent* event) {
    return platform::ui::guardedEvent(this, [&] { return filterEvent(watched, event); });
}

bool LookupDialog::filterEvent(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter in the search field searches from the keyboard, and is consumed so it goes nowhere
    // else.
    if (watched == Edit1 && enter) {
        searchFromKeyboard();
        return true;
    }
    if (watched != DBGrid1)
        return false;
    if (enter) {
        BitBtn1Click();
        return true;
    }
    const QString text = key->text();
    // A key counts as typed when it gives a printable character without Ctrl or Alt. Shift is
    // allowed, so capitals go too, while arrows give no text and stay with the grid.
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typed) {
        Edit1->setFocus(Qt::OtherFocusReason);
        Edit1->insert(text);
        return true;
    }
    return false;
}

std::optional<int>
LookupDialog::pickRow(QWidget* parent, Tdbhouse& house, QSqlQueryModel& query,
                      sql::Statement opening,
                      const std::function<std::unique_ptr<LookupDialog>()>& make) {
    house.show(query, opening);
    if (query.rowCount() == 0) {
        platform::inform(parent, QStringLiteral("没有您需要查询的数据！"));
        // With no row the query is cleared before returning nullopt.
        query.clear();
        return std::nullopt;
    }
    // A single row is returned as row 0 without building a dialog.
    if (query.rowCount() == 1)
        return 0;
    const std::unique_ptr<LookupDialog> dialog = make();
    if (dialog->exec() != int(platform::Answer::Yes))
        return std::nullopt;
    // BitBtn1Click ends with Yes only on a valid current index, so this row is never negative.
    return dialog->DBGrid1->currentIndex().row();
}
