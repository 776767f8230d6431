#pragma once

#include "data/statements.h"

#include <QWidget>
#include <functional>
#include <map>

class QComboBox;
class QLineEdit;
class QPushButton;
class TGlobal;
class TFormmmxg;
class Tdbhouse;
namespace platform {
class BoundGrid;
}

// The tab "基础数据管理": payer units, business items with the three free variables of the
// QR code, and operators.
class BaseDataTab : public QWidget {
    Q_OBJECT
public:
    BaseDataTab(TGlobal& global, Tdbhouse& house, QWidget* parent = nullptr);

    // Reopens the three lists and shows the variables as last saved.
    void refresh();

    // The password dialog, made by the application at start-up.
    TFormmmxg* Formmmxg = nullptr;
    // Open the rolls dialog (发票领用) and the roll report (发票使用情况). Set by the application.
    std::function<void(QWidget* parent)> openRolls;
    std::function<void(QWidget* parent)> openRollReport;
    QPushButton* rollsButton;      // "发票领用" (Alt+F)
    QPushButton* rollReportButton; // "发票使用情况" (Alt+R)

    // Payer units.
    void Edit14Exit();
    void BitBtn14Click(); // "保存"
    void BitBtn15Click(); // "删除"
    // Business items.
    void BitBtn16Click(); // "保存"
    void BitBtn17Click(); // "删除"
    void BitBtn24Click(); // the variables' "保存"
    // Operators.
    void SpeedButton17Click(); // "保存"
    void SpeedButton18Click(); // "删除"
    void SpeedButton25Click(); // "密码修改"

    QLineEdit* Edit14; // 付款单位名称
    QLineEdit* Edit15; // 拼音助记符
    QPushButton* BitBtn14;
    QPushButton* BitBtn15;
    platform::BoundGrid* DBGrid2; // payer units

    QLineEdit* Edit16; // 经营项目
    QLineEdit* Edit46; // 规格, hidden
    QLineEdit* Edit47; // 单位, hidden
    QPushButton* BitBtn16;
    QPushButton* BitBtn17;
    platform::BoundGrid* DBGrid3; // business items
    QLineEdit* Edit52;            // 变量1
    QLineEdit* Edit53;            // 变量2
    QLineEdit* Edit54;            // 变量3
    QPushButton* BitBtn24;

    QLineEdit* Edit17;    // 员工姓名
    QLineEdit* Edit18;    // 员工编号
    QLineEdit* Edit19;    // 登录密码
    QLineEdit* Edit20;    // 确认密码
    QComboBox* ComboBox3; // 员工类型
    QPushButton* SpeedButton17;
    QPushButton* SpeedButton18;
    QPushButton* SpeedButton25;
    platform::BoundGrid* DBGrid4; // operators

signals:
    // An operator was added: the entry tab's cashier list follows.
    void operatorsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    QWidget* payerGroup();
    QWidget* itemGroup();
    QWidget* operatorGroup();
    bool filterEvent(QObject* watched, QEvent* event);
    // The type box back on its first entry, "收款员".
    void resetOperatorType();
    // The type box one entry on (1) or back (-1), round from the last entry to the first.
    void stepOperatorType(int step);
    // A refusal: the message, then the focus on the field at fault with its text selected.
    void refuse(const QString& message, QWidget* field);
    // Deletes the current row of `grid` by its key after asking `question` + its `nameField`.
    void deleteCurrent(platform::BoundGrid* grid, const char* nameField, const QString& question,
                       sql::Statement statement, void (BaseDataTab::*reopen)());
    void showPayers();
    void showItems();
    void showOperators();

    TGlobal& global_;
    Tdbhouse& house_;
    bool payerNameTyped_ = false; // Edit14 changed since its mnemonic was last computed
    std::map<QObject*, QWidget*> enterMovesTo_;
};
