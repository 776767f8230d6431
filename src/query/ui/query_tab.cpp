/*
 * The invoice query tab has a row of conditions, action buttons, a grid bound to the house's qdjcx
 * model and a status bar. 查询 builds the statements with query::buildInvoiceQuery, runs them into
 * the grid, and writes count, total and voided count to the status bar. Copy, delete, void and
 * export act on the grid's current row or result. Delete and void then run the query again and put
 * the cursor back near the old row. The date picker buttons show only while their field or the
 * button itself has focus, which the event filter tracks.
 */
#include "query/ui/query_tab.h"

#include "data/dbhouse.h"
#include "data/invoice_record.h"
#include "forms/forms.h"
#include "forms/ui/numbering.h"
#include "platform/dates.h"
#include "platform/model_roles.h"
#include "platform/numbers.h"
#include "platform/prompt.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"
#include "query/invoice_query.h"
#include "query/ui/export_grid.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using platform::named;

namespace {

// The grid's columns as the invoice record lists them (its texts are literals, so their
// data() are terminated).
std::vector<platform::GridColumn> invoiceGridColumns() {
    std::vector<platform::GridColumn> columns;
    for (const data::InvoiceColumn* c : data::invoiceGridColumns())
        columns.push_back({c->name.data(), c->grid.title.data(), c->grid.width, c->grid.shown});
    // The status column comes last under its field name kStatusColumn. VoidedRows finds it by that
    // name, and voidClicked reads it.
    columns.push_back({query::kStatusColumn, "状态", 48, true});
    return columns;
}

QLabel* statusPanel(const QString& text, bool raised, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The width is fixed at 180 pixels. The height is at least the font height plus 8, so a
    // 16-pixel font gives 24.
    label->setFixedWidth(180);
    label->setMinimumHeight(label->fontMetrics().height() + 8);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
    return label;
}

// Makes a "pick date" button for a date field, hidden until the field gets focus.
QToolButton* dateButton(const char* name, const QString& accessible, QWidget* parent) {
    auto* button = named(new QToolButton(parent), name);
    button->setText(QStringLiteral(">>>"));
    button->setAccessibleName(accessible);
    // Tab from the field reaches it; a click leaves the focus in the field.
    button->setFocusPolicy(Qt::TabFocus);
    // The button keeps its place in the layout while hidden, so the widgets after it stay put when
    // it appears.
    QSizePolicy keep = button->sizePolicy();
    keep.setRetainSizeWhenHidden(true); // the row does not move when it shows
    button->setSizePolicy(keep);
    button->hide();
    return button;
}

} // namespace

// Greys out and strikes through a row whose status column is not empty. It looks up the column
// whose header field-name role equals kStatusColumn. The search starts from the end, where
// invoiceGridColumns puts that column, and stops at the first match. If no such column exists,
// rows are drawn normally.
void VoidedRows::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QAbstractItemModel* model = index.model();
    for (int c = model->columnCount() - 1; c >= 0; --c) {
        if (model->headerData(c, Qt::Horizontal, platform::kFieldNameRole).toString() !=
            QLatin1String(query::kStatusColumn))
            continue;
        if (!index.siblingAtColumn(c).data().toString().isEmpty()) {
            option->font.setStrikeOut(true);
            option->palette.setColor(QPalette::Text, QColor(0x70, 0x70, 0x70));
        }
        return;
    }
}

QueryTab::QueryTab(Tdbhouse& house, QWidget* parent) : QWidget(parent), house_(house) {
    setObjectName(QStringLiteral("TabSheet2"));
    Edit10 = named(new QLineEdit(this), "Edit10");
    Edit11 = named(new QLineEdit(this), "Edit11");
    Edit12 = named(new QLineEdit(this), "Edit12");
    Edit13 = named(new QLineEdit(this), "Edit13");
    BitBtn10 = dateButton("BitBtn10", QStringLiteral("选择开始日期"), this);
    BitBtn11 = dateButton("BitBtn11", QStringLiteral("选择结束日期"), this);
    BitBtn7 = named(new QPushButton(QStringLiteral("查询"), this), "BitBtn7");
    BitBtn8 = named(new QPushButton(QStringLiteral("重打印/修改"), this), "BitBtn8");
    BitBtn12 = named(new QPushButton(QStringLiteral("删除"), this), "BitBtn12");
    BitBtn9 = named(new QPushButton(QStringLiteral("导出Excel"), this), "BitBtn9");
    // The & in the text makes Alt+V the button's shortcut.
    voidButton = named(new QPushButton(QStringLiteral("作废(&V)"), this), "voidButton");
    voidButton->setToolTip(QStringLiteral("作废选中的发票（Alt+V）"));
    // The grid shows house.qdjcx, the model BitBtn7Click fills and the row actions read.
    DBGrid1 = named(new platform::BoundGrid(&house.qdjcx, invoiceGridColumns(), this), "DBGrid1");
    DBGrid1->setAccessibleName(QStringLiteral("查询结果"));
    // The delegate is parented to the grid, which deletes it.
    DBGrid1->setItemDelegate(new VoidedRows(DBGrid1));

    using platform::ui::connectGuarded;
    connectGuarded(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connectGuarded(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    connectGuarded(BitBtn12, &QPushButton::clicked, this, [this] { BitBtn12Click(); });
    connectGuarded(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connectGuarded(voidButton, &QPushButton::clicked, this, [this] { voidClicked(); });
    // Each time the current row changes, the print state panel is redone for that row.
    connectGuarded(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   [this] { showPrintState(); });
    connectGuarded(BitBtn10, &QToolButton::clicked, this, [this] { BitBtn10Click(); });
    connectGuarded(BitBtn11, &QToolButton::clicked, this, [this] { BitBtn11Click(); });
    // The two date fields and their buttons report focus changes to filterEvent, which shows or
    // hides the buttons.
    for (QWidget* watched : {static_cast<QWidget*>(Edit11), static_cast<QWidget*>(Edit12),
                             static_cast<QWidget*>(BitBtn10), static_cast<QWidget*>(BitBtn11)})
        watched->installEventFilter(this);
    // openWithDesktop is the default opener for exports. chooseExportFile, pickDate and
    // operatorName are checked for being set where they are called.
    openExport = openWithDesktop;
    buildLayout();
}

void QueryTab::buildLayout() {
    auto* conditions = named(new QGroupBox(QStringLiteral("查询条件"), this), "GroupBox2");
    auto* row = new QHBoxLayout(conditions);
    using platform::labelFor;
    row->addWidget(labelFor(QStringLiteral("机打票号"), Edit10, conditions));
    row->addWidget(Edit10, 2);
    row->addWidget(labelFor(QStringLiteral("开票日期从"), Edit11, conditions));
    row->addWidget(Edit11, 1);
    row->addWidget(BitBtn10);
    row->addWidget(labelFor(QStringLiteral("到"), Edit12, conditions));
    row->addWidget(Edit12, 1);
    row->addWidget(BitBtn11);
    row->addWidget(labelFor(QStringLiteral("付款单位/拼音助记符"), Edit13, conditions));
    row->addWidget(Edit13, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The buttons sit right-aligned after a stretch, in the order query, reprint/edit, void,
    // delete, export.
    for (QPushButton* button : {BitBtn7, BitBtn8, voidButton, BitBtn12, BitBtn9})
        buttons->addWidget(button);

    sb1 = named(new QStatusBar(this), "sb1");
    sb1->setSizeGripEnabled(false);
    recordCount = statusPanel(QString(), false, sb1);
    amountTotal = statusPanel(QString(), false, sb1);
    sb1->addWidget(statusPanel(QStringLiteral("总记录数："), true, sb1));
    sb1->addWidget(recordCount);
    sb1->addWidget(statusPanel(QStringLiteral("总金额数："), true, sb1));
    sb1->addWidget(amountTotal);
    voidCount = statusPanel(QString(), false, sb1);
    voidCount->setObjectName(QStringLiteral("voidCount"));
    sb1->addWidget(statusPanel(QStringLiteral("作废数："), true, sb1));
    sb1->addWidget(voidCount);
    // The print state label takes the rest of the bar's width (stretch 1).
    printState = named(new QLabel(sb1), "printState");
    sb1->addWidget(printState, 1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 0);
    page->addWidget(conditions);
    page->addLayout(buttons);
    page->addWidget(DBGrid1, 1);
    page->addWidget(sb1);
}

void QueryTab::setDefaultDates() {
    const QDate today = QDate::currentDate();
    // The start is 30 days before today and the end is today, both written with
    // platform::dateText.
    Edit11->setText(platform::dateText(today.addDays(-30)));
    Edit12->setText(platform::dateText(today));
}

void QueryTab::runQuery() {
    // Clicking the button sends the query through the same guarded connection the user's click
    // takes.
    BitBtn7->click();
}

void QueryTab::BitBtn7Click() {
    // The old result goes first: a date that cannot be read leaves the grid empty.
    house_.qdjcx.clear();
    // buildInvoiceQuery throws when a date cannot be read. Because the model was cleared above,
    // the grid is then left empty instead of showing the old result.
    const query::InvoiceQuery q = query::buildInvoiceQuery(
        {Edit10->text(), Edit11->text(), Edit12->text(), Edit13->text()}, house_.store());
    const query::InvoiceSummary summary = query::runInvoiceQuery(house_, q, house_.qdjcx);
    recordCount->setText(QString::number(summary.count));
    amountTotal->setText(platform::numberText(summary.total));
    voidCount->setText(QString::number(summary.voided));
    // The current row may be different after the query, so the print state is redone.
    showPrintState();
}

// Copies every field of the current row, the status column included, into a map keyed by field
// name and emits it with copyRequested. Nothing is emitted when the model is closed or empty, or
// when no row is current.
void QueryTab::BitBtn8Click() {
    const QModelIndex current = DBGrid1->currentIndex();
    if (!house_.qdjcx.isOpen() || house_.qdjcx.rowCount() == 0 || !current.isValid())
        return;
    const QSqlRecord row = house_.qdjcx.record(current.row());
    QVariantMap invoice;
    for (int c = 0; c < row.count(); ++c)
        invoice.insert(row.fieldName(c), row.value(c));
    emit copyRequested(invoice);
}

void QueryTab::BitBtn12Click() {
    // The question is asked before the model is checked, so answering no does nothing even before
    // any query.
    if (!platform::confirm(this, QStringLiteral("您确定要删除此条记录吗？")))
        return;
    if (!house_.qdjcx.isOpen()) {
        platform::reportError(this, QStringLiteral("字段“iid”不存在：请先查询"));
        return;
    }
    // An empty result has no key: nothing is deleted, and the query runs again all the same.
    const long long iid = DBGrid1->currentValue("iid").toLongLong();
    // The position is taken before the query runs again, since the requery resets the grid.
    const QModelIndex place = DBGrid1->currentIndex();
    if (iid != 0) {
        const QString code = DBGrid1->currentValue("fpdm").toString();
        const QString number = DBGrid1->currentValue("fphm").toString();
        // A printed form's number is accounted for: the clerk may void it with the delete.
        const bool voidNumber =
            forms::wasPrinted(house_, iid) && !forms::isVoided(house_, iid) &&
            platform::confirm(this,
                              QStringLiteral("这张发票（代码 %1，号码 %2）已经打印过。\n"
                                             "是否同时把这个号码作废？（作废后号码不会再被使用）")
                                  .arg(code, number));
        std::optional<QString> reason;
        if (voidNumber) {
            reason =
                forms::ui::askReason(this, QStringLiteral("作废"), QStringLiteral("作废原因："),
                                     QStringLiteral("删除已打印的发票"));
            // Cancelling the reason dialog cancels the whole delete, so no row is removed and the
            // query does not run again.
            if (!reason)
                return;
        }
        const QString who = operatorName ? operatorName() : QString();
        // Voided and deleted in one transaction: the number is never left free in between.
        forms::deleteInvoiceAudited(house_, iid, who, reason.value_or(QString()));
    }
    // Row −1 tells requery to leave the cursor alone when no cell was current.
    requery(place.isValid() ? place.row() : -1, place.column());
}

// Runs the query again and then makes the cell at (row, column) current, clamped to the new last
// row. For example, deleting row 9 of 10 leaves 9 rows, so min(9, 8) puts the cursor on row 8.
// Deleting row 3 puts it on the row that followed.
void QueryTab::requery(int row, int column) {
    BitBtn7Click();
    // The clerk keeps her place: the row after the deleted one (or the new last row) is current.
    const int rows = house_.qdjcx.rowCount();
    if (row >= 0 && rows > 0) {
        const QModelIndex next = house_.qdjcx.index(std::min(row, rows - 1), column);
        DBGrid1->setCurrentIndex(next);
        DBGrid1->scrollTo(next);
    }
}

void QueryTab::voidClicked() {
    if (!house_.qdjcx.isOpen() || !DBGrid1->currentIndex().isValid())
        return;
    const long long iid = DBGrid1->currentValue("iid").toLongLong();
    if (iid == 0)
        return;
    const QString code = DBGrid1->currentValue("fpdm").toString();
    const QString number = DBGrid1->currentValue("fphm").toString();
    // A non-empty status column marks an invoice that is already voided, so the clerk is told so
    // and nothing changes.
    if (!DBGrid1->currentValue(query::kStatusColumn).toString().isEmpty()) {
        platform::inform(this, QStringLiteral("这张发票已经作废。"));
        return;
    }
    const std::optional<QString> reason = forms::ui::askReason(
        this, QStringLiteral("作废"),
        QStringLiteral("作废发票（代码 %1，号码 %2），作废原因：").arg(code, number));
    if (!reason)
        return;
    try {
        forms::voidInvoice(house_, iid, *reason, operatorName ? operatorName() : QString());
    } catch (const forms::FormsError& e) {
        platform::inform(this, QString::fromUtf8(e.what()));
        return;
    }
    const QModelIndex place = DBGrid1->currentIndex();
    // Running the query again refreshes the status column, the voided count and the total. The
    // voided row stays in the result, so the cursor returns to the same row.
    requery(place.row(), place.column());
}

void QueryTab::showPrintState() {
    // The label is cleared first, so an early return never leaves the previous row's text behind.
    printState->clear();
    if (!house_.qdjcx.isOpen() || !DBGrid1->currentIndex().isValid())
        return;
    const long long iid = DBGrid1->currentValue("iid").toLongLong();
    std::vector<forms::PrintLogEntry> log = forms::printLog(house_, iid);
    if (log.empty()) {
        printState->setText(QStringLiteral("未打印"));
        return;
    }
    forms::PrintLogEntry& last = log.back();
    // A job still pending when it was logged is asked about again.
    if (last.outcome == forms::JobOutcome::Pending && last.cupsJobId != 0) {
        const forms::JobOutcome now =
            forms::ui::outcomeOf(report::jobState(last.printer, last.cupsJobId));
        if (now != forms::JobOutcome::Pending && now != forms::JobOutcome::Unknown) {
            forms::setPrintOutcome(house_, last.iid, now);
            last.outcome = now;
        }
    }
    // Shows the number of prints, then the last print's minute, printer, job id ("无" when it is 0)
    // and outcome text.
    printState->setText(
        QStringLiteral("打印 %1 次，最近：%2，打印机 %3，任务 %4，%5")
            .arg(log.size())
            .arg(last.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), last.printer,
                 last.cupsJobId ? QString::number(last.cupsJobId) : QStringLiteral("无"),
                 forms::outcomeText(last.outcome)));
}

void QueryTab::BitBtn9Click() {
    // Nothing is exported before a query or from an empty result.
    if (!house_.qdjcx.isOpen() || house_.qdjcx.rowCount() == 0)
        return;
    // The export goes through chooseExportFile and openExport, so both can be replaced with hooks.
    ExportGridToExcel(*DBGrid1, house_.qdjcx, {chooseExportFile, openExport});
}

// Fills `field` with the picked date and moves the focus to `next`. A cancelled picker, or a
// pickDate that is not set, leaves the field and the focus unchanged.
void QueryTab::pickInto(QLineEdit* field, QToolButton* button, QWidget* next) {
    // The button goes whatever happens in the picker.
    struct Hide {
        QToolButton* button;
        // The destructor hides the button on every way out of pickInto.
        ~Hide() { button->hide(); }
    } hide{button};
    if (!pickDate)
        return;
    if (const auto date = pickDate(this)) {
        field->setText(platform::dateText(*date));
        next->setFocus(Qt::OtherFocusReason);
    }
}

void QueryTab::BitBtn10Click() {
    // After the start date, the focus moves to the end date field.
    pickInto(Edit11, BitBtn10, Edit12);
}

void QueryTab::BitBtn11Click() {
    // After the end date, the focus moves to the payer field.
    pickInto(Edit12, BitBtn11, Edit13);
}

bool QueryTab::eventFilter(QObject* watched, QEvent* event) {
    // filterEvent always returns false, so the watched widgets still get their focus events.
    return platform::ui::guardedEvent(this, [&] { return filterEvent(watched, event); }) ||
           QWidget::eventFilter(watched, event);
}

bool QueryTab::filterEvent(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut)
        return false;
    // Each watched widget is mapped to its date field and that field's button: Edit11 or BitBtn10
    // maps to the start pair, and anything else to the end pair.
    QLineEdit* field = watched == Edit11 || watched == BitBtn10 ? Edit11 : Edit12;
    QToolButton* button = field == Edit11 ? BitBtn10 : BitBtn11;
    // Only focus entering the field shows the button; focus entering the button itself changes
    // nothing.
    if (type == QEvent::FocusIn && watched == field) {
        button->show();
    } else if (type == QEvent::FocusOut) {
        // Leaving the field for its own button keeps the button; leaving either for anything
        // else hides it.
        QWidget* now = QApplication::focusWidget();
        if (now != button && now != field)
            button->hide();
    }
    return false;
}
