#pragma once

#include <QString>

namespace platform {

// The lock file of a program folder: every running program that works on the folder holds it
// shared, and whatever must have the folder to itself (a restore) holds it alone.
QString instanceLockPath(const QString& programFolder);

// A hold on a program folder's lock file, let go with the object.
class InstanceLock {
public:
    enum class Kind { Shared, Exclusive };
    // Tries once, without waiting; held() tells whether it succeeded. The lock file is made
    // when missing.
    InstanceLock(const QString& programFolder, Kind kind);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool held() const { return held_; }
    // Tries to have the folder alone (a restore in the running program), then back to shared.
    bool makeExclusive();
    void makeShared();

    // Who else works on the folder: "piaoju（进程号 1234）", or a general text when the
    // system does not tell.
    static QString othersText(const QString& programFolder);

private:
    int fd_ = -1;
    bool held_ = false;
};

// The hold of the running program on its folder, taken at start; null before and in tools.
InstanceLock* programInstanceLock();
void setProgramInstanceLock(InstanceLock* lock);

} // namespace platform
