/*
 * Builds the invoice entry tab and keeps its derived fields in step. The constructor creates every
 * control and then lays them out. Each of the four item lines holds a visible name, pick button
 * and amount, plus hidden model, unit, quantity and price edits. Any change to a line amount runs
 * lineAmountChanged, which puts 0 into empty amounts, sums the four through invoice::totalOfLines
 * and writes the result to Edit45; that change then rewrites the capitals in Edit8. An event
 * filter handles the date button, Enter navigation and whole-amount selection, and startNewInvoice
 * resets the form from the TGlobal settings and the database lists.
 */
#include "invoice/ui/entry_tab.h"

#include "data/dbhouse.h"
#include "forms/ui/number_validator.h"
#include "invoice/amount_capitals.h"
#include "invoice/total.h"
#include "platform/dates.h"
#include "platform/global.h"
#include "platform/prompt.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using platform::named;
using platform::ui::connectGuarded;

// buildControls must run first, because buildLayout places and orders the widgets it creates.
EntryTab::EntryTab(TGlobal& global, Tdbhouse& house, QWidget* parent)
    : QWidget(parent), global_(global), house_(house) {
    setObjectName(QStringLiteral("TabSheet1"));
    buildControls();
    buildLayout();
}

// A hidden edit keeps its object name and its text; it is never shown, but code can still set,
// read and clear it.
QLineEdit* EntryTab::hiddenEdit(const char* name) {
    auto* edit = named(new QLineEdit(this), name);
    edit->hide();
    return edit;
}

void EntryTab::buildControls() {
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit48 = named(new QLineEdit(this), "Edit48");
    forms::ui::acceptDigitsOnly(Edit1, forms::NumberField::Code);
    forms::ui::acceptDigitsOnly(Edit48, forms::NumberField::Number);
    Edit51 = named(new QLineEdit(this), "Edit51");
    Edit6 = named(new QLineEdit(this), "Edit6");
    BitBtn13 = named(new QPushButton(QStringLiteral("选择"), this), "BitBtn13");
    Edit49 = named(new QLineEdit(this), "Edit49");
    Edit3 = named(new QLineEdit(this), "Edit3");
    Edit50 = named(new QLineEdit(this), "Edit50");
    Edit4 = named(new QLineEdit(this), "Edit4");
    Edit5 = named(new QLineEdit(this), "Edit5");
    // The box takes free text: with no completer and the NoInsert policy, a typed cashier is never
    // added to the list, which comes only from refill in reloadCashiers.
    ComboBox11 = named(new QComboBox(this), "ComboBox11");
    ComboBox11->setEditable(true);
    ComboBox11->setCompleter(nullptr);
    ComboBox11->setInsertPolicy(QComboBox::NoInsert);
    ComboBox11->setMaxVisibleItems(10);
    Edit57 = named(new QLineEdit(this), "Edit57");

    // The date button sits at the right end of the date field and never takes the focus, so
    // the field keeps it while the button is clicked.
    BitBtn6 = named(new QToolButton(Edit5), "BitBtn6");
    BitBtn6->setText(QStringLiteral(">>>"));
    BitBtn6->setFocusPolicy(Qt::NoFocus);
    BitBtn6->setCursor(Qt::ArrowCursor);
    BitBtn6->hide();
    connectGuarded(BitBtn6, &QToolButton::clicked, this, [this] { BitBtn6Click(); });
    // Edit5's filter positions BitBtn6 on each resize and shows it only while Edit5 has focus; as
    // a child of Edit5, the button's geometry is in the edit's coordinates.
    Edit5->installEventFilter(this);

    // Each row is one item line; its columns are the object names of name, pick, model, unit,
    // quantity, price and amount, in the order the loop below uses them.
    static constexpr const char* kNames[4][7] = {
        {"Edit21", "BitBtn18", "Edit22", "Edit23", "Edit24", "Edit25", "Edit26"},
        {"Edit27", "BitBtn19", "Edit28", "Edit29", "Edit30", "Edit31", "Edit32"},
        {"Edit33", "BitBtn20", "Edit34", "Edit35", "Edit36", "Edit37", "Edit38"},
        {"Edit39", "BitBtn21", "Edit40", "Edit41", "Edit42", "Edit43", "Edit44"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        ItemLine& line = lines[i];
        const auto& n = kNames[i];
        line.name = named(new QLineEdit(this), n[0]);
        line.pick = named(new QPushButton(QStringLiteral("选择"), this), n[1]);
        line.model = hiddenEdit(n[2]);
        line.unit = hiddenEdit(n[3]);
        line.qty = hiddenEdit(n[4]);
        line.price = hiddenEdit(n[5]);
        line.amount = named(new QLineEdit(this), n[6]);
        line.amount->setAlignment(Qt::AlignRight);
        const QString number = QString::number(i + 1);
        line.name->setAccessibleName(QStringLiteral("经营项目") + number);
        line.amount->setAccessibleName(QStringLiteral("金额") + number);
        line.pick->setAccessibleName(QStringLiteral("选择经营项目") + number);
        // Every amount change triggers the total, whether typed or set by code; the totalling_
        // flag in lineAmountChanged stops its own setText calls from re-entering.
        connectGuarded(line.amount, &QLineEdit::textChanged, this, [this] { lineAmountChanged(); });
        line.amount->installEventFilter(this);
    }
    BitBtn13->setAccessibleName(QStringLiteral("选择付款方"));

    // Edit8 shows the capitals: it is read-only and frameless, and it takes focus only by click,
    // so Tab passes over it.
    Edit8 = named(new QLineEdit(this), "Edit8");
    Edit8->setReadOnly(true);
    Edit8->setFrame(false);
    Edit8->setFocusPolicy(Qt::ClickFocus);
    Edit45 = named(new QLineEdit(this), "Edit45");
    Edit45->setAlignment(Qt::AlignRight);
    // Edit45 stays editable; any change to it, typed or written by lineAmountChanged, rewrites the
    // capitals unless the text is empty.
    connectGuarded(Edit45, &QLineEdit::textChanged, this,
                   [this](const QString& text) { Edit45Change(text); });

    Edit2 = hiddenEdit("Edit2");
    ComboBox22 = named(new QComboBox(this), "ComboBox22");
    ComboBox22->setEditable(true);
    ComboBox22->setMaxVisibleItems(30);
    ComboBox22->hide();
    // Unlike Edit45, the hidden Edit7 writes capitals even for empty text, and the capitals of the
    // empty text are 整.
    Edit7 = hiddenEdit("Edit7");
    connectGuarded(Edit7, &QLineEdit::textChanged, this,
                   [this](const QString& text) { Edit7Change(text); });
    Edit9 = hiddenEdit("Edit9");
    Edit55 = hiddenEdit("Edit55");
    // "0" marks a new invoice; startNewInvoice puts it back on every reset.
    editiid = hiddenEdit("editiid");
    editiid->setText(QStringLiteral("0"));

    Panel2 = named(new QWidget(this), "Panel2");
    Panel2->hide();
    ComboBox1 = named(new QComboBox(Panel2), "ComboBox1");
    // Index 1, the M level, is current by default, the same level QrImageOptions defaults to.
    ComboBox1->addItems({QStringLiteral("L(7%)"), QStringLiteral("M(15%)"),
                         QStringLiteral("Q(25%)"), QStringLiteral("H(30%)")});
    ComboBox1->setCurrentIndex(1);
    ComboBox2 = named(new QComboBox(Panel2), "ComboBox2");
    // The versions are added as text, 1 to 40, so index = version - 1 and setCurrentText picks
    // version 10.
    for (int version = 1; version <= 40; ++version)
        ComboBox2->addItem(QString::number(version));
    ComboBox2->setCurrentText(QStringLiteral("10"));
    SpinEdit1 = named(new QSpinBox(Panel2), "SpinEdit1");
    SpinEdit1->setRange(1, 20);
    SpinEdit1->setValue(1);
    CheckBox1 = named(new QCheckBox(QStringLiteral("日语(SHIFT JIS)"), Panel2), "CheckBox1");
    tobmp = named(new QPushButton(QStringLiteral("tobmp"), Panel2), "tobmp");
    connectGuarded(tobmp, &QPushButton::clicked, this, [this] { tobmpClick(); });

    // Alt and the letter press a button from anywhere on the tab.
    BitBtn1 = named(new QPushButton(QStringLiteral("重填(&R)"), this), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("打印预览(&V)"), this), "BitBtn2");
    BitBtn4 = named(new QPushButton(QStringLiteral("保存(&S)"), this), "BitBtn4");
    BitBtn3 = named(new QPushButton(QStringLiteral("打印设计(&D)"), this), "BitBtn3");
    BitBtn5 = named(new QPushButton(QStringLiteral("退出(&X)"), this), "BitBtn5");
    connectPicks();
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectGuarded(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connectGuarded(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // Exit only emits exitRequested; the tab itself closes nothing.
    connectGuarded(BitBtn5, &QPushButton::clicked, this, [this] { emit exitRequested(); });

    // These fields take part in the Enter walk in filterEvent; Edit5 also gets its date-button
    // handling there.
    for (QWidget* w : {static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Edit4),
                       static_cast<QWidget*>(Edit5), static_cast<QWidget*>(Edit6),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(ComboBox11)})
        w->installEventFilter(this);
}

void EntryTab::buildLayout() {
    using platform::labelFor;
    auto* header = new QGridLayout;
    header->setHorizontalSpacing(8);
    header->setVerticalSpacing(6);
    // Each logical column uses two grid columns, with the label at 2c and the field at 2c+1. For
    // example, addRow(1, 0, …, Edit6, 3) puts the label in column 0 and the field over columns 1
    // to 3, which leaves column 4 for BitBtn13.
    auto addRow = [&](int row, int column, const QString& label, QWidget* field, int span = 1) {
        header->addWidget(labelFor(label, field, this), row, column * 2, Qt::AlignRight);
        header->addWidget(field, row, column * 2 + 1, 1, span);
    };
    addRow(0, 0, QStringLiteral("发票代码"), Edit1);
    addRow(0, 1, QStringLiteral("发票号码"), Edit48);
    addRow(0, 2, QStringLiteral("付款方式"), Edit51);
    addRow(1, 0, QStringLiteral("付款方名称"), Edit6, 3);
    header->addWidget(BitBtn13, 1, 4, Qt::AlignLeft);
    addRow(2, 0, QStringLiteral("付款方识别号"), Edit49, 3);
    addRow(3, 0, QStringLiteral("收款方名称"), Edit3, 3);
    addRow(4, 0, QStringLiteral("收款方识别号"), Edit50, 3);
    addRow(5, 0, QStringLiteral("主管税务机关"), Edit4, 3);
    addRow(6, 0, QStringLiteral("开票日期"), Edit5);
    addRow(6, 1, QStringLiteral("收款员"), ComboBox11);
    addRow(6, 2, QStringLiteral("行业类别"), Edit57);
    // Only the field columns 1, 3 and 5 stretch, so the labels keep their natural width.
    for (int c : {1, 3, 5})
        header->setColumnStretch(c, 1);

    auto* items = named(new QGroupBox(QStringLiteral("项目明细"), this), "GroupBox1");
    auto* grid = new QGridLayout(items);
    grid->setVerticalSpacing(6);
    auto* nameHeading = new QLabel(QStringLiteral("经营项目"), items);
    auto* amountHeading = new QLabel(QStringLiteral("金额"), items);
    grid->addWidget(nameHeading, 0, 0, Qt::AlignCenter);
    grid->addWidget(amountHeading, 0, 2, Qt::AlignCenter);
    // Only name, pick and amount are laid out; the hidden model, unit, quantity and price edits
    // have no place in the grid.
    for (int i = 0; i < 4; ++i) {
        const ItemLine& line = lines[static_cast<size_t>(i)];
        grid->addWidget(line.name, i + 1, 0);
        grid->addWidget(line.pick, i + 1, 1);
        grid->addWidget(line.amount, i + 1, 2);
    }
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 1);

    auto* total = new QGridLayout;
    total->addWidget(labelFor(QStringLiteral("金额大写"), Edit8, this), 0, 0, Qt::AlignRight);
    total->addWidget(Edit8, 0, 1);
    total->addWidget(labelFor(QStringLiteral("金额"), Edit45, this), 0, 2, Qt::AlignRight);
    total->addWidget(Edit45, 0, 3);
    total->setColumnStretch(1, 3);
    total->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn4, BitBtn3, BitBtn5}) {
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(12);
    page->addLayout(header);
    page->addWidget(items);
    page->addLayout(total);
    page->addStretch(1);
    page->addLayout(buttons);

    // The tab order runs through the header left to right and top to bottom, then through each
    // line's name, pick and amount, and ends at the total. The Enter walk in filterEvent follows a
    // different order.
    setTabOrder(Edit1, Edit48);
    setTabOrder(Edit48, Edit51);
    setTabOrder(Edit51, Edit6);
    setTabOrder(Edit6, BitBtn13);
    setTabOrder(BitBtn13, Edit49);
    setTabOrder(Edit49, Edit3);
    setTabOrder(Edit3, Edit50);
    setTabOrder(Edit50, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, ComboBox11);
    setTabOrder(ComboBox11, Edit57);
    QWidget* previous = Edit57;
    for (const ItemLine& line : lines) {
        setTabOrder(previous, line.name);
        setTabOrder(line.name, line.pick);
        setTabOrder(line.pick, line.amount);
        previous = line.amount;
    }
    setTabOrder(previous, Edit45);
}

// A true result from filterEvent consumes the event; otherwise QWidget's own filter decides.
bool EntryTab::eventFilter(QObject* watched, QEvent* event) {
    return platform::ui::guardedEvent(this, [&] { return filterEvent(watched, event); }) ||
           QWidget::eventFilter(watched, event);
}

bool EntryTab::filterEvent(QObject* watched, QEvent* event) {
    // Edit5 events move, show and hide the date button here without returning, so the focus and
    // key checks below still run for Edit5.
    if (watched == Edit5) {
        if (event->type() == QEvent::FocusIn) {
            BitBtn6->show();
        } else if (event->type() == QEvent::FocusOut) {
            BitBtn6->hide();
        } else if (event->type() == QEvent::Resize) {
            // The button is one and a half times as wide as it is tall, inset 2 px. For an edit 24
            // px high, h is 20 and the button is 30 by 20 at x = width − 32.
            const int h = Edit5->height() - 4;
            BitBtn6->setGeometry(Edit5->width() - 2 - 3 * h / 2, 2, 3 * h / 2, h);
        }
    }
    if (event->type() == QEvent::FocusIn) {
        // An amount is entered whole: typing replaces the "0" instead of joining it.
        for (const ItemLine& line : lines) {
            // The selection is posted to the event loop so that it runs after the edit has
            // finished its own focus handling; the focus event itself is not consumed.
            if (watched == line.amount)
                QTimer::singleShot(0, line.amount, &QLineEdit::selectAll);
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F4 or Alt+Down opens the date picker from the keyboard, as in a drop-down box.
        if (watched == Edit5 &&
            (key->key() == Qt::Key_F4 ||
             (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier))) {
            // Returning true consumes the key, so Edit5 never sees F4 or Alt+Down.
            BitBtn6Click();
            return true;
        }
        // Focus moves Edit3, Edit4, Edit5, ComboBox11, Edit6, Edit49 in turn, and Edit2 leads to
        // Edit3; other widgets do not move. The function still returns false, so the watched
        // widget receives the key too.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter walks the header in the order a cashier fills it; the key goes on as well.
            QWidget* next = nullptr;
            if (watched == Edit3)
                next = Edit4;
            else if (watched == Edit4)
                next = Edit5;
            else if (watched == Edit5)
                next = ComboBox11;
            else if (watched == ComboBox11)
                next = Edit6;
            else if (watched == Edit6)
                next = Edit49;
            else if (watched == Edit2)
                next = Edit3;
            if (next)
                next->setFocus(Qt::TabFocusReason);
        }
    }
    return false;
}

// Without a pickDate callback the click only hides the button; a pick that returns no date leaves
// Edit5 as it was.
void EntryTab::BitBtn6Click() {
    if (pickDate) {
        if (const auto date = pickDate(this))
            Edit5->setText(platform::dateText(*date));
    }
    BitBtn6->hide();
}

void EntryTab::lineAmountChanged() {
    // Filling an empty amount calls setText, which re-enters this slot through textChanged. The
    // flag makes those inner calls return at once, so the sum is taken once, after all four
    // amounts hold text.
    if (totalling_)
        return;
    // Empty amounts become "0" first; the sum is taken once they all hold a figure.
    totalling_ = true;
    for (const ItemLine& line : lines) {
        if (line.amount->text().isEmpty())
            line.amount->setText(QStringLiteral("0"));
    }
    totalling_ = false;
    // For example, amounts 0.1, 0.2, empty and 0 become 0.1, 0.2, 0 and 0, and totalOfLines gives
    // 0.3.
    std::array<QString, 4> amounts;
    for (size_t i = 0; i < lines.size(); ++i)
        amounts[i] = lines[i].amount->text();
    const invoice::TotalResult total = invoice::totalOfLines(amounts);
    if (!total.text) {
        platform::reportError(this, total.error); // the total keeps its previous text
        return;
    }
    // The capitals follow even when the total's text stays the same.
    if (Edit45->text() == *total.text)
        Edit45Change(*total.text);
    else
        Edit45->setText(*total.text);
}

void EntryTab::Edit45Change(const QString& text) {
    // An empty total leaves Edit8 unchanged, so clearing the total keeps the capitals it had.
    if (!text.isEmpty())
        Edit8->setText(invoice::AmountToCapitals(text));
}

void EntryTab::Edit7Change(const QString& text) {
    Edit8->setText(invoice::AmountToCapitals(text));
}

void EntryTab::clearItemLines() {
    // In the order of their numbers; each emptied amount puts "0" back through the total rule.
    for (const ItemLine& line : lines) {
        // Each cleared amount fires textChanged, and lineAmountChanged puts "0" back, so
        // afterwards every amount reads 0 rather than empty.
        for (QLineEdit* e : {line.name, line.model, line.unit, line.qty, line.price, line.amount})
            e->clear();
    }
    // Emptying an amount that was empty already changes nothing, yet the rule must run.
    lineAmountChanged();
}

namespace {

// Empties `box` and fills its list with `column` of every row of `statement`. An editable box
// makes its first item the current text as soon as it is added; a refilled list starts with
// no text.
void refill(QComboBox* box, Tdbhouse& house, sql::Statement statement, const QString& column) {
    box->clear();
    box->setEditText(QString());
    Tdbhouse::Rows rows = house.read(statement);
    while (rows.next())
        box->addItem(rows.value(column).toString());
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

} // namespace

void EntryTab::reloadCashiers() {
    // The cashiers come from column zgxm, and refill empties the edit text, so any cashier name
    // must be set afterwards, as startNewInvoice does.
    refill(ComboBox11, house_, sql::kOperatorsByName, QStringLiteral("zgxm"));
}

void EntryTab::reloadLists() {
    reloadCashiers();
    // The hidden ComboBox22 has its item names refreshed along with the cashiers.
    refill(ComboBox22, house_, sql::kItemsByIid, QStringLiteral("jyxm"));
}

void EntryTab::startNewInvoice(bool firstShowing) {
    // editiid returns to "0" before anything is filled. fillNextNumber runs last, so the code and
    // number it fills are not overwritten by the clears and the Edit1 assignment.
    editiid->setText(QStringLiteral("0"));
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->clear();
    Edit5->setText(platform::todayText());
    // The lists are reloaded before the cashier is set, because refill empties ComboBox11's edit
    // text; in the reverse order the cashier from TGlobal would be wiped.
    reloadLists();
    Edit3->setText(global_.str_skdw);
    Edit4->setText(global_.str_swdjh);
    Edit2->setText(global_.str_jqbm);
    ComboBox11->setEditText(global_.str_skr);
    for (QLineEdit* e : {Edit6, Edit7, Edit8, Edit9})
        e->clear();
    // clearItemLines sets every amount and the total to 0. Edit45 is then emptied below, and since
    // Edit45Change ignores empty text, Edit8 keeps the capitals of 0.
    clearItemLines();
    for (QLineEdit* e : {Edit45, Edit48, Edit49})
        e->clear();
    Edit50->setText(global_.strskfbh);
    Edit55->clear();
    Edit51->setText(global_.str_fkfs);
    // The two differ here: the first showing leaves the invoice code empty and brings the
    // industry category; a reset brings the last code and empties the category.
    Edit1->setText(firstShowing ? QString() : global_.strfpdm);
    Edit57->setText(firstShowing ? global_.str_hylb : QString());
    // The seat's roll, when it has one, gives the code and the next number.
    platform::guarded(this, [this] { fillNextNumber(); });
}

// The first showing differs from a reset only in Edit1 and Edit57, as startNewInvoice sets them.
void EntryTab::fillForFirstShowing() {
    startNewInvoice(true);
}

void EntryTab::focusFirstField() {
    Edit1->setFocus(Qt::OtherFocusReason);
}

void EntryTab::BitBtn1Click() {
    // A reset passes firstShowing as false, so Edit1 takes the last invoice code from TGlobal and
    // Edit57 is emptied.
    platform::guarded(this, [this] { startNewInvoice(false); });
}
