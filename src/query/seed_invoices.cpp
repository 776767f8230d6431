/*
 * Fills the database with generated invoices from a Mersenne Twister seeded with `seed`, so the
 * same seed and count reproduce the same rows. It first builds 3000 payer names from fixed word
 * pools and inserts them into the payer list. It then fills one InvoiceTexts map per invoice,
 * column by column, and inserts it through invoice::invoiceBindings. Everything runs in one
 * transaction that is committed after the last insert.
 */
#include "query/seed_invoices.h"

#include "data/dbhouse.h"
#include "invoice/save_invoice.h"
#include "platform/numbers.h"
#include "reference/pinyin.h"

#include <QDate>
#include <QStringList>
#include <array>
#include <random>

namespace query {
namespace {

constexpr std::array kPlaces = {u"广州", u"深圳", u"佛山", u"东莞", u"杭州", u"宁波", u"温州",
                                u"北京", u"天津", u"成都", u"重庆", u"武汉", u"长沙", u"南京",
                                u"苏州", u"厦门", u"福州", u"济南", u"青岛", u"郑州"};
constexpr std::array kWords = {u"恒信", u"华泰", u"宏达",   u"金源", u"鑫隆", u"永盛", u"天和",
                               u"瑞丰", u"嘉禾", u"新世纪", u"东方", u"长城", u"明珠", u"富民",
                               u"安康", u"百顺", u"兴业",   u"中联", u"海通", u"绿洲"};
constexpr std::array kTrades = {u"商贸", u"建材", u"餐饮", u"物流", u"电子", u"五金",
                                u"服装", u"印刷", u"装饰", u"科技", u"食品", u"家具"};
constexpr std::array kForms = {u"有限公司", u"有限责任公司", u"经营部", u"商行", u"门市部"};
constexpr std::array kItems = {u"办公用品", u"打印纸", u"维修费", u"运输费", u"餐费",
                               u"住宿费",   u"水泥",   u"钢材",   u"电缆",   u"油漆",
                               u"服务费",   u"咨询费", u"广告费", u"租金",   u"配件"};
constexpr std::array kUnits = {u"件", u"箱", u"吨", u"次", u"个", u"米"};
constexpr std::array kPrefixes = {"144011", "144012", "133021", "111015"};

// Returns one entry of a pool of UTF-16 literals, chosen by a uniform index from 0 to size − 1.
template <class Pool, class Random> QString pick(const Pool& pool, Random& random) {
    std::uniform_int_distribution<size_t> index(0, pool.size() - 1);
    return QString::fromUtf16(pool[index(random)]);
}

std::vector<QString> makePayers(std::mt19937& random, int count) {
    std::vector<QString> payers;
    payers.reserve(static_cast<size_t>(count));
    while (static_cast<int>(payers.size()) < count) {
        QString name = pick(kPlaces, random) + pick(kWords, random) + pick(kTrades, random) +
                       pick(kForms, random);
        // Place and word give 20 × 20 = 400 pairs. From the payer at index 400 on, the running
        // index is appended, so that payer's name ends in "400".
        if (payers.size() >= kPlaces.size() * kWords.size())
            name += QString::number(payers.size()); // more payers than names: number them
        payers.push_back(name);
    }
    return payers;
}

} // namespace

void seedInvoices(Tdbhouse& house, long long count, unsigned seed) {
    std::mt19937 random(seed);
    // Every invoice's payer is drawn from these 3000 names.
    const std::vector<QString> payers = makePayers(random, 3000);
    std::uniform_int_distribution<size_t> payerIndex(0, payers.size() - 1);
    // Day offsets run 0 to 1094, so each kprq lies within the 1095 days ending at `last`.
    std::uniform_int_distribution<int> day(0, 3 * 365 - 1);
    std::uniform_int_distribution<int> lines(1, 4);
    std::uniform_int_distribution<int> quantity(1, 50);
    // Prices are drawn in cents from 100 to 99999, that is 1.00 to 999.99.
    std::uniform_int_distribution<int> cents(100, 99999);
    std::uniform_int_distribution<size_t> prefix(0, kPrefixes.size() - 1);
    const QDate last(2026, 12, 1);
    // The transaction is committed only after every insert. If an execute throws, commit is never
    // reached.
    Tdbhouse::Transaction transaction(house);
    for (const QString& payer : payers) {
        // Payers are stored with their pinyin initials, which the query's payer condition also
        // matches; :bh is bound empty.
        house.execute(sql::kInsertPayerWithNumber,
                      {{QStringLiteral(":dwmc"), payer},
                       {QStringLiteral(":pyzjh"), reference::PinyinInitials(payer)},
                       {QStringLiteral(":bh"), QString()}});
    }
    for (long long n = 0; n < count; ++n) {
        invoice::InvoiceTexts texts;
        // The code is a random prefix followed by n + seed × 1000000 in 10 zero-padded digits. For
        // example, seed 1, n 5 and prefix 144011 give "1440110001000005". The same value fills
        // fpdm.
        const QString code =
            QString::fromLatin1(kPrefixes[prefix(random)]) +
            QStringLiteral("%1").arg(n + seed * 1000000ULL, 10, 10, QLatin1Char('0'));
        texts["jdph"] = code;
        texts["fpdm"] = code;
        texts["jqbm"] = QStringLiteral("1");
        texts["skdw"] = QStringLiteral("广州市恒达印务有限公司");
        texts["swdjh"] = QStringLiteral("广州市税务局");
        texts["kprq"] = last.addDays(-day(random)).toString(QStringLiteral("yyyy-MM-dd"));
        // sky is 王芳 when n is a multiple of 3 and 李明 otherwise.
        texts["sky"] = n % 3 == 0 ? QStringLiteral("王芳") : QStringLiteral("李明");
        const QString& payer = payers[payerIndex(random)];
        texts["fkdw"] = payer;
        long double total = 0;
        const int used = lines(random);
        for (int line = 1; line <= 4; ++line) {
            const std::string k = std::to_string(line);
            // Lines past the drawn count get "0" for sl, dj and je and no pm or dw, so all four
            // line slots are bound.
            if (line > used) {
                for (const char* column : {"sl", "dj", "je"})
                    texts[column + k] = QStringLiteral("0");
                continue;
            }
            const int qty = quantity(random);
            const long double price = cents(random) / 100.0L;
            // Amounts and the running total stay in long double and become text only through
            // platform::numberText.
            const long double amount = qty * price;
            total += amount;
            texts["pm" + k] = pick(kItems, random);
            texts["dw" + k] = pick(kUnits, random);
            texts["sl" + k] = QString::number(qty);
            texts["dj" + k] = platform::numberText(price);
            texts["je" + k] = platform::numberText(amount);
        }
        texts["je"] = platform::numberText(total);
        texts["skm"] =
            QStringLiteral("%1").arg(n * 7919 % 100000000000LL, 20, 10, QLatin1Char('0'));
        // fphm is n modulo 10^8 in 8 digits, and fphmr repeats it.
        texts["fphm"] = QStringLiteral("%1").arg(n % 100000000, 8, 10, QLatin1Char('0'));
        texts["fphmr"] = texts["fphm"];
        // Odd n pays 现金; even n pays 转账.
        texts["fkfs"] = n % 2 ? QStringLiteral("现金") : QStringLiteral("转账");
        texts["hylb"] = QStringLiteral("商业");
        house.execute(sql::kInsertInvoice, invoice::invoiceBindings(texts));
    }
    transaction.commit();
}

} // namespace query
