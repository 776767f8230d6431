/*
 * Decides whether a database file was made by this program by checking its schema version and then
 * comparing every row of its schema table with a list of every entry any version of the program
 * could have written. knownSchemaEntries builds that list from the current schema, from fixed
 * texts of older versions, from the older invoice and print staging tables built from one shared
 * column list, and from the quoted-name form that renaming a table leaves behind. checkOurSchema
 * reads the version first, then the entries, and ends with checkTables. Entries are compared
 * exactly on type, name, table and text.
 */
#include "data/schema_check.h"

#include "data/errors.h"
#include "platform/message_text.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace data {
namespace {

// Entries that older versions of the program created and that an upgrade may have left in
// place. Version 1 compared the names of payers and items without regard to case and indexed
// the invoices by number and date alone; version 3 indexed the payer without the number;
// versions 4 and 5 indexed it without the total.
// Every entry is written exactly as those versions wrote it.
constexpr const char* kEarlierInvoiceColumns =
    "jdph TEXT COLLATE NOCASE, jqbm TEXT, skdw TEXT, swdjh TEXT, kprq TEXT, sky TEXT, fwxm TEXT,"
    " je REAL, jedx TEXT, skm TEXT, fkdw TEXT COLLATE NOCASE, fkdwpyzjh TEXT COLLATE NOCASE,"
    " pm1 TEXT, gg1 TEXT, dw1 TEXT, sl1 REAL, dj1 REAL, je1 REAL,"
    " pm2 TEXT, gg2 TEXT, dw2 TEXT, sl2 REAL, dj2 REAL, je2 REAL,"
    " pm3 TEXT, gg3 TEXT, dw3 TEXT, sl3 REAL, dj3 REAL, je3 REAL,"
    " pm4 TEXT, gg4 TEXT, dw4 TEXT, sl4 REAL, dj4 REAL, je4 REAL,"
    " fphm TEXT, fkfbh TEXT, skfbh TEXT, fpdm TEXT, fphmr TEXT, fkfs TEXT, hylb TEXT";

// Mirrors SchemaEntry with plain C strings so the list of older entries can be a constexpr array;
// knownSchemaEntries converts each one.
struct Earlier {
    const char* type;
    const char* name;
    const char* table;
    const char* sql;
};

// sw_djb_fkdw and sw_djb_fkdwpyzjh each appear twice with different column lists, so either older
// form of these indexes is accepted; the comparison includes the text, so both rows are needed.
constexpr Earlier kEarlierEntries[] = {
    {"table", "sw_dwmcb", "sw_dwmcb",
     "CREATE TABLE sw_dwmcb (iid INTEGER PRIMARY KEY AUTOINCREMENT, dwmc TEXT COLLATE NOCASE, "
     "pyzjh TEXT COLLATE NOCASE, bh TEXT)"},
    {"table", "sw_jyxmb", "sw_jyxmb",
     "CREATE TABLE sw_jyxmb (iid INTEGER PRIMARY KEY AUTOINCREMENT, jyxm TEXT COLLATE NOCASE, "
     "pyzjh TEXT COLLATE NOCASE, gg TEXT, dw TEXT)"},
    {"index", "sw_djb_jdph", "sw_djb", "CREATE INDEX sw_djb_jdph ON sw_djb (jdph)"},
    {"index", "sw_djb_kprq", "sw_djb", "CREATE INDEX sw_djb_kprq ON sw_djb (kprq)"},
    {"index", "sw_djb_fkdw", "sw_djb", "CREATE INDEX sw_djb_fkdw ON sw_djb (fkdw)"},
    {"index", "sw_djb_fkdwpyzjh", "sw_djb",
     "CREATE INDEX sw_djb_fkdwpyzjh ON sw_djb (fkdwpyzjh)"},
    {"index", "sw_djb_fkdw", "sw_djb", "CREATE INDEX sw_djb_fkdw ON sw_djb (fkdw, jdph, kprq)"},
    {"index", "sw_djb_fkdwpyzjh", "sw_djb",
     "CREATE INDEX sw_djb_fkdwpyzjh ON sw_djb (fkdwpyzjh, jdph, kprq)"},
};

// For the staging table every " REAL" becomes " TEXT" and each NOCASE collation is dropped: "je
// REAL" reads "je TEXT", and "jdph TEXT COLLATE NOCASE" reads "jdph TEXT".
QString earlierInvoiceTable(bool staging) {
    QString columns = QString::fromLatin1(kEarlierInvoiceColumns);
    if (staging) {
        columns.replace(QLatin1String(" REAL"), QLatin1String(" TEXT"));
        columns.replace(QLatin1String(" COLLATE NOCASE"), QString());
    }
    return QStringLiteral("CREATE TABLE %1 (iid INTEGER PRIMARY KEY AUTOINCREMENT, %2)")
        .arg(staging ? QStringLiteral("sw_djbdy") : QStringLiteral("sw_djb"), columns);
}

// The engine rewrites the name in a table's text when the table is renamed, as an upgrade
// does with a table it rebuilt: "CREATE TABLE x_new (" becomes "CREATE TABLE \"x\" (".
QString renamedForm(const SchemaEntry& table) {
    QString sql = table.sql;
    const QString plain = QStringLiteral("CREATE TABLE %1 (").arg(table.name);
    // A text that does not start with the plain form, such as one already quoted, gives an empty
    // string, which tells the caller to add nothing for it.
    if (!sql.startsWith(plain))
        return {};
    return sql.replace(0, plain.size(), QStringLiteral("CREATE TABLE \"%1\" (").arg(table.name));
}

// Every piece of the file's own text that goes into an error message passes through here, with 80
// as the limit given to platform::quoted.
QString shortened(const QString& text) {
    return platform::quoted(text, 80);
}

} // namespace

std::vector<SchemaEntry> knownSchemaEntries() {
    std::vector<SchemaEntry> entries = currentSchemaEntries();
    for (const Earlier& e : kEarlierEntries)
        entries.push_back({QLatin1String(e.type), QLatin1String(e.name), QLatin1String(e.table),
                           QLatin1String(e.sql)});
    for (const bool staging : {false, true}) {
        const QString name = staging ? QStringLiteral("sw_djbdy") : QStringLiteral("sw_djb");
        entries.push_back({QStringLiteral("table"), name, name, earlierInvoiceTable(staging)});
    }
    // The count is taken before the loop, so renamed entries added below are not visited again,
    // and entries are reached by index because push_back may move the vector's storage.
    const size_t plainCount = entries.size();
    for (size_t i = 0; i < plainCount; ++i) {
        // Only tables get a renamed form, since renaming applies to tables that an upgrade
        // rebuilt.
        if (entries[i].type == QLatin1String("table")) {
            const QString renamed = renamedForm(entries[i]);
            if (!renamed.isEmpty())
                entries.push_back({entries[i].type, entries[i].name, entries[i].table, renamed});
        }
    }
    return entries;
}

void checkOurSchema(const QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw OpenError(messageOf(query.lastError()));
    const int version = query.value(0).toInt();
    query.finish();
    // A file whose version was never set reads 0 and is refused here, as is one written by a newer
    // program. Either way its entries are never read.
    if (version < kOldestSchemaVersion || version > currentSchemaVersion())
        throw OpenError(QStringLiteral("数据库的版本 %1 不是本程序的版本（%2 到 %3）")
                            .arg(version)
                            .arg(kOldestSchemaVersion)
                            .arg(currentSchemaVersion()));

    const std::vector<SchemaEntry> known = knownSchemaEntries();
    if (!query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master")))
        throw OpenError(messageOf(query.lastError()));
    while (query.next()) {
        const SchemaEntry entry{query.value(0).toString(), query.value(1).toString(),
                                query.value(2).toString(), query.value(3).toString()};
        // Uses the defaulted == on all four fields, so even an entry of ours whose text differs
        // only by a space counts as foreign, and the first such entry stops the check.
        if (std::ranges::find(known, entry) == known.end())
            throw OpenError(QStringLiteral("数据库中有不属于本程序的对象：%1 %2（%3）")
                                .arg(shortened(entry.type), shortened(entry.name),
                                     shortened(entry.sql)));
    }
    // next() returns false both at the end and on a read error, and this check tells the two
    // apart.
    if (query.lastError().isValid())
        throw OpenError(messageOf(query.lastError()));
    query.finish();
    // The entry check proves only that nothing foreign is present, not that all five tables exist,
    // so checkTables runs last.
    checkTables(db);
}

} // namespace data
