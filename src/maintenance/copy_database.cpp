/*
 * Copies every kept table from one program folder's database into another folder's new, empty
 * database, each side either a file or a server, inside one transaction on the target.
 * copyDatabase opens both stores through openStore and refuses a folder or server database copied
 * onto itself. It then checks that the target is empty and, table by table, matches the column
 * lists, inserts each source row, reads the target back, compares the row count and a SHA-256
 * checksum built by addValue, and sets the target's key counter. Any failure rolls the whole
 * target back. tableChecksum gives the same checksum for one table of one folder.
 */
#include "maintenance/copy_database.h"

#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/form_tables.h"
#include "data/schema.h"
#include "data/statements.h"
#include "maintenance/verified_copy.h"
#include "platform/global.h"
#include "reference/pinyin_order.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace maintenance {

namespace {

// The column of a list of names whose pinyin sort key a server keeps in pxjz.
QString sortedName(const QString& table) {
    // Only these three tables get a sort key. Any other table gives an empty name, which matches
    // no column.
    if (table == QLatin1String("zgxxb"))
        return QStringLiteral("zgxm");
    if (table == QLatin1String("sw_dwmcb"))
        return QStringLiteral("dwmc");
    if (table == QLatin1String("sw_jyxmb"))
        return QStringLiteral("jyxm");
    return {};
}

// columnsOf drops this column, so it is never compared, copied or checksummed. On a server target
// it is computed afresh from the name column.
const QString kSortKey = QStringLiteral("pxjz");

// house owns the connection. said names the store in messages, and for servers it also tells two
// folders that point at the same database.
struct Store {
    std::unique_ptr<Tdbhouse> house = std::make_unique<Tdbhouse>();
    bool server = false;
    QString said;
};

// Opens the store a program folder's settings name. A file target that does not exist yet is
// made new and delivered first, keyed as the program in that folder will open it.
Store openStore(const QString& folder, bool target) {
    const QDir dir(folder);
    if (!dir.exists())
        throw data::OpenError(QStringLiteral("程序文件夹“%1”不存在。").arg(folder));
    const TGlobal settings(dir.filePath(QStringLiteral("piaoju")));
    const platform::DatabaseSettings database = settings.databaseSettings();
    Store store;
    if (database.driver == platform::DatabaseSettings::Driver::PostgreSql) {
        store.server = true;
        store.said = QStringLiteral("服务器 %1 端口 %2 上的数据库“%3”")
                         .arg(database.host.isEmpty() ? QStringLiteral("（本机）") : database.host)
                         .arg(database.port)
                         .arg(database.name);
        store.house->openServer(database);
        return store;
    }
    const QString path = dir.filePath(QString::fromLatin1(data::kDatabaseFileName));
    store.said = QStringLiteral("数据库文件“%1”").arg(QDir::toNativeSeparators(path));
    // A missing file is an error for the source, but for the target it is created before it is
    // opened.
    if (!QFileInfo::exists(path)) {
        if (!target)
            throw data::OpenError(QStringLiteral("程序文件夹“%1”里没有数据库文件 %2。")
                                      .arg(folder, QLatin1String(data::kDatabaseFileName)));
        data::createDeliveredDatabase(path, settings.databasePassword());
    }
    store.house->openConnection(path, settings.databasePassword());
    return store;
}

// Forward-only because rows are read once in order. A failed prepare or exec throws StatementError
// with the driver's text.
QSqlQuery run(QSqlDatabase& db, const QString& text, const Bindings& bindings = {}) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(text);
    for (const auto& [name, value] : bindings)
        query.bindValue(name, value);
    if (!ok || !query.exec())
        throw data::StatementError(data::messageOf(query.lastError()));
    return query;
}

// The first column of a statement's first row; null when there is no row.
QVariant firstValue(QSqlDatabase& db, const QString& text, const Bindings& bindings = {}) {
    QSqlQuery query = run(db, text, bindings);
    return query.next() ? query.value(0) : QVariant();
}

// The highest key a table of the store has handed out, deleted rows' keys included; 0 for none.
qint64 keyCounterOf(Store& store, const QString& table) {
    QSqlDatabase& db = store.house->democnn;
    const Bindings named = {{QStringLiteral(":tabl"), table}};
    // A file store's counter is read directly. A server's counter is first looked up by name, and
    // that name is then spliced into the statement text with arg(), so it must be a plain
    // lowercase identifier, optionally schema-qualified. For example, "public.zgxxb_iid_seq"
    // passes, while a quoted or mixed-case name is refused.
    if (!store.server)
        return firstValue(db, QString::fromLatin1(sql::kCopyFileCounter), named).toLongLong();
    const QString sequence =
        firstValue(db, QString::fromLatin1(sql::kCopyServerCounterName), named).toString();
    static const QRegularExpression plainName(
        QStringLiteral("^([a-z_][a-z0-9_]*\\.)?[a-z_][a-z0-9_]*$"));
    if (!plainName.match(sequence).hasMatch())
        throw data::OpenError(
            QStringLiteral("源数据库的表 %1 的编号不是本程序建的自动编号（计数器“%2”）。")
                .arg(table, sequence.left(40)));
    return firstValue(db, QString::fromLatin1(sql::kCopyServerCounter).arg(sequence)).toLongLong();
}

// The target's counter for a table set to `counter`: its next new row takes the key after it.
void setKeyCounter(Store& store, const QString& table, qint64 counter) {
    QSqlDatabase& db = store.house->democnn;
    const Bindings named = {{QStringLiteral(":tabl"), table}};
    if (store.server) {
        run(db, QString::fromLatin1(sql::kCopySetServerCounter),
            {named[0], {QStringLiteral(":seq"), counter}});
        return;
    }
    // On a file the old counter entry is removed first, and a new one is written only for a
    // counter above 0, so a counter of 0 leaves the table with no entry.
    run(db, QString::fromLatin1(sql::kCopyClearFileCounter), named);
    if (counter > 0)
        run(db, QString::fromLatin1(sql::kCopySetFileCounter),
            {named[0], {QStringLiteral(":seq"), counter}});
}

// Names are lowercased so that the two stores' lists can be compared as text.
QStringList columnsOf(QSqlDatabase& db, const QString& table) {
    QSqlQuery query = run(db, QString::fromLatin1(sql::kCopyColumns).arg(table));
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).toLower() != kSortKey)
            names << record.fieldName(i).toLower();
    return names;
}

qint64 countOf(QSqlDatabase& db, const QString& table) {
    QSqlQuery query = run(db, QString::fromLatin1(sql::kCopyCount).arg(table));
    return query.next() ? query.value(0).toLongLong() : 0;
}

// One value rendered the same on either store: its kind, its length and its text. Figures are
// binary on the file and exact decimals on the server, so both are rendered as the shortest
// text of 15 significant digits.
void addValue(QCryptographicHash& hash, const QVariant& value) {
    // Each value adds a kind letter, its length and a colon, then its text. For example, integer
    // 12 adds 'I' "2:" "12" and text "12" adds 'S' "2:" "12", so the two differ. The length prefix
    // keeps the values "1","23" apart from "12","3". A null adds 'N' "0:". A double 0.1 is
    // rendered as "0.1" on either store.
    QByteArray text;
    char kind = 'S';
    if (value.isNull()) {
        kind = 'N';
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            kind = 'R';
            text = QByteArray::number(value.toDouble(), 'g', 15);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            kind = 'I';
            text = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::QByteArray:
            kind = 'B';
            text = value.toByteArray();
            break;
        default:
            text = value.toString().toUtf8();
        }
    }
    hash.addData(QByteArrayView(&kind, 1));
    hash.addData(QByteArray::number(text.size()) + ':');
    hash.addData(text);
}

struct Tally {
    qint64 rows = 0;
    QByteArray checksum;
};

// Reads a table's columns in key order, adding each row to the checksum and handing it to
// `row` when given.
template <class Row>
Tally readRows(QSqlDatabase& db, const QString& table, const QStringList& columns, Row&& row) {
    QSqlQuery query =
        run(db, QString::fromLatin1(sql::kCopyRows).arg(table, columns.join(QStringLiteral(", "))));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Tally tally;
    // Values are hashed before row() is called; an exception from row() stops the read and passes
    // out.
    while (query.next()) {
        for (int i = 0; i < columns.size(); ++i)
            addValue(hash, query.value(i));
        row(query);
        ++tally.rows;
    }
    // next() also returns false on an error, so a read cut short is caught here and not taken for
    // a shorter table.
    if (query.lastError().isValid())
        throw data::StatementError(data::messageOf(query.lastError()));
    tally.checksum = hash.result();
    return tally;
}

bool ourName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// The target holds nothing of a shop's: no rows but at most the one delivered operator.
void checkEmpty(QSqlDatabase& db, const QStringList& tables, const QString& said) {
    for (const QString& table : tables) {
        const qint64 rows = countOf(db, table);
        // zgxxb may hold one row, the delivered operator, which is deleted next inside the same
        // transaction. Example: two rows in zgxxb, or one row in any other table, refuses the
        // copy.
        if (rows > (table == QLatin1String("zgxxb") ? 1 : 0))
            throw data::OpenError(
                QStringLiteral("目标%1里已经有数据（表 %2 有 %3 行）。为了不覆盖已有的数据，"
                               "只能复制到一个新建的空数据库。")
                    .arg(said, table)
                    .arg(rows));
    }
}

} // namespace

CopyOutcome copyDatabase(const QString& fromFolder, const QString& toFolder) {
    // The folders are compared as the file system resolves them, so two spellings of one folder
    // are refused.
    if (QFileInfo(fromFolder).canonicalFilePath() == QFileInfo(toFolder).canonicalFilePath())
        throw data::OpenError(QStringLiteral("源和目标是同一个程序文件夹。"));
    Store from = openStore(fromFolder, false);
    Store to = openStore(toFolder, true);
    // Two different folders may name the same server database, which only the description reveals.
    if (from.server && to.server && from.said == to.said)
        throw data::OpenError(QStringLiteral("源和目标是同一个数据库：%1。").arg(from.said));
    QSqlDatabase& source = from.house->democnn;
    QSqlDatabase& target = to.house->democnn;
    const QStringList tables = data::keptTables();
    CopyOutcome outcome{from.said, to.said, {}};

    // Every change to the target happens in this transaction: any exception rolls it back and is
    // rethrown, and a failed commit is reported as nothing stored.
    if (!target.transaction())
        throw data::StatementError(data::messageOf(target.lastError()));
    try {
        checkEmpty(target, tables, to.said);
        run(target, QString::fromLatin1(sql::kCopyDeleteDeliveredOperator));
        for (const QString& table : tables) {
            const QStringList columns = columnsOf(source, table);
            QStringList targetColumns = columnsOf(target, table);
            for (const QString& column : columns)
                if (!ourName(column))
                    throw data::OpenError(
                        QStringLiteral("源数据库的表 %1 有一列的名字不是本程序的：%2。")
                            .arg(table, column.left(40)));
            // Order matters as well as names: the same index links a column to its placeholder, to
            // the read value and to its place in the checksum.
            if (QStringList(columns).join(',') != targetColumns.join(','))
                throw data::OpenError(
                    QStringLiteral("两边的表 %1 的列不一样，两个数据库不是同一版本的本程序建的。"
                                   "请先用新版本的程序打开旧的数据库，让它升级。")
                        .arg(table));
            // Every source column passed ourName, so none is empty. On a file target nameAt is
            // therefore -1 and no sort key is written.
            const QString nameColumn = to.server ? sortedName(table) : QString();
            const int nameAt = static_cast<int>(columns.indexOf(nameColumn));
            QStringList inserted = columns;
            QStringList placeholders;
            for (int i = 0; i < columns.size(); ++i)
                placeholders << QStringLiteral(":c%1").arg(i);
            // The sort key is added last, after the copied columns, with its own placeholder.
            if (nameAt >= 0) {
                inserted << kSortKey;
                placeholders << QStringLiteral(":pxjz");
            }
            QSqlQuery insert(target);
            if (!insert.prepare(QString::fromLatin1(sql::kCopyInsert)
                                    .arg(table, inserted.join(QStringLiteral(", ")),
                                         placeholders.join(QStringLiteral(", ")))))
                throw data::StatementError(data::messageOf(insert.lastError()));
            // Rows are inserted while the source is read, and the source checksum is taken from
            // the values as read.
            const Tally read = readRows(source, table, columns, [&](const QSqlQuery& row) {
                for (int i = 0; i < columns.size(); ++i)
                    insert.bindValue(placeholders[i], row.value(i));
                if (nameAt >= 0)
                    insert.bindValue(QStringLiteral(":pxjz"),
                                     QByteArray::fromStdString(reference::pinyinSortKey(
                                         row.value(nameAt).toString().toStdString())));
                if (!insert.exec())
                    throw data::StatementError(QStringLiteral("复制表 %1 时出错：").arg(table) +
                                               data::messageOf(insert.lastError()));
            });
            // The prepared insert is released before the target is read back.
            insert.finish();
            // The target's rows are rendered again by addValue, so a value that its storage
            // changed shows up as a different checksum, and a lost or extra row shows up as a
            // different count.
            const Tally written = readRows(target, table, columns, [](const QSqlQuery&) {});
            if (written.rows != read.rows || written.checksum != read.checksum)
                throw data::StatementError(
                    QStringLiteral("复制表 %1 后核对不符：源有 %2 行，目标读回 %3 行%4。"
                                   "什么也没有存入目标。")
                        .arg(table)
                        .arg(read.rows)
                        .arg(written.rows)
                        .arg(written.checksum != read.checksum ? QStringLiteral("，校验和不同")
                                                               : QString()));
            // Keys handed out on the source and then deleted stay handed out: their voids
            // and print logs name them.
            const qint64 highest =
                firstValue(target, QString::fromLatin1(sql::kCopyHighestKey).arg(table))
                    .toLongLong();
            // The counter comes from keptKeyCounter, given the source's counter, which counts
            // deleted rows' keys, and the highest key now on the target.
            setKeyCounter(to, table, keptKeyCounter(keyCounterOf(from, table), highest));
            // The source's row count and checksum are recorded for each table.
            outcome.tables.push_back({table, read.rows, read.checksum});
        }
    } catch (...) {
        target.rollback();
        throw;
    }
    if (!target.commit())
        throw data::StatementError(QStringLiteral("提交复制的数据时出错，什么也没有存入目标：") +
                                   data::messageOf(target.lastError()));
    return outcome;
}

// The source must already exist here. Rendering and key order are the same as in the copy, so the
// result equals the checksum recorded for this table as long as its rows are unchanged.
QByteArray tableChecksum(const QString& folder, const QString& table) {
    Store store = openStore(folder, false);
    const QStringList columns = columnsOf(store.house->democnn, table);
    return readRows(store.house->democnn, table, columns, [](const QSqlQuery&) {}).checksum;
}

} // namespace maintenance
