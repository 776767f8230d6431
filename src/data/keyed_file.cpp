/*
 * Opens a database file through the SQLCipher driver on a connection named by a fresh UUID.
 * database() and handle() look that connection up by name, and the destructor closes and removes
 * it. A failed open removes the connection and throws OpenError.
 */
#include "data/keyed_file.h"

#include "data/errors.h"
#include "data/sqlcipher_driver.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace data {

KeyedFile::KeyedFile(const QString& path, const QString& key, Mode mode)
    : name_(QStringLiteral("keyed-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    SqlCipherDriver::registerDriver();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(SqlCipherDriver::kName), name_);
        db.setDatabaseName(path);
        db.setPassword(key);
        db.setConnectOptions(mode == Mode::Create     ? QStringLiteral("CREATE")
                             : mode == Mode::ReadOnly ? QStringLiteral("READONLY")
                                                      : QString());
        const bool ok = db.open();
        // The key is cleared from the connection once open has used it.
        db.setPassword(QString());
        if (!ok)
            failure = messageOf(db.lastError());
        // Copying and checking a whole file reads its index pages over and over; with the
        // engine's small default cache every reread is decrypted again.
        if (ok)
            QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -65536"));
    }
    if (!failure.isNull()) {
        QSqlDatabase::removeDatabase(name_);
        throw OpenError(failure);
    }
}

KeyedFile::~KeyedFile() {
    // false: look the connection up without opening it again.
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase KeyedFile::database() const {
    return QSqlDatabase::database(name_, false);
}

sqlite3* KeyedFile::handle() const {
    return engineHandle(database());
}

sqlite3* engineHandle(const QSqlDatabase& db) {
    // The driver hands the engine handle back as a void* in a QVariant; null without a driver.
    return db.driver() ? static_cast<sqlite3*>(db.driver()->handle().value<void*>()) : nullptr;
}

} // namespace data
