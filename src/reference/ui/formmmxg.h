#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class Tdbhouse;

// The password dialog "登录密码修改": the operator's old password, the new one twice. Made once
// at start-up and reused; its fields are emptied whenever it is shown and closed, so that no
// password waits in it for the next person at the desk.
class TFormmmxg : public QDialog {
    Q_OBJECT
public:
    explicit TFormmmxg(Tdbhouse& house, QWidget* parent = nullptr);

    // Shows the dialog modally for the operator with this number and name, which it names at
    // its top; true when the password was changed.
    bool changeFor(const QString& number, const QString& name);

    void BitBtn1Click(); // "确定"
    void BitBtn2Click(); // "返回"

    QLabel* Label4;   // whose password it is
    QLineEdit* Edit1; // 原密码
    QLineEdit* Edit2; // 新密码
    QLineEdit* Edit3; // 确认密码
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    // The operator whose password the dialog changes.
    QString number;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearFields();
    // A refusal: the message, then the focus on the field at fault with its text selected.
    void refuse(const QString& message, QLineEdit* field);

    Tdbhouse& house_;
};
