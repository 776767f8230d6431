// The base-data tab's saves and deletes.

#include "data/dbhouse.h"
#include "data/login.h"
#include "platform/prompt.h"
#include "platform/ui/grid.h"
#include "reference/pinyin.h"
#include "reference/ui/base_data_tab.h"
#include "reference/ui/formmmxg.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// A name as it is kept: without blanks at either end. Blanks alone are no name.
QString nameIn(const QLineEdit* field) {
    // Callers test this for emptiness, so a name of blanks alone is refused like an empty one.
    return field->text().trimmed();
}

} // namespace

// Shows the message, then puts the focus on the offending field and selects its text so that
// typing replaces it; with no field it only informs. A combo box gets its text selected only when
// it has a line edit.
void BaseDataTab::refuse(const QString& message, QWidget* field) {
    platform::inform(this, message);
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit())
        box->lineEdit()->selectAll();
}

// Clears the typed flag so that BitBtn14Click does not run this again, and fills Edit15 with the
// mnemonic only for a non-blank name, so a blank name leaves Edit15 as it was. With the header's
// example, 北京市 gives bjs.
void BaseDataTab::Edit14Exit() {
    payerNameTyped_ = false;
    if (!nameIn(Edit14).isEmpty())
        Edit15->setText(reference::PinyinInitials(Edit14->text()));
}

void BaseDataTab::BitBtn14Click() {
    // Leaving the name for the button computes its mnemonic first, however the button was
    // reached.
    if (payerNameTyped_)
        Edit14Exit();
    const QString name = nameIn(Edit14);
    if (name.isEmpty()) {
        refuse(QStringLiteral("付款单位名称不能为空！"), Edit14);
        return;
    }
    // The new row's key from lastInsertId lets the refreshed grid select the row just added.
    const QVariant iid =
        house_
            .execute(sql::kInsertPayer, {{QStringLiteral(":dwmc"), name},
                                         {QStringLiteral(":pyzjh"), Edit15->text().trimmed()}})
            .lastInsertId();
    // The grid is refreshed before showRowWhere, since the new row is not in the grid until it is
    // reloaded.
    Edit14->clear();
    Edit15->clear();
    payerNameTyped_ = false;
    Edit14->setFocus(Qt::OtherFocusReason);
    showPayers();
    DBGrid2->showRowWhere("iid", iid);
}

void BaseDataTab::BitBtn16Click() {
    const QString name = nameIn(Edit16);
    if (name.isEmpty()) {
        refuse(QStringLiteral("经营项目名称不能为空！"), Edit16);
        return;
    }
    // Only the name is trimmed; Edit46 and Edit47 are stored exactly as typed.
    const QVariant iid = house_
                             .execute(sql::kInsertItem, {{QStringLiteral(":jyxm"), name},
                                                         {QStringLiteral(":gg"), Edit46->text()},
                                                         {QStringLiteral(":dw"), Edit47->text()}})
                             .lastInsertId();
    for (QLineEdit* e : {Edit16, Edit46, Edit47})
        e->clear();
    Edit16->setFocus(Qt::OtherFocusReason);
    showItems();
    DBGrid3->showRowWhere("iid", iid);
}

// Shared by the payer and item deletes. An invalid iid means the grid has no current row, so
// nothing is asked. The row's name fills %1 of the question, and after the delete `reopen` reloads
// that grid.
void BaseDataTab::deleteCurrent(platform::BoundGrid* grid, const char* nameField,
                                const QString& question, sql::Statement statement,
                                void (BaseDataTab::*reopen)()) {
    const QVariant iid = grid->currentValue("iid");
    if (!iid.isValid())
        return;
    const QString name = grid->currentValue(nameField).toString();
    if (!platform::confirm(this, question.arg(name)))
        return;
    house_.execute(statement, {{QStringLiteral(":iid"), iid}});
    (this->*reopen)();
}

void BaseDataTab::BitBtn15Click() {
    deleteCurrent(DBGrid2, "dwmc", QStringLiteral("您确定要删除付款单位名称为：%1记录吗？"),
                  sql::kDeletePayerById, &BaseDataTab::showPayers);
}

void BaseDataTab::BitBtn17Click() {
    deleteCurrent(DBGrid3, "jyxm", QStringLiteral("您确定要删除经营项目为：%1记录吗？"),
                  sql::kDeleteItemById, &BaseDataTab::showItems);
}

// Each field pairs its text, its message and the widget to focus. The texts are not trimmed, so a
// field of blanks passes this check.
void BaseDataTab::SpeedButton17Click() {
    struct Required {
        QString text;
        const char* message;
        QWidget* focus;
    };
    const Required required[] = {{Edit17->text(), "员工姓名不能为空！", Edit17},
                                 {Edit18->text(), "员工编号不能为空！", Edit18},
                                 {ComboBox3->currentText(), "员工类型不能为空！", ComboBox3},
                                 {Edit19->text(), "登录密码不能为空！", Edit19},
                                 {Edit20->text(), "确认密码不能为空！", Edit20}};
    // The first empty field in the table's order is the one refused, and the later fields are not
    // checked.
    for (const Required& r : required) {
        if (r.text.isEmpty()) {
            refuse(QString::fromUtf8(r.message), r.focus);
            return;
        }
    }
    // The two passwords are compared only after all five fields are known to be non-empty.
    if (Edit19->text() != Edit20->text()) {
        refuse(QStringLiteral("登密码和确认密码不相同，不能保存数据！"), Edit20);
        return;
    }
    const QVariant iid = data::addOperator(
        house_, {Edit18->text(), Edit17->text(), ComboBox3->currentText(), Edit19->text()});
    // An invalid key from addOperator is reported as an employee number that is already in use.
    if (!iid.isValid()) {
        refuse(QStringLiteral("员工编号相同，不能保存！"), Edit18);
        return;
    }
    // The grid is reloaded and the new operator selected before operatorsChanged is emitted; the
    // type box is reset separately from the four cleared fields.
    showOperators();
    DBGrid4->showRowWhere("iid", iid);
    emit operatorsChanged();
    for (QLineEdit* e : {Edit18, Edit17, Edit19, Edit20})
        e->clear();
    resetOperatorType();
    Edit18->setFocus(Qt::OtherFocusReason);
}

void BaseDataTab::SpeedButton18Click() {
    const QVariant iid = DBGrid4->currentValue("iid");
    if (!iid.isValid())
        return;
    const QString name = DBGrid4->currentValue("zgxm").toString();
    if (!platform::confirm(this, QStringLiteral("您确定要删除员工姓名为：%1记录吗？").arg(name)))
        return;
    // The confirmation comes first, so the refusal for "005" is shown only after the user has
    // agreed to the delete.
    if (DBGrid4->currentValue("py").toString() == QLatin1String("005")) {
        platform::inform(this, QStringLiteral("系统超级用户不能删除!"));
        return;
    }
    // By key: another operator of the same name, and "005" above all, stays.
    house_.execute(sql::kDeleteOperatorById, {{QStringLiteral(":iid"), iid}});
    showOperators();
}

void BaseDataTab::SpeedButton25Click() {
    // Nothing happens without a current row or without a Formmmxg to hand the operator's "py"
    // value and name to.
    if (!DBGrid4->currentValue("iid").isValid() || !Formmmxg)
        return;
    const QString name = DBGrid4->currentValue("zgxm").toString();
    if (!platform::confirm(this, QStringLiteral("您确定要修改姓名为：%1的密码吗？").arg(name)))
        return;
    Formmmxg->changeFor(DBGrid4->currentValue("py").toString(), name);
}
