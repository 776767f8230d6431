// What one saved invoice costs now that a commit is flushed with its folder: the entry tab's save
// (`invoice::saveInvoice` on the program's connection) beside the engine committing one row of
// the same table through its C API, once with the folder flush (synchronous = EXTRA, as the
// program opens every database) and once without it (FULL, the engine's default), in one run.
//
//   PIAOJU_BENCH_FOLDER=/var/tmp/piaoju-save build/default/bench/save_bench
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true   (one command)
//
// The folder (made when missing, emptied first) should lie on the disk the shop's data lives
// on: a flush costs what that disk takes to make its writes durable. The figure is wall time.

#include "raw_engine.h"

#include "data/dbhouse.h"
#include "data/schema.h"
#include "invoice/save_invoice.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

constexpr auto kKey = "q7w2e9r4t6y8";

QString folder() {
    const char* named = std::getenv("PIAOJU_BENCH_FOLDER");
    return QString::fromLocal8Bit(named && *named ? named : "/var/tmp/piaoju-save-bench");
}

// A new delivered database of its own for each benchmark, so that none measures another's pages.
QString freshDatabase(const char* name) {
    QDir dir(QDir(folder()).filePath(QString::fromLatin1(name)));
    dir.removeRecursively();
    if (!dir.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot make the benchmark's folder");
    const QString path = dir.filePath(QStringLiteral("kbwDemo.mdb"));
    data::createDeliveredDatabase(path, QString::fromLatin1(kKey));
    return path;
}

// An invoice as a clerk types it: a payer already listed, two item lines, a number of its own.
invoice::InvoiceTexts invoiceTexts(long long number) {
    invoice::InvoiceTexts texts = invoice::blankInvoiceTexts();
    texts["kprq"] = QStringLiteral("2026-12-14");
    texts["fkdw"] = QStringLiteral("深圳市华强电子有限公司");
    texts["skdw"] = QStringLiteral("平安餐饮店");
    texts["pm1"] = QStringLiteral("餐费");
    texts["je1"] = QStringLiteral("120.50");
    texts["pm2"] = QStringLiteral("酒水");
    texts["je2"] = QStringLiteral("36");
    texts["je"] = QStringLiteral("156.50");
    texts["fpdm"] = texts["jdph"] = QStringLiteral("144031900111");
    texts["fphm"] = texts["fphmr"] = QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
    return texts;
}

void ProgramSave(benchmark::State& state) {
    Tdbhouse house;
    house.openConnection(freshDatabase("program"), QString::fromLatin1(kKey));
    long long number = 0;
    for (auto _ : state)
        invoice::saveInvoice(house, invoiceTexts(++number), 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProgramSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The engine's own commit of one invoice row, in the given flush mode.
void EngineCommit(benchmark::State& state, const char* mode) {
    RawEngine engine(freshDatabase(mode).toStdString(), kKey);
    engine.exec((std::string("PRAGMA synchronous = ") + mode).c_str());
    long long number = 0;
    for (auto _ : state) {
        const std::string n = std::to_string(++number);
        const std::string insert =
            "BEGIN IMMEDIATE; INSERT INTO sw_djb (jdph, fpdm, fphm, fphmr, kprq, fkdw, je, pm1, "
            "je1, pm2, je2) VALUES ('144031900111', '144031900111', '" +
            n + "', '" + n +
            "', '2026-12-14', '深圳市华强电子有限公司', 156.5, '餐费', 120.5, '酒水', 36); COMMIT;";
        engine.exec(insert.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(EngineCommit, Extra, "EXTRA")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(EngineCommit, Full, "FULL")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

} // namespace
