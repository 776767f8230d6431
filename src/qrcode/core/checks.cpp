/*
 * Flushes the message to standard error before abort, so the report is written before the process
 * ends.
 */
#include "qrcode/core/checks.h"

#include <cstdio>
#include <cstdlib>

namespace qrcode {

void invariantBroken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "QR invariant broken: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace qrcode
