/*
 * Inspects a backup file in two halves that meet through a line-based text answer. The program
 * side forks the helper executable under memory, CPU and core limits, writes the key into its
 * standard input and collects its standard output. It then turns a timeout, an oversized answer, a
 * signal or a non-zero exit into a BackupError. The helper side runs inspectHere, which opens the
 * file read-only, checks the schema, the operators' passwords and the engine's verification, and
 * counts the invoices. The helper writes acceptedAnswer or refusedAnswer, and the program reads
 * that answer with readAnswer.
 */
#include "maintenance/inspection.h"

#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/passwords.h"
#include "data/schema_check.h"
#include "data/statements.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "maintenance/verified_copy.h"
#include "platform/message_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace maintenance {

using data::KeyedFile;
using data::messageOf;
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// kAnswerHead is the first line of every answer, and readAnswer rejects any answer that starts
// otherwise.
constexpr auto kHelperName = "piaoju-inspect";
constexpr auto kAnswerHead = "piaoju-inspect 1";
// An answer is a few short lines; anything longer is not one of ours.
constexpr qsizetype kAnswerLimit = 64 * 1024;

// The invoice-span query must return one row; its count and its first and last dates are read by
// column name. A failed query or an empty result is reported as a damaged backup.
BackupSummary summarize(const QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(sql::text(sql::kInvoiceSpan)) || !query.next())
        throw BackupError(text(kDamagedBackup), messageOf(query.lastError()));
    return {query.value(QStringLiteral("expr1001")).toLongLong(),
            query.value(QStringLiteral("rq0")).toString(),
            query.value(QStringLiteral("rq1")).toString()};
}

// A password kept in the clear, or hashed with a cost of somebody else's choosing, would let in
// whoever made the file, or stall the login for minutes.
void checkOperators(const QSqlDatabase& db) {
    // Each operator row is checked in turn, and the first whose mm is not our hash throws. That
    // error names the row's py and zgxm, each cut to 20 characters.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql::text(sql::kOperatorsByIid)))
        throw BackupError(text(kDamagedBackup), messageOf(query.lastError()));
    while (query.next()) {
        if (!data::isOurPasswordHash(query.value(QStringLiteral("mm")).toString()))
            throw BackupError(text(kForeignPassword)
                                  .arg(query.value(QStringLiteral("py")).toString().left(20),
                                       query.value(QStringLiteral("zgxm")).toString().left(20)));
    }
}

// A helper that overruns its CPU soft limit gets SIGXCPU, and five seconds later, at the hard
// limit, SIGKILL.
QString signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("内存访问错误");
    case SIGBUS:
        return QStringLiteral("总线错误");
    case SIGABRT:
        return QStringLiteral("程序中止");
    case SIGFPE:
        return QStringLiteral("算术错误");
    case SIGILL:
        return QStringLiteral("非法指令");
    case SIGKILL:
        return QStringLiteral("被强行终止");
    case SIGXCPU:
        return QStringLiteral("超出处理器时间限制");
    default:
        return QStringLiteral("异常信号");
    }
}

// Always throws, with kUnreadableBackup as the message and `cause` beneath it.
[[noreturn]] void unreadable(const QString& cause) {
    throw BackupError(text(kUnreadableBackup), cause);
}

// Neither a sanitizer's shadow memory nor its reports fit the helper's address-space limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Address space is left unlimited under AddressSanitizer, whether GCC's macro or clang's
// __has_feature detects it.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

// status is the raw waitpid status. When timedOut or tooLong is set, the helper was killed by us
// and status only shows that kill.
struct Finished {
    QByteArray answer;
    int status = 0;
    bool timedOut = false;
    bool tooLong = false;
};

// Runs the helper on `file` with the key on its standard input (never on its command line,
// where other users could read it) and collects its standard output until it exits or its time
// is up. Between fork and exec only async-signal-safe calls.
Finished runHelper(const Inspector& inspector, const QString& file, const QString& key) {
    int keyPipe[2];
    int answerPipe[2];
    if (::pipe2(keyPipe, O_CLOEXEC) != 0)
        unreadable(QStringLiteral("无法启动检查程序：%1").arg(platform::systemErrorText(errno)));
    if (::pipe2(answerPipe, O_CLOEXEC) != 0) {
        // errno is saved because the close calls below may overwrite it.
        const int error = errno;
        ::close(keyPipe[0]);
        ::close(keyPipe[1]);
        unreadable(QStringLiteral("无法启动检查程序：%1").arg(platform::systemErrorText(error)));
    }
    // The key fits in the pipe's buffer: written before the child exists, it can neither block
    // nor meet a reader that is already gone.
    const QByteArray keyBytes = key.toUtf8().left(4096);
    const bool keyWritten = ::write(keyPipe[1], keyBytes.constData(), size_t(keyBytes.size())) ==
                            ssize_t(keyBytes.size());
    ::close(keyPipe[1]);
    if (!keyWritten) {
        ::close(keyPipe[0]);
        ::close(answerPipe[0]);
        ::close(answerPipe[1]);
        unreadable(QStringLiteral("无法启动检查程序：无法传递数据库密码"));
    }

    QByteArray program = QFile::encodeName(inspector.program);
    QByteArray argument = QFile::encodeName(file);
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The limits are built before fork, so the child only has to call setrlimit. Memory gets equal
    // soft and hard limits, while CPU gets a hard limit five seconds past the soft one.
    const rlimit memory{rlim_t(inspector.memoryBytes), rlim_t(inspector.memoryBytes)};
    const rlimit cpu{rlim_t(inspector.cpuSeconds), rlim_t(inspector.cpuSeconds) + 5};
    const rlimit noCore{0, 0};
    const bool limitMemory = kLimitAddressSpace && inspector.memoryBytes > 0;

    const pid_t pid = ::fork();
    // dup2 gives the child stdin and stdout without close-on-exec. close_range then drops every
    // other descriptor, the pipes' originals included. If execv fails, the child exits with 127,
    // which is reported as that exit code.
    if (pid == 0) {
        ::dup2(keyPipe[0], STDIN_FILENO);
        ::dup2(answerPipe[1], STDOUT_FILENO);
        ::close_range(3, ~0U, 0); // nothing of the program's, its locks included
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (limitMemory)
            ::setrlimit(RLIMIT_AS, &memory);
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    // errno is read right after fork, before the close calls can change it.
    const int forkError = errno;
    ::close(keyPipe[0]);
    ::close(answerPipe[1]);
    if (pid < 0) {
        ::close(answerPipe[0]);
        unreadable(
            QStringLiteral("无法启动检查程序：%1").arg(platform::systemErrorText(forkError)));
    }

    using Clock = std::chrono::steady_clock;
    // One deadline covers both reading the answer and waiting for the exit. The default 900000 ms
    // means fifteen minutes in all.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(inspector.wallMilliseconds);
    const auto remainingMs = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The remaining time is never negative. Once the deadline has passed, poll returns 0 at
        // once and the loop counts a timeout.
        return int(std::max<long long>(0, left.count()));
    };
    Finished finished;
    bool open = true;
    while (open) {
        pollfd watched{answerPipe[0], POLLIN, 0};
        const int ready = ::poll(&watched, 1, remainingMs());
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll error other than EINTR is also treated as a timeout, so the helper is killed.
        if (ready <= 0) {
            finished.timedOut = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(answerPipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file, meaning the helper closed its output, ends reading; so does a read error.
        if (n <= 0) {
            open = false;
        } else if (finished.answer.size() + n > kAnswerLimit) {
            finished.tooLong = true;
            break;
        } else {
            finished.answer.append(buffer, n);
        }
    }
    ::close(answerPipe[0]);
    // A helper that closed its output may still be running: it gets the rest of its time.
    while (!finished.timedOut && !finished.tooLong) {
        // The helper is polled without blocking every 10 ms until it exits or the deadline passes.
        // A normal exit returns without any kill.
        const pid_t done = ::waitpid(pid, &finished.status, WNOHANG);
        if (done == pid)
            return finished;
        if (done < 0 && errno != EINTR)
            break;
        if (remainingMs() == 0)
            finished.timedOut = true;
        else
            ::usleep(10 * 1000);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &finished.status, 0) < 0 && errno == EINTR) {
    }
    return finished;
}

// The value is percent-encoded UTF-8, so spaces and newlines inside a message cannot split its
// line. For example, value "a b" becomes "a%20b".
QByteArray field(const char* name, const QString& value) {
    return QByteArray(name) + ' ' + value.toUtf8().toPercentEncoding() + '\n';
}

} // namespace

// Takes the first executable of the two candidates; cleanPath folds the "../" away. program stays
// empty when neither candidate exists.
Inspector Inspector::installed() {
    const QDir here(QCoreApplication::applicationDirPath());
    Inspector inspector;
    for (const QString& candidate :
         {here.filePath(QLatin1String(kHelperName)),
          here.filePath(QStringLiteral("../libexec/piaoju/") + QLatin1String(kHelperName))}) {
        if (QFileInfo(candidate).isExecutable()) {
            inspector.program = QDir::cleanPath(candidate);
            break;
        }
    }
    return inspector;
}

// Timeout and oversize are checked before signals, since both end with our SIGKILL. Only a helper
// that exited with 0 has its answer parsed. A wall time of 900000 ms is shown as "900" seconds.
BackupSummary inspectInChild(const QString& file, const QString& key, const Inspector& inspector) {
    if (inspector.program.isEmpty())
        unreadable(QStringLiteral("找不到检查备份文件的程序 %1，请重新安装本程序。")
                       .arg(QLatin1String(kHelperName)));
    const Finished finished = runHelper(inspector, file, key);
    if (finished.timedOut)
        unreadable(QStringLiteral("检查进程在 %1 秒内没有结束，已被终止。")
                       .arg(inspector.wallMilliseconds / 1000.0, 0, 'g', 3));
    if (finished.tooLong)
        unreadable(QStringLiteral("检查进程的回答过长，已被终止。"));
    if (WIFSIGNALED(finished.status))
        unreadable(QStringLiteral("检查进程异常结束：信号 %1（%2）。")
                       .arg(WTERMSIG(finished.status))
                       .arg(signalName(WTERMSIG(finished.status))));
    if (!WIFEXITED(finished.status) || WEXITSTATUS(finished.status) != 0)
        unreadable(QStringLiteral("检查进程异常退出：退出码 %1。")
                       .arg(WIFEXITED(finished.status) ? WEXITSTATUS(finished.status) : -1));
    return readAnswer(finished.answer);
}

// The inner block closes its connection before verifyDatabase opens the file on its own; the file
// is then reopened only for the summary.
BackupSummary inspectHere(const QString& file, const QString& key) {
    {
        std::unique_ptr<KeyedFile> backup;
        try {
            backup = std::make_unique<KeyedFile>(file, key, KeyedFile::Mode::ReadOnly);
            data::checkOurSchema(backup->database());
        } catch (const data::OpenError& e) {
            // Only an OpenError from opening or the schema check becomes kNotABackup.
            // checkOperators' BackupError passes through unchanged.
            throw BackupError(text(kNotABackup), e.message());
        }
        checkOperators(backup->database());
    }
    try {
        verifyDatabase(file, key, true);
    } catch (const CopyError& e) {
        throw BackupError(text(kDamagedBackup), e.cause());
    }
    const KeyedFile backup(file, key, KeyedFile::Mode::ReadOnly);
    return summarize(backup.database());
}

QByteArray acceptedAnswer(const BackupSummary& summary) {
    return QByteArray(kAnswerHead) + '\n' + field("accepted", QString::number(summary.invoices)) +
           field("first", summary.firstDate) + field("last", summary.lastDate);
}

QByteArray refusedAnswer(const BackupError& refusal) {
    return QByteArray(kAnswerHead) + '\n' + field("refused", refusal.message()) +
           field("cause", refusal.cause());
}

// Every answer ends with a newline, so splitting it leaves an empty last element. An accepted
// answer splits into five parts: head, three fields, empty.
BackupSummary readAnswer(const QByteArray& answer) {
    const auto malformed = [] { unreadable(QStringLiteral("检查进程的回答无法识别。")); };
    const QList<QByteArray> lines = answer.split('\n');
    if (lines.size() < 3 || lines.first() != kAnswerHead || !lines.last().isEmpty())
        malformed();
    QList<QByteArray> names;
    QStringList values;
    // Each middle line is split at its first space into a name and a decoded value.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const qsizetype space = lines[i].indexOf(' ');
        if (space < 0)
            malformed();
        names << lines[i].left(space);
        values << QString::fromUtf8(QByteArray::fromPercentEncoding(lines[i].mid(space + 1)));
    }
    // A refusal with an empty message is not accepted as one; it then fails the accepted check
    // below and counts as malformed.
    if (names == QList<QByteArray>{"refused", "cause"} && !values[0].isEmpty())
        throw BackupError(values[0], values[1]);
    if (names != QList<QByteArray>{"accepted", "first", "last"})
        malformed();
    bool number = false;
    const long long invoices = values[0].toLongLong(&number);
    // A count that is not a number, or is negative, makes the answer malformed.
    if (!number || invoices < 0)
        malformed();
    return {invoices, values[1], values[2]};
}

} // namespace maintenance
