#include "pdf_tools.h"

#include "report/font_faces.h"
#include "report/pdf_export.h"
#include "report/prepared_report.h"

#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The names Windows templates use are drawn in the installed face of their style, never in
// a Japanese one; installed faces are taken as they are named.
TEST(FontFaces, WindowsNamesMapToTheInstalledFaceOfTheirStyle) {
    const struct {
        const char* family;
        const char* face;
    } cases[] = {
        {"宋体", "AR PL UMing CN"},
        {"SimSun", "AR PL UMing CN"},
        {"新宋体", "AR PL UMing CN"},
        {"黑体", "Noto Sans CJK SC"},
        {"SimHei", "Noto Sans CJK SC"},
        {"微软雅黑", "Noto Sans CJK SC"},
        {"楷体", "AR PL UKai CN"},
        {"KaiTi", "AR PL UKai CN"},
        {"楷体_GB2312", "AR PL UKai CN"},
        {"仿宋", "AR PL UKai CN"},
        {"仿宋_GB2312", "AR PL UKai CN"},
        {"AR PL UMing CN", "AR PL UMing CN"},
        {"Noto Serif CJK SC", "Noto Serif CJK SC"},
        {"Arial", "AR PL UMing CN"}, // not installed: the Song face
    };
    for (const auto& c : cases) {
        const QString family = QString::fromUtf8(c.family);
        EXPECT_EQ(report::installedFace(family), QString::fromUtf8(c.face)) << c.family;
        // What the font system really gives for the report's font.
        EXPECT_EQ(QFontInfo(report::reportFont(family)).family(), QString::fromUtf8(c.face))
            << c.family;
    }
    const QStringList faces = report::installedChineseFaces();
    ASSERT_FALSE(faces.isEmpty());
    EXPECT_EQ(faces.front(), QStringLiteral("AR PL UMing CN"));
    EXPECT_TRUE(faces.contains(QStringLiteral("AR PL UKai CN")));
    EXPECT_TRUE(faces.contains(QStringLiteral("Noto Sans CJK SC")));
    for (const QString& face : faces)
        EXPECT_FALSE(face.contains(QRegularExpression("\\b(JP|KR|TC|HK|TW)\\b")))
            << face.toStdString();
}

// On paper too: a 宋体 and a 黑体 text embed the Song and the Hei face, and no Japanese one.
TEST(FontFaces, ThePrintedPageEmbedsTheMappedFaces) {
    report::ReportTemplate t;
    t.page = {210, 93};
    for (const char* family : {"宋体", "黑体"}) {
        report::ReportObject text;
        text.name = t.freeName(QStringLiteral("Memo"));
        text.text = QStringLiteral("付款方名称发票");
        text.fontFamily = QString::fromUtf8(family);
        text.box = QRectF(10, 10 + 10 * double(t.objects.size()), 80, 8);
        t.objects.push_back(text);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("fonts.pdf"));
    report::writePdf(report::prepareReport(t, {{}}, QString()), pdf);
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(fonts.waitForFinished());
    const QString listed = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(listed.contains(QStringLiteral("UMing"))) << listed.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("NotoSansCJK"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("JP"))) << listed.toStdString();
}
