#pragma once

#include <QDateTime>
#include <QString>

// The print jobs the scheduler (CUPS) keeps: ours found after a print, and what became of them.
namespace report {

enum class JobState { Pending, Completed, Aborted, Cancelled, Unknown };

// The newest job of this user on `printer` titled `title` and made no earlier than `since`
// (a few seconds of slack allowed for the clocks); 0 when the scheduler knows none, as when the
// queue refused the job or cannot be reached.
int findOwnJob(const QString& printer, const QString& title, const QDateTime& since);

// The state of job `jobId` on `printer`: held, processing and stopped jobs count as pending;
// Unknown when the scheduler no longer knows the job or cannot be asked.
JobState jobState(const QString& printer, int jobId);

// Whether the queue takes jobs at all (a rejecting queue drops them before they are jobs).
bool printerAcceptsJobs(const QString& printer);

// Waits up to `timeoutMs` for the job to leave the pending states, asking every `stepMs`, and
// returns the last state read. Used where the caller can afford to wait (the tests, the admin).
JobState waitForJob(const QString& printer, int jobId, int timeoutMs, int stepMs = 200);

} // namespace report
