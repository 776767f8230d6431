#pragma once

#include <QImage>
#include <QString>
#include <stdexcept>

// Pictures read from files named by a template: the QR image, a logo, the scanned form under
// the page. A file from outside is treated as hostile: only regular files of a bounded size
// and pixel count are read, and never by an open that could wait forever (a FIFO, a device).
namespace report {

// A picture that cannot be used; the message, in Chinese, names the file and the reason.
class PictureError : public std::runtime_error {
public:
    explicit PictureError(const QString& message);
};

// The file `name` (a template's picture) of the program folder `folder`: refused when the
// name is absolute or climbs out with "..", or when it leads out of the folder through a
// symbolic link. A missing file is refused with the message of an unreadable one.
QString pictureInFolder(const QString& name, const QString& folder);

// Reads the picture at `path`: a regular file of at most kMaxPictureBytes and
// kMaxPicturePixels. A missing and an unreadable file give the same message.
QImage readPicture(const QString& path);

// Decodes the bytes of a picture, refusing one of more than kMaxPicturePixels before any pixel
// is decoded; `path` names it in the message.
QImage decodePicture(const QByteArray& bytes, const QString& path);

// The same, giving a null image instead of an error: for pictures that are only shown (the
// designer's boxes, the scanned form).
QImage readPictureOrNothing(const QString& path);

} // namespace report
