/*
 * Runs the PostgreSQL driver PgDriver against the shared test server, with the SqlCipher file
 * driver beside it where both must give the same texts. PgDriverTest::SetUp registers both
 * drivers, makes the program's role once per process and asks the server for a database owned by
 * it. connect and open then build a Connection to that database; each Connection owns a uniquely
 * named QSqlDatabase and offers run, failure and value as shorthands. The tests cover typed
 * values, binding refusals, rewriting of :name placeholders, transactions and insert ids,
 * server-side prepared statements, grid and forward-only reading, connection failures, a stopped
 * server, error classification and TLS with full certificate checks.
 */
#include "data/errors.h"
#include "data/pg_driver.h"
#include "data/pg_result.h"
#include "data/server_errors.h"
#include "data/sqlcipher_driver.h"

#include "support/postgres_server.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The role every server connection logs in as; SetUp creates it with kPassword.
constexpr auto kRole = "piaoju_app";
// The role's password; the connection-failure test checks that it does not appear in error text.
constexpr auto kPassword = "Zq7-secret-Kw4";

using Values = std::vector<std::pair<QString, QVariant>>;

// A connection of the test's own, removed with it.
class Connection {
public:
    Connection(const QString& driver, const std::function<void(QSqlDatabase&)>& setUp)
        : name_(QUuid::createUuid().toString()) {
        db = QSqlDatabase::addDatabase(driver, name_);
        setUp(db);
        opened = db.open();
    }
    ~Connection() {
        db.close();
        // db is reset before removeDatabase so that no handle to the named connection is still
        // held when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Prepares, binds and runs; the query's error is the test's failure.
    QSqlQuery run(const QString& sql, const Values& values = {}) {
        QSqlQuery query(db);
        // A failed prepare or exec is recorded as a test failure, but the query is still returned
        // and the test goes on.
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const auto& [name, value] : values)
            query.bindValue(name, value);
        EXPECT_TRUE(query.exec()) << sql.toStdString() << ": "
                                  << query.lastError().text().toStdString();
        return query;
    }
    // Runs and returns the error (none when it ran).
    QSqlError failure(const QString& sql, const Values& values = {}) {
        QSqlQuery query(db);
        if (!query.prepare(sql))
            return query.lastError();
        for (const auto& [name, value] : values)
            query.bindValue(name, value);
        // An invalid QSqlError, whose isValid is false, stands for success.
        return query.exec() ? QSqlError() : query.lastError();
    }
    QVariant value(const QString& sql, const Values& values = {}) {
        QSqlQuery query = run(sql, values);
        // The first column of the first row, or an invalid QVariant when the statement gave no
        // row.
        return query.next() ? query.value(0) : QVariant();
    }

    QSqlDatabase db;
    bool opened = false;

private:
    QString name_;
};

class PgDriverTest : public testing::Test {
protected:
    static PostgresServer& server() { return PostgresServer::shared(); }

    void SetUp() override {
        // Registering both drivers by name lets Connection choose either through
        // QSqlDatabase::addDatabase.
        PgDriver::registerDriver();
        SqlCipherDriver::registerDriver();
        // A function-local static is initialised once per process, so only the first test's SetUp
        // creates the role.
        static const bool roleMade = [] {
            server().createRole(QLatin1String(kRole), QLatin1String(kPassword));
            return true;
        }();
        (void)roleMade;
        // The name the server gives back is kept for this test's connections.
        database_ = server().createDatabase(QStringLiteral("pgdriver"), QLatin1String(kRole));
    }

    // A connection through the server's socket, as the program's role.
    std::unique_ptr<Connection> connect(const QString& options = {},
                                        const QString& password = QLatin1String(kPassword),
                                        const QString& database = {}) {
        // The lambda reads options, password and database by reference; Connection calls it inside
        // its constructor, while they are still in scope.
        auto c =
            std::make_unique<Connection>(QLatin1String(PgDriver::kName), [&](QSqlDatabase& db) {
                // A socket folder given as host name makes libpq connect through the server's
                // local socket rather than TCP.
                db.setHostName(server().socketFolder());
                db.setPort(server().port());
                db.setDatabaseName(database.isEmpty() ? database_ : database);
                db.setUserName(QLatin1String(kRole));
                db.setPassword(password);
                db.setConnectOptions(options);
            });
        return c;
    }

    std::unique_ptr<Connection> open() {
        auto c = connect();
        // EXPECT rather than ASSERT: a failed open is reported with its message, and the caller
        // still gets the connection.
        EXPECT_TRUE(c->opened) << data::messageOf(c->db.lastError()).toStdString();
        return c;
    }

    QString database_;
};

TEST_F(PgDriverTest, ValuesRoundTripWithTheirTypes) {
    auto c = open();
    c->run(QStringLiteral("create table v(k int primary key, t text, i int, l bigint, d float8, "
                          "n numeric, b bool, y bytea, dt date, ts timestamp)"));
    const QString insert = QStringLiteral("insert into v values(:k, :t, :i, :l, :d, :n, :b, :y, "
                                          ":dt, :ts)");
    struct Case {
        QVariant t, d;
    };
    // Texts that look like SQL stay data, as do quotes, backslashes and placeholders.
    const Case cases[] = {
        {QStringLiteral("王记食品店"), 0.1},
        {QString(""), 1e-7},
        {QStringLiteral("x'); drop table v; --"), 12345678.905},
        {QStringLiteral("\\ \\' $1 :t ?"), -0.0},
        {QVariant(QMetaType(QMetaType::QString)), std::numeric_limits<double>::max()},
    };
    // The explicit length 5 keeps the bytes after the first zero byte, and bytea must return all
    // of them.
    const QByteArray bytes("a\0b\xff\0", 5);
    // Row k takes case k; i gets the smallest int, written as -2147483647 - 1 because 2147483648
    // does not fit an int literal, and l the largest 64-bit value.
    for (int k = 0; k < 5; ++k) {
        c->run(insert, {{":k", k},
                        {":t", cases[k].t},
                        {":i", -2147483647 - 1},
                        {":l", std::numeric_limits<qlonglong>::max()},
                        {":d", cases[k].d},
                        {":n", cases[k].d},
                        {":b", k % 2 == 0},
                        {":y", bytes},
                        {":dt", QDate(2026, 2, 28)},
                        {":ts", QDateTime(QDate(2026, 2, 28), QTime(23, 59, 58))}});
    }
    // Row 9 has only its key, so every other column is SQL NULL; it is read after the five bound
    // rows.
    c->run(QStringLiteral("insert into v(k) values(9)"));
    QSqlQuery q = c->run(QStringLiteral("select * from v order by k"));
    for (int k = 0; k < 5; ++k) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(QStringLiteral("t")), cases[k].t) << k;
        // A null and an empty QString compare equal as values, so nullness is checked on its own:
        // the empty text must not turn null, nor the null turn empty.
        EXPECT_EQ(q.value(QStringLiteral("t")).isNull(), cases[k].t.isNull()) << k;
        const double d = q.value(QStringLiteral("d")).toDouble();
        EXPECT_EQ(d, cases[k].d.toDouble()) << k;
        // -0.0 and 0.0 compare equal, so signbit checks that the negative zero of the fourth case
        // survives.
        EXPECT_EQ(std::signbit(d), std::signbit(cases[k].d.toDouble())) << k;
        if (k < 4) { // numeric keeps the decimal text exactly
            EXPECT_EQ(q.value(QStringLiteral("n")).toDouble(), cases[k].d.toDouble()) << k;
        }
        EXPECT_EQ(q.value(QStringLiteral("i")), QVariant(-2147483647 - 1));
        EXPECT_EQ(q.value(QStringLiteral("l")), QVariant(std::numeric_limits<qlonglong>::max()));
        EXPECT_EQ(q.value(QStringLiteral("b")), QVariant(k % 2 == 0));
        EXPECT_EQ(q.value(QStringLiteral("y")), QVariant(bytes));
        // Dates and timestamps come back as ISO text, not as QDate or QDateTime.
        EXPECT_EQ(q.value(QStringLiteral("dt")), QVariant(QStringLiteral("2026-02-28")));
        EXPECT_EQ(q.value(QStringLiteral("ts")), QVariant(QStringLiteral("2026-02-28 23:59:58")));
    }
    // Five bound rows plus row 9; count(*) comes back as a 64-bit integer.
    EXPECT_EQ(c->value(QStringLiteral("select count(*) from v")), QVariant(qlonglong(6)));
    // SQL null is a null of the column's type.
    ASSERT_TRUE(q.next());
    // Each null keeps its column's type, both in the value and in the record's field, and a date
    // is a QString here as its values were.
    const std::pair<const char*, QMetaType::Type> nulls[] = {
        {"t", QMetaType::QString},    {"i", QMetaType::Int},     {"l", QMetaType::LongLong},
        {"d", QMetaType::Double},     {"n", QMetaType::Double},  {"b", QMetaType::Bool},
        {"y", QMetaType::QByteArray}, {"dt", QMetaType::QString}};
    for (const auto& [column, type] : nulls) {
        const QVariant v = q.value(QLatin1String(column));
        EXPECT_TRUE(v.isNull()) << column;
        EXPECT_EQ(v.typeId(), type) << column;
        EXPECT_EQ(q.record().field(QLatin1String(column)).metaType().id(), type) << column;
    }
}

// The same refusals, word for word, from both drivers.
TEST_F(PgDriverTest, BindingRefusalsAreTheFileStoresOwn) {
    QTemporaryDir folder;
    // A SqlCipher file in a temporary folder, created on open because of the CREATE option.
    auto file =
        std::make_unique<Connection>(QLatin1String(SqlCipherDriver::kName), [&](QSqlDatabase& db) {
            db.setDatabaseName(folder.filePath("t.db"));
            db.setPassword(QStringLiteral("key"));
            db.setConnectOptions(QStringLiteral("CREATE"));
        });
    ASSERT_TRUE(file->opened);
    auto server = open();
    const QString insert = QStringLiteral("insert into payer(dwmc, pyzjh) values(:dwmc, :pyzjh)");
    struct Case {
        Values values;
        const char* message;
    };
    const Case cases[] = {
        {{{":dwmc", "甲"}, {":pyzjh", "J"}, {":fkdw", "x"}}, "参数 :fkdw 在语句中不存在"},
        {{{":dwmc", "甲"}}, "参数 :pyzjh 没有绑定值"},
        {{{":dwmc", "甲"}, {":pyzj", "J"}}, "参数 :pyzj 在语句中不存在"},
        {{}, "参数 :dwmc 没有绑定值"},
    };
    // Both stores get the same table and the same cases, so any text that differs is reported with
    // the driver's name.
    for (Connection* c : {file.get(), server.get()}) {
        const std::string driver = c->db.driverName().toStdString();
        c->run(QStringLiteral("create table payer(dwmc text unique, pyzjh text)"));
        for (const Case& k : cases)
            EXPECT_EQ(c->failure(insert, k.values).databaseText(), QString::fromUtf8(k.message))
                << driver;
        // A value serves one execution: running the statement again binds it again.
        QSqlQuery q = c->run(insert, {{":dwmc", "甲"}, {":pyzjh", "J"}});
        EXPECT_FALSE(q.exec()) << driver;
        EXPECT_EQ(q.lastError().databaseText(), QStringLiteral("参数 :dwmc 没有绑定值")) << driver;
        // Values by position where the statement has no parameter.
        QSqlQuery p(c->db);
        ASSERT_TRUE(p.prepare(QStringLiteral("select count(*) from payer")));
        p.addBindValue(1);
        // A positional value on a statement with no parameters is refused with both counts; the
        // refused executions leave only the one row from the run above.
        EXPECT_FALSE(p.exec());
        EXPECT_EQ(p.lastError().databaseText(), QStringLiteral("语句有 0 个参数，绑定了 1 个值"))
            << driver;
        EXPECT_EQ(c->value(QStringLiteral("select count(*) from payer")).toInt(), 1) << driver;
        // A duplicate is told as such by either store; only the server's has a SQLSTATE.
        const QSqlError duplicate = c->failure(insert, {{":dwmc", "甲"}, {":pyzjh", "J"}});
        EXPECT_TRUE(data::isUniqueViolation(duplicate)) << driver;
        EXPECT_FALSE(data::isRetryable(duplicate) || data::isConnectionLost(duplicate)) << driver;
        // sqlState is empty exactly for the file store, so recognising a duplicate there does not
        // rest on a SQLSTATE.
        EXPECT_EQ(data::sqlState(duplicate).isEmpty(), c == file.get()) << driver;
    }
}

TEST_F(PgDriverTest, PlaceholdersAreReadOnlyOutsideLiteralsCommentsAndCasts) {
    struct Case {
        const char* sql;
        const char* text;
        QStringList names;
    };
    // Each case gives the source, the text sent and the distinct names in first-seen order. A
    // repeated :a reuses $1. Nothing inside quotes, E'' strings with backslash escapes, quoted
    // identifiers, line comments, nested block comments or dollar quotes counts, and :: is a cast.
    // In x[1:2] the slice stays, while in a$b:c the $ belongs to the name and :c becomes $1.
    const Case cases[] = {
        {"select :a, :b, :a", "select $1, $2, $1", {":a", ":b"}},
        {"select ':a', 'it''s :b', E'\\' :c', :d",
         "select ':a', 'it''s :b', E'\\' :c', $1",
         {":d"}},
        {"select \":a\"\"b\" from t where x = :x_1",
         "select \":a\"\"b\" from t where x = $1",
         {":x_1"}},
        {"select :v::text -- :c\n, 1 /* :e /* :f */ :g */",
         "select $1::text -- :c\n, 1 /* :e /* :f */ :g */",
         {":v"}},
        {"select $$ :a $$, $tag$ :b $tag$, :c", "select $$ :a $$, $tag$ :b $tag$, $1", {":c"}},
        {"select a$b:c, x[1:2]", "select a$b$1, x[1:2]", {":c"}},
        {"select :名称", "select $1", {":名称"}},
    };
    for (const Case& k : cases) {
        const data::ServerStatement s = data::serverStatement(QString::fromUtf8(k.sql));
        EXPECT_EQ(s.text, QByteArray(k.text)) << k.sql;
        EXPECT_EQ(s.names, k.names) << k.sql;
        EXPECT_TRUE(s.problem.isEmpty()) << k.sql;
    }
    // A hand-written $1 is refused with a problem text rather than passed through.
    EXPECT_EQ(data::serverStatement(QStringLiteral("select $1")).problem,
              QStringLiteral("语句中的 $1 不能用：参数请写成 :名称"));

    auto c = open();
    // On the server, :c is bound once and used twice: :c::text gives 7 and :c || 'x' gives 7x,
    // while ':a', $$:b$$ and the commented :d stay as they are.
    QSqlQuery q = c->run(QStringLiteral("select ':a' as s, $$:b$$ as d, :c::text as c, :c || 'x' "
                                        "-- :d\n"),
                         {{":c", "7"}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral(":a"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral(":b"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("7"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("7x"));
}

TEST_F(PgDriverTest, TransactionsCountsAndInsertIds) {
    auto c = open();
    c->run(QStringLiteral("create table p(iid int generated always as identity primary key, "
                          "dwmc text)"));
    c->run(QStringLiteral("create table plain(dwmc text)"));
    const QString insert = QStringLiteral("insert into p(dwmc) values(:dwmc)");
    ASSERT_TRUE(c->db.transaction());
    // The ids 1 and 2 come from p's identity column and are read while the transaction is still
    // open.
    EXPECT_EQ(c->run(insert, {{":dwmc", "甲"}}).lastInsertId(), QVariant(qlonglong(1)));
    EXPECT_EQ(c->run(insert, {{":dwmc", "乙"}}).lastInsertId(), QVariant(qlonglong(2)));
    // A table without a sequence has no insert id, and asking leaves the transaction whole.
    QSqlQuery plain = c->run(QStringLiteral("insert into plain values('x')"));
    EXPECT_EQ(plain.numRowsAffected(), 1);
    EXPECT_FALSE(plain.lastInsertId().isValid());
    // Commit succeeds after the plain table was asked for an insert id, so that lookup did not
    // spoil the transaction.
    ASSERT_TRUE(c->db.commit()) << c->db.lastError().text().toStdString();

    ASSERT_TRUE(c->db.transaction());
    c->run(insert, {{":dwmc", "丙"}});
    ASSERT_TRUE(c->db.rollback());
    // The rolled-back 丙 leaves p with its two committed rows.
    EXPECT_EQ(c->value(QStringLiteral("select count(*) from p")).toInt(), 2);
    // An insert id is that of the last statement only.
    QSqlQuery first = c->run(insert, {{":dwmc", "丁"}});
    c->run(insert, {{":dwmc", "戊"}});
    // first's id is no longer given once 戊 was inserted after it.
    EXPECT_FALSE(first.lastInsertId().isValid());

    // Four rows: 甲, 乙, 丁 and 戊.
    EXPECT_EQ(
        c->run(QStringLiteral("update p set dwmc = dwmc || '!' where iid > 0")).numRowsAffected(),
        4);
    EXPECT_EQ(
        c->run(QStringLiteral("delete from p where iid = :iid"), {{":iid", 999}}).numRowsAffected(),
        0);

    // A statement that failed inside a transaction makes its COMMIT a failure, never a save.
    ASSERT_TRUE(c->db.transaction());
    c->run(QStringLiteral("insert into plain values('y')"));
    // The failing insert leaves the transaction in the server's failed state. COMMIT then reports
    // 25P02 with a Chinese explanation, and the 'y' row is lost, leaving the one 'x'.
    EXPECT_TRUE(c->failure(QStringLiteral("insert into nosuch values(1)")).isValid());
    EXPECT_FALSE(c->db.commit());
    EXPECT_EQ(data::sqlState(c->db.lastError()), QStringLiteral("25P02"));
    EXPECT_TRUE(data::messageOf(c->db.lastError()).startsWith(QStringLiteral("前面的操作出错")));
    EXPECT_EQ(c->value(QStringLiteral("select count(*) from plain")).toInt(), 1);
}

TEST_F(PgDriverTest, StatementsArePreparedOnceAndDeallocated) {
    auto c = open();
    // pg_prepared_statements lists this session's prepared statements, the counting one among
    // them.
    const QString count = QStringLiteral("select count(*) from pg_prepared_statements");
    {
        QSqlQuery q(c->db);
        ASSERT_TRUE(q.prepare(QStringLiteral("select :n + 1")));
        for (int n = 0; n < 3; ++n) {
            q.bindValue(QStringLiteral(":n"), n);
            ASSERT_TRUE(q.exec());
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), n + 1);
        }
        // This statement's own, and the counting one.
        EXPECT_EQ(c->value(count).toInt(), 2);
    }
    // Destroying q deallocates its statement, leaving only the counting one.
    EXPECT_EQ(c->value(count).toInt(), 1);
    // Inside a transaction, left until it ends.
    ASSERT_TRUE(c->db.transaction());
    // This run's QSqlQuery is already destroyed, yet its statement stays listed until the commit.
    c->run(QStringLiteral("select 1"));
    EXPECT_EQ(c->value(count).toInt(), 2);
    ASSERT_TRUE(c->db.commit());
    EXPECT_EQ(c->value(count).toInt(), 1);
}

TEST_F(PgDriverTest, AGridReadsANonForwardResult) {
    auto c = open();
    c->run(QStringLiteral("create table g as select i, '单位' || i as dwmc "
                          "from generate_series(1, 1000) i"));
    QSqlQuery q(c->db);
    ASSERT_TRUE(q.prepare(QStringLiteral("select i, dwmc from g where i >= :from order by i")));
    q.bindValue(QStringLiteral(":from"), 1);
    ASSERT_TRUE(q.exec());
    QSqlQueryModel model;
    // The query is not forward-only, so the model can read row 999 and then go back to row 0;
    // rowCount gives all 1000 rows without calls to fetchMore.
    model.setQuery(std::move(q));
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.index(999, 1).data(), QVariant(QStringLiteral("单位1000")));
    EXPECT_EQ(model.index(0, 0).data(), QVariant(1));
    EXPECT_EQ(model.record().fieldName(1), QStringLiteral("dwmc"));
}

// A forward-only reading holds one row at a time; other statements may run in the middle of it.
TEST_F(PgDriverTest, AForwardOnlyReadingTakesRowsOneAtATime) {
    auto c = open();
    c->run(QStringLiteral(
        "create table s as select i, '单位' || i as t from generate_series(1, 2000) i"));
    auto forward = [&](const QString& sql) {
        auto q = std::make_unique<QSqlQuery>(c->db);
        // Set before exec, so the result is read forward only and its size is reported as -1.
        q->setForwardOnly(true);
        EXPECT_TRUE(q->prepare(sql));
        q->bindValue(QStringLiteral(":from"), 1);
        EXPECT_TRUE(q->exec()) << q->lastError().text().toStdString();
        return q;
    };
    auto read = forward(QStringLiteral("select i, t from s where i >= :from order by i"));
    EXPECT_EQ(read->size(), -1);
    int n = 0;
    while (read->next()) {
        ++n;
        ASSERT_EQ(read->value(0).toInt(), n);
        ASSERT_EQ(read->value(1).toString(), QStringLiteral("单位%1").arg(n));
        // At row 1000, in the middle of the reading, a count, a transaction and an insert run on
        // the same connection. Reading then goes on through row 2000, and the inserted row 0 falls
        // outside i >= 1.
        if (n == 1000) {
            EXPECT_EQ(c->value(QStringLiteral("select count(*) from s")).toInt(), 2000);
            ASSERT_TRUE(c->db.transaction());
            c->run(QStringLiteral("insert into s values(0, 'x')"));
            ASSERT_TRUE(c->db.commit());
        }
    }
    EXPECT_EQ(n, 2000);
    EXPECT_FALSE(read->lastError().isValid());

    // An answer left half read does not hold the connection.
    auto half = forward(QStringLiteral("select i from s where i >= :from"));
    ASSERT_TRUE(half->next());
    // Dropping the half-read query frees the connection for the next count, which sees 2001 rows.
    half.reset();
    EXPECT_EQ(c->value(QStringLiteral("select count(*) from s")).toInt(), 2001);

    // An error after the first rows ends the reading and says why.
    auto failing = forward(QStringLiteral("select 1 / (1500 - i) from s where i >= :from"));
    int rows = 0;
    while (failing->next())
        ++rows;
    // Division by zero comes at i = 1500, after rows 1 to 1499 were read. The reading ends with
    // the division-by-zero SQLSTATE 22012, and the connection still answers afterwards.
    EXPECT_EQ(rows, 1499);
    EXPECT_EQ(data::sqlState(failing->lastError()), QStringLiteral("22012"));
    EXPECT_EQ(c->value(QStringLiteral("select 1")).toInt(), 1);
}

// A port that accepts a connection and never answers.
class SilentPort {
public:
    SilentPort() {
        // Binding to port 0 lets the system pick a free loopback port, which getsockname then
        // reads. The socket listens, so the system completes connections, but nothing accepts or
        // answers them.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        listen(fd_, 4);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~SilentPort() { close(fd_); }
    int port = 0;

private:
    int fd_ = -1;
};

TEST_F(PgDriverTest, FailedConnectionsAreSaidInChineseWithTheReason) {
    SilentPort silent;
    int closedPort = 0;
    {
        SilentPort closing; // a port nothing listens on once it is closed
        closedPort = closing.port;
    }
    struct Case {
        const char* what;
        std::function<void(QSqlDatabase&)> setUp;
        const char* said;
        const char* reason;
    };
    const QString badPassword = QStringLiteral("Wrong-pass-991");
    // Each case changes one setting of an otherwise working connection. said is the explanation
    // expected in the message and reason the engine's own words; an empty reason checks nothing,
    // since every string contains the empty one.
    const Case cases[] = {
        {"wrong password", [&](QSqlDatabase& db) { db.setPassword(badPassword); },
         "用户名或密码不对", "password authentication failed"},
        {"no database", [](QSqlDatabase& db) { db.setDatabaseName(QStringLiteral("nosuch")); },
         "服务器上没有这个数据库", "\"nosuch\" does not exist"},
        {"refused",
         [&](QSqlDatabase& db) {
             db.setHostName(QStringLiteral("127.0.0.1"));
             db.setPort(closedPort);
         },
         "服务器上没有运行数据库，连接被拒绝", ""}, // libpq's reason is in the test's language
        {"timeout",
         [&](QSqlDatabase& db) {
             db.setHostName(QStringLiteral("127.0.0.1"));
             db.setPort(silent.port);
             // connect_timeout=1 limits waiting on the silent port to one second, the time the
             // expected message names.
             db.setConnectOptions(QStringLiteral("connect_timeout=1;sslmode=disable"));
         },
         "1 秒内没有回应（连接超时）", ""},
        {"unknown option",
         [](QSqlDatabase& db) { db.setConnectOptions(QStringLiteral("sslmode=disable;host=x")); },
         "连接选项“host=x”不认识", ""},
    };
    for (const Case& k : cases) {
        Connection c(QLatin1String(PgDriver::kName), [&](QSqlDatabase& db) {
            db.setHostName(server().socketFolder());
            db.setPort(server().port());
            db.setDatabaseName(database_);
            db.setUserName(QLatin1String(kRole));
            db.setPassword(QLatin1String(kPassword));
            // k.setUp runs last, so it overrides the working setting it is about.
            k.setUp(db);
        });
        EXPECT_FALSE(c.opened) << k.what;
        EXPECT_FALSE(c.db.isOpen()) << k.what;
        const QString message = data::messageOf(c.db.lastError());
        EXPECT_TRUE(message.startsWith(QStringLiteral("无法连接数据库服务器")) ||
                    message.startsWith(QStringLiteral("连接选项")))
            << k.what << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(k.said)))
            << k.what << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(k.reason)))
            << k.what << ": " << message.toStdString();
        if (message.startsWith(QStringLiteral("无法连接"))) { // the reason follows the explanation
            // The engine's reason is expected right after the explanation, inside a full-width
            // parenthesis.
            EXPECT_TRUE(message.contains(QString::fromUtf8(k.said) + QStringLiteral("（")))
                << k.what << ": " << message.toStdString();
        }
        for (const QString& secret : {QString::fromLatin1(kPassword), badPassword})
            EXPECT_FALSE(c.db.lastError().text().contains(secret)) << k.what;
        // A connection that never opened does not count as lost.
        EXPECT_FALSE(data::isConnectionLost(c.db.lastError())) << k.what;
    }
}

TEST_F(PgDriverTest, AStoppedServerIsALostConnectionThatOpensAgain) {
    auto c = open();
    QSqlQuery q(c->db);
    ASSERT_TRUE(q.prepare(QStringLiteral("select :n * 2")));
    q.bindValue(QStringLiteral(":n"), 21);
    ASSERT_TRUE(q.exec());
    // The query was prepared and run on the live connection before the server stops under it.
    server().stop();
    q.bindValue(QStringLiteral(":n"), 1);
    const bool ran = q.exec();
    // The error is taken before the restart, so it is the one from the stopped server.
    const QSqlError lost = q.lastError();
    server().start();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(data::isConnectionLost(lost)) << lost.nativeErrorCode().toStdString();
    EXPECT_FALSE(data::isRetryable(lost));
    EXPECT_EQ(lost.type(), QSqlError::ConnectionError);
    EXPECT_TRUE(data::messageOf(lost).contains(QStringLiteral("数据库服务器正在关闭")) ||
                data::messageOf(lost).contains(QStringLiteral("连接已断开")))
        << data::messageOf(lost).toStdString();
    // The failure closed the connection, so it has to be opened again.
    EXPECT_FALSE(c->db.isOpen());

    ASSERT_TRUE(c->db.open()) << data::messageOf(c->db.lastError()).toStdString();
    // The query prepared on the old connection is prepared again on the new one.
    q.bindValue(QStringLiteral(":n"), 4);
    // q keeps its statement text across the reopen, and exec prepares it on the new connection; 4
    // * 2 gives 8.
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 8);
}

TEST_F(PgDriverTest, FailuresAClerkCanMeetAreClassifiedAndExplained) {
    auto a = open();
    auto b = open();
    a->run(QStringLiteral("create table duty(name text primary key, oncall bool)"));
    a->run(QStringLiteral("insert into duty values('a', true), ('b', true)"));

    // A primary-key duplicate is a unique violation with SQLSTATE 23505 and a Chinese explanation.
    const QSqlError duplicate = a->failure(QStringLiteral("insert into duty values('a', false)"));
    EXPECT_TRUE(data::isUniqueViolation(duplicate));
    EXPECT_EQ(data::sqlState(duplicate), QStringLiteral("23505"));
    EXPECT_TRUE(data::messageOf(duplicate).startsWith(QStringLiteral("这条数据已经存在")))
        << data::messageOf(duplicate).toStdString();

    // private is made through the server's psql, not through this role's connection, and the
    // role's select from it is refused.
    server().psql(database_, QStringLiteral("create table private(x int)"));
    const QSqlError denied = a->failure(QStringLiteral("select * from private"));
    EXPECT_TRUE(
        data::messageOf(denied).startsWith(QStringLiteral("数据库用户没有执行此操作的权限")))
        << data::messageOf(denied).toStdString();
    EXPECT_FALSE(data::isRetryable(denied) || data::isConnectionLost(denied) ||
                 data::isUniqueViolation(denied));

    // Write skew: each seat takes another off call while both see two on call.
    for (Connection* c : {a.get(), b.get()}) {
        // Both connections start serializable transactions, and each sees two on call before
        // either one writes.
        ASSERT_TRUE(c->db.transaction());
        c->run(QStringLiteral("set transaction isolation level serializable"));
        EXPECT_EQ(c->value(QStringLiteral("select count(*) from duty where oncall")).toInt(), 2);
    }
    a->run(QStringLiteral("update duty set oncall = false where name = 'a'"));
    QSqlError skew = b->failure(QStringLiteral("update duty set oncall = false where name = 'b'"));
    ASSERT_TRUE(a->db.commit());
    // The server refuses one of the two writes, either at b's update or at b's commit; the error
    // is taken from the commit when the update went through, and b is rolled back otherwise.
    if (!skew.isValid() && !b->db.commit())
        skew = b->db.lastError();
    else
        b->db.rollback();
    // The refusal is retryable and its message asks the user to try again; only a's change stands,
    // leaving one on call.
    EXPECT_TRUE(data::isRetryable(skew)) << skew.nativeErrorCode().toStdString();
    EXPECT_TRUE(data::messageOf(skew).contains(QStringLiteral("请再试一次")));
    EXPECT_EQ(a->value(QStringLiteral("select count(*) from duty where oncall")).toInt(), 1);
}

// Over TCP to "localhost" with the full check: the certificate must be signed by the CA given
// and name the host.
TEST_F(PgDriverTest, VerifyFullTakesOnlyTheServersOwnCertificate) {
    server().enableTls();
    auto over = [&](const QString& ca) {
        // Each connection goes over TCP to localhost with verify-full and the given CA file as
        // sslrootcert.
        return std::make_unique<Connection>(QLatin1String(PgDriver::kName), [&](QSqlDatabase& db) {
            db.setHostName(QStringLiteral("localhost"));
            db.setPort(server().port());
            db.setDatabaseName(database_);
            db.setUserName(QLatin1String(kRole));
            db.setPassword(QLatin1String(kPassword));
            db.setConnectOptions(QStringLiteral("sslmode=verify-full;sslrootcert=") + ca);
        });
    };
    auto good = over(server().caFile());
    ASSERT_TRUE(good->opened) << data::messageOf(good->db.lastError()).toStdString();
    // pg_stat_ssl for this connection's own backend shows the session runs over TLS.
    EXPECT_EQ(
        good->value(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()")),
        QVariant(true));

    // A CA that did not sign the server's certificate makes the open fail, and the message carries
    // both the Chinese explanation and the library's own reason.
    auto wrong = over(server().otherCaFile());
    EXPECT_FALSE(wrong->opened);
    const QString message = data::messageOf(wrong->db.lastError());
    EXPECT_TRUE(message.contains(QStringLiteral("服务器证书校验失败"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("certificate verify failed")))
        << message.toStdString();
}

} // namespace
