/*
 * Tests printer offsets kept in an ini file. setPrinterOffset writes a printer's x,y shift under
 * [PrinterOffsets], and printerOffset reads it back, giving QPointF() for an unknown printer or an
 * unreadable value. Other sections are left as they were. Names with spaces, '=' or Chinese, the
 * older key form and the remembered invoice printer are covered too.
 */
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
    // 2.04 reads back as 2.0, so offsets are stored to one decimal.
    EXPECT_EQ(report::printerOffset(ini, QStringLiteral("Epson LQ=1600K")), QPointF(2.0, -1.5));
    EXPECT_EQ(report::printerOffset(ini, QStringLiteral("office")), QPointF(-0.3, 0.7));
    EXPECT_EQ(report::printerOffset(ini, QStringLiteral("other")), QPointF());
    // The [Judge] section, CRLF line ends included, stays byte for byte at the start of the file.
    EXPECT_TRUE(readFile(ini).startsWith(judge));
    EXPECT_TRUE(readFile(ini).contains("[PrinterOffsets]"));
}

TEST(PrinterOffsets, UnreadableValuesCountAsNone) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("piaoju.ini"));
    // A single value, a non-number, three values, 99 and nan each read as no offset.
    writeFile(ini, "[PrinterOffsets]\na=1\nb=x,2\nc=1,2,3\nd=99,0\ne=nan,1\n");
    for (const char* printer : {"a", "b", "c", "d", "e"})
        EXPECT_EQ(report::printerOffset(ini, QLatin1String(printer)), QPointF()) << printer;
}

// A printer named in Chinese is written readably (the file is GB18030, like the rest of it);
// what earlier versions wrote, its UTF-8 bytes as %XX, is still read. The invoice's printer is
// remembered beside the offsets.
TEST(PrinterOffsets, ChineseNamesAreReadableAndOlderKeysStillRead) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("piaoju.ini"));
    const QString printer = QStringLiteral("财务室 针式=1");
    report::setPrinterOffset(ini, printer, {1.5, -0.8});
    const QByteArray file = readFile(ini);
    // The space and '=' in the name are written as %20 and %3D, the rest of the name as GB18030
    // bytes, followed by the value 1.5,-0.8.
    EXPECT_TRUE(
        file.contains(QByteArray("\xb2\xc6\xce\xf1\xca\xd2%20\xd5\xeb\xca\xbd%3D1=1.5,-0.8")))
        << file.toStdString();
    EXPECT_EQ(report::printerOffset(ini, printer), QPointF(1.5, -0.8));

    // A file holding only the older key shows that this key form is still read.
    writeFile(ini, "[PrinterOffsets]\n" + report::legacyOffsetKey(printer) + "=0.4,0.2\n");
    EXPECT_EQ(report::printerOffset(ini, printer), QPointF(0.4, 0.2));
    report::setPrinterOffset(ini, printer, {-1, 2}); // the readable key wins from now on
    EXPECT_EQ(report::printerOffset(ini, printer), QPointF(-1, 2));

    EXPECT_EQ(report::invoicePrinter(ini), QString());
    report::setInvoicePrinter(ini, printer);
    EXPECT_EQ(report::invoicePrinter(ini), printer);
    EXPECT_TRUE(readFile(ini).contains("[Printing]"));
}
