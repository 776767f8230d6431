#pragma once

#include <Qt>

namespace platform {

// The header role under which a grid's model names the field of each column: the grids find
// their columns by it, whatever the titles shown.
inline constexpr int kFieldNameRole = Qt::UserRole + 1;

} // namespace platform
