/*
 * Lists where a backup can go, in a fixed order: the root file system, then the home folder, then
 * each mounted volume whose root is under /media/ or /run/media/, which alone are marked
 * removable. Each read-only flag is taken from the mount that holds that path.
 */
#include "maintenance/ui/volumes.h"

#include <QDir>
#include <QStorageInfo>

namespace {

bool isRemovableMount(const QString& root) {
    return root.startsWith(QLatin1String("/media/")) ||
           root.startsWith(QLatin1String("/run/media/"));
}

} // namespace

std::vector<Volume> mountedVolumes() {
    std::vector<Volume> volumes;
    const QStorageInfo root = QStorageInfo::root();
    volumes.push_back(
        {QStringLiteral("/ （系统）"), QStringLiteral("/"), false, root.isReadOnly()});
    const QString home = QDir::homePath();
    // A home folder of "/" would only repeat the first entry, so it is left out.
    if (home != QLatin1String("/"))
        volumes.push_back({QStringLiteral("%1 （主文件夹）").arg(home), home, false,
                           QStorageInfo(home).isReadOnly()});
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        const QString path = storage.rootPath();
        if (!isRemovableMount(path))
            continue;
        const QString label = storage.displayName() == path
                                  ? path
                                  : QStringLiteral("%1 （%2）").arg(path, storage.displayName());
        volumes.push_back({label, path, true, storage.isReadOnly()});
    }
    return volumes;
}
