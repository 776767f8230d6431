// The payer list opened in pinyin order on 100,000 payers, as the base-data tab and the lookup
// open it: from the index kept in that order, beside the same list sorted by the engine without
// the index, in pinyin order and in byte order; and the comparison itself, sorting names in
// memory in pinyin order beside byte order.
//
//   build/default/bench/list_bench

#include "data/dbhouse.h"
#include "data/schema.h"
#include "data/statements.h"
#include "reference/pinyin_order.h"

#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr auto kKey = "bench-key";
constexpr int kPayers = 100000;

// Names of 4 to 13 characters of the common Chinese range, with a few Latin ones.
std::vector<std::string> names() {
    std::mt19937 random(23);
    std::vector<std::string> out;
    for (int i = 0; i < kPayers; ++i) {
        QString name;
        for (int c = 4 + static_cast<int>(random() % 10); c > 0; --c)
            name += QChar(static_cast<char16_t>(0x4E00 + random() % 0x5000));
        if (i % 50 == 0)
            name.prepend(QStringLiteral("ACME "));
        out.push_back(name.toStdString());
    }
    return out;
}

struct Shop {
    QTemporaryDir dir;
    Tdbhouse house;
    QSqlQueryModel list;

    Shop() {
        const QString database = dir.filePath(QStringLiteral("kbwDemo.mdb"));
        data::createDeliveredDatabase(database, QLatin1String(kKey));
        house.openConnection(database, QLatin1String(kKey));
        Tdbhouse::Transaction transaction(house);
        for (const std::string& name : names())
            house.execute(sql::kInsertPayer,
                          {{QStringLiteral(":dwmc"), QString::fromStdString(name)},
                           {QStringLiteral(":pyzjh"), QString()}});
        transaction.commit();
    }
};

Shop& shop() {
    static Shop instance;
    return instance;
}

// Opening shows the first rows, as a grid does.
void open(benchmark::State& state, const QString& statement) {
    Shop& s = shop();
    for (auto _ : state) {
        s.house.show(s.list, statement);
        benchmark::DoNotOptimize(s.list.rowCount());
    }
}

void OpenListFromThePinyinIndex(benchmark::State& state) {
    open(state, sql::text(sql::kPayersByName));
}
BENCHMARK(OpenListFromThePinyinIndex)->Unit(benchmark::kMillisecond);

void OpenListSortedInPinyinOrderWithoutIndex(benchmark::State& state) {
    open(state,
         QStringLiteral("select * from sw_dwmcb not indexed order by dwmc collate PINYIN ,iid "));
}
BENCHMARK(OpenListSortedInPinyinOrderWithoutIndex)->Unit(benchmark::kMillisecond);

void OpenListSortedInByteOrderWithoutIndex(benchmark::State& state) {
    open(state, QStringLiteral("select * from sw_dwmcb not indexed order by dwmc ,iid "));
}
BENCHMARK(OpenListSortedInByteOrderWithoutIndex)->Unit(benchmark::kMillisecond);

void SortNamesInPinyinOrder(benchmark::State& state) {
    const std::vector<std::string> all = names();
    for (auto _ : state) {
        std::vector<std::string> sorted = all;
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return reference::comparePinyinOrder(a, b) < 0;
        });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kPayers);
}
BENCHMARK(SortNamesInPinyinOrder)->Unit(benchmark::kMillisecond);

void SortNamesInByteOrder(benchmark::State& state) {
    const std::vector<std::string> all = names();
    for (auto _ : state) {
        std::vector<std::string> sorted = all;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kPayers);
}
BENCHMARK(SortNamesInByteOrder)->Unit(benchmark::kMillisecond);

} // namespace
