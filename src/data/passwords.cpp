#include "data/passwords.h"

#include <QRegularExpression>
#include <sodium.h>
#include <stdexcept>

namespace data {
namespace {

// What hashPassword asks for, and how far a stored hash may stray from it: a later version of
// the program may tune the cost a little, never by orders of magnitude.
constexpr unsigned long long kMemoryKiB = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
constexpr unsigned long long kPasses = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr unsigned long long kMinMemoryKiB = kMemoryKiB / 2;
constexpr unsigned long long kMaxMemoryKiB = kMemoryKiB * 2;
constexpr unsigned long long kMinPasses = 1;
constexpr unsigned long long kMaxPasses = 4;

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString hashPassword(const QString& password) {
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              kPasses, kMemoryKiB * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isOurPasswordHash(const QString& stored) {
    // Salt and hash in unpadded base64: 16 bytes are 22 characters, 32 bytes 43.
    static const QRegularExpression form(QStringLiteral(
        R"(^\$argon2id\$v=19\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)"));
    const QRegularExpressionMatch match = form.match(stored);
    if (!match.hasMatch())
        return false;
    const unsigned long long memory = match.captured(1).toULongLong();
    const unsigned long long passes = match.captured(2).toULongLong();
    return memory >= kMinMemoryKiB && memory <= kMaxMemoryKiB && passes >= kMinPasses &&
           passes <= kMaxPasses;
}

bool verifyPassword(const QString& hash, const QString& password) {
    if (!isOurPasswordHash(hash))
        return false;
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

} // namespace data
