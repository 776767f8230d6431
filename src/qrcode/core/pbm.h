#pragma once

#include "qrcode/core/encoder.h"

#include <string>
#include <vector>

namespace qrcode {

// The symbols of the last split as plain-PBM-style text: "P1", the mode line, the size line,
// then for each symbol two empty lines and its rows, every module `pxmag` values wide and
// `pxmag` lines high inside a quiet zone of 4 modules, each value " 0" or " 1". Stops at the
// first symbol that does not encode. Returns the number of symbols written.
int BuildPBM(Encoder& encoder, int pxmag, std::vector<std::string>& lines);

} // namespace qrcode
