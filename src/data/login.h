#pragma once

#include <QString>

class Tdbhouse;

namespace data {

// True when an operator with this number has this password.
bool operatorPasswordMatches(Tdbhouse& house, const QString& number, const QString& password);

// Stores `password`, hashed, as the password of the operator with this number.
void setOperatorPassword(Tdbhouse& house, const QString& number, const QString& password);

} // namespace data
