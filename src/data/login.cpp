#include "data/login.h"

#include "data/dbhouse.h"
#include "data/passwords.h"

namespace data {

bool operatorPasswordMatches(Tdbhouse& house, const QString& number, const QString& password) {
    QSqlQuery& q =
        house.run(house.qcx, sql::kOperatorPasswordsByNumber, {{QStringLiteral(":py"), number}});
    bool match = false;
    while (!match && q.next())
        match = verifyPassword(q.value(0).toString(), password);
    q.finish();
    return match;
}

} // namespace data
