#include "reference/ui/base_data_tab.h"

#include "data/dbhouse.h"
#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/prompt.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::named;

BaseDataTab::BaseDataTab(TGlobal& global, Tdbhouse& house, QWidget* parent)
    : QWidget(parent), global_(global), house_(house) {
    setObjectName(QStringLiteral("TabSheet3"));
    DBGrid2 =
        named(new platform::BoundGrid(
                  &house.qdw, {{"dwmc", "单位名称", 100}, {"pyzjh", "拼音助记符", 100}}, this),
              "DBGrid2");
    DBGrid3 = named(
        new platform::BoundGrid(
            &house.qxmcx,
            {{"jyxm", "经营项目", 188}, {"gg", "规格", 0, false}, {"dw", "单位", 0, false}}, this),
        "DBGrid3");
    DBGrid4 = named(
        new platform::BoundGrid(
            &house.qyg, {{"zgxm", "姓名", 129}, {"py", "编号", 77}, {"bz", "类型", 70}}, this),
        "DBGrid4");
    DBGrid2->setAccessibleName(QStringLiteral("付款单位信息表"));
    DBGrid3->setAccessibleName(QStringLiteral("经营项目设置"));
    DBGrid4->setAccessibleName(QStringLiteral("员工表/操作员表"));
    Edit52 = named(new QLineEdit(this), "Edit52");
    Edit53 = named(new QLineEdit(this), "Edit53");
    Edit54 = named(new QLineEdit(this), "Edit54");
    BitBtn24 = named(new QPushButton(QStringLiteral("保存"), this), "BitBtn24");
    platform::ui::connectGuarded(BitBtn24, &QPushButton::clicked, this,
                                 [this] { BitBtn24Click(); });

    auto* payers = named(new QGroupBox(QStringLiteral("付款单位信息表"), this), "GroupBox3");
    auto* payerLayout = new QVBoxLayout(payers);
    payerLayout->addWidget(DBGrid2);

    auto* items = named(new QGroupBox(QStringLiteral("经营项目设置"), this), "GroupBox4");
    auto* itemLayout = new QVBoxLayout(items);
    itemLayout->addWidget(DBGrid3, 1);
    auto* variables = new QGridLayout;
    int row = 0;
    for (auto [label, edit] :
         {std::pair{"变量1", Edit52}, std::pair{"变量2", Edit53}, std::pair{"变量3", Edit54}}) {
        variables->addWidget(platform::labelFor(QString::fromUtf8(label), edit, items), row, 0);
        variables->addWidget(edit, row, 1);
        ++row;
    }
    variables->addWidget(BitBtn24, row, 1, Qt::AlignRight);
    itemLayout->addLayout(variables);

    auto* operators = named(new QGroupBox(QStringLiteral("员工表/操作员表"), this), "GroupBox5");
    auto* operatorLayout = new QVBoxLayout(operators);
    operatorLayout->addWidget(DBGrid4);

    auto* page = new QHBoxLayout(this);
    page->addWidget(payers, 1);
    page->addWidget(items, 1);
    page->addWidget(operators, 1);
}

void BaseDataTab::refresh() {
    platform::guarded(this, [this] {
        house_.show(house_.qdw, sql::kPayersByIid);
        house_.show(house_.qxmcx, sql::kItemsByIid);
        house_.show(house_.qyg, sql::kOperatorGrid);
    });
    Edit52->setText(global_.strbl1);
    Edit53->setText(global_.strbl2);
    Edit54->setText(global_.strbl3);
}

void BaseDataTab::BitBtn24Click() {
    global_.strbl1 = Edit52->text();
    global_.strbl2 = Edit53->text();
    global_.strbl3 = Edit54->text();
    if (platform::guarded(this, [this] { global_.save(); }))
        platform::inform(this, QStringLiteral("保存成功！"));
}
