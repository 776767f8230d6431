#pragma once

#include <QString>

// Operator passwords are stored as argon2id hashes, never as typed.
namespace data {

// A self-describing argon2id hash string ("$argon2id$v=19$...").
QString hashPassword(const QString& password);

// True when `stored` is a hash as hashPassword makes them: argon2id, version 19, one lane, a
// 16-byte salt, a 32-byte hash, and a cost near ours (32 to 128 MiB, 1 to 4 passes). A hash
// from elsewhere may ask for any cost at all; checking a password against it could take
// gigabytes and minutes, so it is never tried.
bool isOurPasswordHash(const QString& stored);

// True when `password` is the one `hash` was made from. A stored value that is not a hash of
// ours matches nothing, and costs nothing to refuse.
bool verifyPassword(const QString& hash, const QString& password);

} // namespace data
