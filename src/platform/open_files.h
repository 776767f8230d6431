#pragma once

#include <QString>
#include <vector>

namespace platform {

// A running process, as the system names it.
struct OpenedBy {
    long long pid = 0;
    QString name; // the program's name ("piaoju", "sqlite3")
};

// The other processes that have the file at `path` open, found through /proc. Processes of
// other users are found only where the system lets us look (as root, or when they are ours).
std::vector<OpenedBy> processesWithOpen(const QString& path);

// "piaoju（进程号 1234）、sqlite3（进程号 99）"
QString describe(const std::vector<OpenedBy>& processes);

} // namespace platform
