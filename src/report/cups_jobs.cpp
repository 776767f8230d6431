/*
 * Asks the CUPS scheduler about print jobs: it finds the job a print just created by its title and
 * time, reads a job's state, checks whether a queue accepts jobs, and polls until a job leaves the
 * pending states. Each query builds a Jobs list, which fetches this user's jobs of every state on
 * one queue and frees them when it goes out of scope. The id findOwnJob returns is what jobState
 * and waitForJob take.
 */
#include "report/cups_jobs.h"

#include <QThread>
#include <cups/cups.h>

namespace report {
namespace {

// The jobs of this user on one queue, every state; freed on leaving the scope.
struct Jobs {
    cups_job_t* list = nullptr;
    int count = 0;
    Jobs(const QString& printer, int which) {
        const QByteArray name = printer.toUtf8();
        // The 1 limits the list to this user's jobs; on error cupsGetJobs2 returns -1, clamped to
        // 0 so the loops and cupsFreeJobs see an empty list.
        count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, name.constData(), 1, which);
        if (count < 0)
            count = 0;
    }
    ~Jobs() { cupsFreeJobs(count, list); }
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;
};

// Held and stopped jobs may still print, so they count as pending with queued and processing ones;
// a state value not listed falls through to Unknown.
JobState stateOf(ipp_jstate_t state) {
    switch (state) {
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_HELD:
    case IPP_JSTATE_PROCESSING:
    case IPP_JSTATE_STOPPED:
        return JobState::Pending;
    case IPP_JSTATE_CANCELED:
        return JobState::Cancelled;
    case IPP_JSTATE_ABORTED:
        return JobState::Aborted;
    case IPP_JSTATE_COMPLETED:
        return JobState::Completed;
    }
    return JobState::Unknown;
}

} // namespace

int findOwnJob(const QString& printer, const QString& title, const QDateTime& since) {
    if (printer.isEmpty())
        return 0;
    // The scheduler's clock and ours are one machine's, but a job made in the same second as
    // `since` may carry the second before.
    const time_t earliest = time_t(since.toSecsSinceEpoch()) - 2;
    const Jobs jobs(printer, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < jobs.count; ++i) {
        const cups_job_t& job = jobs.list[i];
        // Skipping ids not above the best so far keeps the largest matching id, the most recently
        // created job: matches 41 and 57 give 57.
        if (job.creation_time < earliest || job.id <= newest)
            continue;
        if (QString::fromUtf8(job.title) == title)
            newest = job.id;
    }
    return newest;
}

JobState jobState(const QString& printer, int jobId) {
    if (jobId <= 0)
        return JobState::Unknown;
    const Jobs jobs(printer, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < jobs.count; ++i) {
        if (jobs.list[i].id == jobId)
            return stateOf(jobs.list[i].state);
    }
    return JobState::Unknown;
}

bool printerAcceptsJobs(const QString& printer) {
    const QByteArray name = printer.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return false;
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // A destination that does not report the option is taken as accepting; otherwise only the
    // exact text "true" counts.
    const bool accepts = !accepting || qstrcmp(accepting, "true") == 0;
    cupsFreeDests(1, dest);
    return accepts;
}

JobState waitForJob(const QString& printer, int jobId, int timeoutMs, int stepMs) {
    JobState state = jobState(printer, jobId);
    // Sleeps the calling thread between polls; waited counts only the sleeps, not the time each
    // query takes. With timeoutMs 1000 and stepMs 200, at most five sleeps follow the first read.
    for (int waited = 0; state == JobState::Pending && waited < timeoutMs; waited += stepMs) {
        QThread::msleep(unsigned(stepMs));
        state = jobState(printer, jobId);
    }
    return state;
}

} // namespace report
