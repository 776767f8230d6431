// Our server driver beside Qt's own (QPSQL, Debian's libqt6sql6-psql) doing the same work on the
// local socket of a server the benchmark starts for itself (the tests' harness):
//
//   build/default/bench/pg_driver_bench
//
// (a) an invoice-like row of 40 bound columns inserted in a transaction of its own, (b) one row
// read by its key through a prepared statement, (c) 10,000 rows of 40 columns read front to
// back, every value taken. Each runs five times and reports the median. With
// PIAOJU_BENCH_LOG_STATEMENTS=1 the server logs every statement and the benchmark prints, at its
// end, the first lines of the log that each driver's work left: how each sends its values.

#include "support/postgres_server.h"

#include "data/pg_driver.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <random>

namespace {

constexpr int kRows = 10000;
constexpr auto kRole = "bench_app";
constexpr auto kPassword = "bench-Pw-7731";

// 40 columns: 20 texts, 15 figures, 3 counts, a date and a time, after the key.
QString columnsDefinition() {
    QStringList columns = {QStringLiteral("iid bigint generated always as identity primary key")};
    for (int i = 1; i <= 20; ++i)
        columns << QStringLiteral("t%1 text").arg(i);
    for (int i = 1; i <= 15; ++i)
        columns << QStringLiteral("n%1 numeric(18,4)").arg(i);
    for (int i = 1; i <= 3; ++i)
        columns << QStringLiteral("c%1 integer").arg(i);
    columns << QStringLiteral("kprq date") << QStringLiteral("lrsj timestamp");
    return columns.join(QStringLiteral(", "));
}

QStringList columnNames() {
    QStringList names;
    for (int i = 1; i <= 20; ++i)
        names << QStringLiteral("t%1").arg(i);
    for (int i = 1; i <= 15; ++i)
        names << QStringLiteral("n%1").arg(i);
    for (int i = 1; i <= 3; ++i)
        names << QStringLiteral("c%1").arg(i);
    names << QStringLiteral("kprq") << QStringLiteral("lrsj");
    return names;
}

QVariant valueOf(int column, long long row) {
    if (column < 20)
        return QStringLiteral("北京王记食品有限公司%1号").arg(row * 40 + column);
    if (column < 35)
        return (row % 100000) * 1.25 + column / 100.0;
    if (column < 38)
        return static_cast<int>(row % 1000 + column);
    if (column == 38)
        return QDate(2026, 1, 1).addDays(row % 365);
    return QDateTime(QDate(2026, 1, 1), QTime(8, 30, 0)).addSecs(row);
}

struct Setup {
    PostgresServer server;
    QString database;

    Setup()
        : server(qEnvironmentVariableIsSet("PIAOJU_BENCH_LOG_STATEMENTS")
                     ? QStringList{QStringLiteral("log_statement = 'all'")}
                     : QStringList{}) {
        server.createRole(QLatin1String(kRole), QLatin1String(kPassword));
        database = server.createDatabase(QStringLiteral("pgbench"), QLatin1String(kRole));
        QStringList values;
        for (int i = 1; i <= 20; ++i)
            values << QStringLiteral("'北京王记食品有限公司' || (i * 40 + %1) || '号'").arg(i - 1);
        for (int i = 1; i <= 15; ++i)
            values << QStringLiteral("mod(i, 100000) * 1.25 + %1 / 100.0").arg(i + 19);
        for (int i = 1; i <= 3; ++i)
            values << QStringLiteral("mod(i, 1000) + %1").arg(i + 34);
        values << QStringLiteral("date '2026-01-01' + mod(i, 365)")
               << QStringLiteral("timestamp '2026-01-01 08:30' + i * interval '1 second'");
        const QString columns = columnNames().join(QStringLiteral(", "));
        server.psql(
            database,
            QStringLiteral("SET ROLE %1;\n"
                           "CREATE TABLE seeded (%2);\n"
                           "CREATE TABLE saved (%2);\n"
                           "INSERT INTO seeded (%3) SELECT %4 FROM generate_series(1, %5) i;\n"
                           "ANALYZE seeded;")
                .arg(QLatin1String(kRole), columnsDefinition(), columns,
                     values.join(QStringLiteral(", ")))
                .arg(kRows));
        PgDriver::registerDriver();
        for (const char* driver : {PgDriver::kName, "QPSQL"}) {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QLatin1String(driver), QLatin1String(driver));
            db.setHostName(server.socketFolder());
            db.setPort(server.port());
            db.setDatabaseName(database);
            db.setUserName(QLatin1String(kRole));
            db.setPassword(QLatin1String(kPassword));
            if (!db.open())
                std::fprintf(stderr, "%s: %s\n", driver,
                             db.lastError().text().toUtf8().constData());
        }
    }
};

std::unique_ptr<Setup>& setup() {
    static std::unique_ptr<Setup> instance;
    if (!instance)
        instance = std::make_unique<Setup>();
    return instance;
}

QSqlDatabase connection(int driver) {
    setup();
    return QSqlDatabase::database(QLatin1String(driver == 0 ? PgDriver::kName : "QPSQL"), false);
}

void name(benchmark::State& state) {
    const char* names[] = {"ours", "QPSQL", "ours, whole answer"};
    state.SetLabel(names[state.range(0)]);
}

void InsertInvoiceInTransaction(benchmark::State& state) {
    QSqlDatabase db = connection(static_cast<int>(state.range(0)));
    const QStringList names = columnNames();
    QStringList placeholders;
    for (const QString& n : names)
        placeholders << QLatin1Char(':') + n;
    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO saved (%1) VALUES (%2)")
                .arg(names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))))) {
        state.SkipWithError(insert.lastError().text().toUtf8().constData());
        return;
    }
    long long row = 0;
    for (auto _ : state) {
        db.transaction();
        for (int c = 0; c < names.size(); ++c)
            insert.bindValue(placeholders[c], valueOf(c, row));
        if (!insert.exec()) {
            state.SkipWithError(insert.lastError().text().toUtf8().constData());
            break;
        }
        db.commit();
        ++row;
    }
    name(state);
}
BENCHMARK(InsertInvoiceInTransaction)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void SelectOneByKey(benchmark::State& state) {
    QSqlDatabase db = connection(static_cast<int>(state.range(0)));
    QSqlQuery select(db);
    select.setForwardOnly(true);
    if (!select.prepare(QStringLiteral("SELECT * FROM seeded WHERE iid = :iid"))) {
        state.SkipWithError(select.lastError().text().toUtf8().constData());
        return;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> keys(1, kRows);
    for (auto _ : state) {
        select.bindValue(QStringLiteral(":iid"), keys(random));
        if (!select.exec() || !select.next()) {
            state.SkipWithError(select.lastError().text().toUtf8().constData());
            break;
        }
        benchmark::DoNotOptimize(select.value(1));
    }
    name(state);
}
BENCHMARK(SelectOneByKey)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// Arg 2: ours again, reading a result that can move back and forth, which holds the whole
// answer: what a forward-only reading would cost without taking its rows one at a time.
void ReadTenThousandRows(benchmark::State& state) {
    QSqlDatabase db = connection(state.range(0) == 1 ? 1 : 0);
    QSqlQuery select(db);
    select.setForwardOnly(state.range(0) != 2);
    if (!select.prepare(QStringLiteral("SELECT * FROM seeded WHERE iid > :from ORDER BY iid"))) {
        state.SkipWithError(select.lastError().text().toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        select.bindValue(QStringLiteral(":from"), 0);
        if (!select.exec()) {
            state.SkipWithError(select.lastError().text().toUtf8().constData());
            break;
        }
        int rows = 0;
        const int columns = 41;
        while (select.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(select.value(c));
            ++rows;
        }
        if (rows != kRows) {
            state.SkipWithError("not every row read");
            break;
        }
    }
    name(state);
    state.SetItemsProcessed(state.iterations() * kRows);
    // What our driver holds of the answer: libpq's result of the current row, or of all.
    select.bindValue(QStringLiteral(":from"), 0);
    if (state.range(0) != 1 && select.exec())
        state.counters["result_MB"] =
            static_cast<double>(PQresultMemorySize(
                static_cast<const PGresult*>(select.result()->handle().value<void*>()))) /
            1e6;
}
BENCHMARK(ReadTenThousandRows)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The first log lines of each kind the two drivers leave: how each prepares and sends values.
void printStatementLog(const QString& path) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return;
    const char* kinds[] = {"execute piaoju_", "DETAIL:  parameters", "PREPARE qpsqlpstmt",
                           "EXECUTE qpsqlpstmt"};
    int shown[4] = {};
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        for (int k = 0; k < 4; ++k) {
            if (line.contains(kinds[k]) && shown[k] < 2) {
                std::fprintf(stderr, "%s\n", line.left(300).trimmed().constData());
                ++shown[k];
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (setup() && qEnvironmentVariableIsSet("PIAOJU_BENCH_LOG_STATEMENTS"))
        printStatementLog(setup()->server.logFile());
    for (const char* driver : {PgDriver::kName, "QPSQL"})
        QSqlDatabase::removeDatabase(QLatin1String(driver));
    setup().reset();
    return 0;
}
