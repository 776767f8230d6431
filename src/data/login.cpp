/*
 * Operator account helpers over Tdbhouse: check a password against the stored hashes for a login
 * number, store a new hash, and add an operator. Adding checks that the number is free and inserts
 * in one transaction.
 */
#include "data/login.h"

#include "data/dbhouse.h"
#include "data/passwords.h"

namespace data {

bool operatorPasswordMatches(Tdbhouse& house, const QString& number, const QString& password) {
    Tdbhouse::Rows q =
        house.read(sql::kOperatorPasswordsByNumber, {{QStringLiteral(":py"), number}});
    bool match = false;
    // Several rows may share a number; the loop stops at the first hash that verifies.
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

namespace data {

QVariant addOperator(Tdbhouse& house, const NewOperator& op,
                     const std::function<void()>& afterCheck) {
    // Hashed once, outside the transaction: it is slow on purpose, and a run again needs the
    // same row.
    const QString hash = hashPassword(op.password);
    QVariant iid;
    house.transact([&] {
        // transact may run this lambda again, so each run starts with no key; a rerun that finds
        // the number taken returns invalid.
        iid = QVariant();
        // A taken number leaves iid invalid and inserts nothing.
        if (house.count(sql::kCountOperatorsByNumber, {{QStringLiteral(":py"), op.number}}) != 0)
            return;
        if (afterCheck)
            afterCheck();
        iid = house
                  .execute(sql::kInsertOperator, {{QStringLiteral(":py"), op.number},
                                                  {QStringLiteral(":zgxm"), op.name},
                                                  {QStringLiteral(":bz"), op.type},
                                                  {QStringLiteral(":mm"), hash}})
                  .lastInsertId();
    });
    return iid;
}

} // namespace data
