/*
 * Loads the pictures a template names. A name is resolved inside the program folder and refused if
 * a link leads out of it; the file is read through a size-bounded read that also refuses anything
 * but a regular file; decoding is refused when the claimed pixel count is over the cap. Every
 * refusal is a PictureError whose Chinese message shows the native path through platform::quoted.
 * readPicture chains the bounded read into decodePicture, and readPictureOrNothing turns the error
 * into a null image.
 */
#include "report/picture_file.h"

#include "platform/bounded_read.h"
#include "platform/message_text.h"
#include "report/template_limits.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace report {
namespace {

QString shown(const QString& path) {
    return platform::quoted(QDir::toNativeSeparators(path), 120);
}

[[noreturn]] void unreadable(const QString& path) {
    throw PictureError(
        QStringLiteral("无法读取图片 %1：文件不存在或没有读取权限。").arg(shown(path)));
}

QByteArray pictureBytes(const QString& path) {
    platform::BoundedRead read = platform::readBoundedFile(path, kMaxPictureBytes);
    switch (read.status) {
    case platform::BoundedRead::Read:
        break;
    case platform::BoundedRead::Unreadable:
        // unreadable is [[noreturn]], so this case never falls through into the next.
        unreadable(path);
    case platform::BoundedRead::NotRegular:
        throw PictureError(
            QStringLiteral("无法读取图片 %1：它不是普通文件（可能是文件夹、设备或管道）。")
                .arg(shown(path)));
    case platform::BoundedRead::TooLarge:
        throw PictureError(QStringLiteral("图片 %1 太大：图片文件最大 %2 MB。")
                               .arg(shown(path))
                               .arg(kMaxPictureBytes / (1024 * 1024)));
    }
    // read is a local, so its bytes are moved out rather than copied.
    return std::move(read.bytes);
}

} // namespace

PictureError::PictureError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString pictureInFolder(const QString& name, const QString& folder) {
    // The name is checked by pictureNameProblem before the folder is touched at all.
    if (const auto problem = pictureNameProblem(name))
        throw PictureError(*problem + QStringLiteral("。"));
    const QString path = QDir(folder).filePath(name);
    // canonicalFilePath resolves every symbolic link and is empty for a missing file, which is why
    // a missing file gets the unreadable message.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        unreadable(path);
    const QString home = QFileInfo(folder).canonicalFilePath();
    // The trailing slash keeps out a sibling folder sharing the prefix: with home /opt/app,
    // /opt/app2/x.png does not start with /opt/app/. A folder that does not exist gives an empty
    // home and is refused too.
    if (home.isEmpty() || !real.startsWith(home + QLatin1Char('/')))
        throw PictureError(
            QStringLiteral("图片 %1 不在程序文件夹内：它是一个指向程序文件夹以外的链接。")
                .arg(shown(path)));
    // The joined path, not the canonical one, is returned for reading.
    return path;
}

QImage readPicture(const QString& path) {
    return decodePicture(pictureBytes(path), path);
}

QImage decodePicture(const QByteArray& bytes, const QString& path) {
    // QBuffer takes a non-const QByteArray, so the bytes are copied.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A few bytes of a compressed picture can claim a huge page of pixels: the size it claims
    // is checked before any pixel is decoded, and the decoder may not allocate more anyway.
    const QSize size = reader.size();
    // The size is invalid when the format gives none up front; then only the allocation limit
    // below bounds the decode. The product is taken in 64 bits so that a claim such as 50000 ×
    // 50000 cannot overflow int.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        throw PictureError(QStringLiteral("图片 %1 太大：最多 %2 万像素，这张是 %3 × %4 像素。")
                               .arg(shown(path))
                               .arg(kMaxPicturePixels / 10000)
                               .arg(size.width())
                               .arg(size.height()));
    // The limit is in megabytes: four bytes per pixel of the largest allowed picture, rounded
    // down, plus one.
    reader.setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull())
        throw PictureError(
            QStringLiteral("无法读取图片 %1：它不是能识别的图片，或者已经损坏。").arg(shown(path)));
    return image;
}

QImage readPictureOrNothing(const QString& path) {
    try {
        return readPicture(path);
    } catch (const PictureError&) {
        return {};
    }
}

} // namespace report
