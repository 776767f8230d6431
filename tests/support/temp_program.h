#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh, empty program folder for one test: the program behaves as if its executable were
// `piaoju` inside it. The real executable path comes back at the end of the scope.
class TempProgram {
public:
    explicit TempProgram(const QString& executableName = QStringLiteral("piaoju"));
    ~TempProgram();
    TempProgram(const TempProgram&) = delete;
    TempProgram& operator=(const TempProgram&) = delete;

    QString folder() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString executable() const { return executable_; }

private:
    QTemporaryDir dir_;
    QString executable_;
};
