#pragma once

#include <QString>
#include <sys/types.h>

namespace platform {

// The permissions of a file that holds the shop's data (the database, its safety copies,
// backups, exported sheets): the owner's alone, or the owner's and the group's when `folder`
// is set up to be shared by a group (group-writable or set-group-ID), so that the other users
// of a shared program folder keep their access.
mode_t privateFileMode(const QString& folder);

// Gives the open file `fd` the private mode for `folder`. False on failure.
bool makePrivate(int fd, const QString& folder);

// The same for a file by its path.
bool makePrivate(const QString& path);

} // namespace platform
