/*
 * Tests the JSON report-template reader and writer. parseTemplate turns bytes into a
 * ReportTemplate and checks [field] references against a field list, serializeTemplate and
 * saveTemplate write a template back, and loadTemplate reads one from a file. Every refusal is a
 * TemplateError whose message starts with the template's path, and loadError turns that into a
 * string so each table case can check only the fragment it expects. The round trips compare whole
 * templates, so any member that is written or read with a loss makes them fail.
 */
#include "pdf_tools.h"

#include "invoice/invoice_report.h"
#include "report/template_file.h"

#include "support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A version 1 template with one text object. Its y of 20.04 tests rounding on read, and its text
// uses [fkdw], which has to be in qkdstFields for the parse to pass.
const QByteArray kGood = R"({"format": "piaoju-report", "version": 1,
  "page": {"width": 210, "height": 139.7},
  "objects": [{"name": "Memo1", "type": "text", "x": 10, "y": 20.04, "width": 50, "height": 5,
               "text": "付款方：[fkdw]"}]})";

// Returns the TemplateError message, or an empty string when the bytes parse. The default path is
// the one that every expected message prefix in the tables names.
QString loadError(const QByteArray& json, const QString& path = QStringLiteral("/p/st.rmf")) {
    try {
        report::parseTemplate(json, path, invoice::qkdstFields());
    } catch (const report::TemplateError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

TEST(TemplateFile, ReadsTheFieldsOfAGoodFile) {
    const report::ReportTemplate t =
        report::parseTemplate(kGood, QStringLiteral("st.rmf"), invoice::qkdstFields());
    // ASSERT rather than EXPECT, so that objects[0] is never read from an empty vector.
    ASSERT_EQ(t.objects.size(), 1u);
    EXPECT_EQ(t.page.height, 139.7);
    // Traced: y 20.04 comes back as 20.0, while the whole-number x, width and height are
    // unchanged.
    EXPECT_EQ(t.objects[0].box, QRectF(10, 20.0, 50, 5)); // kept to 0.1 mm
    EXPECT_EQ(t.objects[0].text, QStringLiteral("付款方：[fkdw]"));
    // The JSON says nothing of shrinking, so this text object gets true as its default.
    EXPECT_TRUE(t.objects[0].shrinkToFit);
    EXPECT_EQ(t.minFontSize, report::kDefaultMinFontSize); // version 1: no smallest size kept
    // The copy gets a non-default smallest font size. The serialize–parse round trip must keep it,
    // here parsed without a field list.
    report::ReportTemplate small = t;
    small.minFontSize = 7.5;
    EXPECT_EQ(report::parseTemplate(report::serializeTemplate(small), QStringLiteral("st.rmf"))
                  .minFontSize,
              7.5);
}

// Each case pairs broken JSON with a fragment of its message. The loop checks the shared prefix
// with the path, then that fragment.
TEST(TemplateFile, ProblemsAreNamedWithTheFile) {
    const struct {
        QByteArray json;
        const char* says;
    } cases[] = {
        {"{\"format\": \"piaoju-report\", \"version\": 1, ", "不是有效的 JSON"},
        {"[1, 2]", "不是本程序的报表模板"},
        {R"({"format": "other", "version": 1})", "不是本程序的报表模板"},
        {R"({"format": "piaoju-report", "version": 3, "page": {}, "objects": []})",
         "版本 3 不受支持"},
        {R"({"format": "piaoju-report", "version": 1, "minFontSize": 8,
             "page": {"width": 100, "height": 100}, "objects": []})",
         "版本 1 的模板不能有字段 \"minFontSize\""},
        {R"({"format": "piaoju-report", "version": 2, "minFontSize": 0.5,
             "page": {"width": 100, "height": 100}, "objects": []})",
         "最小字号应在 1 到 72 磅之间"},
        {R"({"format": "piaoju-report", "page": {"width": 1, "height": 1}, "objects": []})",
         "缺少字段 \"version\""},
        {R"({"format": "piaoju-report", "version": 1, "colour": 1,
             "page": {"width": 100, "height": 100}, "objects": []})",
         "未知的字段 \"colour\""},
        {R"({"format": "piaoju-report", "version": 1, "page": {"width": 100, "height": 100},
             "objects": [{"name": "A", "type": "text", "x": 1, "y": 1, "width": 1, "height": 1,
                          "colour": "red"}]})",
         "对象 \"A\"有未知的字段 \"colour\""},
        {R"({"format": "piaoju-report", "version": 1, "page": {"width": 100, "height": 100},
             "objects": [{"name": "A", "type": "text", "x": 1, "y": 1, "width": 1, "height": 1,
                          "text": "[nosuch]"}]})",
         "没有的字段 [nosuch]"},
        {R"({"format": "piaoju-report", "version": 1, "page": {"width": 100, "height": 100},
             "objects": [{"name": "A", "type": "line", "x": 1, "y": 1, "width": 1, "height": 0},
                         {"name": "A", "type": "line", "x": 1, "y": 1, "width": 1, "height": 0}]})",
         "名称 \"A\" 重复"},
        {R"({"format": "piaoju-report", "version": 1, "page": {"width": 100, "height": 100},
             "objects": [{"name": "A", "type": "text", "x": "1", "y": 1, "width": 1, "height": 1}]})",
         "\"x\" 应是"},
        {R"({"format": "piaoju-report", "version": 1, "page": {"width": 100, "height": 100},
             "objects": [{"name": "A", "type": "barcode", "x": 1, "y": 1, "width": 1, "height": 1}]})",
         "\"barcode\" 无法识别"},
        {R"({"format": "piaoju-report", "version": 1, "page": {"width": 100, "height": 100},
             "objects": [{"name": "A", "type": "line", "x": 1, "y": 1, "width": 1, "height": 0,
                          "text": "x"}]})",
         "不能有字段 \"text\""},
    };
    // Every case goes through loadError with the default path "/p/st.rmf".
    for (const auto& c : cases) {
        const QString message = loadError(c.json);
        EXPECT_TRUE(message.startsWith(QStringLiteral("报表模板 /p/st.rmf 无法使用：")))
            << message.toStdString();
        // On failure, prints the offending JSON next to the message it produced.
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says)))
            << c.json.toStdString() << " -> " << message.toStdString();
    }
}

// The whole message is compared, closing full stop included, and it names the path exactly as it
// was given.
TEST(TemplateFile, MissingFileIsNamed) {
    try {
        report::loadTemplate(QStringLiteral("/nonexistent/report/st.rmf"));
        // Reached only when loadTemplate returns instead of throwing.
        FAIL();
    } catch (const report::TemplateError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("报表模板 /nonexistent/report/st.rmf 无法使用：文件不存在。"));
    }
}

// deliveredTemplate() comes from pdf_tools.h. Reading it with the field list must succeed and
// yield a Picture object named Picture1.
TEST(TemplateFile, DeliveredTemplateSavedAndLoadedIsEqualAndOpensWithItsFormat) {
    const report::ReportTemplate delivered =
        report::loadTemplate(deliveredTemplate(), invoice::qkdstFields());
    // Checked before the next line dereferences the pointer that find returns.
    ASSERT_NE(delivered.find(QStringLiteral("Picture1")), nullptr);
    EXPECT_EQ(delivered.find(QStringLiteral("Picture1"))->kind, report::ObjectKind::Picture);
    // The temporary folder and the saved file inside it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("st.rmf"));
    report::saveTemplate(delivered, path);
    // Equality covers every member, so anything saveTemplate drops or alters fails here.
    EXPECT_EQ(report::loadTemplate(path, invoice::qkdstFields()), delivered);
    // The saved file starts with "format", then version 2, with four-space indentation.
    EXPECT_TRUE(
        readFile(path).startsWith("{\n    \"format\": \"piaoju-report\",\n    \"version\": 2,"));
}

// The page as the designer sets it and the scan as it is lined up come back as saved; a
// version 1 file reads as it always did, and knows nothing of a placed scan.
TEST(TemplateFile, PageSetupAndAPlacedScanRoundTripAndVersionOneReadsAsBefore) {
    report::ReportTemplate t =
        report::parseTemplate(kGood, QStringLiteral("st.rmf"), invoice::qkdstFields());
    // Every page member gets a non-default value, so a member that serializeTemplate leaves out
    // breaks the equality below.
    t.page = {241, 139.7, true, 5, 6.5, 7, 8};
    // A background path with non-ASCII characters and a negative offset checks that UTF-8 and
    // signs both survive.
    t.background = {QStringLiteral("report/扫描.png"), 212.5, -3.2, 4.5, true};
    EXPECT_EQ(report::parseTemplate(report::serializeTemplate(t), QStringLiteral("st.rmf")), t);

    // Splices the version and the background JSON in as raw text, so a version such as "1.5" can
    // be written that a number field could not hold.
    const auto withScan = [](const char* version, const char* scan) {
        return QByteArray(R"({"format": "piaoju-report", "version": )") + version +
               R"(, "page": {"width": 241, "height": 93.1}, "background": )" + scan +
               R"(, "objects": []})";
    };
    const report::ReportTemplate old = report::parseTemplate(
        withScan("1", R"({"image": "/home/shop/scan.png", "dpi": 300})"), QStringLiteral("a"));
    // A version 1 background carries only image and dpi; every other Background member keeps its
    // default.
    EXPECT_EQ(old.background, (report::Background{QStringLiteral("/home/shop/scan.png"), 300}));
    EXPECT_EQ(old.page.size(), QSizeF(241, 93.1));
    // Version 1 refuses a positioning key such as "x" in the background object.
    EXPECT_TRUE(loadError(withScan("1", R"({"image": "a.png", "x": 1})"))
                    .contains(QStringLiteral("底图有未知的字段 \"x\"")));
    // A fractional version is refused as unsupported.
    EXPECT_TRUE(loadError(withScan("1.5", "{}")).contains(QStringLiteral("版本 1.5 不受支持")));
}
