// The verified backup and the restore of a database of 100,000 invoices, beside a plain copy
// of the same file flushed to disk: what the checks and the page-by-page copy cost over the
// bytes alone.
//
//   build/default/bench/backup_bench

#include "maintenance/backup.h"
#include "data/dbhouse.h"
#include "maintenance/restore.h"
#include "data/schema.h"
#include "maintenance/verified_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The same key creates and opens the database and is handed to backup, verify and restore, so
// every call here works on one keyed file.
constexpr auto kKey = "bench-key";

// A program folder whose database holds `invoices` invoices, made once.
struct Shop {
    QTemporaryDir dir;
    Tdbhouse house;
    // Members are built in declaration order, so dir exists before this initializer asks it for a
    // path; moving dir below database would break the path.
    QString database = dir.filePath(QStringLiteral("kbwDemo.mdb"));

    explicit Shop(int invoices) {
        data::createDeliveredDatabase(database, QLatin1String(kKey));
        house.openConnection(database, QLatin1String(kKey));
        QSqlQuery fill(house.democnn);
        // The recursive query yields i from 1 to invoices, one row each; for i = 12345 it writes
        // jdph 14403190012345, a date 345 days after 2020-01-01, and an amount of 23.45.
        fill.exec(
            QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                "insert into sw_djb(jdph, kprq, fkdw, fkdwpyzjh, je, pm1, je1, fphm) "
                "select printf('14403190%06d', i), date('2020-01-01', '+' || (i % 2000) || "
                "' days'), '付款单位' || (i % 997), 'fkdw' || (i % 997), (i % 10000) / 100.0, "
                "'餐费', (i % 10000) / 100.0, printf('%08d', i) from n")
                .arg(invoices));
    }
};

Shop& shop() {
    // The function-local static is built once, on the first benchmark's call before its timed
    // loop, so the 100,000-row fill is never timed and every benchmark shares it.
    static Shop instance(100000);
    return instance;
}

void VerifiedBackup(benchmark::State& state) {
    Shop& s = shop();
    const QString folder = s.dir.filePath(QStringLiteral("backup"));
    for (auto _ : state)
        maintenance::backupDatabase(s.house, QLatin1String(kKey), folder, s.dir.path());
    state.SetBytesProcessed(state.iterations() * QFileInfo(s.database).size());
}

void PlainCopyFlushed(benchmark::State& state) {
    Shop& s = shop();
    const QString target = s.dir.filePath(QStringLiteral("plain.mdb"));
    for (auto _ : state) {
        // QFile::copy refuses to overwrite an existing file, so the previous iteration's copy is
        // removed first.
        QFile::remove(target);
        QFile::copy(s.database, target);
        maintenance::syncToDisk(target);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(s.database).size());
}

void IntegrityCheckAlone(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state)
        maintenance::verifyDatabase(s.database, QLatin1String(kKey));
    state.SetBytesProcessed(state.iterations() * QFileInfo(s.database).size());
}

void Restore(benchmark::State& state) {
    Shop& s = shop();
    const QString folder = s.dir.filePath(QStringLiteral("backup"));
    // One backup is made before the loop so each timed restore has a file to read.
    maintenance::backupDatabase(s.house, QLatin1String(kKey), folder, s.dir.path());
    for (auto _ : state) {
        const maintenance::Restored restored = maintenance::restoreDatabase(
            s.house, s.database, QDir(folder).filePath(QStringLiteral("kbwDemo.mdb")),
            QLatin1String(kKey));
        // Each restore leaves a safety copy; it is deleted with the clock stopped so copies don't
        // pile up and the deletion isn't counted.
        state.PauseTiming();
        QFile::remove(restored.safetyCopy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(s.database).size());
}

// Real time is reported because the work is mostly waiting on disk rather than CPU.
BENCHMARK(VerifiedBackup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainCopyFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(IntegrityCheckAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Restore)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
