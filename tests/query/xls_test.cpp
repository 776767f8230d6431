#include "xls_reader.h"

#include "query/export_rows.h"
#include "query/xls/text_sheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString save(const QTemporaryDir& dir, const xls::TextSheet& sheet) {
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sheet.toXls());
    return path;
}

QJsonArray cell(const QString& text, const QString& format) {
    return {text, format, 1}; // 1: a text cell
}

// Titles in the general format; every data cell formatted as text, figures and dates kept as
// the texts they were, a null cell empty but formatted as text; Chinese, long strings (beyond
// one record of the shared string table, Latin and Chinese) and repeated strings intact; a text
// longer than a cell holds is cut at its limit, never inside a character.
TEST(TextSheet, AnIndependentReaderSeesTheTextsAndTheirTextFormat) {
    QTemporaryDir dir;
    const QString longLatin(9000, QLatin1Char('7'));
    QString longChinese;
    for (int i = 0; i < 5000; ++i)
        longChinese += QChar(0x4E00 + i % 2000);
    xls::TextSheet sheet;
    sheet.addTitles(
        {QStringLiteral("收款方名称"), QStringLiteral("金额1"), QStringLiteral("税控码")});
    sheet.addRow(
        {QStringLiteral("广州华泰商行"), QStringLiteral("150.5"), QStringLiteral("00012345")});
    sheet.addRow({longLatin, std::nullopt, longChinese});
    sheet.addRow({QStringLiteral("广州华泰商行"), QStringLiteral("2026-03-01"), QString()});
    const QString fits(xls::TextSheet::kMaxCellText - 1, QLatin1Char('x'));
    sheet.addRow({fits + QStringLiteral("😀") + QString(100, QLatin1Char('y')), QStringLiteral("a"),
                  QStringLiteral("b")});
    const auto rows = readWorkbook(save(dir, sheet));
    if (!rows)
        GTEST_SKIP() << "python3-xlrd is not installed";
    const QString text = QStringLiteral("@");
    const QJsonArray expected{
        QJsonArray{cell(QStringLiteral("收款方名称"), "General"),
                   cell(QStringLiteral("金额1"), "General"),
                   cell(QStringLiteral("税控码"), "General")},
        QJsonArray{cell(QStringLiteral("广州华泰商行"), text), cell(QStringLiteral("150.5"), text),
                   cell(QStringLiteral("00012345"), text)},
        QJsonArray{cell(longLatin, text), QJsonArray{"", text, 6}, cell(longChinese, text)},
        QJsonArray{cell(QStringLiteral("广州华泰商行"), text),
                   cell(QStringLiteral("2026-03-01"), text), cell(QString(), text)},
        QJsonArray{cell(fits, text), cell(QStringLiteral("a"), text),
                   cell(QStringLiteral("b"), text)},
    };
    EXPECT_EQ(*rows, expected);
}

// LibreOffice reads the same texts: leading zeros and dates stay texts, Chinese and strings
// that run on into CONTINUE records intact, an empty cell empty.
TEST(TextSheet, LibreOfficeReadsTheSameTexts) {
    QTemporaryDir dir;
    QString longChinese;
    for (int i = 0; i < 5000; ++i)
        longChinese += QChar(0x4E00 + i % 2000);
    const QList<QStringList> expected = {
        {QStringLiteral("收款方名称"), QStringLiteral("金额1"), QStringLiteral("税控码")},
        {QStringLiteral("广州华泰商行"), QStringLiteral("150.50"), QStringLiteral("00012345")},
        {QString(9000, QLatin1Char('7')), QString(), longChinese},
        {QStringLiteral("\"引号\", 逗号"), QStringLiteral("2026-03-01"), QStringLiteral("1E5")},
    };
    xls::TextSheet sheet;
    sheet.addTitles({expected[0].begin(), expected[0].end()});
    for (qsizetype r = 1; r < expected.size(); ++r) {
        std::vector<std::optional<QString>> cells;
        for (const QString& text : expected[r])
            cells.push_back(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
        sheet.addRow(cells);
    }
    const auto rows = readThroughLibreOffice(save(dir, sheet), dir.path());
    if (!rows)
        GTEST_SKIP() << "LibreOffice is not installed";
    EXPECT_EQ(*rows, expected);
}

// Each column is as wide as its widest text, a Chinese character counting twice, within limits;
// rows are tall enough for the font.
TEST(TextSheet, ColumnsAreAsWideAsTheirTextsAndRowsFitTheFont) {
    QTemporaryDir dir;
    xls::TextSheet sheet;
    sheet.addTitles({QStringLiteral("号"), QStringLiteral("收款方名称"), QStringLiteral("备注")});
    sheet.addRow({QStringLiteral("1"), QStringLiteral("广州华泰商行ABC"), QString(500, 'x')});
    sheet.addRow({std::nullopt, QStringLiteral("深圳"), std::nullopt});
    const auto whole = readWorkbookWhole(save(dir, sheet));
    if (!whole)
        GTEST_SKIP() << "python3-xlrd is not installed";
    // Characters plus two of margin; at least six, at most sixty.
    EXPECT_EQ(whole->value("widths").toArray(), (QJsonArray{8 * 256, 17 * 256, 62 * 256}));
    EXPECT_EQ(whole->value("row_height").toInt(), 330);
}

// A full sheet: 65,536 rows, the most there are; one more is refused.
TEST(TextSheet, HoldsTheLastRowOfASheetAndNoMore) {
    QTemporaryDir dir;
    xls::TextSheet sheet;
    sheet.addTitles({QStringLiteral("号")});
    for (int r = 1; r < xls::TextSheet::kMaxRows; ++r)
        sheet.addRow({QString::number(r)});
    EXPECT_THROW(sheet.addRow({QStringLiteral("x")}), std::length_error);
    const auto rows = readWorkbook(save(dir, sheet));
    if (!rows)
        GTEST_SKIP() << "python3-xlrd is not installed";
    ASSERT_EQ(rows->size(), 65536);
    EXPECT_EQ(rows->last(), (QJsonArray{cell(QStringLiteral("65535"), QStringLiteral("@"))}));
}

// Rows given in any order make, byte for byte, the file of the same rows given in order: the
// shared strings are numbered and split into records as rows in order would meet them (repeated
// texts, empty cells, Chinese, a text that runs over several records). A row is given once.
TEST(TextSheet, RowsGivenInAnyOrderMakeTheFileOfRowsGivenInOrder) {
    std::vector<std::vector<std::optional<QString>>> rows;
    for (int r = 0; r < 700; ++r)
        rows.push_back({QStringLiteral("第%1行").arg(r), QString::number(r % 7),
                        r % 5 ? std::optional<QString>(QStringLiteral("广州华泰商行%1").arg(r % 11))
                              : std::nullopt,
                        r == 350 ? QString(9000, QChar(0x4E2D)) : QStringLiteral("x%1").arg(r)});
    const std::vector<QString> titles = {QStringLiteral("号"), QStringLiteral("类"),
                                         QStringLiteral("付款单位"), QStringLiteral("备注")};
    xls::TextSheet inOrder;
    inOrder.addTitles(titles);
    for (const auto& row : rows)
        inOrder.addRow(row);

    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>((i * 263) % order.size()); // every row once, scattered
    xls::TextSheet placed;
    placed.addTitles(titles);
    auto place = [&](int at, const std::vector<std::optional<QString>>& row) {
        std::vector<std::optional<QStringView>> views;
        for (const auto& cell : row)
            views.push_back(cell ? std::optional<QStringView>(*cell) : std::nullopt);
        placed.placeRowOfViews(at, views);
    };
    for (int r : order)
        place(r + 1, rows[static_cast<size_t>(r)]);
    EXPECT_EQ(placed.rows(), inOrder.rows());
    EXPECT_TRUE(placed.toXls() == inOrder.toXls());
    EXPECT_THROW(place(5, rows[0]), std::logic_error);
    EXPECT_THROW(place(xls::TextSheet::kMaxRows, rows[0]), std::length_error);
}

TEST(ExportRows, FileNamesGetTheirExtensionCaseByCase) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"report", "report.xls"},
        {"report.xls", "report.xls"},
        {"report.XLS", "report.XLS.xls"},
        {"report.Xls", "report.Xls.xls"},
        {"/tmp/月报.xlsx", "/tmp/月报.xlsx.xls"},
        {".xls", ".xls"},
    };
    for (const auto& [chosen, saved] : cases)
        EXPECT_EQ(query::xlsFileName(chosen), saved) << chosen.toStdString();
}

TEST(ExportRows, FieldsBecomeTheTextsTheProgramShows) {
    const std::vector<std::pair<QVariant, std::optional<QString>>> cases = {
        {QVariant(150.5), "150.5"},
        {QVariant(150.0), "150"},
        {QVariant(0.1 + 0.2), "0.3"},
        {QVariant(QStringLiteral("007")), "007"},
        {QVariant(QDate(2026, 3, 1)), "2026-03-01"},
        {QVariant(QDateTime(QDate(2026, 3, 1), QTime(0, 0))), "2026-03-01"},
        {QVariant(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))), "2026-03-01 09:05:07"},
        {QVariant(QMetaType(QMetaType::Double)), std::nullopt},
        {QVariant(QMetaType(QMetaType::QString)), std::nullopt},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(query::cellText(value), text) << value.toString().toStdString();
}

} // namespace
