#include "report/printer_offsets.h"

#include "support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PrinterOffsets, KeptPerPrinterBesideTheJudgeKeysWhichStayAsTheyWere) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("piaoju.ini"));
    const QByteArray judge = "[Judge]\r\nstr_zg=甲\r\nstrbl1=A\r\n";
    writeFile(ini, judge);
    report::setPrinterOffset(ini, QStringLiteral("Epson LQ=1600K"), {2.04, -1.5});
    report::setPrinterOffset(ini, QStringLiteral("office"), {-0.3, 0.7});
    EXPECT_EQ(report::printerOffset(ini, QStringLiteral("Epson LQ=1600K")), QPointF(2.0, -1.5));
    EXPECT_EQ(report::printerOffset(ini, QStringLiteral("office")), QPointF(-0.3, 0.7));
    EXPECT_EQ(report::printerOffset(ini, QStringLiteral("other")), QPointF());
    EXPECT_TRUE(readFile(ini).startsWith(judge));
    EXPECT_TRUE(readFile(ini).contains("[PrinterOffsets]"));
}

TEST(PrinterOffsets, UnreadableValuesCountAsNone) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("piaoju.ini"));
    writeFile(ini, "[PrinterOffsets]\na=1\nb=x,2\nc=1,2,3\nd=99,0\ne=nan,1\n");
    for (const char* printer : {"a", "b", "c", "d", "e"})
        EXPECT_EQ(report::printerOffset(ini, QLatin1String(printer)), QPointF()) << printer;
}
