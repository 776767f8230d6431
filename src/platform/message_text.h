#pragma once

#include <QString>

namespace platform {

// Why a file operation failed, in words a clerk understands: "磁盘已满" for ENOSPC, and so on.
// An error without words of its own is given by its number.
QString systemErrorText(int error);

// A value quoted in a message, cut to `limit` characters with "…" after it, so that a value of
// thousands of characters (a damaged or hostile file) still gives a message one can read.
QString quoted(const QString& value, qsizetype limit = 40);

} // namespace platform
