// piaoju-admin qr-pbm, run as a user runs it; its text read back by zbarimg.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Holds the exit code and standard output of one run; standard error is not read.
struct AdminRun {
    int status = -1;
    QByteArray out;
};

// Puts the qr-pbm subcommand before the given arguments, so each case passes only its options and
// text, and waits up to 30 seconds for the run to end.
AdminRun runAdmin(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(PIAOJU_ADMIN), QStringList{"qr-pbm"} + args);
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput()};
}

// zbarimg's exact bytes for a PBM text whose mode line is made a comment, as plain PBM wants.
QByteArray zbarRead(QByteArray pbm) {
    // The second line of the output is the mode line, such as "Single Mode (Count = 1)", which is
    // not a PBM field; prefixing it with "# " lets zbarimg parse the rest as plain PBM.
    const int modeLine = static_cast<int>(pbm.indexOf('\n')) + 1;
    pbm.insert(modeLine, "# ");
    // The temporary directory and its file are removed on return, after zbarimg has finished with
    // them.
    QTemporaryDir dir;
    QFile file(dir.filePath("symbol.pbm"));
    file.open(QIODevice::WriteOnly);
    file.write(pbm);
    file.close();
    QProcess zbar;
    // --raw prints only the decoded data and -Sbinary asks for its bytes unconverted, so the
    // result can be compared byte for byte with the expected encoding.
    zbar.start("zbarimg", {"--raw", "-Sbinary", "-q", file.fileName()});
    zbar.waitForFinished(30000);
    return zbar.readAllStandardOutput();
}

TEST(AdminQrPbm, TextReadsBackAsGb18030) {
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "zbarimg is not installed";
    struct Case {
        QStringList options;
        QString text;
        QByteArray bytes;
    };
    // The expected bytes are what a scanner should read: the first case's UTF-8 argument must come
    // back in GB18030, and the third case's tilde sequences shrink six characters to two bytes,
    // while --no-escape keeps them literally.
    const Case cases[] = {
        {{"--version", "10", "--level", "M", "--pxmag", "2"},
         QString::fromUtf8("发票代码:144001900111 金额:1234.50"),
         "\xB7\xA2\xC6\xB1\xB4\xFA\xC2\xEB:144001900111 \xBD\xF0\xB6\xEE:1234.50"},
        {{"--pxmag", "3", "--usejis", "--mask", "5"}, "HELLO 123", "HELLO 123"},
        {{"--pxmag", "2", "--level", "h"}, "~41~~~", "A~"},
        {{"--pxmag", "2", "--no-escape"}, "~41~", "~41~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const AdminRun run = runAdmin(c.options + QStringList{c.text});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(zbarRead(run.out), c.bytes);
    }
}

TEST(AdminQrPbm, SeriesFailuresAndUsage) {
    AdminRun run = runAdmin({"--count", "3", "--connect", "ABCDEFGHI"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith("P1\nConnect Mode (Count = 3)\n29 29\n\n\n"));
    // Three header lines, then 31 lines for each of the 3 symbols: 3 + 93 = 96 newlines.
    EXPECT_EQ(run.out.count('\n'), 3 + 3 * 31);

    // Too long for version 1-L: the header and no symbol.
    run = runAdmin({"eighteen bytes! ..."});
    // Status 1 means the text did not fit, yet the header is still written.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "P1\nSingle Mode (Count = 1)\n29 29\n");

    // Each of these is a usage error: version above 40, an unknown level, an unknown option, no
    // text or two texts; all must exit with 2 and print nothing.
    for (const QStringList& args :
         {QStringList{"--version", "41", "x"}, QStringList{"--level", "X", "x"},
          QStringList{"--bogus", "x"}, QStringList{}, QStringList{"a", "b"}}) {
        run = runAdmin(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace
