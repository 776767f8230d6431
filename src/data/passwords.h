#pragma once

#include <QString>

// Operator passwords are stored as argon2id hashes, never as typed.
namespace data {

// A self-describing argon2id hash string ("$argon2id$v=19$...").
QString hashPassword(const QString& password);

// True when `password` is the one `hash` was made from. A stored value that is not a hash of
// ours matches nothing.
bool verifyPassword(const QString& hash, const QString& password);

} // namespace data
