#pragma once

#include <QByteArray>
#include <QString>

namespace maintenance {

class BackupError;

// What a backup holds, shown before the user confirms a restore.
struct BackupSummary {
    long long invoices = 0;
    QString firstDate; // yyyy-MM-dd; empty without invoices
    QString lastDate;
};

inline constexpr auto kUnreadableBackup = "备份文件无法安全读取，不能恢复！";

// The engine the program links is old enough that a crafted schema can crash it while it opens
// a file. A file from outside is therefore opened by the engine only in a child process of
// ours, `piaoju-inspect`, run with limits on its memory and time: whatever the file does to
// the engine there ends that process, never the program.
struct Inspector {
    QString program;                                 // the helper executable; empty: none found
    qint64 memoryBytes = qint64(2) * 1024 * 1024 * 1024; // address space
    int cpuSeconds = 10 * 60;
    int wallMilliseconds = 15 * 60 * 1000; // then the helper is killed

    // The helper installed with the program: beside the running executable, else in the
    // package's libexec folder next to its bin folder.
    static Inspector installed();
};

// Has `inspector` look at the database file `file` (a private snapshot of the file the user
// chose) with `key` as inspectHere does. Throws BackupError: the helper's own refusal, or
// kUnreadableBackup when it crashed, was killed, ran out of time, exited with an error or
// answered in a form we do not know (the reason beneath).
BackupSummary inspectInChild(const QString& file, const QString& key, const Inspector& inspector);

// The inspection itself, run in the helper: the file opened with `key` only to be read, taken
// for ours only when its schema is ours (checkOurSchema), every operator's password is a hash
// of ours and the engine finds it sound; then its invoices counted. Throws BackupError:
// kNotABackup, kForeignPassword, kDamagedBackup.
BackupSummary inspectHere(const QString& file, const QString& key);

// The helper's answer on its standard output, and the parent's reading of it: an accepted
// file's summary, or a refusal's message and cause. The reading throws BackupError
// (kUnreadableBackup) for anything else.
QByteArray acceptedAnswer(const BackupSummary& summary);
QByteArray refusedAnswer(const BackupError& refusal);
BackupSummary readAnswer(const QByteArray& answer);

} // namespace maintenance
