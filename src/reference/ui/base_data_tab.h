#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class TGlobal;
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

    void BitBtn24Click(); // the variables' "保存"

    platform::BoundGrid* DBGrid2; // payer units
    platform::BoundGrid* DBGrid3; // business items
    platform::BoundGrid* DBGrid4; // operators
    QLineEdit* Edit52;            // 变量1
    QLineEdit* Edit53;            // 变量2
    QLineEdit* Edit54;            // 变量3
    QPushButton* BitBtn24;

private:
    TGlobal& global_;
    Tdbhouse& house_;
};
