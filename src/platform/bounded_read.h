#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The outcome of reading a file from outside (a template, a picture, a saved report).
struct BoundedRead {
    enum Status {
        Read,       // `bytes` holds the whole file
        Unreadable, // missing, or not readable by us (`error` says which)
        NotRegular, // a folder, a FIFO, a device, a socket: never opened
        TooLarge,   // more than the limit: not read
    };
    Status status = Unreadable;
    QByteArray bytes;
    int error = 0;
};

// Reads the whole regular file at `path` if it holds at most `limit` bytes. It is looked at
// before it is opened, and opened without waiting, so that a FIFO or a device named by a
// hostile file can neither hang the program nor feed it endless bytes.
BoundedRead readBoundedFile(const QString& path, qint64 limit);

} // namespace platform
