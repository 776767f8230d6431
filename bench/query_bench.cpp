// The query tab's refresh on a million invoices, beside the engine running the same
// statements through its C API; then what the grid holds after a full scroll and the time to
// narrow the search after such a result.
//
//   build/default/tools/piaoju-admin new-database /tmp/piaoju-million/kbwDemo.mdb
//   build/default/tools/piaoju-admin seed-invoices /tmp/piaoju-million 1000000
//   PIAOJU_BENCH_FOLDER=/tmp/piaoju-million build/default/bench/query_bench
//
// With PIAOJU_BENCH_PLANS=1 it first prints the engine's plan of every statement measured.

#include "raw_engine.h"

#include "data/dbhouse.h"
#include "data/paged_query_model.h"
#include "data/schema.h"
#include "query/invoice_query.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>

namespace {

constexpr const char* kKey = "q7w2e9r4t6y8";
constexpr int kScreenRows = 40;

QString folder() {
    const QByteArray set = qgetenv("PIAOJU_BENCH_FOLDER");
    return QString::fromLocal8Bit(set.isEmpty() ? QByteArray("/tmp/piaoju-million") : set);
}

std::string databasePath() {
    return QDir(folder()).filePath(QString::fromLatin1(data::kDatabaseFileName)).toStdString();
}

// The four shapes of a search: everything, a code prefix, one month, a payer.
const query::InvoiceFilter kShapes[] = {
    {},
    {QStringLiteral("1440"), {}, {}, {}},
    {{}, QStringLiteral("2025-06-01"), QStringLiteral("2025-06-30"), {}},
    {{}, {}, {}, QStringLiteral("广州")},
};
const char* kShapeNames[] = {"all", "code", "month", "payer"};

Tdbhouse& house() {
    static Tdbhouse* h = [] {
        auto* opened = new Tdbhouse;
        opened->openConnection(QString::fromStdString(databasePath()), QString::fromLatin1(kKey));
        return opened;
    }();
    return *h;
}

RawEngine& engine() {
    static RawEngine raw(databasePath(), kKey);
    return raw;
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

// The tab's refresh: count, total, and the rows of the first screen.
void TabRefresh(benchmark::State& state) {
    const query::InvoiceQuery q = query::buildInvoiceQuery(kShapes[state.range(0)]);
    data::PagedQueryModel& model = house().qdjcx;
    for (auto _ : state) {
        const query::InvoiceSummary s = query::runInvoiceQuery(house(), q, model);
        for (int r = 0; r < std::min(kScreenRows, model.rowCount()); ++r)
            benchmark::DoNotOptimize(model.value(r, 1));
        state.counters["rows"] = static_cast<double>(s.count);
    }
    state.SetLabel(kShapeNames[state.range(0)]);
}

// The engine alone: the same three statements, the first screen of rows stepped.
void EngineRefresh(benchmark::State& state) {
    const query::InvoiceQuery q = query::buildInvoiceQuery(kShapes[state.range(0)]);
    const auto bound = texts(q.bindings);
    const std::string count = q.countLines.join('\n').toStdString();
    const std::string total = q.totalLines.join('\n').toStdString();
    const std::string rows = q.pageRows.toStdString();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine().run(count, bound, 1));
        benchmark::DoNotOptimize(engine().run(total, bound, 1));
        benchmark::DoNotOptimize(engine().run(rows, bound, kScreenRows));
    }
    state.SetLabel(kShapeNames[state.range(0)]);
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Lists everything, then scrolls: the first screen, the last, and a screen every 5% between,
// as dragging the scroll bar does. Reports the resident memory afterwards.
void ScrollMillion(benchmark::State& state) {
    const query::InvoiceQuery q = query::buildInvoiceQuery({});
    data::PagedQueryModel& model = house().qdjcx;
    for (auto _ : state) {
        query::runInvoiceQuery(house(), q, model);
        const int rows = model.rowCount();
        for (int step = 0; step <= 20; ++step) {
            const int first =
                std::min(rows - kScreenRows, static_cast<int>(1LL * rows * step / 20));
            for (int r = first; r < first + kScreenRows; ++r)
                benchmark::DoNotOptimize(model.value(r, 1));
        }
    }
    state.counters["rss_MiB"] = static_cast<double>(residentKiB()) / 1024.0;
    state.counters["pages_held"] = model.pagesHeld();
}

// After a listing of everything scrolled to its end, a narrower search.
void NarrowAfterMillion(benchmark::State& state) {
    const query::InvoiceQuery all = query::buildInvoiceQuery({});
    const query::InvoiceQuery narrow = query::buildInvoiceQuery(kShapes[1 + state.range(0)]);
    data::PagedQueryModel& model = house().qdjcx;
    for (auto _ : state) {
        state.PauseTiming();
        query::runInvoiceQuery(house(), all, model);
        benchmark::DoNotOptimize(model.value(model.rowCount() - 1, 1));
        state.ResumeTiming();
        query::runInvoiceQuery(house(), narrow, model);
        benchmark::DoNotOptimize(model.value(0, 1));
    }
    state.SetLabel(kShapeNames[1 + state.range(0)]);
}

void printPlans() {
    for (size_t s = 0; s < std::size(kShapes); ++s) {
        const query::InvoiceQuery q = query::buildInvoiceQuery(kShapes[s]);
        for (const QString& sql :
             {q.countLines.join(QLatin1Char(0x0a)), q.totalLines.join(QLatin1Char(0x0a)),
              q.pageKeys, q.pageKeysReversed, q.pageRows}) {
            std::printf("[%s] %s\n%s", kShapeNames[s], qPrintable(QString(sql).replace('\n', ' ')),
                        engine().plan(sql.toStdString(), texts(q.bindings)).c_str());
        }
    }
}

} // namespace

BENCHMARK(TabRefresh)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineRefresh)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollMillion)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NarrowAfterMillion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!QFile::exists(QString::fromStdString(databasePath()))) {
        std::fprintf(stderr, "no database at %s: seed one first (see the top of this file)\n",
                     databasePath().c_str());
        return 2;
    }
    if (!qgetenv("PIAOJU_BENCH_PLANS").isEmpty())
        printPlans();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
