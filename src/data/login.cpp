#include "data/login.h"

#include "data/dbhouse.h"
#include "data/passwords.h"

namespace data {

bool operatorPasswordMatches(Tdbhouse& house, const QString& number, const QString& password) {
    Tdbhouse::Rows q =
        house.read(sql::kOperatorPasswordsByNumber, {{QStringLiteral(":py"), number}});
    bool match = false;
    while (!match && q.next())
        match = verifyPassword(q.value(QStringLiteral("mm")).toString(), password);
    return match;
}

} // namespace data

namespace data {

void setOperatorPassword(Tdbhouse& house, const QString& number, const QString& password) {
    house.execute(sql::kUpdateOperatorPassword, {{QStringLiteral(":mm"), hashPassword(password)},
                                                 {QStringLiteral(":py"), number}});
}

} // namespace data
