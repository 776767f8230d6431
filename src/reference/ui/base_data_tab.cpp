/*
 * Builds and runs a tab of three side-by-side groups, each a set of fields, buttons and a grid
 * bound to one of house_'s queries: payer units, business items with three saved variables, and
 * operators. A fourth column holds two buttons that call handlers set from outside. The
 * constructor creates every control before laying any out, because the group builders and the
 * tab-order chain only place widgets that must already exist. Clicks reach member handlers through
 * guarded connections. All keyboard handling runs through one event filter driven by the
 * enterMovesTo_ map, which also watches Edit14 losing the focus. refresh reloads the three queries
 * and copies the variables back from global_.
 */
#include "reference/ui/base_data_tab.h"

#include "data/dbhouse.h"
#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/prompt.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::named;

BaseDataTab::BaseDataTab(TGlobal& global, Tdbhouse& house, QWidget* parent)
    : QWidget(parent), global_(global), house_(house) {
    setObjectName(QStringLiteral("TabSheet3"));
    // Order matters: buildLayout places these widgets and chains their tab order, so they must
    // exist first.
    buildControls();
    buildLayout();
}

void BaseDataTab::buildControls() {
    Edit14 = named(new QLineEdit(this), "Edit14");
    Edit15 = named(new QLineEdit(this), "Edit15");
    BitBtn14 = named(new QPushButton(QStringLiteral("保存"), this), "BitBtn14");
    BitBtn15 = named(new QPushButton(QStringLiteral("删除"), this), "BitBtn15");
    // Each column is a field, a header and a width in that order. DBGrid2 reads house_.qdw.
    DBGrid2 =
        named(new platform::BoundGrid(
                  &house_.qdw, {{"dwmc", "单位名称", 170}, {"pyzjh", "拼音助记符", 100}}, this),
              "DBGrid2");

    Edit16 = named(new QLineEdit(this), "Edit16");
    Edit46 = named(new QLineEdit(this), "Edit46");
    Edit47 = named(new QLineEdit(this), "Edit47");
    // Edit46 and Edit47 are named and hidden but never added to a layout or to the tab chain, so
    // they take no room and Tab never reaches them.
    Edit46->setAccessibleName(QStringLiteral("规格"));
    Edit47->setAccessibleName(QStringLiteral("单位"));
    Edit46->hide();
    Edit47->hide();
    BitBtn16 = named(new QPushButton(QStringLiteral("保存"), this), "BitBtn16");
    BitBtn17 = named(new QPushButton(QStringLiteral("删除"), this), "BitBtn17");
    // The gg and dw columns get width 0 and a false fourth value, unlike every other column in
    // this file.
    DBGrid3 = named(
        new platform::BoundGrid(
            &house_.qxmcx,
            {{"jyxm", "经营项目", 188}, {"gg", "规格", 0, false}, {"dw", "单位", 0, false}}, this),
        "DBGrid3");
    Edit52 = named(new QLineEdit(this), "Edit52");
    Edit53 = named(new QLineEdit(this), "Edit53");
    Edit54 = named(new QLineEdit(this), "Edit54");
    BitBtn24 = named(new QPushButton(QStringLiteral("保存"), this), "BitBtn24");

    Edit17 = named(new QLineEdit(this), "Edit17");
    Edit18 = named(new QLineEdit(this), "Edit18");
    Edit19 = named(new QLineEdit(this), "Edit19");
    Edit20 = named(new QLineEdit(this), "Edit20");
    // Both password fields echo as dots.
    Edit19->setEchoMode(QLineEdit::Password);
    Edit20->setEchoMode(QLineEdit::Password);
    ComboBox3 = named(new QComboBox(this), "ComboBox3");
    // Editable so a type can be typed, but with no completer and NoInsert, so typed text never
    // becomes a new entry in the list.
    ComboBox3->setEditable(true);
    ComboBox3->setCompleter(nullptr);
    ComboBox3->setInsertPolicy(QComboBox::NoInsert);
    // The second entry is an empty string, so stepping can reach a blank type.
    ComboBox3->addItems({QStringLiteral("收款员"), QString()});
    // Needs the items added just above; on an empty box index 0 does not exist.
    resetOperatorType();
    SpeedButton17 = named(new QPushButton(QStringLiteral("保存"), this), "SpeedButton17");
    SpeedButton18 = named(new QPushButton(QStringLiteral("删除"), this), "SpeedButton18");
    SpeedButton25 = named(new QPushButton(QStringLiteral("密码修改"), this), "SpeedButton25");
    DBGrid4 = named(
        new platform::BoundGrid(
            &house_.qyg, {{"zgxm", "姓名", 129}, {"py", "编号", 77}, {"bz", "类型", 70}}, this),
        "DBGrid4");
    // The key is the object name that named gave each grid just above, so this loop must follow
    // their creation.
    for (platform::BoundGrid* grid : {DBGrid2, DBGrid3, DBGrid4})
        grid->rememberWidthsAs(grid->objectName());
    DBGrid2->setAccessibleName(QStringLiteral("付款单位信息表"));
    DBGrid3->setAccessibleName(QStringLiteral("经营项目设置"));
    DBGrid4->setAccessibleName(QStringLiteral("员工表/操作员表"));
    BitBtn15->setAccessibleName(QStringLiteral("删除付款单位"));
    BitBtn17->setAccessibleName(QStringLiteral("删除经营项目"));
    SpeedButton18->setAccessibleName(QStringLiteral("删除员工"));

    using platform::ui::connectGuarded;
    // Pairs each button with a pointer to its member handler, so one loop makes all eight
    // connections.
    const std::pair<QPushButton*, void (BaseDataTab::*)()> handlers[] = {
        {BitBtn14, &BaseDataTab::BitBtn14Click},
        {BitBtn15, &BaseDataTab::BitBtn15Click},
        {BitBtn16, &BaseDataTab::BitBtn16Click},
        {BitBtn17, &BaseDataTab::BitBtn17Click},
        {BitBtn24, &BaseDataTab::BitBtn24Click},
        {SpeedButton17, &BaseDataTab::SpeedButton17Click},
        {SpeedButton18, &BaseDataTab::SpeedButton18Click},
        {SpeedButton25, &BaseDataTab::SpeedButton25Click}};
    // The handler is captured by value, so each lambda keeps its own pointer after the array goes
    // out of scope.
    for (auto [button, handler] : handlers)
        connectGuarded(button, &QPushButton::clicked, this,
                       [this, handler] { (this->*handler)(); });
    // textChanged also fires when the text is set from code, so any change to the name, typed or
    // not, sets the flag.
    connectGuarded(Edit14, &QLineEdit::textChanged, this, [this] { payerNameTyped_ = true; });

    // Enter steps through each group's fields and ends on its save button.
    enterMovesTo_ = {{Edit14, Edit15}, {Edit15, BitBtn14},     {Edit16, BitBtn16},
                     {Edit52, Edit53}, {Edit53, Edit54},       {Edit54, BitBtn24},
                     {Edit18, Edit17}, {Edit17, ComboBox3},    {ComboBox3, Edit19},
                     {Edit19, Edit20}, {Edit20, SpeedButton17}};
    // Only keys of the map get the filter. Edit14 is a key, which is also what lets its focus-out
    // reach filterEvent.
    for (const auto& [field, next] : enterMovesTo_)
        field->installEventFilter(this);
}

// setEditText is needed as well: if the index is already 0 but other text was typed,
// setCurrentIndex(0) changes nothing and the typed text would stay.
void BaseDataTab::resetOperatorType() {
    ComboBox3->setCurrentIndex(0);
    ComboBox3->setEditText(ComboBox3->itemText(0));
}

// With two entries: from "收款员" (0), Down gives 1 and Up gives ((0-1)%2+2)%2 = 1. From typed text
// (-1), Down starts at -1 and gives 0, and Up starts at 2 and gives 1. The double modulo is needed
// because C++ % keeps the sign of a negative left operand.
void BaseDataTab::stepOperatorType(int step) {
    // From a typed text that is no entry, Down starts at the first entry and Up at the last.
    const int count = ComboBox3->count();
    int index = ComboBox3->findText(ComboBox3->currentText(), Qt::MatchExactly);
    if (index < 0)
        index = step > 0 ? -1 : count;
    index = ((index + step) % count + count) % count;
    ComboBox3->setCurrentIndex(index);
    ComboBox3->setEditText(ComboBox3->itemText(index));
}

// Labels go in column 0 and fields in column 1. The grid gets stretch 1, so it takes all height
// the fields and buttons leave.
QWidget* BaseDataTab::payerGroup() {
    auto* group = named(new QGroupBox(QStringLiteral("付款单位信息表"), this), "GroupBox3");
    auto* fields = new QGridLayout;
    fields->addWidget(platform::labelFor(QStringLiteral("付款单位名称"), Edit14, group), 0, 0);
    fields->addWidget(Edit14, 0, 1);
    fields->addWidget(platform::labelFor(QStringLiteral("拼音助记符"), Edit15, group), 1, 0);
    fields->addWidget(Edit15, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn14);
    buttons->addWidget(BitBtn15);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid2, 1);
    return group;
}

QWidget* BaseDataTab::itemGroup() {
    auto* group = named(new QGroupBox(QStringLiteral("经营项目设置"), this), "GroupBox4");
    auto* fields = new QGridLayout;
    fields->addWidget(platform::labelFor(QStringLiteral("经营项目"), Edit16, group), 0, 0);
    fields->addWidget(Edit16, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn16);
    buttons->addWidget(BitBtn17);
    // The variables sit below the grid, one label and field per row, with their save button in the
    // next free row (3), aligned right.
    auto* variables = new QGridLayout;
    int row = 0;
    for (auto [label, edit] :
         {std::pair{"变量1", Edit52}, std::pair{"变量2", Edit53}, std::pair{"变量3", Edit54}}) {
        variables->addWidget(platform::labelFor(QString::fromUtf8(label), edit, group), row, 0);
        variables->addWidget(edit, row, 1);
        ++row;
    }
    variables->addWidget(BitBtn24, row, 1, Qt::AlignRight);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid3, 1);
    layout->addLayout(variables);
    return group;
}

// Rows run number, name, type, password, confirmation, the same order Enter follows through
// enterMovesTo_.
QWidget* BaseDataTab::operatorGroup() {
    auto* group = named(new QGroupBox(QStringLiteral("员工表/操作员表"), this), "GroupBox5");
    auto* fields = new QGridLayout;
    int row = 0;
    for (auto [label, field] : {std::pair<const char*, QWidget*>{"员工编号：", Edit18},
                                {"员工姓名：", Edit17},
                                {"员工类型：", ComboBox3},
                                {"登录密码：", Edit19},
                                {"确认密码：", Edit20}}) {
        fields->addWidget(platform::labelFor(QString::fromUtf8(label), field, group), row, 0);
        fields->addWidget(field, row++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton17);
    buttons->addWidget(SpeedButton18);
    buttons->addWidget(SpeedButton25);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid4, 1);
    return group;
}

// The three groups share width equally. The forms column has no stretch, so it keeps only the
// width of its buttons.
void BaseDataTab::buildLayout() {
    auto* page = new QHBoxLayout(this);
    page->addWidget(payerGroup(), 1);
    page->addWidget(itemGroup(), 1);
    page->addWidget(operatorGroup(), 1);
    // The numbered forms: their dialogs belong to another part of the program, handed in.
    auto* forms = named(new QGroupBox(QStringLiteral("发票"), this), "GroupBoxForms");
    auto* formsColumn = new QVBoxLayout(forms);
    rollsButton = named(new QPushButton(QStringLiteral("发票领用(&F)"), forms), "rollsButton");
    rollReportButton =
        named(new QPushButton(QStringLiteral("发票使用情况(&R)"), forms), "rollReportButton");
    formsColumn->addWidget(rollsButton);
    formsColumn->addWidget(rollReportButton);
    formsColumn->addStretch(1);
    page->addWidget(forms);
    // openRolls may still be empty; the check makes the click do nothing until it is set.
    platform::ui::connectGuarded(rollsButton, &QPushButton::clicked, this, [this] {
        if (openRolls)
            openRolls(this);
    });
    platform::ui::connectGuarded(rollReportButton, &QPushButton::clicked, this, [this] {
        if (openRollReport)
            openRollReport(this);
    });
    // Chains setTabOrder over consecutive pairs, so Tab follows the groups left to right, each
    // field before its buttons and grid, ending on the two form buttons.
    QWidget* previous = nullptr;
    for (QWidget* w :
         {static_cast<QWidget*>(Edit14),        static_cast<QWidget*>(Edit15),
          static_cast<QWidget*>(BitBtn14),      static_cast<QWidget*>(BitBtn15),
          static_cast<QWidget*>(DBGrid2),       static_cast<QWidget*>(Edit16),
          static_cast<QWidget*>(BitBtn16),      static_cast<QWidget*>(BitBtn17),
          static_cast<QWidget*>(DBGrid3),       static_cast<QWidget*>(Edit52),
          static_cast<QWidget*>(Edit53),        static_cast<QWidget*>(Edit54),
          static_cast<QWidget*>(BitBtn24),      static_cast<QWidget*>(Edit18),
          static_cast<QWidget*>(Edit17),        static_cast<QWidget*>(ComboBox3),
          static_cast<QWidget*>(Edit19),        static_cast<QWidget*>(Edit20),
          static_cast<QWidget*>(SpeedButton17), static_cast<QWidget*>(SpeedButton18),
          static_cast<QWidget*>(SpeedButton25), static_cast<QWidget*>(DBGrid4),
          static_cast<QWidget*>(rollsButton),   static_cast<QWidget*>(rollReportButton)}) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

// The three reloads run together in one guarded call. The variables are filled after it, outside
// the guard.
void BaseDataTab::refresh() {
    platform::guarded(this, [this] {
        showPayers();
        showItems();
        showOperators();
    });
    Edit52->setText(global_.strbl1);
    Edit53->setText(global_.strbl2);
    Edit54->setText(global_.strbl3);
}

void BaseDataTab::showPayers() {
    house_.show(house_.qdw, sql::kPayersByName);
}
void BaseDataTab::showItems() {
    house_.show(house_.qxmcx, sql::kItemsByName);
}
void BaseDataTab::showOperators() {
    house_.show(house_.qyg, sql::kOperatorsByName);
}

// The values go into global_ before save runs, so they stay changed in memory whatever save does.
// The message appears only when the guarded call returns true.
void BaseDataTab::BitBtn24Click() {
    global_.strbl1 = Edit52->text();
    global_.strbl2 = Edit53->text();
    global_.strbl3 = Edit54->text();
    if (platform::guarded(this, [this] { global_.save(); }))
        platform::inform(this, QStringLiteral("保存成功！"));
}

// All filtering runs inside guardedEvent, which returns filterEvent's answer on whether the event
// was consumed.
bool BaseDataTab::eventFilter(QObject* watched, QEvent* event) {
    return platform::ui::guardedEvent(this, [&] { return filterEvent(watched, event); });
}

bool BaseDataTab::filterEvent(QObject* watched, QEvent* event) {
    // Leaving Edit14 runs Edit14Exit. Returning false lets the line edit still handle its own
    // focus-out.
    if (watched == Edit14 && event->type() == QEvent::FocusOut) {
        // Another window or a pop-up taking the focus is not leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit14Exit();
        return false;
    }
    // Apart from Edit14's focus-out, only key presses are handled.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    // Both arrows go round the type's entries; Alt+Down still opens the list.
    if (watched == ComboBox3 && (key == Qt::Key_Up || key == Qt::Key_Down) &&
        !(keyEvent->modifiers() & Qt::AltModifier)) {
        // Consuming the arrow keeps the combo box from applying its own step on top of this one.
        stepOperatorType(key == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Enter on a widget outside the map, such as a grid, passes through untouched.
    const auto next = enterMovesTo_.find(watched);
    if (next == enterMovesTo_.end())
        return false;
    // A button target is clicked, leaving the focus on the last field; any other target takes the
    // focus as if reached by Tab. Either way Enter is consumed.
    if (auto* button = qobject_cast<QPushButton*>(next->second))
        button->click();
    else
        next->second->setFocus(Qt::TabFocusReason);
    return true;
}
