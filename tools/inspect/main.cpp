// piaoju-inspect FILE: looks at a database file from outside for the program, in a process of
// its own that the engine may crash without harm. The key comes on standard input, the answer
// goes to standard output in the form maintenance::readAnswer reads; the program that starts
// it sets its limits.

#include "maintenance/backup.h"
#include "maintenance/inspection.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QByteArray readKey() {
    QByteArray key;
    char buffer[4096];
    while (key.size() <= 4096) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            break;
        key.append(buffer, n);
    }
    return key;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: piaoju-inspect FILE (key on standard input)\n", stderr);
        return 2;
    }
    const QCoreApplication app(argc, argv);
    const QString key = QString::fromUtf8(readKey());
    QByteArray answer;
    try {
        answer = maintenance::acceptedAnswer(
            maintenance::inspectHere(QFile::decodeName(argv[1]), key));
    } catch (const maintenance::BackupError& e) {
        answer = maintenance::refusedAnswer(e);
    }
    const bool told = std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout) ==
                          size_t(answer.size()) &&
                      std::fflush(stdout) == 0;
    // The answer is out and the process ends: nothing it opened needs tearing down, and a
    // leak report of a sanitized build at exit must not turn the answer into an exit status.
    std::_Exit(told ? 0 : 1);
}
