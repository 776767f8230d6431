#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class Tdbhouse;

namespace data {

// True when an operator with this number has this password.
bool operatorPasswordMatches(Tdbhouse& house, const QString& number, const QString& password);

// Stores `password`, hashed, as the password of the operator with this number.
void setOperatorPassword(Tdbhouse& house, const QString& number, const QString& password);

// A new operator of the staff list.
struct NewOperator {
    QString number; // py, the number the operator logs in with
    QString name;   // zgxm
    QString type;   // bz
    QString password;
};

// Lists `op`, the password hashed, unless an operator already has its number: the check and the
// insert are one transaction, so that two seats cannot both list the same number. Returns the
// new row's key, or an invalid QVariant when the number is taken. `afterCheck`, when given, runs
// inside the transaction between the check and the insert (tests let another seat in there).
// Throws data::StatementError, data::ConflictError when other seats kept getting in the way.
QVariant addOperator(Tdbhouse& house, const NewOperator& op,
                     const std::function<void()>& afterCheck = {});

} // namespace data
