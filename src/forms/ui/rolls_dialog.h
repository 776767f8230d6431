#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TGlobal;
class Tdbhouse;

// "发票领用": the rolls (or books) of numbered forms received, recorded with code, first and last
// number, the date received and the operator; the roll this seat prints on chosen; a roll closed
// early; a blank form voided (lost or damaged paper).
class RollsDialog : public QDialog {
    Q_OBJECT
public:
    RollsDialog(TGlobal& global, Tdbhouse& house, QString operatorName, QWidget* parent = nullptr);

    // Reads the rolls again; the current row stays on the same roll.
    void reload();
    void addClicked();       // "登记"
    void useClicked();       // "本机使用此卷"
    void closeRollClicked(); // "提前结束"
    void voidBlankClicked(); // "空白发票作废"
    // The key of the roll of the current row; 0 when none.
    qint64 currentRoll() const;

    QTableWidget* rollsGrid;
    QLineEdit* codeEdit;
    QLineEdit* firstEdit;
    QLineEdit* lastEdit;
    QLineEdit* receivedEdit;
    QPushButton* addButton;
    QPushButton* useButton;
    QPushButton* closeRollButton;
    QPushButton* voidBlankButton;
    QPushButton* closeButton;
    QLabel* seatLabel;

private:
    void buildLayout();
    void showSeat();

    TGlobal& global_;
    Tdbhouse& house_;
    QString operator_;
};
