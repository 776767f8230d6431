#pragma once

#include <QSqlDriver>
#include <QSqlError>

struct sqlite3;

// A Qt SQL driver over the SQLCipher C API: an encrypted single-file database reached through
// QSqlDatabase and QSqlQuery with ":name" parameters. The database name is the file path and
// the password is the key. The file must exist unless the connect options say "CREATE".
// Every execution binds every parameter of its statement by name, and no other name: a value
// serves one execution only.
class SqlCipherDriver final : public QSqlDriver {
    Q_OBJECT
public:
    // The name under which the driver is registered with QSqlDatabase.
    static constexpr auto kName = "PIAOJU_SQLCIPHER";
    static void registerDriver();

    explicit SqlCipherDriver(QObject* parent = nullptr);
    ~SqlCipherDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host,
              int port, const QString& connectOptions) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QVariant handle() const override;

    sqlite3* connection() const { return db_; }

private:
    bool execSimple(const char* sql, const QString& what, QSqlError::ErrorType type);

    sqlite3* db_ = nullptr;
};
