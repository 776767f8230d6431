/*
 * Older form of the query tab: a row of conditions, a grid bound to the house's qdjcx model, and a
 * status bar with count and total. Pressing 查询 assembles the row statement and the total statement
 * in place, line by line, with the same conditions and bindings. It then fetches every row into
 * the grid to count them, and reads the total with a separate statement.
 */
#include "query/query_tab.h"

#include "data/dbhouse.h"
#include "data/invoice_record.h"
#include "platform/dates.h"
#include "platform/numbers.h"
#include "platform/prompt.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using platform::named;

namespace {

// The grid's columns as the invoice record lists them (its texts are literals, so their
// data() are terminated).
std::vector<platform::GridColumn> invoiceGridColumns() {
    std::vector<platform::GridColumn> columns;
    // One grid column per invoice record column, carrying its field name, title, width and whether
    // it is shown.
    for (const data::InvoiceColumn* c : data::invoiceGridColumns())
        columns.push_back({c->name.data(), c->grid.title.data(), c->grid.width, c->grid.shown});
    return columns;
}

QLabel* statusPanel(const QString& text, bool raised, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The width is fixed at 180 pixels. The height is at least the font height plus 8, so a
    // 16-pixel font gives 24.
    label->setFixedWidth(180);
    label->setMinimumHeight(label->fontMetrics().height() + 8);
    label->setAlignment(Qt::AlignCenter);
    // Caption panels are raised and value panels sunken, so the two kinds can be told apart in the
    // bar.
    label->setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
    return label;
}

} // namespace

QueryTab::QueryTab(Tdbhouse& house, QWidget* parent) : QWidget(parent), house_(house) {
    setObjectName(QStringLiteral("TabSheet2"));
    Edit10 = named(new QLineEdit(this), "Edit10");
    Edit11 = named(new QLineEdit(this), "Edit11");
    Edit12 = named(new QLineEdit(this), "Edit12");
    Edit13 = named(new QLineEdit(this), "Edit13");
    BitBtn7 = named(new QPushButton(QStringLiteral("查询"), this), "BitBtn7");
    // The click reaches BitBtn7Click through connectGuarded.
    platform::ui::connectGuarded(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    // The grid shows house.qdjcx, the model that BitBtn7Click fills.
    DBGrid1 = named(new platform::BoundGrid(&house.qdjcx, invoiceGridColumns(), this), "DBGrid1");
    DBGrid1->setAccessibleName(QStringLiteral("查询结果"));

    auto* conditions = named(new QGroupBox(QStringLiteral("查询条件"), this), "GroupBox2");
    auto* row = new QHBoxLayout(conditions);
    using platform::labelFor;
    row->addWidget(labelFor(QStringLiteral("机打票号"), Edit10, conditions));
    row->addWidget(Edit10, 2);
    row->addWidget(labelFor(QStringLiteral("开票日期从"), Edit11, conditions));
    row->addWidget(Edit11, 1);
    row->addWidget(labelFor(QStringLiteral("到"), Edit12, conditions));
    row->addWidget(Edit12, 1);
    row->addWidget(labelFor(QStringLiteral("付款单位/拼音助记符"), Edit13, conditions));
    row->addWidget(Edit13, 2);
    row->addWidget(BitBtn7);

    sb1 = named(new QStatusBar(this), "sb1");
    sb1->setSizeGripEnabled(false);
    recordCount = statusPanel(QString(), false, sb1);
    amountTotal = statusPanel(QString(), false, sb1);
    // The panels go in the order caption, value, caption, value, so each value sits after its
    // caption.
    sb1->addWidget(statusPanel(QStringLiteral("总记录数："), true, sb1));
    sb1->addWidget(recordCount);
    sb1->addWidget(statusPanel(QStringLiteral("总金额数："), true, sb1));
    sb1->addWidget(amountTotal);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 0);
    page->addWidget(conditions);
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
    platform::guarded(this, [this] {
        QString rows = QString::fromUtf8(sql::kInvoiceQueryHead);
        QString total = QString::fromUtf8(sql::kInvoiceTotalHead);
        // :jdph is always bound. An empty field gives "%", which a LIKE matches against any code.
        Bindings bindings{{QStringLiteral(":jdph"), Edit10->text() + QLatin1Char('%')}};
        // Each condition line goes into both statements, so the total covers exactly the listed
        // rows.
        auto addLine = [&](const char* line) {
            rows += QLatin1Char('\n') + QString::fromUtf8(line);
            total += QLatin1Char('\n') + QString::fromUtf8(line);
        };
        if (!Edit11->text().isEmpty()) {
            addLine(sql::kInvoiceFromDate);
            bindings.emplace_back(QStringLiteral(":rq0"), platform::readDate(Edit11->text()));
        }
        if (!Edit12->text().isEmpty()) {
            addLine(sql::kInvoiceToDate);
            bindings.emplace_back(QStringLiteral(":rq1"), platform::readDate(Edit12->text()));
        }
        if (!Edit13->text().isEmpty()) {
            addLine(sql::kInvoicePayerLike);
            bindings.emplace_back(QStringLiteral(":fkdw"), Edit13->text() + QLatin1Char('%'));
            bindings.emplace_back(QStringLiteral(":fkdwpyzjh"), Edit13->text() + QLatin1Char('%'));
        }
        // Only the row statement gets the ordering; the total statement has none.
        rows += QLatin1Char('\n') + QString::fromUtf8(sql::kInvoiceOrder);
        house_.show(house_.qdjcx, rows, bindings);
        // Every batch is fetched, so rowCount is the size of the whole result and not only the
        // first batch.
        while (house_.qdjcx.canFetchMore())
            house_.qdjcx.fetchMore();
        recordCount->setText(QString::number(house_.qdjcx.rowCount()));
        Tdbhouse::Rows sum = house_.read(total, bindings);
        // With no summary row, the total shown is 0.
        const double amount = sum.next() ? sum.value(QStringLiteral("expr1001")).toDouble() : 0.0;
        amountTotal->setText(platform::numberText(amount));
    });
}
