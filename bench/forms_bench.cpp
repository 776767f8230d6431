// The next number of a roll and the duplicate check of a code and number, on a million invoices
// and a thousand rolls, beside the engine running, through its C API, the one index probe that
// answers each.
//
//   build/default/tools/piaoju-admin new-database /tmp/piaoju-forms/kbwDemo.mdb
//   build/default/tools/piaoju-admin seed-invoices /tmp/piaoju-forms 1000000 --order typed
//   PIAOJU_BENCH_FOLDER=/tmp/piaoju-forms build/default/bench/forms_bench
//
// The first run numbers the invoices into a thousand rolls of one code (1,100 numbers each, the
// first 1,000 of each used) and records the rolls. With PIAOJU_BENCH_PLANS=1 it first prints
// the engine's plan of every statement measured.

#include "seeded_folder.h"

#include "data/dbhouse.h"
#include "data/schema.h"
#include "data/statements.h"
#include "forms/forms.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <time.h>

namespace {

using namespace bench; // the seeded folder, its connections and key

constexpr const char* kCode = "044001900111";
constexpr int kRolls = 1000;
constexpr int kRollSize = 1100;
constexpr int kUsedPerRoll = 1000;

QString number(long long n) {
    return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
}

// Numbers the seeded invoices into the rolls, once.
void prepare() {
    if (!forms::listRolls(house()).empty())
        return;
    std::fprintf(stderr, "numbering the invoices into %d rolls...\n", kRolls);
    engine().exec("BEGIN");
    engine().exec(("UPDATE sw_djb SET fpdm = '" + std::string(kCode) +
                   "', fphm = printf('%08d', ((iid - 1) / 1000) * 1100 + (iid - 1) % 1000 + 1)")
                      .c_str());
    engine().exec("COMMIT");
    for (int k = 0; k < kRolls; ++k) {
        forms::Roll roll;
        roll.code = QLatin1String(kCode);
        roll.first = number(1LL * k * kRollSize + 1);
        roll.last = number(1LL * (k + 1) * kRollSize);
        roll.received = QDate(2024, 1, 1).addDays(k);
        forms::addRoll(house(), roll);
    }
}

std::vector<qint64> rollKeys() {
    std::vector<qint64> keys;
    for (const forms::Roll& r : forms::listRolls(house()))
        keys.push_back(r.iid);
    return keys;
}

using Texts = std::vector<std::pair<std::string, std::string>>;

// The engine's own probes for the same answers: the highest number of a roll's range, and
// whether an invoice holds a code and number.
const char* kPeerHighest = "select fphm from sw_djb where fpdm = :fpdm and fphm >= :qshm and "
                           "fphm <= :zzhm order by fphm desc limit 1";
const char* kPeerHolder = "select iid from sw_djb where fpdm = :fpdm and fphm = :fphm limit 1";

Texts rollTexts(long long k) {
    return {{":fpdm", kCode},
            {":qshm", number(k * kRollSize + 1).toStdString()},
            {":zzhm", number((k + 1) * kRollSize).toStdString()}};
}

void NextNumber(benchmark::State& state) {
    const std::vector<qint64> keys = rollKeys();
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(forms::nextNumber(house(), keys[pick(random)]));
}

void EngineHighest(benchmark::State& state) {
    std::mt19937 random(7);
    std::uniform_int_distribution<long long> pick(0, kRolls - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine().run(kPeerHighest, rollTexts(pick(random)), 1));
}

// A number held (range 0) or free (range 1).
QString probeNumber(std::mt19937& random, bool held) {
    std::uniform_int_distribution<long long> roll(0, kRolls - 1);
    std::uniform_int_distribution<long long> at(1, held ? kUsedPerRoll : kRollSize - kUsedPerRoll);
    return number(roll(random) * kRollSize + (held ? 0 : kUsedPerRoll) + at(random));
}

void DuplicateCheck(benchmark::State& state) {
    std::mt19937 random(11);
    const QString code = QLatin1String(kCode);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            forms::numberHolder(house(), code, probeNumber(random, state.range(0) == 0)));
    state.SetLabel(state.range(0) == 0 ? "held" : "free");
}

void EngineHolder(benchmark::State& state) {
    std::mt19937 random(11);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine().run(
            kPeerHolder,
            {{":fpdm", kCode}, {":fphm", probeNumber(random, state.range(0) == 0).toStdString()}},
            1));
    state.SetLabel(state.range(0) == 0 ? "held" : "free");
}

double threadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Ours and the engine's probe in turn, so that a busy machine weighs on both alike: the CPU
// time of each per call and ours over the engine's.
void SideBySide(benchmark::State& state) {
    const bool next = state.range(0) == 0;
    const std::vector<qint64> keys = rollKeys();
    std::mt19937 random(13);
    std::uniform_int_distribution<long long> pick(0, kRolls - 1);
    const QString code = QLatin1String(kCode);
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        const long long k = pick(random);
        const QString probe = probeNumber(random, true);
        double start = threadCpuUs();
        if (next)
            benchmark::DoNotOptimize(forms::nextNumber(house(), keys[static_cast<size_t>(k)]));
        else
            benchmark::DoNotOptimize(forms::numberHolder(house(), code, probe));
        ours += threadCpuUs() - start;
        start = threadCpuUs();
        if (next)
            benchmark::DoNotOptimize(engine().run(kPeerHighest, rollTexts(k), 1));
        else
            benchmark::DoNotOptimize(
                engine().run(kPeerHolder, {{":fpdm", kCode}, {":fphm", probe.toStdString()}}, 1));
        peer += threadCpuUs() - start;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / n;
    state.counters["engine_us"] = peer / n;
    state.counters["ratio"] = ours / peer;
    state.SetLabel(next ? "next number" : "duplicate check");
}

void printPlans() {
    const Texts roll = rollTexts(500);
    const Texts held = {{":fpdm", kCode}, {":fphm", number(500 * kRollSize + 7).toStdString()}};
    const std::vector<std::pair<sql::Statement, Texts>> ours = {
        {sql::kHighestInvoiceNumber, roll},
        {sql::kHighestVoidNumber, roll},
        {sql::kRollById, {}},
        {sql::kInvoiceHoldingNumber, held},
        {sql::kVoidHoldingNumber, held},
        {sql::kRollOfNumber, held},
    };
    for (const auto& [statement, texts] : ours) {
        const std::string text = sql::text(statement).toStdString();
        std::printf("%s\n%s", text.c_str(), engine().plan(text, texts).c_str());
    }
    for (const char* text : {kPeerHighest, kPeerHolder})
        std::printf("[engine] %s\n%s", text, engine().plan(text, held).c_str());
}

} // namespace

BENCHMARK(NextNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineHighest)->Unit(benchmark::kMicrosecond);
BENCHMARK(DuplicateCheck)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineHolder)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SideBySide)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->Iterations(20000);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!bench::useFolder("/tmp/piaoju-forms"))
        return 2;
    house(); // upgrades an older database before the engine's own connection opens it
    prepare();
    if (!qgetenv("PIAOJU_BENCH_PLANS").isEmpty())
        printPlans();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
