/*
 * Exercises TGlobal and IniFile against real files in a temporary program folder. Reading fills
 * each field from the [Judge] section or from its default. Saving rewrites only the lines it owns
 * and keeps all else byte for byte. Values are decoded as GB18030 or UTF-8, with surrounding
 * quotes removed. A file that cannot be read is reported through loadProblem, and save,
 * databasePassword and databaseSettings then refuse to run. The [Database] section supplies the
 * password and connection settings, and no error about it shows the password.
 */
#include "platform/encoding.h"
#include "platform/global.h"
#include "platform/ini_file.h"

#include "support/files.h"
#include "support/temp_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The exact bytes save writes when no file exists. There is a single [Judge] section with the keys
// in a fixed order and LF line ends. Every key is empty except the three print flags and the
// payment field, whose default is stored in its GB18030 form.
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
                              "str_hylb=\n"
                              "str_fpj=\n";

} // namespace

TEST(Settings, MissingFileGivesDefaultsAndSaveCreatesTheSectionInOrder) {
    TempProgram program;
    TGlobal global;
    EXPECT_EQ(global.path(), program.file("piaoju.ini"));
    EXPECT_EQ(global.str_fkfs, QStringLiteral("现金"));
    EXPECT_EQ(global.strdyfs1, QStringLiteral("Y"));
    EXPECT_TRUE(global.str_skr.isEmpty());
    // Reading a missing file creates nothing; only save writes one.
    EXPECT_FALSE(QFile::exists(global.path()));
    global.save();
    EXPECT_EQ(readFile(global.path()), kFreshFile);
}

TEST(Settings, SmallLetterSectionIsUpdatedInPlaceAndForeignContentKept) {
    TempProgram program;
    // The section header is in small letters, the key has blanks around '=' and every line ends in
    // CRLF. Each line outside the owned keys must survive save.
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
    // The section is found regardless of case. The edited key is rewritten as key=value without
    // the blanks, and the unknown key before it stays in place.
    EXPECT_TRUE(after.startsWith("; kept comment\r\n[Other]\r\na=1\r\n[judge]\r\nmine=hand made\r\n"
                                 "str_skr=\xC0\xEE\xCB\xC4\r\n"));
    // A single occurrence shows the section was reused, not a second [Judge] appended.
    EXPECT_EQ(after.count("judge"), 1) << after.constData();
    EXPECT_FALSE(after.contains("[Judge]"));
    // Keys missing from the file go after the section's last line and before its blank line, with
    // the file's CRLF ends.
    EXPECT_TRUE(after.endsWith("str_hylb=\r\nstr_fpj=\r\n\r\n[Tail]\r\nb=2\r\n"))
        << after.constData();
    TGlobal again;
    EXPECT_EQ(again.str_skr, QStringLiteral("李四"));
}

TEST(Settings, RenamedExecutableUsesItsOwnFile) {
    struct Case {
        const char* exe;
        const char* ini;
    };
    // A trailing .exe is replaced by .ini, while other names simply gain .ini.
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
        // The write error is worded in English and names the settings file.
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("Unable to write to /proc/piaoju.ini"));
    }
    if (geteuid() == 0)
        return; // root writes read-only files
    TempProgram program;
    TGlobal global;
    writeFile(global.path(), "[Judge]\nstr_zg=old\n");
    // Mode 0444 makes the file read-only; save must throw and leave the old bytes whole.
    chmod(global.path().toLocal8Bit().constData(), 0444);
    EXPECT_THROW(global.save(), platform::IniWriteError);
    EXPECT_EQ(readFile(global.path()), QByteArray("[Judge]\nstr_zg=old\n"));
}

TEST(Settings, BrokenFileIsReadWithDefaultsAndRewrittenInPlace) {
    TempProgram program;
    const QByteArray longValue(100000, 'x');
    // Mixes a line without '=', a header missing its bracket, a key with no name, a duplicate key
    // and bytes that are neither GB18030 nor UTF-8. It adds a 100000-byte value and a final lead
    // byte with no line end.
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
    // "[JUDGE" is no header, so the section starts at "[Judge]", and of the two str_skdw lines the
    // first is read.
    EXPECT_EQ(global.str_skdw, QStringLiteral("first"));
    EXPECT_EQ(global.str_fkfs, QStringLiteral("现金")); // neither GB18030 nor UTF-8: default
    EXPECT_EQ(global.str_qy, QString::fromLatin1(longValue));
    global.str_skdw = QStringLiteral("third");
    global.save();
    const QByteArray after = readFile(global.path());
    // Only the first of two equal keys is ours; the later one stays as the user left it.
    EXPECT_TRUE(after.contains("str_skdw=third\nstr_skdw=second\n")) << after.left(200).constData();
    // The undecodable value is replaced on save by the default in its GB18030 form.
    EXPECT_TRUE(after.contains("str_fkfs=\xCF\xD6\xBD\xF0\n"));
    // Lines the parser cannot use stay at the head of the file as they were.
    EXPECT_TRUE(after.startsWith("garbage line without equals\n[JUDGE\n[Judge]\n"));
    TGlobal again;
    EXPECT_EQ(again.str_skdw, QStringLiteral("third"));
    // The long value survives the round trip at full length.
    EXPECT_EQ(again.str_qy.size(), longValue.size());
}

// A user may edit the file with a UTF-8 editor, or quote a value as Windows allows.
TEST(Settings, ValuesAreReadAsGb18030ElseUtf8WithoutSurroundingQuotes) {
    TempProgram program;
    writeFile(program.file("piaoju.ini"), "[Judge]\n"
                                          "str_skr=\xD5\xC5\xC8\xFD\n"           // GBK
                                          "str_skdw=\xE2\x82\xAC \xE5\xBC\xA0\n" // UTF-8 only
                                          "str_swdjh=\"ABC \xB9\xAB\xCB\xBE\"\n"
                                          "str_bt=\"\n"
                                          "str_qy=\"a\"b\"\n"
                                          "strbl1= \" padded \" \n"
                                          // UTF-8 that is also valid GB18030 (鐜伴噾)
                                          "str_fkfs=\xE7\x8E\xB0\xE9\x87\x91\n"
                                          // GBK that is also valid UTF-8 (U+02ED)
                                          "str_kj=\xCB\xAD\n");
    TGlobal global;
    // For bytes valid in both encodings, the two checks that follow fix which reading wins in each
    // case.
    EXPECT_EQ(global.str_fkfs, QStringLiteral("现金"));
    EXPECT_EQ(global.str_kj, QStringLiteral("谁"));
    EXPECT_EQ(global.str_skr, QStringLiteral("张三"));
    EXPECT_EQ(global.str_skdw, QStringLiteral("€ 张"));
    EXPECT_EQ(global.str_swdjh, QStringLiteral("ABC 公司"));
    // A lone quote is kept. Quotes are stripped only when one opens and another closes the value,
    // and inner quotes stay, so "a"b" reads as a"b.
    EXPECT_EQ(global.str_bt, QStringLiteral("\""));
    EXPECT_EQ(global.str_qy, QStringLiteral("a\"b"));
    // Blanks outside the quotes are trimmed; those inside are kept.
    EXPECT_EQ(global.strbl1, QStringLiteral(" padded "));

    // What we write reads back as itself, blanks and quotes included.
    const QString values[] = {QStringLiteral(" x "), QStringLiteral("\"q\""), QStringLiteral("\""),
                              QStringLiteral("a \"b\" c"), QStringLiteral("€")};
    // Each value is saved and then read by a fresh TGlobal, so save must write blanks and quotes
    // in a form the reader turns back into the same string.
    for (const QString& value : values) {
        global.strbl2 = value;
        global.save();
        EXPECT_EQ(TGlobal().strbl2, value) << value.toStdString();
    }
}

// Whatever cannot be read must not be replaced by a file holding only what we know; what is no
// settings file at all (a FIFO, a device, a folder, a huge file) is refused before it is read.
TEST(Settings, AFileThatCannotBeReadIsReportedAndNeverRewritten) {
    // A FIFO or a device that is read from hangs or exhausts the test: it fails instead.
    struct Deadline {
        // alarm(20) sends SIGALRM after 20 seconds, and its default action ends the process. A
        // read that blocks therefore fails the run instead of hanging it, and the destructor
        // cancels the alarm.
        Deadline() { ::alarm(20); }
        ~Deadline() { ::alarm(0); }
    } deadline;
    const QString notRegular = QStringLiteral("它不是普通文件，而是文件夹、管道或设备");
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        QString reason; // empty: read as a settings file
    } cases[] = {
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, notRegular},
        {"a FIFO",
         [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         notRegular},
        {"a link to /dev/zero",
         [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         notRegular},
        {"a file over the bound",
         [](const QString& path) {
             // The filler alone is kMaxSettingsBytes long, so with the header added the file is
             // over the bound.
             writeFile(path, "[Judge]\nstr_skdw=x\n" + QByteArray(platform::kMaxSettingsBytes, ';'));
         },
         QStringLiteral("它大于 1 MB，不是本程序的设置文件")},
        {"a file", [](const QString& path) { writeFile(path, "[Judge]\nstr_skdw=x\n"); }, {}},
        {"a link to a file",
         [](const QString& path) {
             writeFile(path + QStringLiteral(".real"), "[Judge]\nstr_skdw=x\n");
             ASSERT_TRUE(QFile::link(path + QStringLiteral(".real"), path));
         },
         {}},
    };
    // Each kind gets its own program folder so that no earlier case leaves a file behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgram program;
        c.make(program.file("piaoju.ini"));
        // Only a regular file, reached through a link if need be, has bytes to compare afterwards.
        // The folder, the FIFO and /dev/zero are never read here.
        const QByteArray before = QFileInfo(program.file("piaoju.ini")).isFile()
                                      ? readFile(program.file("piaoju.ini"))
                                      : QByteArray();
        TGlobal global; // must not throw
        if (c.reason.isEmpty()) {
            EXPECT_FALSE(global.loadProblem().has_value());
            EXPECT_EQ(global.str_skdw, QStringLiteral("x"));
            // A readable file gives no problem, and asking for the database password raises
            // nothing.
            EXPECT_NO_THROW(global.databasePassword());
            continue;
        }
        ASSERT_TRUE(global.loadProblem().has_value());
        // The message quotes the file's path, gives the reason and says the file was left
        // unchanged.
        EXPECT_EQ(*global.loadProblem(),
                  QStringLiteral("无法读取设置文件“%1”：%2。该文件未被改动。").arg(global.path(), c.reason));
        // After a refused load the fields hold their defaults, nothing read from the file.
        EXPECT_EQ(global.str_skdw, QString());
        EXPECT_EQ(global.str_fkfs, QStringLiteral("现金"));
        // Every later use throws IniReadError, so save cannot replace the file with only the known
        // values.
        EXPECT_THROW(global.save(), platform::IniReadError);
        EXPECT_THROW(global.databasePassword(), platform::IniReadError);
        EXPECT_THROW(global.databaseSettings(), platform::IniReadError);
        if (!before.isEmpty()) {
            EXPECT_EQ(readFile(program.file("piaoju.ini")), before);
        }
    }

    // A read error after opening is no better than a refused open.
    EXPECT_THROW(platform::IniFile::load(QStringLiteral("/proc/self/mem")), platform::IniReadError);

    if (geteuid() != 0) { // root reads everything
        TempProgram other;
        writeFile(other.file("piaoju.ini"), "[Database]\nPassword=mine\n[Judge]\nstr_zg=z\n");
        // Mode 0200 lets the owner write but not read, so a user who is not root is refused when
        // the file is opened. The contents are compared once read permission is restored.
        chmod(other.file("piaoju.ini").toLocal8Bit().constData(), 0200);
        TGlobal unreadable;
        ASSERT_TRUE(unreadable.loadProblem().has_value());
        EXPECT_TRUE(unreadable.loadProblem()->contains(QStringLiteral("没有读取它的权限")));
        EXPECT_THROW(unreadable.save(), platform::IniReadError);
        chmod(other.file("piaoju.ini").toLocal8Bit().constData(), 0600);
        EXPECT_EQ(readFile(other.file("piaoju.ini")),
                  QByteArray("[Database]\nPassword=mine\n[Judge]\nstr_zg=z\n"));
    }
}

// Whatever the file's line ends, untouched lines come back byte for byte.
TEST(IniFile, LineEndsAreKeptAsTheFileHasThem) {
    struct Case {
        QByteArray before;
        QByteArray after; // once str_skdw is set to "v"
    };
    // Each pair gives the bytes as parsed and the bytes after setting str_skdw to "v". An empty
    // file gets a new section with no blank line before it. A duplicate key is replaced only in
    // its first occurrence, which keeps its CRLF. An inserted key takes the end of the line before
    // it. A last line without an end first gets LF.
    const Case cases[] = {
        {"", "[Judge]\nstr_skdw=v\n"},
        {"[Judge]\nstr_skdw=a\r\nstr_skdw=b\n=x\n\x81",
         "[Judge]\nstr_skdw=v\r\nstr_skdw=b\n=x\n\x81"},
        {"[Judge]\r\nstr_zg=\r\n[T]\nb=2", "[Judge]\r\nstr_zg=\r\nstr_skdw=v\r\n[T]\nb=2"},
        {"[Judge]\nstr_zg=", "[Judge]\nstr_zg=\nstr_skdw=v\n"},
        {"a=1\r", "a=1\r\n\n[Judge]\nstr_skdw=v\n"},
        {"x=\r\r\n", "x=\r\r\n\r\n[Judge]\r\nstr_skdw=v\r\n"},
    };
    for (const Case& c : cases) {
        platform::IniFile ini = platform::IniFile::parse(c.before);
        EXPECT_EQ(ini.serialize(), c.before);
        ini.setValue("Judge", "str_skdw", "v");
        // With "a=1\r" the lone CR is no line end: LF ends the line, a blank line comes before the
        // new section, and LF is used in it. With "x=\r\r\n" the last line ends in CRLF, so the
        // separator and the new section use CRLF.
        EXPECT_EQ(ini.serialize(), c.after) << c.before.constData();
    }
}

TEST(Settings, DatabasePasswordIsReadLikeOtherValuesOrTheDelivered) {
    struct Case {
        const char* file;
        const char* password; // UTF-8
    };
    // A missing file, or one without [Database], gives the delivered key. Section and key names
    // match regardless of case, and quotes and both encodings are handled as for other values.
    const Case cases[] = {
        {"", "q7w2e9r4t6y8"},
        {"[Judge]\nstr_zg=\n", "q7w2e9r4t6y8"},
        {"[database]\npassword=other key\n", "other key"},
        {"[Database]\nPassword=\"  spaced  \"\n", "  spaced  "},
        {"[Database]\nPassword=\xC3\xDC\xC2\xEB\n", "密码"}, // GBK
        {"[Database]\nPassword=\xE2\x82\xAC\n", "€"},        // UTF-8 only
    };
    for (const Case& c : cases) {
        TempProgram program;
        // An empty case writes no file at all.
        if (*c.file)
            writeFile(program.file("piaoju.ini"), c.file);
        EXPECT_EQ(TGlobal().databasePassword(), QString::fromUtf8(c.password)) << c.file;
    }
}

// Falling back to the delivered key would open or create a database under a public key.
TEST(Settings, EmptyOrUnreadableDatabasePasswordIsRefused) {
    struct Case {
        const char* file;
        const char* message;
    };
    // An empty value and an empty quoted value both count as empty. The third mixes valid bytes
    // with ones neither encoding accepts.
    const Case cases[] = {
        {"[Database]\nPassword=\n", "为空"},
        {"[Database]\nPassword=\"\"\n", "为空"},
        {"[Database]\nPassword=se\xFF\xFE"
         "cret\n",
         "既不是 GB18030 也不是 UTF-8"},
    };
    for (const Case& c : cases) {
        TempProgram program;
        writeFile(program.file("piaoju.ini"), c.file);
        try {
            TGlobal().databasePassword();
            ADD_FAILURE() << c.file;
        } catch (const platform::DatabaseKeyError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << e.what();
            EXPECT_TRUE(message.contains(program.file("piaoju.ini"))) << e.what();
            // The message must carry the path but no readable part of the value, so the key itself
            // is never shown.
            EXPECT_FALSE(message.contains(QStringLiteral("cret"))) << e.what();
        }
    }
}

// [Database] names the store: the file (also when the section is missing) or a server, with
// what a connection needs; a value the program cannot use is refused with the key and the file,
// never the password.
TEST(Settings, TheDatabaseSectionNamesTheStore) {
    using Driver = platform::DatabaseSettings::Driver;
    {
        TempProgram program;
        // With no file the driver is SQLCipher, and the driver name in the file is matched
        // regardless of case.
        EXPECT_EQ(TGlobal().databaseSettings().driver, Driver::SqlCipher);
        writeFile(program.file("piaoju.ini"), "[Database]\nDriver=SQLCipher\nHost=x\n");
        EXPECT_EQ(TGlobal().databaseSettings().driver, Driver::SqlCipher);
    }
    {
        TempProgram program;
        // Port is trimmed of blanks and SslMode is lowercased. A quoted password keeps its blanks,
        // ';' and '='.
        writeFile(program.file("piaoju.ini"),
                  "[Database]\nDriver=postgresql\nHost=192.168.1.10\nPort= 5433 \nName=店\n"
                  "User=piaoju_seat\nSslMode=Verify-Full\nSslRootCert=/etc/ca.crt\n"
                  "Password=\"  s;e=cret \"\n");
        const platform::DatabaseSettings s = TGlobal().databaseSettings();
        EXPECT_EQ(s.driver, Driver::PostgreSql);
        EXPECT_EQ(s.host, QStringLiteral("192.168.1.10"));
        EXPECT_EQ(s.port, 5433);
        EXPECT_EQ(s.name, QStringLiteral("店"));
        EXPECT_EQ(s.user, QStringLiteral("piaoju_seat"));
        EXPECT_EQ(s.sslMode, QStringLiteral("verify-full"));
        EXPECT_EQ(s.sslRootCert, QStringLiteral("/etc/ca.crt"));
        EXPECT_EQ(s.password, QStringLiteral("  s;e=cret "));
    }
    {
        TempProgram program;
        // With only the driver given, the port defaults to 5432, SslMode to prefer and the name to
        // a fixed default. Host, user and password stay empty.
        writeFile(program.file("piaoju.ini"), "[Database]\nDriver=postgresql\n");
        const platform::DatabaseSettings s = TGlobal().databaseSettings();
        EXPECT_EQ(s.port, 5432);
        EXPECT_EQ(s.name, QStringLiteral("piaoju"));
        EXPECT_EQ(s.sslMode, QStringLiteral("prefer"));
        EXPECT_TRUE(s.host.isEmpty() && s.user.isEmpty() && s.password.isEmpty());
    }
    {
        // A service of the server's service file: what the settings leave out is the file's.
        TempProgram program;
        writeFile(program.file("piaoju.ini"), "[Database]\nDriver=postgresql\nService=shop\n");
        platform::DatabaseSettings s = TGlobal().databaseSettings();
        EXPECT_EQ(s.service, QStringLiteral("shop"));
        // With a service named, port 0 and empty fields mean nothing was set, so no defaults are
        // filled in. Values the settings do give are kept.
        EXPECT_TRUE(s.port == 0 && s.name.isEmpty() && s.sslMode.isEmpty());
        writeFile(program.file("piaoju.ini"),
                  "[Database]\nDriver=postgresql\nService=shop\nPort=6000\nName=店\n");
        s = TGlobal().databaseSettings();
        EXPECT_TRUE(s.port == 6000 && s.name == QStringLiteral("店") && s.sslMode.isEmpty());
    }
    struct Refused {
        const char* file;
        const char* key;
    };
    // Each refused file names the key at fault: an unknown driver, port 0, a port with trailing
    // text, an unknown SSL mode or an undecodable password. Each also holds a password that must
    // not appear in the message.
    const Refused refused[] = {
        {"[Database]\nDriver=mysql\nPassword=secret\n", "Driver"},
        {"[Database]\nDriver=postgresql\nPort=0\nPassword=secret\n", "Port"},
        {"[Database]\nDriver=postgresql\nPort=5432x\nPassword=secret\n", "Port"},
        {"[Database]\nDriver=postgresql\nSslMode=always\nPassword=secret\n", "SslMode"},
        {"[Database]\nDriver=postgresql\nPassword=se\xFF\xFE"
         "cret\n",
         "Password"},
    };
    for (const Refused& r : refused) {
        TempProgram program;
        writeFile(program.file("piaoju.ini"), r.file);
        try {
            TGlobal().databaseSettings();
            ADD_FAILURE() << r.file;
        } catch (const platform::DatabaseSettingsError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QLatin1String(r.key))) << e.what();
            EXPECT_TRUE(message.contains(program.file("piaoju.ini"))) << e.what();
            EXPECT_FALSE(message.contains(QStringLiteral("cret"))) << e.what();
        }
    }
}

TEST(Settings, AFileHoldingTheDatabaseKeyIsSavedForItsOwnerOnly) {
    struct Case {
        const char* file;
        mode_t before;
        mode_t after;
    };
    // Saving narrows a 0644 file that holds a [Database] password to 0600. A file without one
    // keeps the mode it had.
    const Case cases[] = {
        {"[Database]\nPassword=k\n", 0644, 0600},
        {"[Judge]\nstr_zg=\n", 0644, 0644},
        {"[Judge]\nstr_zg=\n", 0640, 0640},
    };
    for (const Case& c : cases) {
        TempProgram program;
        const QByteArray path = program.file("piaoju.ini").toLocal8Bit();
        writeFile(program.file("piaoju.ini"), c.file);
        chmod(path.constData(), c.before);
        // The file lacks most [Judge] keys, so save writes to it before its mode is checked.
        TGlobal().save();
        struct stat st {};
        ASSERT_EQ(stat(path.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after) << c.file;
    }
}
