#pragma once

#include <QString>
#include <vector>

// The places a backup can go, as the folder chooser lists them: the root file system, the
// home folder, and removable media mounted under /media and /run/media.
struct Volume {
    QString name; // as the list shows it
    QString path; // its top folder
    bool removable = false;
    bool readOnly = false; // mounted read-only, as an optical disc is
};

std::vector<Volume> mountedVolumes();
