// The query tab's refresh on a million invoices, beside the engine running, through its C
// API, the fastest plain statements it offers for the same answer; then what the grid holds
// after a full scroll and the time to narrow the search after such a result.
//
//   build/default/tools/piaoju-admin new-database /tmp/piaoju-million-typed/kbwDemo.mdb
//   build/default/tools/piaoju-admin seed-invoices /tmp/piaoju-million-typed 1000000 --order typed
//   PIAOJU_BENCH_FOLDER=/tmp/piaoju-million-typed build/default/bench/query_bench
//
// (and the same with --order random). With PIAOJU_BENCH_PLANS=1 it first prints the engine's
// plan of every statement measured.

#include "seeded_folder.h"

#include "data/dbhouse.h"
#include "data/paged_query_model.h"
#include "data/schema.h"
#include "query/invoice_query.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <time.h>

namespace {

using namespace bench; // the seeded folder, its connections and key

constexpr int kScreenRows = 40;

// The four shapes of a search: everything, a code prefix, one month, a payer.
const query::InvoiceFilter kShapes[] = {
    {},
    {QStringLiteral("1440"), {}, {}, {}},
    {{}, QStringLiteral("2025-06-01"), QStringLiteral("2025-06-30"), {}},
    {{}, {}, {}, QStringLiteral("广州")},
};
const char* kShapeNames[] = {"all", "code", "month", "payer"};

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

// The tab's refresh: count, total, and the rows of the first screen (the grid reads them as
// its first page).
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

// The peer: the engine's C API with plain statements written for the answer of one shape,
// its count and total, then the first page of rows (as many as the grid reads at a time) in the
// grid's order. Several ways are
// measured for a shape where none is plainly the fastest.
struct Peer {
    int shape;
    const char* name;
    const char* summary;
    const char* screen;
};

// Typed as a clerk would, parameters bound as the tab binds them.
const Peer kPeers[] = {
    {0, "not-null", "select count(*), sum(je) from sw_djb where jdph is not null",
     "select * from sw_djb where jdph is not null order by jdph, iid limit :limit"},
    {0, "no-where", "select count(*), sum(je) from sw_djb",
     "select * from sw_djb order by jdph, iid limit :limit"},
    {1, "range", "select count(*), sum(je) from sw_djb where jdph >= '1440' and jdph < '1441'",
     "select * from sw_djb where jdph >= '1440' and jdph < '1441' order by jdph, iid limit :limit"},
    {2, "keys-first",
     "select count(*), sum(je) from sw_djb where kprq between '2025-06-01' and '2025-06-30'",
     "select * from sw_djb where iid in (select iid from sw_djb where kprq between "
     "'2025-06-01' and '2025-06-30' order by jdph, iid limit :limit) order by jdph, iid"},
    {2, "rows",
     "select count(*), sum(je) from sw_djb where kprq between '2025-06-01' and '2025-06-30'",
     "select * from sw_djb where kprq between '2025-06-01' and '2025-06-30' order by jdph, iid "
     "limit :limit"},
    {3, "or",
     "select count(*), sum(je) from sw_djb where fkdw like '广州%' or fkdwpyzjh like '广州%'",
     "select * from sw_djb where iid in (select iid from sw_djb where fkdw like '广州%' or "
     "fkdwpyzjh like '广州%' order by jdph, iid limit :limit) order by jdph, iid"},
    {3, "union",
     "select count(*), sum(je) from (select iid, je from sw_djb where fkdw like '广州%' union "
     "select iid, je from sw_djb where fkdwpyzjh like '广州%')",
     "select * from sw_djb where iid in (select iid from (select iid, jdph from sw_djb where "
     "fkdw like '广州%' union select iid, jdph from sw_djb where fkdwpyzjh like '广州%') "
     "order by jdph, iid limit :limit) order by jdph, iid"},
};

void EngineRefresh(benchmark::State& state) {
    const Peer& peer = kPeers[state.range(0)];
    const std::vector<std::pair<std::string, std::string>> limit = {
        {":limit", std::to_string(data::PagedQueryModel::kPageRows)}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine().run(peer.summary, {}, 1));
        benchmark::DoNotOptimize(
            engine().run(peer.screen, limit, data::PagedQueryModel::kPageRows));
    }
    state.SetLabel(std::string(kShapeNames[peer.shape]) + " " + peer.name);
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The tab's refresh and every peer of its shape in turn, so that a busy machine weighs on both
// alike: the CPU time of each, summed over the iterations, and the tab's over the fastest peer's.
void SideBySide(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    const query::InvoiceQuery q = query::buildInvoiceQuery(kShapes[shape]);
    data::PagedQueryModel& model = house().qdjcx;
    const std::vector<std::pair<std::string, std::string>> limit = {
        {":limit", std::to_string(data::PagedQueryModel::kPageRows)}};
    double ours = 0;
    std::map<std::string, double> peers;
    for (auto _ : state) {
        double start = threadCpuMs();
        query::runInvoiceQuery(house(), q, model);
        for (int r = 0; r < std::min(kScreenRows, model.rowCount()); ++r)
            benchmark::DoNotOptimize(model.value(r, 1));
        ours += threadCpuMs() - start;
        for (const Peer& peer : kPeers) {
            if (peer.shape != shape)
                continue;
            start = threadCpuMs();
            benchmark::DoNotOptimize(engine().run(peer.summary, {}, 1));
            benchmark::DoNotOptimize(
                engine().run(peer.screen, limit, data::PagedQueryModel::kPageRows));
            peers[peer.name] += threadCpuMs() - start;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    double best = 1e300;
    for (const auto& [name, ms] : peers) {
        state.counters[std::string("peer_") + name + "_ms"] = ms / n;
        best = std::min(best, ms);
    }
    state.counters["tab_ms"] = ours / n;
    state.counters["ratio"] = ours / best;
    state.SetLabel(kShapeNames[shape]);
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
             {q.summaryLines.join(QLatin1Char(0x0a)), q.pageKeys, q.pageKeysReversed, q.pageRows}) {
            std::printf("[%s] %s\n%s", kShapeNames[s], qPrintable(QString(sql).replace('\n', ' ')),
                        engine().plan(sql.toStdString(), texts(q.bindings)).c_str());
        }
    }
    for (const Peer& peer : kPeers) {
        for (const char* sql : {peer.summary, peer.screen})
            std::printf("[%s %s] %s\n%s", kShapeNames[peer.shape], peer.name, sql,
                        engine().plan(sql, {{":limit", "128"}}).c_str());
    }
}

} // namespace

BENCHMARK(TabRefresh)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineRefresh)
    ->DenseRange(0, static_cast<int>(std::size(kPeers)) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SideBySide)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ScrollMillion)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NarrowAfterMillion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!bench::useFolder("/tmp/piaoju-million"))
        return 2;
    if (!qgetenv("PIAOJU_BENCH_PLANS").isEmpty())
        printPlans();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
