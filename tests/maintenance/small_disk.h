#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <unistd.h>

// A small file system of its own, mounted for one test: one that fills up, or one that takes
// no writes. Only root can mount one; mounted() says whether it is there.
class SmallDisk {
public:
    explicit SmallDisk(const char* size, bool readOnly = false) {
        if (::geteuid() != 0)
            return;
        const QByteArray options = QByteArray("size=") + size;
        const unsigned long flags = readOnly ? MS_RDONLY : 0;
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", flags,
                           options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount(QFile::encodeName(dir_.path()).constData());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};
