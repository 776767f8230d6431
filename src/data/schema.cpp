#include "data/schema.h"

#include "data/errors.h"
#include "data/form_tables.h"
#include "data/invoice_record.h"
#include "data/passwords.h"
#include "data/pg_driver.h"
#include "data/sqlcipher_driver.h"
#include "data/staged_database.h"
#include "data/statements.h"
#include "reference/pinyin_order.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <array>

namespace data {
namespace {

// The schema's version, kept in PRAGMA user_version. 1: the names of payers and items
// compared without regard to Latin case; 2: they compare exactly, and indexes without regard
// to case serve the prefix searches; 3: the invoice indexes carry the date and the total, so
// that the query's count and total are read from an index alone, and the payer is indexed; 4:
// the payer indexes carry the number and the date, so that a payer search is counted and paged
// from them alone; 5: the names of payers and items are indexed in pinyin order, so that their
// lists and lookups are read in that order without sorting, and the delivered operator has
// its type; 6: the payer indexes carry the total too, so that a payer search is also summed
// from them alone; 7: the numbered forms: the rolls received, the void table, the print log and
// the audit table of deleted invoices, and the invoices indexed by code and number.
constexpr int kSchemaVersion = 7;
// The first version with the tables of the numbered forms.
constexpr int kFormsVersion = 7;

struct Table {
    const char* name;
    QString columns;     // after the key
    QStringList indexes; // CREATE INDEX statements
};

QString invoiceColumns(bool staging) {
    QStringList columns;
    for (const InvoiceColumn& column : kInvoiceRecord) {
        QString definition = QString::fromLatin1(column.name.data(), column.name.size());
        definition += staging ? QStringLiteral(" TEXT")
                              : QLatin1Char(' ') + QString::fromLatin1(sqlType(column).data(),
                                                                       sqlType(column).size());
        if (!staging && column.prefixSearched)
            definition += QStringLiteral(" COLLATE NOCASE");
        columns << definition;
    }
    return columns.join(QStringLiteral(", "));
}

struct Index {
    const char* name;
    const char* on; // table and columns
    QString create() const {
        return QStringLiteral("CREATE INDEX %1 ON %2").arg(QLatin1String(name), QLatin1String(on));
    }
};

// Chosen by the plans and timings of the invoice query on a million invoices: the count and the
// total of a search by code or by dates come from one of the first two alone; a payer search
// is counted, summed and paged from the two payer indexes alone, each giving its half of the
// "or".
constexpr std::array kInvoiceIndexes = {
    Index{"sw_djb_jdph", "sw_djb (jdph, kprq, je)"},
    Index{"sw_djb_kprq", "sw_djb (kprq, jdph, je)"},
    Index{"sw_djb_fkdw", "sw_djb (fkdw, jdph, kprq, je)"},
    Index{"sw_djb_fkdwpyzjh", "sw_djb (fkdwpyzjh, jdph, kprq, je)"},
    // Who holds a code and number, the highest number of a roll used, and the numbers of a
    // roll with their dates for the roll report: each a probe or a range of this index alone.
    Index{"sw_djb_fpdm", "sw_djb (fpdm, fphm, kprq)"},
};

QStringList invoiceIndexes() {
    QStringList statements;
    for (const Index& index : kInvoiceIndexes)
        statements << index.create();
    return statements;
}

void dropInvoiceIndexes(QSqlQuery& query);

// The lists of names read in pinyin order (collation PINYIN, data/collations.h): the long ones,
// payers and items, from an index in that order.
constexpr std::array kPinyinIndexes = {
    Index{"sw_dwmcb_dwmc_pinyin", "sw_dwmcb (dwmc COLLATE PINYIN)"},
    Index{"sw_jyxmb_jyxm_pinyin", "sw_jyxmb (jyxm COLLATE PINYIN)"},
};

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The columns of a table of the numbered forms; the audit table of deleted invoices ends with
// the invoice record's.
QString formColumns(const FormTable& table) {
    QStringList columns;
    for (int i = 0; i < table.columnCount; ++i)
        columns << text(table.columns[i].name) + QLatin1Char(' ') + text(table.columns[i].type);
    if (table.name == "sw_djb_sc")
        columns << invoiceColumns(false);
    return columns.join(QStringLiteral(", "));
}

// The indexes of the tables of the numbered forms: a code and number is voided once.
QStringList formIndexes(std::string_view table) {
    if (table == "fp_lyb")
        return {QStringLiteral("CREATE INDEX fp_lyb_fpdm ON fp_lyb (fpdm, qshm)")};
    if (table == "fp_zfb")
        return {QStringLiteral("CREATE UNIQUE INDEX fp_zfb_fphm ON fp_zfb (fpdm, fphm)"),
                QStringLiteral("CREATE INDEX fp_zfb_djiid ON fp_zfb (djiid)")};
    if (table == "fp_dyrz")
        return {QStringLiteral("CREATE INDEX fp_dyrz_djiid ON fp_dyrz (djiid)"),
                QStringLiteral("CREATE INDEX fp_dyrz_fphm ON fp_dyrz (fpdm, fphm)"),
                QStringLiteral("CREATE INDEX fp_dyrz_zt ON fp_dyrz (zt)")};
    return {};
}

// A name column is compared exactly ("is this payer known") through a plain index, and
// searched by a case-insensitive prefix "like" through an index without regard to case: the
// engine serves a "like" prefix only from such an index. Pinyin initials are only searched.
// The five tables every version has.
std::vector<Table> baseTables() {
    return {
        {"zgxxb",
         QStringLiteral("py TEXT, zgxm TEXT, bz TEXT, mm TEXT"),
         {QStringLiteral("CREATE INDEX zgxxb_py ON zgxxb (py)")}},
        {"sw_dwmcb",
         QStringLiteral("dwmc TEXT, pyzjh TEXT COLLATE NOCASE, bh TEXT"),
         {QStringLiteral("CREATE INDEX sw_dwmcb_dwmc ON sw_dwmcb (dwmc)"),
          QStringLiteral("CREATE INDEX sw_dwmcb_dwmc_nocase ON sw_dwmcb (dwmc COLLATE NOCASE)"),
          kPinyinIndexes[0].create()}},
        {"sw_jyxmb",
         QStringLiteral("jyxm TEXT, pyzjh TEXT COLLATE NOCASE, gg TEXT, dw TEXT"),
         {QStringLiteral("CREATE INDEX sw_jyxmb_jyxm ON sw_jyxmb (jyxm)"),
          QStringLiteral("CREATE INDEX sw_jyxmb_jyxm_nocase ON sw_jyxmb (jyxm COLLATE NOCASE)"),
          QStringLiteral("CREATE INDEX sw_jyxmb_pyzjh ON sw_jyxmb (pyzjh)"),
          kPinyinIndexes[1].create()}},
        {"sw_djb", invoiceColumns(false), invoiceIndexes()},
        {"sw_djbdy", invoiceColumns(true), {}},
    };
}

std::vector<Table> formTables() {
    std::vector<Table> list;
    for (const FormTable& table : kFormTables)
        list.push_back({table.name.data(), formColumns(table), formIndexes(table.name)});
    return list;
}

std::vector<Table> tables() {
    std::vector<Table> list = baseTables();
    for (Table& table : formTables())
        list.push_back(std::move(table));
    return list;
}

QString createTable(const Table& table, const QString& name) {
    return QStringLiteral("CREATE TABLE %1 (iid INTEGER PRIMARY KEY AUTOINCREMENT, %2)")
        .arg(name, table.columns);
}

QString versionStatement() {
    return QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion);
}

void exec(QSqlQuery& query, const QString& statement) {
    if (!query.exec(statement))
        throw OpenError(messageOf(query.lastError()));
}

void createTablesAndIndexes(QSqlQuery& query) {
    for (const Table& table : tables()) {
        exec(query, createTable(table, QString::fromLatin1(table.name)));
        for (const QString& index : table.indexes)
            exec(query, index);
    }
    exec(query, versionStatement());
}

void fill(QSqlDatabase& db) {
    if (!db.transaction())
        throw OpenError(messageOf(db.lastError()));
    QSqlQuery query(db);
    createTablesAndIndexes(query);
    query.prepare(sql::text(sql::kInsertOperator));
    query.bindValue(QStringLiteral(":py"), QString::fromUtf8(kDeliveredOperatorNumber));
    query.bindValue(QStringLiteral(":zgxm"), QString::fromUtf8(kDeliveredOperatorName));
    query.bindValue(QStringLiteral(":bz"), QString::fromUtf8(kDeliveredOperatorType));
    query.bindValue(QStringLiteral(":mm"), hashPassword(QString::fromUtf8(kDefaultPassword)));
    if (!query.exec())
        throw OpenError(messageOf(query.lastError()));
    if (!db.commit())
        throw OpenError(messageOf(db.lastError()));
}

// Builds the table anew with the current definition and the same rows, keys and autonumber.
void rebuild(QSqlQuery& query, const Table& table) {
    const QString name = QString::fromLatin1(table.name);
    exec(query, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(name));
    const QVariant sequence = query.next() ? query.value(0) : QVariant();
    query.finish();
    exec(query, createTable(table, name + QStringLiteral("_new")));
    exec(query, QStringLiteral("INSERT INTO %1_new SELECT * FROM %1").arg(name));
    exec(query, QStringLiteral("DROP TABLE %1").arg(name));
    exec(query, QStringLiteral("ALTER TABLE %1_new RENAME TO %1").arg(name));
    exec(query, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = '%1'").arg(name));
    if (!sequence.isNull()) {
        exec(query, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('%1', %2)")
                        .arg(name)
                        .arg(sequence.toLongLong()));
    }
    for (const QString& index : table.indexes)
        exec(query, index);
}

void dropInvoiceIndexes(QSqlQuery& query) {
    for (const Index& index : kInvoiceIndexes)
        exec(query, QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index.name)));
}

// The server's form of the schema (sql::Store::Server). The same tables and columns, written
// from the same definitions: the key an identity column, figures exact decimals (numeric: a
// total of a million figures comes out to the cent), texts compared by code ("C"), as the file
// compares them. The lists of names keep the pinyin sort key of each name (pxjz,
// reference::pinyinSortKey) and are indexed by it; the case-blind prefix searches are served by
// indexes on lower(). The version is kept in the table sjkbb.
QString serverColumn(const QString& definition) {
    const QStringList words = definition.simplified().split(QLatin1Char(' '));
    const QString& type = words.value(1);
    QString server = type == QLatin1String("INTEGER") ? QStringLiteral("bigint")
                     : type == QLatin1String("REAL")  ? QStringLiteral("numeric")
                                                      : QStringLiteral("text COLLATE \"C\"");
    return words.value(0) + QLatin1Char(' ') + server;
}

QString serverColumns(const Table& table) {
    QStringList columns;
    for (const QString& definition : table.columns.split(QLatin1Char(',')))
        columns << serverColumn(definition);
    const QLatin1String name(table.name);
    if (name == QLatin1String("zgxxb") || name == QLatin1String("sw_dwmcb") ||
        name == QLatin1String("sw_jyxmb"))
        columns << QStringLiteral("pxjz bytea");
    return columns.join(QStringLiteral(", "));
}

QStringList serverIndexes(const Table& table) {
    const QLatin1String name(table.name);
    auto index = [&](const char* suffix, const char* on, bool unique = false) {
        return QStringLiteral("CREATE %1INDEX %2_%3 ON %2 (%4)")
            .arg(unique ? QStringLiteral("UNIQUE ") : QString(), name, QLatin1String(suffix),
                 QLatin1String(on));
    };
    if (name == QLatin1String("zgxxb"))
        return {index("py", "py"), index("pxjz", "pxjz")};
    if (name == QLatin1String("sw_dwmcb"))
        return {index("dwmc", "dwmc"), index("dwmc_lower", "lower(dwmc)"),
                index("pyzjh_lower", "lower(pyzjh)"), index("pxjz", "pxjz")};
    if (name == QLatin1String("sw_jyxmb"))
        return {index("jyxm", "jyxm"), index("jyxm_lower", "lower(jyxm)"),
                index("pyzjh_lower", "lower(pyzjh)"), index("pxjz", "pxjz")};
    if (name == QLatin1String("sw_djb"))
        // The code itself is kept beside its lower() form: the count and total of a code
        // prefix then read the index alone (an expression's index answers without the table's
        // rows only when it holds the column the expression is of).
        return {index("jdph", "lower(jdph), kprq, je") + QStringLiteral(" INCLUDE (jdph)"),
                index("kprq", "kprq, jdph, je"),
                index("fkdw", "lower(fkdw), jdph, kprq, je"),
                index("fkdwpyzjh", "lower(fkdwpyzjh), jdph, kprq, je"),
                index("order", "lower(jdph), iid"),
                index("fpdm", "fpdm, fphm, kprq")};
    if (name == QLatin1String("fp_lyb"))
        return {index("fpdm", "fpdm, qshm")};
    if (name == QLatin1String("fp_zfb"))
        return {index("fphm", "fpdm, fphm", true), index("djiid", "djiid")};
    if (name == QLatin1String("fp_dyrz"))
        return {index("djiid", "djiid"), index("fphm", "fpdm, fphm"), index("zt", "zt")};
    return {};
}

constexpr auto kServerVersionTable = "sjkbb";

} // namespace

QStringList serverSchemaStatements() {
    QStringList statements;
    for (const Table& table : tables()) {
        const QString name = QString::fromLatin1(table.name);
        statements << QStringLiteral("CREATE TABLE %1 (iid bigint GENERATED BY DEFAULT AS "
                                     "IDENTITY PRIMARY KEY, %2)")
                          .arg(name, serverColumns(table));
        statements << serverIndexes(table);
    }
    statements << QStringLiteral("CREATE TABLE %1 (bb integer NOT NULL)")
                      .arg(QLatin1String(kServerVersionTable));
    statements << QStringLiteral("INSERT INTO %1 (bb) VALUES (%2)")
                      .arg(QLatin1String(kServerVersionTable))
                      .arg(kSchemaVersion);
    return statements;
}

int serverSchemaVersion(const QSqlDatabase& db) {
    if (!db.tables().contains(QLatin1String(kServerVersionTable)))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT bb FROM %1").arg(QLatin1String(kServerVersionTable))))
        throw OpenError(messageOf(query.lastError()));
    return query.next() ? query.value(0).toInt() : 0;
}

void createServerSchema(QSqlDatabase& db) {
    if (!db.tables().isEmpty())
        throw OpenError(QStringLiteral("服务器上的数据库 %1 已经有表了，不能在上面新建数据库。"
                                       "请换一个空的数据库")
                            .arg(db.databaseName()));
    if (!db.transaction())
        throw OpenError(messageOf(db.lastError()));
    try {
        QSqlQuery query(db);
        for (const QString& statement : serverSchemaStatements())
            exec(query, statement);
        query.prepare(sql::text(sql::kInsertOperator, sql::Store::Server));
        query.bindValue(QStringLiteral(":py"), QString::fromUtf8(kDeliveredOperatorNumber));
        query.bindValue(QStringLiteral(":zgxm"), QString::fromUtf8(kDeliveredOperatorName));
        query.bindValue(QStringLiteral(":bz"), QString::fromUtf8(kDeliveredOperatorType));
        query.bindValue(QStringLiteral(":mm"), hashPassword(QString::fromUtf8(kDefaultPassword)));
        query.bindValue(QStringLiteral(":pxjz"), QByteArray::fromStdString(reference::pinyinSortKey(
                                                     kDeliveredOperatorName)));
        if (!query.exec())
            throw OpenError(messageOf(query.lastError()));
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw OpenError(messageOf(db.lastError()));
}

void checkServerSchema(const QSqlDatabase& db) {
    const QStringList present = db.tables();
    const int version = serverSchemaVersion(db);
    if (version == 0 && present.isEmpty())
        throw OpenError(QStringLiteral("服务器上的数据库 %1 还是空的：请先用“piaoju-admin "
                                       "new-database --server”在上面建立本程序的表")
                            .arg(db.databaseName()));
    if (version > kSchemaVersion)
        throw OpenError(QStringLiteral("服务器上的数据库 %1 是较新版本的程序建立的（版本 %2），"
                                       "本程序只认识到版本 %3：请升级本程序")
                            .arg(db.databaseName())
                            .arg(version)
                            .arg(kSchemaVersion));
    for (const Table& table : tables()) {
        if (!present.contains(QString::fromLatin1(table.name)))
            throw OpenError(QStringLiteral("数据库中没有表 %1").arg(QLatin1String(table.name)));
    }
    // Every version a server has held is the current one: the server store began with it.
    if (version < kSchemaVersion)
        throw OpenError(QStringLiteral("服务器上的数据库 %1 的版本（%2）不是本程序建立的")
                            .arg(db.databaseName())
                            .arg(version));
}

QStringList keptTables() {
    QStringList names;
    for (const Table& table : tables()) {
        if (QLatin1String(table.name) != QLatin1String("sw_djbdy"))
            names << QString::fromLatin1(table.name);
    }
    return names;
}

int currentSchemaVersion() {
    return kSchemaVersion;
}

std::vector<SchemaEntry> currentSchemaEntries() {
    // "CREATE INDEX name ON table (columns)", as Index::create and the table list write them.
    static const QRegularExpression indexForm(
        QStringLiteral(R"(^CREATE (?:UNIQUE )?INDEX (\w+) ON (\w+) )"));
    std::vector<SchemaEntry> entries;
    // The engine's own table of autonumbers, made with the first AUTOINCREMENT table.
    entries.push_back({QStringLiteral("table"), QStringLiteral("sqlite_sequence"),
                       QStringLiteral("sqlite_sequence"),
                       QStringLiteral("CREATE TABLE sqlite_sequence(name,seq)")});
    for (const Table& table : tables()) {
        const QString name = QString::fromLatin1(table.name);
        entries.push_back({QStringLiteral("table"), name, name, createTable(table, name)});
        for (const QString& index : table.indexes) {
            const QRegularExpressionMatch match = indexForm.match(index);
            Q_ASSERT(match.hasMatch());
            entries.push_back(
                {QStringLiteral("index"), match.captured(1), match.captured(2), index});
        }
    }
    return entries;
}

void createSchema(QSqlDatabase& db) {
    QSqlQuery query(db);
    createTablesAndIndexes(query);
}

void rebuildInvoiceIndexesAfter(QSqlDatabase& db, const std::function<void()>& fill) {
    QSqlQuery query(db);
    if (db.driverName() == QLatin1String(PgDriver::kName)) {
        // The server's own indexes of the invoices, built again from their definitions.
        for (const Table& table : baseTables()) {
            if (QLatin1String(table.name) != QLatin1String("sw_djb"))
                continue;
            const QStringList indexes = serverIndexes(table);
            static const QRegularExpression named(
                QStringLiteral(R"(^CREATE (?:UNIQUE )?INDEX (\w+) )"));
            for (const QString& index : indexes)
                exec(query,
                     QStringLiteral("DROP INDEX IF EXISTS %1").arg(named.match(index).captured(1)));
            fill();
            for (const QString& index : indexes)
                exec(query, index);
        }
        return;
    }
    dropInvoiceIndexes(query);
    fill();
    for (const QString& index : invoiceIndexes())
        exec(query, index);
}

void checkTables(const QSqlDatabase& db) {
    const QStringList present = db.tables();
    QSqlQuery query(db);
    const int version = query.exec(QStringLiteral("PRAGMA user_version")) && query.next()
                            ? query.value(0).toInt()
                            : 0;
    query.finish();
    // An older database gets the tables of the forms when it is upgraded.
    for (const Table& table : version >= kFormsVersion ? tables() : baseTables()) {
        if (!present.contains(QString::fromLatin1(table.name)))
            throw OpenError(QStringLiteral("数据库中没有表 %1").arg(QLatin1String(table.name)));
    }
}

void upgradeRows(QSqlDatabase& db, int version) {
    if (version < 5) {
        QSqlQuery query(db);
        query.prepare(sql::text(sql::kTypeDeliveredOperator));
        query.bindValue(QStringLiteral(":bz"), QString::fromUtf8(kDeliveredOperatorType));
        query.bindValue(QStringLiteral(":py"), QString::fromUtf8(kDeliveredOperatorNumber));
        if (!query.exec())
            throw OpenError(messageOf(query.lastError()));
    }
}

void upgradeSchema(QSqlDatabase& db) {
    QSqlQuery query(db);
    exec(query, QStringLiteral("PRAGMA user_version"));
    const int version = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    if (version >= kSchemaVersion)
        return;
    if (!db.transaction())
        throw OpenError(messageOf(db.lastError()));
    try {
        if (version < 2) {
            for (const Table& table : tables()) {
                if (QLatin1String(table.name) == QLatin1String("sw_dwmcb") ||
                    QLatin1String(table.name) == QLatin1String("sw_jyxmb"))
                    rebuild(query, table);
            }
        }
        if (version < 6) {
            dropInvoiceIndexes(query);
            for (const QString& index : invoiceIndexes())
                exec(query, index);
        } else if (version < kFormsVersion) {
            // The invoice index version 7 added, by code and number.
            exec(query, QStringLiteral("DROP INDEX IF EXISTS %1")
                            .arg(QLatin1String(kInvoiceIndexes.back().name)));
            exec(query, kInvoiceIndexes.back().create());
        }
        if (version < kFormsVersion) {
            const QStringList present = db.tables();
            for (const Table& table : formTables()) {
                // Rows that are there are kept.
                if (present.contains(QLatin1String(table.name)))
                    continue;
                exec(query, createTable(table, QString::fromLatin1(table.name)));
                for (const QString& index : table.indexes)
                    exec(query, index);
            }
        }
        if (version < 5) {
            // A list rebuilt above has them already.
            for (const Index& index : kPinyinIndexes) {
                exec(query,
                     QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index.name)));
                exec(query, index.create());
            }
        }
        upgradeRows(db, version);
        exec(query, versionStatement());
    } catch (...) {
        query.finish();
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw OpenError(messageOf(db.lastError()));
}

void createDeliveredDatabase(const QString& path, const QString& key) {
    if (key.isEmpty())
        throw OpenError(QStringLiteral("数据库密码为空，不能创建数据库：请在设置文件的 "
                                       "[Database] 节中填写 Password"));
    if (QFile::exists(path))
        throw databaseExists(path);
    // Made private and under another name first: no invoice is ever in a file others could
    // read, and the name is the database's only once the whole file is on disk.
    StagedDatabase staged = StagedDatabase::reserve(QFileInfo(path).absolutePath());
    SqlCipherDriver::registerDriver();
    const QString connection = QStringLiteral("create-") + QUuid::createUuid().toString();
    try {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QLatin1String(SqlCipherDriver::kName), connection);
        db.setDatabaseName(staged.path());
        db.setPassword(key);
        if (!db.open())
            throw OpenError(messageOf(db.lastError()));
        fill(db);
        db.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(connection);
        throw;
    }
    QSqlDatabase::removeDatabase(connection);
    staged.placeAt(path);
}

} // namespace data
