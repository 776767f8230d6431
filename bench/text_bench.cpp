// Pinyin mnemonics and amounts in capitals, beside peers that do comparable work on the same
// input: iconv decoding the same GB18030 bytes, Qt formatting the same totals as figures.
//
//   build/default/bench/text_bench

#include "invoice/amount_capitals.h"
#include "platform/encoding.h"
#include "reference/pinyin.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// About 4 MiB of payer and item names as GBK: Chinese characters of the common range with
// Latin letters, digits, full-width parentheses and blanks here and there.
const QByteArray& gbkNames() {
    static const QByteArray text = [] {
        std::mt19937 random(20240601);
        std::uniform_int_distribution<int> lead(0xB0, 0xF7);
        std::uniform_int_distribution<int> trail(0xA1, 0xFE);
        std::uniform_int_distribution<int> nameLength(4, 14);
        std::uniform_int_distribution<int> extra(0, 9);
        QByteArray out;
        while (out.size() < 4 * 1024 * 1024) {
            for (int i = nameLength(random); i > 0; --i) {
                out += static_cast<char>(lead(random));
                out += static_cast<char>(lead(random) == 0xD7 ? 0xA1 : trail(random));
            }
            switch (extra(random)) {
            case 0:
                out += "ABC";
                break;
            case 1:
                out += "\xA3\xA8\xD2\xBB\xA3\xA9"; // （一）
                break;
            case 2:
                out += "2024";
                break;
            default:
                break;
            }
            out += ' ';
        }
        return out;
    }();
    return text;
}

void PinyinInitialsOfGbk(benchmark::State& state) {
    const QByteArray& text = gbkNames();
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::PinyinInitials(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(PinyinInitialsOfGbk)->Unit(benchmark::kMillisecond);

// The Unicode entry point: encoding to GB18030 first, then the same lookup.
void PinyinInitialsOfUnicode(benchmark::State& state) {
    const QString text = *platform::fromGb18030(gbkNames());
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::PinyinInitials(QStringView(text)));
    state.SetBytesProcessed(state.iterations() * gbkNames().size());
}
BENCHMARK(PinyinInitialsOfUnicode)->Unit(benchmark::kMillisecond);

// Peer: iconv decoding the same bytes, a table lookup per character as well.
void PeerIconvDecodeGb18030(benchmark::State& state) {
    const QByteArray& text = gbkNames();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::fromGb18030(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(PeerIconvDecodeGb18030)->Unit(benchmark::kMillisecond);

// One typical payer name per call, allocation of the result included.
void PinyinInitialsOfOneName(benchmark::State& state) {
    const QByteArray name = platform::toGb18030(u"北京市海淀区ABC有限公司（一）");
    for (auto _ : state)
        benchmark::DoNotOptimize(reference::PinyinInitials(name));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PinyinInitialsOfOneName);

const QStringList& typicalTotals() {
    static const QStringList totals = {
        QStringLiteral("0"),       QStringLiteral("12.5"),    QStringLiteral("86"),
        QStringLiteral("360.08"),  QStringLiteral("1234.56"), QStringLiteral("20030.09"),
        QStringLiteral("98765.4"), QStringLiteral("100000"),  QStringLiteral("2580.7"),
        QStringLiteral("1200000"), QStringLiteral("45.25"),   QStringLiteral("1234567890.12"),
    };
    return totals;
}

void AmountToCapitalsOfTotals(benchmark::State& state) {
    const QStringList& totals = typicalTotals();
    for (auto _ : state) {
        for (const QString& total : totals)
            benchmark::DoNotOptimize(invoice::AmountToCapitals(total));
    }
    state.SetItemsProcessed(state.iterations() * totals.size());
}
BENCHMARK(AmountToCapitalsOfTotals);

// Peer: the figure beside the capitals, the same totals written with two decimals.
void PeerFormatTotalsAsFigures(benchmark::State& state) {
    QList<double> values;
    for (const QString& total : typicalTotals())
        values.append(total.toDouble());
    for (auto _ : state) {
        for (double value : values)
            benchmark::DoNotOptimize(QString::number(value, 'f', 2));
    }
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(PeerFormatTotalsAsFigures);

} // namespace

BENCHMARK_MAIN();
