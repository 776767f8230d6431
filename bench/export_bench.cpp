// The whole export path, from the query to the .xls file, on a million invoices: the query
// tab's export (its button, with the progress dialog) and piaoju-admin's export-xls (the same
// library calls), beside the engine reading the same rows through its C API plus python3-xlwt
// writing the same cells. Each of our two paths also reports how far its resident memory rose
// above what the process held before it (peak_MiB).
//
//   build/default/tools/piaoju-admin new-database /tmp/piaoju-million-typed/kbwDemo.mdb
//   build/default/tools/piaoju-admin seed-invoices /tmp/piaoju-million-typed 1000000 --order typed
//   PIAOJU_BENCH_FOLDER=/tmp/piaoju-million-typed build/default/bench/export_bench
//
// (and the same with --order random). The peer's time is the fastest EngineRead plus XlwtWrite
// of a shape; compare CPU times (XlwtWrite's "Time" column is the script's CPU time), the
// machine being shared.

#include "seeded_folder.h"

#include "data/dbhouse.h"
#include "data/paged_query_model.h"
#include "data/schema.h"
#include "data/statements.h"
#include "platform/atomic_file.h"
#include "platform/prompt.h"
#include "platform/ui/grid.h"
#include "query/export_rows.h"
#include "query/invoice_query.h"
#include "query/ui/query_tab.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>

namespace {

using namespace bench; // the seeded folder, its connections and key

// One month (about 27,000 rows), and three months cut to the 65,535 rows a sheet holds.
struct Shape {
    const char* name;
    query::InvoiceFilter filter;
};
const Shape kShapes[] = {
    {"month", {{}, QStringLiteral("2025-06-01"), QStringLiteral("2025-06-30"), {}}},
    {"full-sheet", {{}, QStringLiteral("2025-04-01"), QStringLiteral("2025-06-30"), {}}},
};

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

QString outFile(const char* name) {
    return scratch().filePath(QString::fromLatin1(name) + QStringLiteral(".xls"));
}

// The clerk agrees to export the first 65,535 rows.
class YesPrompt final : public platform::PromptService {
public:
    platform::Answer message(QWidget*, platform::MessageKind, const QString&,
                             const QString&) override {
        return platform::Answer::Yes;
    }
    std::optional<QString> input(QWidget*, const QString&, const QString&,
                                 const QString&) override {
        return std::nullopt;
    }
};

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::char_traits<char>::length(field)));
    }
    return -1;
}

// The process's resident memory now, in MiB: all of it, and the part that is no file's
// (the heap and the other anonymous maps; the rest is the program's libraries, mapped fonts
// and other files).
struct Resident {
    double all = 0;
    double anonymous = 0;
};
Resident resident() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    Resident now;
    while (std::getline(rollup, line)) {
        auto field = [&](const char* name, double& to) {
            if (line.rfind(name, 0) == 0)
                to = std::stod(line.substr(std::char_traits<char>::length(name))) / 1024.0;
        };
        field("Rss:", now.all);
        field("Anonymous:", now.anonymous);
    }
    return now;
}

// Measures how far the resident memory rises above where it stands now.
class PeakGrowth {
public:
    PeakGrowth() {
        std::ofstream("/proc/self/clear_refs") << "5"; // the high-water mark starts afresh
        start_ = statusKiB("VmRSS:");
    }
    double mib() const { return static_cast<double>(statusKiB("VmHWM:") - start_) / 1024.0; }

private:
    long start_;
};

// piaoju-admin export-xls, without the opening of the database.
void AdminExport(benchmark::State& state) {
    const Shape& shape = kShapes[state.range(0)];
    const QString path = outFile("admin");
    double peak = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        const PeakGrowth growth;
        state.ResumeTiming();
        Tdbhouse& h = house();
        query::runInvoiceQuery(h, query::buildInvoiceQuery(shape.filter), h.qdjcx);
        rows = std::min(h.qdjcx.rowCount(), query::kMaxExportRows);
        const auto workbook =
            query::exportWorkbook(h.qdjcx, query::invoiceExportColumns(h.qdjcx), rows);
        platform::writeFileAtomically(
            path, [&](QIODevice& file) { return workbook->write(file); },
            platform::FileAccess::Private);
        state.PauseTiming();
        peak = std::max(peak, growth.mib());
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["peak_MiB"] = peak;
    state.counters["process_MiB"] = static_cast<double>(statusKiB("VmHWM:")) / 1024.0;
    state.SetLabel(shape.name);
}

// The query tab, shown: "查询" with the shape's conditions, then "导出Excel".
void TabExport(benchmark::State& state) {
    const Shape& shape = kShapes[state.range(0)];
    const QString path = outFile("tab");
    house();
    const Resident before = resident();
    QueryTab tab(house());
    tab.chooseExportFile = [&](QWidget*) { return std::optional<QString>(path); };
    tab.openExport = [](const QString&) { return true; };
    tab.resize(1200, 700);
    tab.show();
    QApplication::processEvents();
    const Resident shown = resident();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        tab.Edit10->setText(shape.filter.code);
        tab.Edit11->setText(shape.filter.from);
        tab.Edit12->setText(shape.filter.to);
        tab.Edit13->setText(shape.filter.payer);
        QApplication::processEvents();
        const PeakGrowth growth;
        state.ResumeTiming();
        tab.BitBtn7Click();
        QApplication::processEvents(); // the grid shows the first screen
        tab.BitBtn9Click();
        state.PauseTiming();
        peak = std::max(peak, growth.mib());
        if (!QFile::exists(path))
            state.SkipWithError("the tab wrote no file");
        state.ResumeTiming();
    }
    state.counters["rows"] = std::min(house().qdjcx.rowCount(), query::kMaxExportRows);
    state.counters["peak_MiB"] = peak;
    // What the shown tab holds before its first export: all of it, and the part no file's.
    state.counters["shown_MiB"] = shown.all - before.all;
    state.counters["shown_anon_MiB"] = shown.anonymous - before.anonymous;
    state.counters["process_MiB"] = static_cast<double>(statusKiB("VmHWM:")) / 1024.0;
    state.SetLabel(shape.name);
}

std::vector<std::pair<std::string, std::string>> texts(const Bindings& bindings) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, value] : bindings) {
        const QString text = value.typeId() == QMetaType::QDate
                                 ? value.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                 : value.toString();
        out.emplace_back(name.toStdString(), text.toStdString());
    }
    return out;
}

// The engine's own read of the same rows in the grid's order, every column of each row, by
// the plain statements it offers for them; the fastest is the peer:
//   plain    the rows' statement, sorted by the engine (the export's statement before);
//   by-keys  the keys from the index in the grid's order, then their rows by key, sorted by
//            the engine (the export's statement now);
//   join     the keys from the index in the grid's order, then each key's row, in that order.
enum class Read { Plain, ByKeys, Join };
constexpr const char* kReadNames[] = {"plain", "by-keys", "join"};

std::string readStatement(const query::InvoiceQuery& q, Read read) {
    const QString limit = QString::fromUtf8(sql::kPageLimit);
    switch (read) {
    case Read::Plain:
        return q.pageRows.toStdString();
    case Read::ByKeys:
        return (QString::fromUtf8(sql::kInvoicePageHead) + q.pageKeys + limit +
                QString::fromUtf8(sql::kInvoicePageTail))
            .toStdString();
    case Read::Join:
        return ("select sw_djb.*, " PIAOJU_INVOICE_STATUS " from (" + q.pageKeys + limit +
                ") k cross join sw_djb on sw_djb.iid=k.iid")
            .toStdString();
    }
    return {};
}

void EngineRead(benchmark::State& state) {
    const Shape& shape = kShapes[state.range(0)];
    const auto read = static_cast<Read>(state.range(1));
    const query::InvoiceQuery q = query::buildInvoiceQuery(shape.filter);
    const std::string sql = readStatement(q, read);
    auto bound = texts(q.bindings);
    bound.emplace_back(":limit", std::to_string(query::kMaxExportRows));
    bound.emplace_back(":offset", "0");
    if (read == Read::Plain) // it has no limit: the rows are counted as they come
        bound.resize(bound.size() - 2);
    long long rows = 0;
    for (auto _ : state)
        rows = engine().run(sql, bound, query::kMaxExportRows);
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(std::string(shape.name) + " " + kReadNames[state.range(1)]);
}

// The cells of the export, one row a line, cells parted by 0x1f, a null cell as 0x1e: what the
// peer's writer is handed, made before it is timed.
QString writeCells(const Shape& shape) {
    Tdbhouse& h = house();
    query::runInvoiceQuery(h, query::buildInvoiceQuery(shape.filter), h.qdjcx);
    const std::vector<query::ExportColumn> columns = query::invoiceExportColumns(h.qdjcx);
    QByteArray text;
    for (size_t c = 0; c < columns.size(); ++c)
        text += (c ? "\x1f" : "") + columns[c].title.toUtf8();
    text += '\n';
    h.qdjcx.readRows(0, std::min(h.qdjcx.rowCount(), query::kMaxExportRows),
                     [&](const std::vector<QVariant>& values) {
                         for (size_t c = 0; c < columns.size(); ++c) {
                             if (c)
                                 text += '\x1f';
                             const auto cell =
                                 query::cellText(values[static_cast<size_t>(columns[c].field)]);
                             text += cell ? cell->toUtf8() : QByteArray("\x1e");
                         }
                         text += '\n';
                         return true;
                     });
    const QString path = scratch().filePath(QStringLiteral("%1.cells").arg(shape.name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

// python3-xlwt writing the same cells as texts with the format "@"; the time is the script's
// own CPU time, from the first cell to the saved file (starting Python and reading the cells
// excluded), its wall time a counter.
void XlwtWrite(benchmark::State& state) {
    const Shape& shape = kShapes[state.range(0)];
    const QString cells = writeCells(shape);
    const QString script = QStringLiteral(R"(
import sys, time, xlwt
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")[:-1]
rows = [line.split("\x1f") for line in lines]
start, cpu = time.perf_counter(), time.process_time()
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sheet1")
text = xlwt.easyxf(num_format_str="@")
for c, title in enumerate(rows[0]):
    sheet.write(0, c, title)
for r in range(1, len(rows)):
    for c, cell in enumerate(rows[r]):
        sheet.write(r, c, None if cell == "\x1e" else cell, text)
book.save(sys.argv[2])
print(time.process_time() - cpu, time.perf_counter() - start)
)");
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), script, cells, outFile("xlwt")});
        if (cells.isEmpty() || !python.waitForFinished(600000) || python.exitCode() != 0) {
            state.SkipWithError("python3-xlwt is not installed or failed");
            break;
        }
        const QList<QByteArray> times = python.readAllStandardOutput().trimmed().split(' ');
        state.SetIterationTime(times.value(0).toDouble());
        state.counters["wall_ms"] = times.value(1).toDouble() * 1000;
    }
    state.SetLabel(shape.name);
}

} // namespace

BENCHMARK(AdminExport)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TabExport)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EngineRead)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(XlwtWrite)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!bench::useFolder("/tmp/piaoju-million-typed"))
        return 2;
    platform::installPrompt(std::make_unique<YesPrompt>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
