/*
 * Turns errno values and over-long values into short Chinese text for the messages the program
 * shows.
 */
#include "platform/message_text.h"

#include <cerrno>

namespace platform {

QString systemErrorText(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EIO:
        return QStringLiteral("读写磁盘时出错");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一部分不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EFBIG:
        return QStringLiteral("文件太大，超过了磁盘允许的大小");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正在被使用");
    case ELOOP:
        return QStringLiteral("符号链接太多");
    case EINVAL:
        return QStringLiteral("文件名无效");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("设备不存在或已断开");
    default:
        // Unlisted codes show only their number, so 9999 gives "系统错误 9999".
        return QStringLiteral("系统错误 %1").arg(error);
    }
}

QString quoted(const QString& value, qsizetype limit) {
    // Sizes are counted in UTF-16 units, so a value exactly `limit` units long comes back
    // unchanged and without "…".
    if (value.size() <= limit)
        return value;
    // A surrogate pair is never cut in half.
    qsizetype cut = limit;
    // With limit 40 and a surrogate pair at indices 39 and 40, the cut moves to 39 and the text
    // keeps 39 units before "…".
    if (cut > 0 && value.at(cut - 1).isHighSurrogate())
        --cut;
    return value.left(cut) + QStringLiteral("…");
}

} // namespace platform
