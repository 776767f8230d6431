#include "platform/encoding.h"
#include "platform/global.h"
#include "platform/ini_file.h"

#include "support/temp_program.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray{};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QByteArray kFreshFile = "[Judge]\n"
                              "str_zg=\n"
                              "str_kj=\n"
                              "str_skr=\n"
                              "str_bt=\n"
                              "str_qy=\n"
                              "strdyf=N\n"
                              "strdyfs1=Y\n"
                              "strdyfs2=N\n"
                              "str_skdw=\n"
                              "str_swdjh=\n"
                              "str_jqbm=\n"
                              "strskfbh=\n"
                              "strfpdm=\n"
                              "strbl1=\n"
                              "strbl2=\n"
                              "strbl3=\n"
                              "str_fkfs=\xCF\xD6\xBD\xF0\n"
                              "str_hylb=\n";

} // namespace

TEST(Settings, MissingFileGivesDefaultsAndSaveCreatesTheSectionInOrder) {
    TempProgram program;
    TGlobal global;
    EXPECT_EQ(global.path(), program.file("piaoju.ini"));
    EXPECT_EQ(global.str_fkfs, QStringLiteral("现金"));
    EXPECT_EQ(global.strdyfs1, QStringLiteral("Y"));
    EXPECT_TRUE(global.str_skr.isEmpty());
    EXPECT_FALSE(QFile::exists(global.path()));
    global.save();
    EXPECT_EQ(readFile(global.path()), kFreshFile);
}

TEST(Settings, SmallLetterSectionIsUpdatedInPlaceAndForeignContentKept) {
    TempProgram program;
    writeFile(program.file("piaoju.ini"), "; kept comment\r\n"
                                          "[Other]\r\n"
                                          "a=1\r\n"
                                          "[judge]\r\n"
                                          "mine=hand made\r\n"
                                          "str_skr = \xD5\xC5\xC8\xFD\r\n"
                                          "\r\n"
                                          "[Tail]\r\n"
                                          "b=2\r\n");
    TGlobal global;
    EXPECT_EQ(global.str_skr, QStringLiteral("张三"));
    global.str_skr = QStringLiteral("李四");
    global.save();
    const QByteArray after = readFile(global.path());
    EXPECT_TRUE(after.startsWith("; kept comment\r\n[Other]\r\na=1\r\n[judge]\r\nmine=hand made\r\n"
                                 "str_skr=\xC0\xEE\xCB\xC4\r\n"));
    EXPECT_EQ(after.count("judge"), 1) << after.constData();
    EXPECT_FALSE(after.contains("[Judge]"));
    EXPECT_TRUE(after.endsWith("str_hylb=\r\n\r\n[Tail]\r\nb=2\r\n")) << after.constData();
    TGlobal again;
    EXPECT_EQ(again.str_skr, QStringLiteral("李四"));
}

TEST(Settings, RenamedExecutableUsesItsOwnFile) {
    struct Case {
        const char* exe;
        const char* ini;
    };
    const Case cases[] = {
        {"piaoju", "piaoju.ini"}, {"kaipiao", "kaipiao.ini"}, {"fp.exe", "fp.ini"}};
    for (const Case& c : cases) {
        TempProgram program(QString::fromLatin1(c.exe));
        TGlobal global;
        EXPECT_EQ(global.path(), program.file(QString::fromLatin1(c.ini))) << c.exe;
    }
}

TEST(Settings, UnwritableFolderOrFileRaisesTheWriteErrorAndLeavesNoHalfFile) {
    // /proc refuses new files even to root.
    TGlobal inProc(QStringLiteral("/proc/piaoju"));
    try {
        inProc.save();
        FAIL() << "no error";
    } catch (const platform::IniWriteError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("Unable to write to /proc/piaoju.ini"));
    }
    if (geteuid() == 0)
        return; // root writes read-only files
    TempProgram program;
    TGlobal global;
    writeFile(global.path(), "[Judge]\nstr_zg=old\n");
    chmod(global.path().toLocal8Bit().constData(), 0444);
    EXPECT_THROW(global.save(), platform::IniWriteError);
    EXPECT_EQ(readFile(global.path()), QByteArray("[Judge]\nstr_zg=old\n"));
}

TEST(Settings, BrokenFileIsReadWithDefaultsAndRewrittenCleanly) {
    TempProgram program;
    const QByteArray longValue(100000, 'x');
    writeFile(program.file("piaoju.ini"), "garbage line without equals\n"
                                          "[JUDGE\n"
                                          "[Judge]\n"
                                          "=no name\n"
                                          "str_skdw=first\n"
                                          "str_skdw=second\n"
                                          "str_fkfs=\xFF\xFE\n"
                                          "str_qy=" +
                                              longValue +
                                              "\n"
                                              "\x81");
    TGlobal global;
    EXPECT_EQ(global.str_skdw, QStringLiteral("first"));
    EXPECT_EQ(global.str_fkfs, QStringLiteral("现金")); // undecodable: default
    EXPECT_EQ(global.str_qy, QString::fromLatin1(longValue));
    global.save();
    const QByteArray after = readFile(global.path());
    EXPECT_EQ(after.count("str_skdw="), 1);
    EXPECT_TRUE(after.contains("str_fkfs=\xCF\xD6\xBD\xF0\n"));
    EXPECT_TRUE(after.startsWith("garbage line without equals\n[JUDGE\n[Judge]\n"));
    TGlobal again;
    EXPECT_EQ(again.str_skdw, QStringLiteral("first"));
    EXPECT_EQ(again.str_qy.size(), longValue.size());
}

TEST(Settings, DatabasePasswordComesFromItsOwnSectionOrTheDelivered) {
    TempProgram program;
    EXPECT_EQ(TGlobal().databasePassword(), QStringLiteral("q7w2e9r4t6y8"));
    writeFile(program.file("piaoju.ini"), "[database]\npassword=other key\n");
    TGlobal global;
    EXPECT_EQ(global.databasePassword(), QStringLiteral("other key"));
    global.save();
    EXPECT_TRUE(readFile(global.path()).startsWith("[database]\npassword=other key\n"));
}
