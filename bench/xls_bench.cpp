// The .xls export of a full sheet (65,535 rows of 22 text cells under a title row), beside
// python3-xlwt writing the same cells with the same text format.
//
//   build/default/bench/xls_bench

#include "query/xls/text_sheet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>
#include <sys/resource.h>

namespace {

constexpr int kRows = 65535;
constexpr int kColumns = 22;

// The same cells on both sides: a payer name, figures with leading zeros and decimals, a date.
const char* kCellFormula = R"(
def cell(r, c):
    if c == 0:
        return u"\u5e7f\u5dde\u534e\u6cf0\u5546\u884c%d" % (r % 3000)
    if c == 2:
        return "2026-%02d-%02d" % (r % 12 + 1, r % 28 + 1)
    if c == 21:
        return "%020d" % (r * 7919)
    return "%d.%d" % ((r * 31 + c * 17) % 100000, c % 10)
)";

QString cell(int r, int c) {
    if (c == 0)
        return QStringLiteral("广州华泰商行%1").arg(r % 3000);
    if (c == 2)
        return QStringLiteral("2026-%1-%2")
            .arg(r % 12 + 1, 2, 10, QLatin1Char('0'))
            .arg(r % 28 + 1, 2, 10, QLatin1Char('0'));
    if (c == 21)
        return QStringLiteral("%1").arg(static_cast<qlonglong>(r) * 7919, 20, 10, QLatin1Char('0'));
    return QStringLiteral("%1.%2").arg((r * 31 + c * 17) % 100000).arg(c % 10);
}

void OurWriter(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        xls::TextSheet sheet;
        sheet.reserve(kRows + 1, kColumns);
        std::vector<QString> titles;
        for (int c = 0; c < kColumns; ++c)
            titles.push_back(QStringLiteral("列%1").arg(c));
        sheet.addTitles(titles);
        std::vector<std::optional<QString>> row(kColumns);
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 0; c < kColumns; ++c)
                row[static_cast<size_t>(c)] = cell(r, c);
            sheet.addRow(row);
        }
        QFile out(dir.filePath(QStringLiteral("ours.xls")));
        out.open(QIODevice::WriteOnly);
        sheet.write(out);
    }
}

void Xlwt(benchmark::State& state) {
    QTemporaryDir dir;
    const QString script = QString::fromUtf8(kCellFormula) + QStringLiteral(R"(
import sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sheet1")
text = xlwt.easyxf(num_format_str="@")
for c in range(22):
    sheet.write(0, c, u"\u5217%d" % c)
for r in range(1, 65536):
    for c in range(22):
        sheet.write(r, c, cell(r, c), text)
book.save(sys.argv[1])
)");
    // The work is done by a child process: its CPU time is reported beside the wall time.
    auto childSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = childSeconds();
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), script, dir.filePath(QStringLiteral("xlwt.xls"))});
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            state.SkipWithError("python3-xlwt is not installed or failed");
            break;
        }
    }
    state.counters["child_cpu_s"] = childSeconds() - before;
}

} // namespace

BENCHMARK(OurWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(Xlwt)->Unit(benchmark::kMillisecond)->Iterations(1);
