#pragma once

// Checks of the encoder's own invariants, where it trusts its own earlier steps. They cost
// time, so they are compiled in only with PIAOJU_QR_CHECKS (the sanitizer build turns it on):
// a broken invariant then stops the program with a message on the standard error. Used only in
// the core's own source files, never in a header, so that every file of the library sees the
// same setting.
namespace qrcode {

#ifdef PIAOJU_QR_CHECKS
inline constexpr bool kInvariantChecks = true;
#else
inline constexpr bool kInvariantChecks = false;
#endif

// Writes "QR invariant broken: <what> (<file>:<line>)" to the standard error and aborts.
[[noreturn]] void invariantBroken(const char* what, const char* file, int line);

} // namespace qrcode

#define QRCODE_CHECK(condition, what)                                                              \
    do {                                                                                           \
        if (::qrcode::kInvariantChecks && !(condition))                                            \
            ::qrcode::invariantBroken(what, __FILE__, __LINE__);                                   \
    } while (false)
