// The server store at a million invoices, in one run, on the local socket of a server the
// benchmark starts for itself (the tests' harness):
//
//   cmake --build --preset default --target server_bench
//   build/default/bench/server_bench
//
// 1. SeedMillion: a fresh server database made as `piaoju-admin new-database --server` makes it,
//    then a million invoices seeded as `piaoju-admin seed-invoices` seeds a server folder (one
//    COPY, the indexes built after the rows): wall and CPU time, the peak memory of this process
//    and of the server process that took the rows.
// 2. SideBySide/<shape>: the query tab's refresh (count, total, the grid opened, its first screen
//    read) beside psql running the very statements the tab sends, prepared, with the same values,
//    in one psql process fed through its stdin, its own "Time:" lines read back; the two take
//    turns, so that the load of a shared machine weighs on both.
// 3. SaveRoundTrip/<store>: one whole invoice save of the entry tab (the serializable
//    transaction, the number check, the insert, the payer and item checks, the commit) on the
//    server, beside the same statements sent through libpq directly, and on the file store.
//
// The statements the tab and the save send are not written down here twice: a refresh and a save
// are run once with libpq's trace of the program's connection on, and the peers replay what the
// trace shows (every Parse, Bind and simple query, in order).
//
// Settings by environment:
//   PIAOJU_BENCH_FSYNC=off     the server as the tests run it (fsync, synchronous_commit and
//                              full_page_writes off); by default they are on, as on a shop's
//                              server.
//   PIAOJU_BENCH_ORDER=typed   the invoices' dates rise with their keys (default: random).
//   PIAOJU_BENCH_SERVE=DIR     after the run, writes DIR/piaoju.ini naming the server and keeps
//                              the server up until Enter is pressed;
//   PIAOJU_BENCH_SERVER_FOLDER=DIR  measures the server DIR/piaoju.ini names instead of starting
//                              one (seeded unless it holds the invoices already): the query part
//                              again without seeding again.
//   PIAOJU_BENCH_PLANS=1       prints the server's plan (EXPLAIN ANALYZE, BUFFERS) of every
//                              statement of a refresh, and the statements a refresh and a save
//                              send, with their round trips.
//   PIAOJU_BENCH_TRACE=1       prints libpq's trace of what was sent, as read back.
//   PIAOJU_BENCH_INVOICES=N    seeds N invoices instead of a million, for a quick look.

#include "support/postgres_server.h"

#include "data/dbhouse.h"
#include "data/pg_driver.h"
#include "data/schema.h"
#include "data/server_connection.h"
#include "forms/forms.h"
#include "invoice/save_invoice.h"
#include "platform/atomic_file.h"
#include "platform/global.h"
#include "query/invoice_query.h"
#include "seeding/seed_invoices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <optional>
#include <time.h>
#include <unistd.h>

namespace {

// A million, or PIAOJU_BENCH_INVOICES for a quicker look.
long long invoiceCount() {
    const long long set = qEnvironmentVariableIntValue("PIAOJU_BENCH_INVOICES");
    return set > 0 ? set : 1000000;
}
constexpr int kScreenRows = 40;
constexpr auto kRole = "piaoju_bench";

// ---- clocks and memory --------------------------------------------------------------------

double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpuMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A line of /proc/PID/status in MiB ("VmHWM", "VmRSS"); -1 when it cannot be read.
double statusMiB(const std::string& pid, const char* key) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return static_cast<double>(std::stol(line.substr(prefix.size()))) / 1024.0;
    }
    return -1;
}

// User and system time of another process, in ms.
double processCpuMs(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::stod(field);
        if (i == 15)
            break;
    }
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// ---- the server ---------------------------------------------------------------------------

bool fsyncOn() {
    return qgetenv("PIAOJU_BENCH_FSYNC") != "off";
}

QStringList serverSettings() {
    // Debian's shared_buffers; the harness keeps a test's server small.
    QStringList lines = {QStringLiteral("shared_buffers = '128MB'")};
    if (fsyncOn())
        lines << QStringLiteral("fsync = on") << QStringLiteral("synchronous_commit = on")
              << QStringLiteral("full_page_writes = on");
    return lines;
}

struct Setup {
    std::unique_ptr<PostgresServer> server; // none when measuring a server named by a folder
    platform::DatabaseSettings settings;
    Tdbhouse house;
    bool seededHere = false;
    double seedWallS = 0, seedCpuS = 0, seedPeakMiB = 0, serverPeakMiB = 0;
    double loadBefore = 0, vacuumWallS = 0;

    Setup() {
        PgDriver::registerDriver();
        const QByteArray folder = qgetenv("PIAOJU_BENCH_SERVER_FOLDER");
        if (!folder.isEmpty()) {
            const TGlobal program(
                QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("piaoju")));
            settings = program.databaseSettings();
        } else {
            server = std::make_unique<PostgresServer>(serverSettings());
            const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
            server->createRole(QLatin1String(kRole), password);
            settings.driver = platform::DatabaseSettings::Driver::PostgreSql;
            settings.host = server->socketFolder();
            settings.port = server->port();
            settings.name = server->createDatabase(QStringLiteral("piaoju"), QLatin1String(kRole));
            settings.user = QLatin1String(kRole);
            settings.password = password;
            settings.sslMode = QStringLiteral("disable");
        }
        // new-database --server: the schema and the delivered operator, by the program's role.
        const QString connection = QStringLiteral("bench-schema");
        {
            QSqlDatabase db = data::addServerConnection(connection);
            data::connectToServer(db, settings);
            if (db.tables().isEmpty())
                data::createServerSchema(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        house.openServer(settings);
    }

    long long invoices() { return house.count(sql::kInvoiceSpan); }

    void seedIfEmpty() {
        if (invoices() >= invoiceCount())
            return;
        const seeding::SeedOrder order = qgetenv("PIAOJU_BENCH_ORDER") == "typed"
                                             ? seeding::SeedOrder::Typed
                                             : seeding::SeedOrder::Random;
        std::ifstream load("/proc/loadavg");
        load >> loadBefore;
        const double wall = wallMs();
        const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        seeding::seedInvoices(house, invoiceCount(), 1, order);
        seedWallS = (wallMs() - wall) / 1e3;
        seedCpuS = (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu) / 1e3;
        seedPeakMiB = statusMiB("self", "VmHWM");
        Tdbhouse::Rows pid = house.read(QStringLiteral("SELECT pg_backend_pid() AS pid"));
        if (pid.next())
            serverPeakMiB =
                statusMiB(pid.value(QStringLiteral("pid")).toString().toStdString(), "VmHWM");
        seededHere = true;
        // What autovacuum does on its own a little later: the planner's statistics, and the
        // visibility map that lets the covering indexes answer without the table's rows.
        const double vacuum = wallMs();
        PGresult* r = PQexec(connection(), "VACUUM (ANALYZE) sw_djb");
        PQclear(r);
        vacuumWallS = (wallMs() - vacuum) / 1e3;
    }

    PGconn* connection() const {
        return static_cast<PGconn*>(house.democnn.driver()->handle().value<void*>());
    }
};

std::unique_ptr<Setup>& setupHolder() {
    static std::unique_ptr<Setup> instance;
    return instance;
}

Setup& setup() {
    std::unique_ptr<Setup>& s = setupHolder();
    if (!s) {
        s = std::make_unique<Setup>();
    }
    return *s;
}

// ---- what the program sends, from libpq's trace --------------------------------------------

// One message of the frontend that matters for a replay.
struct Sent {
    enum Kind { Parse, Bind, Query, Sync, Other } kind = Other;
    QByteArray name;                // Parse: the statement's name; Bind: the statement bound
    QByteArray text;                // Parse, Query: the statement
    std::vector<unsigned> types;    // Parse: the parameters' types as sent (0: the server's)
    std::vector<QByteArray> values; // Bind: the parameters in text form (empty for a null)
    std::vector<bool> nulls;
    QByteArray what; // the message's name, for the printout
};

// Reads a quoted string of the trace at `at` (" "text""), moving past it. The trace writes a
// string as it is, between double quotes, so that the closing quote is found from what follows.
QByteArray traceString(const QByteArray& entry, qsizetype& at, const char* followedBy) {
    const qsizetype open = entry.indexOf('"', at);
    qsizetype close = entry.indexOf(followedBy, open + 1);
    if (open < 0 || close < 0) {
        at = entry.size();
        return {};
    }
    at = close + 1;
    return entry.mid(open + 1, close - open - 1);
}

// A parameter of a Bind as the trace writes it: between single quotes, bytes that are not
// printable as \xNN.
QByteArray traceBytes(const QByteArray& entry, qsizetype& at, int length) {
    const qsizetype open = entry.indexOf('\'', at);
    QByteArray out;
    qsizetype i = open + 1;
    while (out.size() < length && i < entry.size()) {
        if (entry[i] == '\\' && i + 3 < entry.size() && entry[i + 1] == 'x') {
            out += static_cast<char>(entry.mid(i + 2, 2).toInt(nullptr, 16));
            i += 4;
        } else {
            out += entry[i++];
        }
    }
    at = i + 1; // the closing quote
    return out;
}

std::vector<Sent> readTrace(const QString& path) {
    QFile file(path);
    std::vector<Sent> sent;
    if (!file.open(QIODevice::ReadOnly))
        return sent;
    const QByteArray all = file.readAll();
    if (qEnvironmentVariableIsSet("PIAOJU_BENCH_TRACE"))
        std::fwrite(all.constData(), 1, static_cast<size_t>(all.size()), stderr);
    // A message starts a line with its direction and length; a statement's own line ends
    // continue the message.
    static const QRegularExpression start(QStringLiteral(R"((?:^|\n)([FB])\t(\d+)\t(\w+))"));
    auto it = start.globalMatch(QString::fromLatin1(all));
    std::vector<std::pair<qsizetype, QRegularExpressionMatch>> starts;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        starts.emplace_back(m.capturedEnd(0), m);
    }
    for (size_t k = 0; k < starts.size(); ++k) {
        const QRegularExpressionMatch& m = starts[k].second;
        if (m.captured(1) != QLatin1String("F"))
            continue;
        const qsizetype end =
            k + 1 < starts.size() ? starts[k + 1].second.capturedStart(0) : all.size();
        const QByteArray entry = all.mid(starts[k].first, end - starts[k].first);
        Sent s;
        s.what = m.captured(3).toLatin1();
        qsizetype at = 0;
        if (s.what == "Parse") {
            s.kind = Sent::Parse;
            s.name = traceString(entry, at, "\" \"");
            // The statement ends at the quote before the count of types.
            const qsizetype open = entry.indexOf('"', at);
            const qsizetype close = entry.lastIndexOf('"');
            s.text = entry.mid(open + 1, close - open - 1);
            const QList<QByteArray> numbers = entry.mid(close + 1).simplified().split(' ');
            for (qsizetype n = 1; n < numbers.size(); ++n)
                s.types.push_back(numbers[n].toUInt());
        } else if (s.what == "Bind") {
            s.kind = Sent::Bind;
            traceString(entry, at, "\" \""); // the portal
            s.name = traceString(entry, at, "\" ");
            QList<QByteArray> words = entry.mid(at).simplified().split(' ');
            // formats: count, each; then the parameters: count, then length and bytes each.
            qsizetype w = 0;
            const int formats = words.value(w++).toInt();
            w += formats;
            const int count = words.value(w++).toInt();
            // Walk the raw text for the values, which may hold spaces.
            qsizetype pos = at;
            for (int skip = 0; skip < 2 + formats; ++skip) {
                while (pos < entry.size() && entry[pos] == ' ')
                    ++pos;
                while (pos < entry.size() && entry[pos] != ' ')
                    ++pos;
            }
            for (int p = 0; p < count; ++p) {
                while (pos < entry.size() && entry[pos] == ' ')
                    ++pos;
                qsizetype lengthEnd = pos;
                while (lengthEnd < entry.size() && entry[lengthEnd] != ' ' &&
                       entry[lengthEnd] != '\n')
                    ++lengthEnd;
                const int length = entry.mid(pos, lengthEnd - pos).toInt();
                pos = lengthEnd;
                if (length < 0) {
                    s.values.emplace_back();
                    s.nulls.push_back(true);
                    continue;
                }
                s.values.push_back(traceBytes(entry, pos, length));
                s.nulls.push_back(false);
            }
        } else if (s.what == "Query") {
            s.kind = Sent::Query;
            const qsizetype open = entry.indexOf('"');
            const qsizetype close = entry.lastIndexOf('"');
            s.text = entry.mid(open + 1, close - open - 1);
        } else if (s.what == "Sync") {
            s.kind = Sent::Sync;
        }
        sent.push_back(std::move(s));
    }
    return sent;
}

const char* typeName(unsigned oid) {
    switch (oid) {
    case 16:
        return "boolean";
    case 17:
        return "bytea";
    case 20:
        return "bigint";
    case 21:
        return "smallint";
    case 23:
        return "integer";
    case 25:
        return "text";
    case 700:
        return "real";
    case 701:
        return "double precision";
    case 1043:
        return "varchar";
    case 1082:
        return "date";
    case 1083:
        return "time";
    case 1114:
        return "timestamp";
    case 1700:
        return "numeric";
    default:
        return "unknown";
    }
}

QByteArray literal(const QByteArray& value) {
    QByteArray quoted = value;
    quoted.replace('\'', "''");
    return "'" + quoted + "'";
}

// A replay of what the program sent: the statements to prepare once, and the steps of one
// piece of work (a refresh, a save), each a prepared statement with its values or a simple
// query.
struct Replay {
    struct Statement {
        QByteArray text;
        std::vector<unsigned> types;
    };
    struct Step {
        int statement = -1; // into statements; -1: the simple query `text`
        QByteArray text;
        std::vector<QByteArray> values;
        std::vector<bool> nulls;
    };
    std::vector<Statement> statements;
    std::vector<Step> steps;
    int syncs = 0;         // the program's round trips of extended queries
    int simpleQueries = 0; // and of simple ones

    // `known`: the statements the connection had prepared before the work, by name (those the
    // work binds without parsing them again). The program's own bookkeeping of its prepared
    // statements (DEALLOCATE) is left out: the peer prepares each statement once.
    static Replay of(const std::map<QByteArray, QByteArray>& known, const std::vector<Sent>& work) {
        Replay r;
        std::map<QByteArray, int> byText;
        std::map<QByteArray, int> byName;
        const auto statement = [&](const QByteArray& text, const std::vector<unsigned>& types) {
            auto found = byText.find(text);
            if (found == byText.end()) {
                found = byText.emplace(text, static_cast<int>(r.statements.size())).first;
                r.statements.push_back({text, types});
            }
            return found->second;
        };
        for (const Sent& s : work) {
            if (s.kind == Sent::Parse) {
                byName[s.name] = statement(s.text, s.types);
            } else if (s.kind == Sent::Bind) {
                auto named = byName.find(s.name);
                if (named == byName.end()) {
                    const auto was = known.find(s.name);
                    if (was == known.end())
                        throw std::runtime_error("bound a statement never prepared: " +
                                                 s.name.toStdString());
                    named = byName.emplace(s.name, statement(was->second, {})).first;
                }
                r.steps.push_back({named->second, {}, s.values, s.nulls});
            } else if (s.kind == Sent::Query) {
                if (!s.text.startsWith("DEALLOCATE"))
                    r.steps.push_back({-1, s.text, {}, {}});
                ++r.simpleQueries;
            } else if (s.kind == Sent::Sync) {
                ++r.syncs;
            }
        }
        return r;
    }

    QByteArray prepareText(int i) const {
        const Statement& s = statements[static_cast<size_t>(i)];
        QByteArray text = "PREPARE s" + QByteArray::number(i);
        if (std::any_of(s.types.begin(), s.types.end(), [](unsigned t) { return t != 0; })) {
            QByteArrayList names;
            for (unsigned t : s.types)
                names << typeName(t);
            text += "(" + names.join(", ") + ")";
        }
        return text + " AS " + s.text + ";\n";
    }

    QByteArray executeText(const Step& step) const {
        if (step.statement < 0)
            return step.text + ";\n";
        QByteArray text = "EXECUTE s" + QByteArray::number(step.statement);
        if (!step.values.empty()) {
            QByteArrayList args;
            for (size_t v = 0; v < step.values.size(); ++v)
                args << (step.nulls[v] ? QByteArray("NULL") : literal(step.values[v]));
            text += "(" + args.join(", ") + ")";
        }
        return text + ";\n";
    }
};

// The statements the program's connection holds prepared, by name.
std::map<QByteArray, QByteArray> preparedStatements() {
    std::map<QByteArray, QByteArray> named;
    PGresult* r =
        PQexec(setup().connection(), "SELECT name, statement FROM pg_prepared_statements");
    for (int row = 0; row < PQntuples(r); ++row)
        named[PQgetvalue(r, row, 0)] = PQgetvalue(r, row, 1);
    PQclear(r);
    return named;
}

// Runs `work` with the trace of the program's connection written to a file, and returns what it
// sent as a replay.
template <class Work> Replay traced(Work&& work) {
    const std::map<QByteArray, QByteArray> known = preparedStatements();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace"));
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    PGconn* conn = setup().connection();
    PQtrace(conn, file);
    PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    work();
    PQuntrace(conn);
    std::fclose(file);
    return Replay::of(known, readTrace(path));
}

// ---- psql, fed through its stdin -----------------------------------------------------------

class Psql {
public:
    // `asTheProgram`: the session set up as the program sets up its own (every transaction
    // serializable); otherwise psql's defaults.
    Psql(const platform::DatabaseSettings& s, bool asTheProgram) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), s.password);
        env.insert(QStringLiteral("PGSSLMODE"), s.sslMode);
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral("psql"),
                       {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), s.host,
                        QStringLiteral("-p"), QString::number(s.port), QStringLiteral("-U"), s.user,
                        QStringLiteral("-d"), s.name});
        if (!process_.waitForStarted())
            throw std::runtime_error("psql did not start");
        // The rows go nowhere; the times come back on stdout.
        run("\\o /dev/null\n\\timing on\n");
        if (asTheProgram)
            run(QByteArray(sql::kServerSession[0]) + ";\n");
    }
    ~Psql() {
        process_.closeWriteChannel();
        process_.waitForFinished(5000);
    }

    // Sends `script` and returns the sum of psql's "Time:" lines for it, in ms.
    double run(const QByteArray& script) {
        process_.write(script);
        process_.write("\\echo @@done\n");
        double total = 0;
        for (;;) {
            while (!process_.canReadLine()) {
                if (!process_.waitForReadyRead(60000))
                    throw std::runtime_error("psql stopped answering: " +
                                             process_.readAllStandardError().toStdString());
            }
            const QByteArray line = process_.readLine().trimmed();
            if (line == "@@done")
                break;
            if (line.startsWith("Time: "))
                total += line.mid(6).split(' ').value(0).toDouble();
        }
        const QByteArray errors = process_.readAllStandardError();
        if (!errors.isEmpty())
            throw std::runtime_error("psql: " + errors.toStdString());
        return total;
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

// ---- 1. seeding ----------------------------------------------------------------------------

void SeedMillion(benchmark::State& state) {
    for (auto _ : state) {
        setup().seedIfEmpty();
        state.SetIterationTime(setup().seedWallS);
    }
    Setup& s = setup();
    if (!s.seededHere) {
        state.SkipWithError("the server's database held the invoices already: not seeded");
        return;
    }
    state.counters["wall_s"] = s.seedWallS;
    state.counters["cpu_s"] = s.seedCpuS;
    state.counters["peak_MiB"] = s.seedPeakMiB;
    state.counters["server_peak_MiB"] = s.serverPeakMiB;
    state.counters["load_before"] = s.loadBefore;
    state.counters["vacuum_analyze_s"] = s.vacuumWallS;
    state.SetLabel(fsyncOn() ? "fsync on" : "fsync off");
}

// ---- 2. the query tab beside psql ----------------------------------------------------------

const query::InvoiceFilter kShapes[] = {
    {},
    {QStringLiteral("1440"), {}, {}, {}},
    {{}, QStringLiteral("2025-06-01"), QStringLiteral("2025-06-30"), {}},
    {{}, {}, {}, QStringLiteral("广州")},
};
const char* kShapeNames[] = {"all", "code", "month", "payer"};

// The tab's refresh: count, total, the grid opened and its first screen read.
query::InvoiceSummary refresh(const query::InvoiceQuery& q) {
    Tdbhouse& house = setup().house;
    const query::InvoiceSummary s = query::runInvoiceQuery(house, q, house.qdjcx);
    for (int r = 0; r < std::min(kScreenRows, house.qdjcx.rowCount()); ++r)
        benchmark::DoNotOptimize(house.qdjcx.value(r, 1));
    return s;
}

// What one refresh of the shape sends, once the tab has run it before.
Replay refreshReplay(const query::InvoiceQuery& q) {
    return traced([&] { refresh(q); });
}

void printPlans(const Replay& replay, const char* shape) {
    Psql psql(setup().settings, true);
    QByteArray script = "\\o\n";
    for (size_t i = 0; i < replay.statements.size(); ++i)
        script += replay.prepareText(static_cast<int>(i));
    for (const Replay::Step& step : replay.steps) {
        if (step.statement < 0)
            continue;
        script += "EXPLAIN (ANALYZE, BUFFERS) " + replay.executeText(step);
    }
    std::printf("[%s] round trips: %d extended queries, %d simple ones; statements:\n", shape,
                replay.syncs, replay.simpleQueries);
    for (const Replay::Step& step : replay.steps)
        std::printf("  %s", replay.executeText(step).constData());
    for (size_t i = 0; i < replay.statements.size(); ++i)
        std::printf("  %s", replay.prepareText(static_cast<int>(i)).constData());
    std::fflush(stdout);
    QProcess explain;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), setup().settings.password);
    explain.setProcessEnvironment(env);
    const platform::DatabaseSettings& s = setup().settings;
    explain.start(QStringLiteral("psql"),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), s.host,
                   QStringLiteral("-p"), QString::number(s.port), QStringLiteral("-U"), s.user,
                   QStringLiteral("-d"), s.name});
    explain.waitForStarted();
    explain.write(script);
    explain.closeWriteChannel();
    explain.waitForFinished(600000);
    std::printf("%s%s\n", explain.readAllStandardOutput().constData(),
                explain.readAllStandardError().constData());
}

constexpr int kRounds = 15;

void SideBySide(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    setup().seedIfEmpty();
    const query::InvoiceQuery q = query::buildInvoiceQuery(kShapes[shape], setup().house.store());
    refresh(q); // the statements prepared, the caches warm
    const Replay replay = refreshReplay(q);
    if (qEnvironmentVariableIsSet("PIAOJU_BENCH_PLANS"))
        printPlans(replay, kShapeNames[shape]);
    // psql in a session as the program's, and in one of its own defaults.
    Psql psql(setup().settings, true);
    Psql plain(setup().settings, false);
    QByteArray prepare;
    for (size_t i = 0; i < replay.statements.size(); ++i)
        prepare += replay.prepareText(static_cast<int>(i));
    QByteArray script;
    for (const Replay::Step& step : replay.steps)
        script += replay.executeText(step);
    for (Psql* p : {&psql, &plain}) {
        p->run(prepare);
        p->run(script); // once, as the tab ran once before
    }

    std::vector<double> tabWall, tabCpu, peerWall, peerCpu, plainWall;
    long long rows = 0;
    for (auto _ : state) {
        const double wall = wallMs();
        const double cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        rows = refresh(q).count;
        tabCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu);
        tabWall.push_back(wallMs() - wall);
        state.SetIterationTime(tabWall.back() / 1e3);

        const double before = processCpuMs(psql.pid());
        peerWall.push_back(psql.run(script));
        peerCpu.push_back(processCpuMs(psql.pid()) - before);
        plainWall.push_back(plain.run(script));
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["tab_ms"] = quantile(tabWall, 0.5);
    state.counters["tab_p90_ms"] = quantile(tabWall, 0.9);
    state.counters["psql_ms"] = quantile(peerWall, 0.5);
    state.counters["psql_p90_ms"] = quantile(peerWall, 0.9);
    state.counters["ratio"] = quantile(tabWall, 0.5) / quantile(peerWall, 0.5);
    state.counters["psql_plain_ms"] = quantile(plainWall, 0.5);
    state.counters["tab_cpu_ms"] = quantile(tabCpu, 0.5);
    double psqlCpu = 0;
    for (double c : peerCpu)
        psqlCpu += c;
    state.counters["psql_cpu_ms"] = psqlCpu / static_cast<double>(peerCpu.size());
    state.counters["statements"] = static_cast<double>(replay.steps.size());
    state.SetLabel(kShapeNames[shape]);
}

// ---- 3. one invoice save -------------------------------------------------------------------

invoice::InvoiceTexts invoiceTexts(const QString& code, long long number) {
    invoice::InvoiceTexts texts;
    for (const data::InvoiceColumn& column : data::kInvoiceRecord) {
        if (column.kind == data::ColumnKind::Figure)
            texts[std::string(column.name)] = QStringLiteral("0");
    }
    const QString numberText = QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
    texts["jdph"] = code + numberText;
    texts["fpdm"] = code;
    texts["fphm"] = numberText;
    texts["fphmr"] = numberText;
    texts["jqbm"] = QStringLiteral("1");
    texts["kprq"] = QStringLiteral("2026-12-14");
    texts["fkdw"] = QStringLiteral("广州恒信商贸有限公司");
    texts["skdw"] = QStringLiteral("广州市恒达印务有限公司");
    texts["swdjh"] = QStringLiteral("广州市税务局");
    texts["sky"] = QStringLiteral("王芳");
    texts["pm1"] = QStringLiteral("打印纸");
    texts["dw1"] = QStringLiteral("箱");
    texts["sl1"] = QStringLiteral("3");
    texts["dj1"] = QStringLiteral("125.50");
    texts["je1"] = QStringLiteral("376.50");
    texts["pm2"] = QStringLiteral("维修费");
    texts["dw2"] = QStringLiteral("次");
    texts["sl2"] = QStringLiteral("1");
    texts["dj2"] = QStringLiteral("80");
    texts["je2"] = QStringLiteral("80");
    texts["je"] = QStringLiteral("456.50");
    texts["fkfs"] = QStringLiteral("转账");
    texts["hylb"] = QStringLiteral("商业");
    return texts;
}

const QString kSaveCode = QStringLiteral("1440990000");

// The entry tab's save: in the serializable transaction, the number checked, then stored.
void save(Tdbhouse& house, long long number) {
    const QString numberText = QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
    invoice::saveInvoice(house, invoiceTexts(kSaveCode, number), 0, [&] {
        if (forms::numberHolder(house, kSaveCode, numberText))
            throw std::runtime_error("the number is taken");
    });
}

// The same statements through libpq, prepared once; each round trip one statement.
class LibpqSave {
public:
    LibpqSave(const platform::DatabaseSettings& s, Replay replay, QByteArray capturedNumber)
        : replay_(std::move(replay)), number_(std::move(capturedNumber)) {
        const QByteArray info = "host='" + s.host.toUtf8() +
                                "' port=" + QByteArray::number(s.port) + " dbname='" +
                                s.name.toUtf8() + "' user='" + s.user.toUtf8() + "' password='" +
                                s.password.toUtf8() + "' sslmode=" + s.sslMode.toUtf8();
        conn_ = PQconnectdb(info.constData());
        if (PQstatus(conn_) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(conn_));
        // The program's session: every transaction serializable.
        check(PQexec(conn_, sql::kServerSession[0]), PGRES_COMMAND_OK);
        for (size_t i = 0; i < replay_.statements.size(); ++i) {
            const Replay::Statement& st = replay_.statements[i];
            std::vector<Oid> types(st.types.begin(), st.types.end());
            PGresult* r = PQprepare(conn_, ("s" + std::to_string(i)).c_str(), st.text.constData(),
                                    static_cast<int>(types.size()), types.data());
            check(r, PGRES_COMMAND_OK);
        }
    }
    ~LibpqSave() { PQfinish(conn_); }

    void save(long long number) {
        const QByteArray text =
            QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')).toLatin1();
        for (const Replay::Step& step : replay_.steps) {
            if (step.statement < 0) {
                check(PQexec(conn_, step.text.constData()), PGRES_COMMAND_OK);
                continue;
            }
            std::vector<QByteArray> values = step.values;
            std::vector<const char*> pointers;
            for (size_t v = 0; v < values.size(); ++v) {
                values[v].replace(number_, text);
                pointers.push_back(step.nulls[v] ? nullptr : values[v].constData());
            }
            PGresult* r = PQexecPrepared(conn_, ("s" + std::to_string(step.statement)).c_str(),
                                         static_cast<int>(pointers.size()), pointers.data(),
                                         nullptr, nullptr, 0);
            const ExecStatusType status = PQresultStatus(r);
            check(r, status == PGRES_TUPLES_OK ? PGRES_TUPLES_OK : PGRES_COMMAND_OK);
        }
    }

private:
    void check(PGresult* r, ExecStatusType wanted) {
        const ExecStatusType status = PQresultStatus(r);
        const std::string message = PQresultErrorMessage(r);
        PQclear(r);
        if (status != wanted)
            throw std::runtime_error("libpq: " + message);
    }

    PGconn* conn_ = nullptr;
    Replay replay_;
    QByteArray number_;
};

struct FileStore {
    QTemporaryDir folder;
    Tdbhouse house;
    FileStore() {
        const QString path = folder.filePath(QString::fromLatin1(data::kDatabaseFileName));
        const QString key = QStringLiteral("q7w2e9r4t6y8");
        data::createDeliveredDatabase(path, key);
        house.openConnection(path, key);
    }
};

constexpr int kSaves = 200;

// Arg 0: the program on the server and libpq beside it, in turn; arg 1: the program on the file.
void SaveRoundTrip(benchmark::State& state) {
    setup().seedIfEmpty();
    const bool server = state.range(0) == 0;
    std::unique_ptr<FileStore> file;
    if (!server)
        file = std::make_unique<FileStore>();
    Tdbhouse& house = server ? setup().house : file->house;
    // A number of its own for every save, each run of the benchmark above the last.
    static long long next = 1000000 + static_cast<long long>(time(nullptr) % 100000) * 100;
    save(house, next++); // prepared, the payer and items listed
    std::unique_ptr<LibpqSave> peer;
    int syncs = 0;
    int simpleQueries = 0;
    size_t statements = 0;
    if (server) {
        const long long captured = next++;
        const Replay replay = traced([&] { save(house, captured); });
        syncs = replay.syncs;
        simpleQueries = replay.simpleQueries;
        statements = replay.steps.size();
        peer = std::make_unique<LibpqSave>(
            setup().settings, replay,
            QStringLiteral("%1").arg(captured, 8, 10, QLatin1Char('0')).toLatin1());
        if (qEnvironmentVariableIsSet("PIAOJU_BENCH_PLANS")) {
            std::printf(
                "[save] round trips: %d extended queries, %d simple ones; %zu statements:\n", syncs,
                simpleQueries, statements);
            for (const Replay::Step& step : replay.steps)
                std::printf("  %s\n", replay.executeText(step).trimmed().left(300).constData());
        }
    }
    std::vector<double> ours, ourCpu, theirs;
    for (auto _ : state) {
        const double wall = wallMs();
        const double cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        save(house, next++);
        ourCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu);
        ours.push_back(wallMs() - wall);
        state.SetIterationTime(ours.back() / 1e3);
        if (peer) {
            const double start = wallMs();
            peer->save(next++);
            theirs.push_back(wallMs() - start);
        }
    }
    state.counters["median_ms"] = quantile(ours, 0.5);
    state.counters["p10_ms"] = quantile(ours, 0.1);
    state.counters["p90_ms"] = quantile(ours, 0.9);
    state.counters["cpu_ms"] = quantile(ourCpu, 0.5);
    if (peer) {
        state.counters["libpq_ms"] = quantile(theirs, 0.5);
        state.counters["libpq_p90_ms"] = quantile(theirs, 0.9);
        state.counters["ratio"] = quantile(ours, 0.5) / quantile(theirs, 0.5);
        state.counters["round_trips"] = syncs + simpleQueries;
        state.counters["statements"] = static_cast<double>(statements);
    }
    state.SetLabel(server ? (fsyncOn() ? "server, fsync on" : "server, fsync off") : "file");
}

// Keeps the server up for another run (PIAOJU_BENCH_SERVE).
void serve(const QString& folder) {
    Setup& s = setup();
    if (!s.server)
        return;
    QDir().mkpath(folder);
    const platform::DatabaseSettings& d = s.settings;
    const QString ini = QStringLiteral("[Database]\nDriver=postgresql\nHost=%1\nPort=%2\nName=%3\n"
                                       "User=%4\nSslMode=disable\nPassword=%5\n")
                            .arg(d.host)
                            .arg(d.port)
                            .arg(d.name, d.user, d.password);
    platform::writeFileAtomically(QDir(folder).filePath(QStringLiteral("piaoju.ini")), ini.toUtf8(),
                                  platform::FileAccess::OwnerOnly);
    std::printf("The server stays up: PIAOJU_BENCH_SERVER_FOLDER=%s measures it again. "
                "Press Enter to stop it.\n",
                qPrintable(folder));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

} // namespace

BENCHMARK(SeedMillion)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(SideBySide)
    ->DenseRange(0, 3)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveRoundTrip)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kSaves)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const QByteArray keep = qgetenv("PIAOJU_BENCH_SERVE");
    if (!keep.isEmpty())
        serve(QString::fromLocal8Bit(keep));
    setupHolder().reset();
    return 0;
}
