/*
 * Tests the limits a template has to keep. Size and count bounds are checked when a serialized
 * template is parsed; picture paths and picture files are checked when a report is prepared over a
 * program folder; file type and size are checked before a template or picture file is read. The
 * helpers build a one-text template, add picture objects, and turn a thrown TemplateError or
 * PictureError into its message, which is empty on success. FifoUnblocker covers the cases that
 * pass a FIFO: it is built after the FIFO exists and lives until the end of the test.
 */
#include "invoice/invoice_report.h"
#include "report/picture_file.h"
#include "report/prepared_report.h"
#include "report/template_file.h"
#include "report/template_limits.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using report::ObjectKind;
using report::ReportObject;
using report::ReportTemplate;

// The baseline every case edits: one text object, Memo1, on a 210 × 139.7 mm page, using the known
// field [fkdw].
ReportTemplate oneText() {
    ReportTemplate t;
    t.page.width = 210;
    t.page.height = 139.7;
    ReportObject text;
    text.name = QStringLiteral("Memo1");
    text.box = QRectF(10, 10, 50, 6);
    text.text = QStringLiteral("付款方：[fkdw]");
    t.objects.push_back(text);
    return t;
}

// The box at 150,80, 30 × 30, lies on the baseline page, so only the file path decides whether
// preparing succeeds.
ReportObject picture(const QString& name, const QString& file) {
    ReportObject o;
    o.name = name;
    o.kind = ObjectKind::Picture;
    o.box = QRectF(150, 80, 30, 30);
    o.picture = file;
    return o;
}

// The message of a template read from `json`; empty when it loads.
QString loadError(const QByteArray& json) {
    try {
        // Parsed with the field list, so [fkdw] in the baseline text resolves.
        report::parseTemplate(json, QStringLiteral("/p/st.rmf"), invoice::qkdstFields());
    } catch (const report::TemplateError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The message of preparing `t` over the program folder `folder`; empty when it prepares.
QString prepareError(const ReportTemplate& t, const QString& folder) {
    try {
        // Prepares with one empty data row. Only PictureError is caught, so any other exception
        // fails the test outright.
        report::prepareReport(t, {report::DataRow{}}, folder);
    } catch (const report::PictureError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Adds a picture object named Logo that points at name. That name is taken as relative to folder
// unless it is absolute.
QString pictureError(const QString& name, const QString& folder) {
    ReportTemplate t = oneText();
    t.objects.push_back(picture(QStringLiteral("Logo"), name));
    return prepareError(t, folder);
}

// Opens the FIFO for writing if a reader is still stuck on it after a while, so that a reader
// that blocks makes the test fail instead of hanging the run.
class FifoUnblocker {
public:
    // thread_ is the last member declared, so mutex_, done_ and finished_ already exist when the
    // thread starts and its lambda uses them.
    explicit FifoUnblocker(QString path)
        : path_(std::move(path)), thread_([this] {
              std::unique_lock lock(mutex_);
              // With a predicate, wait_for returns false only when 30 seconds pass without
              // finished_ being set. Spurious wakeups are checked again.
              if (!done_.wait_for(lock, std::chrono::seconds(30), [this] { return finished_; })) {
                  // With a reader blocked in open, a non-blocking write open succeeds and
                  // completes the reader's open; with no reader it fails, so fd is checked. The
                  // close that follows gives the reader end of file.
                  const int fd =
                      ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      ::close(fd);
              }
          }) {}
    // finished_ is set under the lock, so the thread cannot check the predicate, miss the change
    // and then sleep the full 30 seconds.
    ~FifoUnblocker() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        // Joined before any member is destroyed, because the thread reads path_, mutex_ and done_.
        thread_.join();
    }

private:
    QString path_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace

// Each limit is named in the message; a template exactly at every limit still loads.
TEST(TemplateLimits, TemplatesPastALimitAreRefusedNamingIt) {
    // Each case edits the baseline. A non-empty says must appear in the refusal; an empty one
    // means the template must load.
    const struct {
        const char* what;
        std::function<void(ReportTemplate&)> change;
        const char* says; // empty: it loads
    } cases[] = {
        {"at every limit",
         [](ReportTemplate& t) {
             // One case tests both ends of the page range: width at the largest size, height at
             // the smallest.
             t.page.width = report::kMaxPageMm;
             t.page.height = report::kMinPageMm;
             // kMaxTextCharacters − 6 characters plus the six characters of "[fkdw]" equals the
             // limit exactly, and the field is a known one.
             t.objects[0].text = QString(report::kMaxTextCharacters - 6, u'字') + "[fkdw]";
             t.objects[0].fontSize = report::kMaxFontPoints;
             t.objects[0].name = QString(report::kMaxNameCharacters, u'M');
             // freeName keeps the added names unique. A relative picture path inside the folder
             // passes the path check on load.
             while (t.objects.size() < size_t(report::kMaxObjects))
                 t.objects.push_back(picture(t.freeName(QStringLiteral("P")), "pics/a.png"));
         },
         ""},
        {"objects",
         [](ReportTemplate& t) {
             // Uses <= so the loop stops at one past the limit. The message gives these numbers as
             // 501 against 500.
             while (t.objects.size() <= size_t(report::kMaxObjects))
                 t.objects.push_back(picture(t.freeName(QStringLiteral("P")), {}));
         },
         "对象太多：一个模板最多 500 个对象，这里有 501 个"},
        {"text", [](ReportTemplate& t) { t.objects[0].text = QString(1001, u'字'); },
         "对象 \"Memo1\"的文字太长：最多 1000 个字，这里有 1001 个字"},
        {"font size", [](ReportTemplate& t) { t.objects[0].fontSize = 200; },
         "对象 \"Memo1\"的字号应在 1 到 72 磅之间"},
        {"font size", [](ReportTemplate& t) { t.objects[0].fontSize = 0.5; },
         "对象 \"Memo1\"的字号应在 1 到 72 磅之间"},
        {"page", [](ReportTemplate& t) { t.page.width = 2000; },
         "页面的宽和高应在 10 到 600 毫米之间，这里是 2000 × 139.7 毫米"},
        {"page", [](ReportTemplate& t) { t.page.height = 5; },
         "页面的宽和高应在 10 到 600 毫米之间"},
        {"box", [](ReportTemplate& t) { t.objects[0].box.moveLeft(1500); },
         "对象 \"Memo1\"的位置或大小超出范围"},
        {"name", [](ReportTemplate& t) { t.objects[0].name = QString(20000, u'M'); },
         "对象名称 \"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM…\" 太长：最多 64 个字"},
        {"font name", [](ReportTemplate& t) { t.objects[0].fontFamily = QString(65, u'F'); },
         "的字体名称太长：最多 64 个字"},
        {"absolute picture",
         [](ReportTemplate& t) { t.objects.push_back(picture("Logo", "/etc/shadow")); },
         "对象 \"Logo\"的图片 \"/etc/shadow\" 不在程序文件夹内"},
        {"climbing picture",
         [](ReportTemplate& t) { t.objects.push_back(picture("Logo", "report/../../x.png")); },
         "不在程序文件夹内"},
        {"climbing picture",
         [](ReportTemplate& t) { t.objects.push_back(picture("Logo", "..\\x.png")); },
         "不在程序文件夹内"},
    };
    for (const auto& c : cases) {
        ReportTemplate t = oneText();
        c.change(t);
        // Limits are checked on reading, so each edited template is serialized and parsed rather
        // than handed over directly.
        const QString message = loadError(report::serializeTemplate(t));
        // An empty string literal: this case must load.
        if (!*c.says) {
            EXPECT_EQ(message, QString()) << c.what;
            continue;
        }
        EXPECT_TRUE(message.startsWith(QStringLiteral("报表模板 /p/st.rmf 无法使用：")) &&
                    message.contains(QString::fromUtf8(c.says)))
            << c.what << ": " << message.toStdString();
        // The check made on the in-memory template has to find a problem in each refused case as
        // well.
        EXPECT_EQ(report::templateProblem(t).has_value(), true) << c.what;
    }
}

// A value the reader does not know is quoted cut to a readable length, whatever its size;
// a version written as text is told to be of the wrong type.
TEST(TemplateLimits, EchoedValuesAreCutAndATextVersionIsTheWrongType) {
    // Echoed values are cut to 40 characters followed by an ellipsis; cut is that expected form of
    // the 20000-character value.
    const QString huge(20000, u'x');
    const QString cut = QString(40, u'x') + QStringLiteral("…");
    const QByteArray head = R"({"format": "piaoju-report", "version": 1,
        "page": {"width": 100, "height": 100}, "objects": [)";
    // Splices the object's remaining fields in as raw text after its fixed name and box.
    const auto withObject = [&](const QString& fields) {
        return head + R"({"name": "A", "x": 1, "y": 1, "width": 1, "height": 1, )" +
               fields.toUtf8() + "}]}";
    };
    const struct {
        QByteArray json;
        QString says;
    } cases[] = {
        {withObject(QStringLiteral(R"("type": "text", "%1": 1)").arg(huge)),
         QStringLiteral("未知的字段 \"%1\"").arg(cut)},
        {withObject(QStringLiteral(R"("type": "%1")").arg(huge)),
         QStringLiteral("的值 \"%1\" 无法识别").arg(cut)},
        {withObject(QStringLiteral(R"("type": "text", "frame": ["%1"])").arg(huge)),
         QStringLiteral("的边框 文字 \"%1\" 无法识别").arg(cut)},
        {withObject(QStringLiteral(R"("type": "text", "text": "[%1]")").arg(huge)),
         QStringLiteral("没有的字段 [%1]").arg(cut)},
        {R"({"format": "piaoju-report", "version": "1", "page": {}, "objects": []})",
         QStringLiteral("字段 \"version\" 应是数（例如 2），这里是文字 \"1\"")},
        {R"({"format": "piaoju-report", "version": true, "page": {}, "objects": []})",
         QStringLiteral("字段 \"version\" 应是数（例如 2），这里是true")},
    };
    for (const auto& c : cases) {
        const QString message = loadError(c.json);
        EXPECT_TRUE(message.contains(c.says)) << message.left(300).toStdString();
        // Whatever the input size, the message stays under 200 characters.
        EXPECT_LT(message.size(), 200) << message.left(300).toStdString();
        // A version given as text or as a boolean must be reported as the wrong type, not checked
        // as a version number.
        EXPECT_FALSE(message.contains(QStringLiteral("不受支持")));
    }
}

// A template file that is no regular file (a FIFO would block a reader for ever) or that is
// larger than any template can be is refused before it is read.
TEST(TemplateLimits, ATemplateFileMustBeARegularFileOfBoundedSize) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.rmf"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = dir.filePath(QStringLiteral("large.rmf"));
    writeFile(large, "{");
    // The file is "{" followed by zero bytes, one byte over kMaxTemplateBytes. It has to be
    // refused on size before any parsing.
    ASSERT_TRUE(QFile::resize(large, report::kMaxTemplateBytes + 1));
    // Built after mkfifo. If loadTemplate opens the FIFO and blocks, the writer open after 30
    // seconds releases it and the case fails instead of hanging.
    const FifoUnblocker unblocker(fifo);
    const struct {
        QString path;
        QString says;
    } cases[] = {
        {fifo, QStringLiteral("它不是普通文件")},
        {dir.path(), QStringLiteral("它不是普通文件")},
        {large, QStringLiteral("文件太大：模板文件最大 4 MB")},
    };
    for (const auto& c : cases) {
        try {
            report::loadTemplate(c.path);
            // ADD_FAILURE, unlike FAIL, lets the remaining cases run.
            ADD_FAILURE() << c.path.toStdString();
        } catch (const report::TemplateError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.says)) << e.what();
        }
    }
}

// Pictures come only from regular files inside the program folder, of bounded size.
TEST(TemplatePictures, OnlyBoundedRegularFilesOfTheProgramFolderAreRead) {
    QTemporaryDir outside;
    QTemporaryDir program;
    const auto in = [&](const char* name) { return program.filePath(QLatin1String(name)); };
    // Each file below is made to land in one refusal branch, or to be read.
    QDir(program.path()).mkpath(QStringLiteral("pics"));
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::black);
    ASSERT_TRUE(small.save(in("pics/ok.png")));
    ASSERT_TRUE(small.save(outside.filePath(QStringLiteral("secret.png"))));
    // A link inside the folder to a file inside it is read.
    ASSERT_TRUE(QFile::link(in("pics/ok.png"), in("inside-link.png")));
    // A link to a file outside the folder is refused as a link that leads out of the folder.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.png")), in("out-link.png")));
    // A link to /dev/zero is refused as outside the folder, before its device type comes into it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), in("zero.png")));
    ASSERT_EQ(mkfifo(QFile::encodeName(in("fifo.png")).constData(), 0600), 0);
    // A directory with a picture name, refused as not a regular file.
    QDir(program.path()).mkpath(QStringLiteral("folder.png"));
    writeFile(in("big.png"), "x");
    // One byte over kMaxPictureBytes.
    ASSERT_TRUE(QFile::resize(in("big.png"), report::kMaxPictureBytes + 1));
    // A small file that claims 10,000 × 10,000 pixels.
    QImage huge(10000, 10000, QImage::Format_Mono);
    // A one-bit-per-pixel PNG of a single colour compresses to a small file. Its 10000 × 10000 =
    // 100,000,000 pixels exceed the 25,000,000 in the message, so it is refused on its dimensions,
    // not on its file size.
    huge.fill(0);
    ASSERT_TRUE(huge.save(in("bomb.png")));
    writeFile(in("garbage.png"), "not a picture at all");
    const FifoUnblocker unblocker(in("fifo.png"));

    const struct {
        const char* name;
        QString says; // empty: it is read
    } cases[] = {
        {"pics/ok.png", {}},
        {"inside-link.png", {}},
        {"fifo.png", QStringLiteral("无法读取图片 %1：它不是普通文件").arg(in("fifo.png"))},
        {"folder.png", QStringLiteral("它不是普通文件")},
        {"out-link.png", QStringLiteral("不在程序文件夹内：它是一个指向程序文件夹以外的链接")},
        {"zero.png", QStringLiteral("不在程序文件夹内")},
        {"/dev/zero", QStringLiteral("图片 \"/dev/zero\" 不在程序文件夹内")},
        {"../secret.png", QStringLiteral("不在程序文件夹内")},
        {"big.png", QStringLiteral("太大：图片文件最大 16 MB")},
        {"bomb.png", QStringLiteral("太大：最多 2500 万像素，这张是 10000 × 10000 像素")},
        {"garbage.png", QStringLiteral("它不是能识别的图片")},
        {"missing.png",
         QStringLiteral("无法读取图片 %1：文件不存在或没有读取权限。").arg(in("missing.png"))},
    };
    for (const auto& c : cases) {
        // All names are relative to the program folder except "/dev/zero", which is given as an
        // absolute path.
        const QString message = pictureError(QLatin1String(c.name), program.path());
        if (c.says.isEmpty())
            EXPECT_EQ(message, QString()) << c.name;
        else
            EXPECT_TRUE(message.contains(c.says)) << c.name << ": " << message.toStdString();
    }
}

// Whether a picture is missing or only unreadable is not told apart. Root reads every file, so
// the unreadable case runs as an unprivileged user in a child process.
TEST(TemplatePictures, AMissingAndAnUnreadablePictureGiveTheSameMessage) {
    QTemporaryDir program;
    // QTemporaryDir makes a folder open only to its owner. This lets the unprivileged reader enter
    // it, so only the file's own mode decides.
    chmod(QFile::encodeName(program.path()).constData(), 0755);
    const QString path = program.filePath(QStringLiteral("logo.png"));
    // Forks a child that drops to uid, tries to read the picture, and writes any PictureError
    // message into a pipe. The parent reads until end of file and returns the text, which is empty
    // when the read succeeded.
    const auto messageAs = [&](uid_t uid) {
        int out[2];
        if (pipe(out) != 0)
            return QString();
        const pid_t child = fork();
        if (child == 0) {
            ::close(out[0]);
            // setgid comes first because after setuid a process that is no longer root cannot
            // change its group. On failure the child writes nothing, and the exact-message check
            // below fails.
            if (uid != geteuid() && (setgid(uid) != 0 || setuid(uid) != 0))
                _exit(2);
            QByteArray text;
            try {
                report::readPicture(path);
            } catch (const report::PictureError& e) {
                text = e.what();
            }
            const ssize_t written = ::write(out[1], text.constData(), size_t(text.size()));
            // _exit skips the static destructors and atexit handlers of the forked copy of the
            // test process.
            _exit(written == text.size() ? 0 : 1);
        }
        ::close(out[1]);
        QByteArray text;
        char buffer[512];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        ::close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return QString::fromUtf8(text);
    };
    // 65534 is the user id given to nobody here.
    const uid_t reader = geteuid() == 0 ? 65534 : geteuid(); // root reads as nobody
    // Taken before the file exists.
    const QString missing = messageAs(reader);
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::black);
    ASSERT_TRUE(small.save(path));
    // Mode 0 denies the unprivileged reader, which must then get the same message as for a missing
    // file.
    chmod(QFile::encodeName(path).constData(), 0);
    EXPECT_EQ(messageAs(reader), missing);
    EXPECT_EQ(missing, QStringLiteral("无法读取图片 %1：文件不存在或没有读取权限。").arg(path));
    chmod(QFile::encodeName(path).constData(), 0644);
    // Once it is readable again, the picture loads with no message.
    EXPECT_EQ(messageAs(reader), QString());
}
