#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TGlobal;
class Tdbhouse;

// The login dialog "用户登陆": opens the database and lets an operator in by number and
// password. Nothing of who logged in is kept.
class TFormdl : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { LoggedIn, Exit, DataError };

    TFormdl(TGlobal& global, Tdbhouse& house, QWidget* parent = nullptr);

    // Opens the connection and fills the number list; on failure says "data error" and
    // returns false.
    bool FormShow();
    // FormShow, then the dialog modally until one of its three outcomes.
    Outcome run();
    Outcome outcome() const { return outcome_; }

    void BitBtn1Click(); // "确定"
    void BitBtn2Click(); // "退出"

    QLabel* Label1;
    QComboBox* ComboBox1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* Label3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool filterEvent(QObject* watched, QEvent* event);

    TGlobal& global_;
    Tdbhouse& house_;
    Outcome outcome_ = Outcome::Exit;
};
