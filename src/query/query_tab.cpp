#include "query/query_tab.h"

#include "data/dbhouse.h"
#include "platform/dates.h"
#include "platform/ui/grid.h"
#include "platform/numbers.h"
#include "platform/prompt.h"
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

const std::vector<platform::GridColumn> kInvoiceColumns{
    {"jdph", "机打票号", 0, false}, {"jqbm", "机器编码", 0, false}, {"skdw", "收款方名称", 133},
    {"swdjh", "主管税务机关", 80},  {"kprq", "开票日期", 80},       {"sky", "收款人", 80},
    {"pm1", "品名1", 80},           {"dj1", "单价1", 70},           {"sl1", "数量1", 70},
    {"je1", "金额1", 70},           {"pm2", "品名2", 80},           {"dj2", "单价2", 70},
    {"sl2", "数量2", 70},           {"je2", "金额2", 70},           {"pm3", "品名3", 80},
    {"dj3", "单价3", 70},           {"sl3", "数量3", 70},           {"je3", "金额3", 70},
    {"pm4", "品名4", 80},           {"dj4", "单价4", 70},           {"sl4", "数量4", 70},
    {"je4", "金额4", 70},           {"je", "合计金额", 80},         {"jedx", "", 0, false},
    {"skm", "税控码", 180},
};

QLabel* statusPanel(const QString& text, bool raised, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(180);
    label->setMinimumHeight(label->fontMetrics().height() + 8);
    label->setAlignment(Qt::AlignCenter);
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
    platform::ui::connectGuarded(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    DBGrid1 = named(new platform::BoundGrid(&house.qdjcx, kInvoiceColumns, this), "DBGrid1");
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
    Edit11->setText(platform::dateText(today.addDays(-30)));
    Edit12->setText(platform::dateText(today));
}

void QueryTab::runQuery() {
    BitBtn7->click();
}

void QueryTab::BitBtn7Click() {
    platform::guarded(this, [this] {
        QString rows = QString::fromUtf8(sql::kInvoiceQueryHead);
        QString total = QString::fromUtf8(sql::kInvoiceTotalHead);
        Bindings bindings{{QStringLiteral(":jdph"), Edit10->text() + QLatin1Char('%')}};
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
        rows += QLatin1Char('\n') + QString::fromUtf8(sql::kInvoiceOrder);
        house_.show(house_.qdjcx, rows, bindings);
        while (house_.qdjcx.canFetchMore())
            house_.qdjcx.fetchMore();
        recordCount->setText(QString::number(house_.qdjcx.rowCount()));
        QSqlQuery& sum = house_.run(house_.qsum, total, bindings);
        const double amount = sum.next() ? sum.value(QStringLiteral("expr1001")).toDouble() : 0.0;
        sum.finish();
        amountTotal->setText(platform::numberText(amount));
    });
}
