/*
 * Replaces the engine's sum() with an aggregate whose step and finish callbacks share one Sum kept
 * in the engine's per-group aggregate memory. Every non-NULL value is added to a compensated
 * double total, and integers are also added exactly in 64 bits until a non-integer arrives or they
 * overflow. finish returns NULL for no values, the compensated double once any non-integer came,
 * an error on integer overflow, and otherwise the exact integer.
 */
#include "data/exact_sum.h"

#include "data/sqlite_api.h"

#include <cmath>

namespace data {
namespace {

// sqlite3_aggregate_context zero-fills this on first allocation, so every field starts at 0 or
// false.
struct Sum {
    double sum;
    double compensation;
    sqlite3_int64 integers;
    sqlite3_int64 count;
    bool approximate; // a value that is not an integer was added
    bool overflow;    // the integers no longer fit
};

void add(Sum& s, double x) {
    const double t = s.sum + x;
    // Neumaier step: the rounding lost in t is taken from the larger operand. With sum 1e16 and x
    // 1, t rounds to 1e16 and compensation gains (1e16 - 1e16) + 1 = 1.
    s.compensation += std::fabs(s.sum) >= std::fabs(x) ? (s.sum - t) + x : (x - t) + s.sum;
    s.sum = t;
}

void step(sqlite3_context* context, int, sqlite3_value** values) {
    auto* s = static_cast<Sum*>(sqlite3_aggregate_context(context, sizeof(Sum)));
    if (!s)
        return sqlite3_result_error_nomem(context);
    // Numeric affinity is applied first, so text that looks like a number counts as INTEGER or
    // FLOAT.
    const int type = sqlite3_value_numeric_type(values[0]);
    if (type == SQLITE_NULL)
        return;
    ++s->count;
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_value_int64(values[0]);
        add(*s, static_cast<double>(v));
        // Once approximate or overflowed, the exact total is no longer kept, and the overflow flag
        // stays set.
        if (!s->approximate && !s->overflow && __builtin_add_overflow(s->integers, v, &s->integers))
            s->overflow = true;
    } else {
        // Texts and blobs that are no number count as 0, as in the engine's own sum().
        s->approximate = true;
        add(*s, sqlite3_value_double(values[0]));
    }
}

void finish(sqlite3_context* context) {
    // Size 0 yields null when step never ran, as for an empty group.
    auto* s = static_cast<Sum*>(sqlite3_aggregate_context(context, 0));
    if (!s || s->count == 0)
        return sqlite3_result_null(context);
    if (s->approximate)
        return sqlite3_result_double(context, s->sum + s->compensation);
    if (s->overflow)
        return sqlite3_result_error(context, "integer overflow", -1);
    sqlite3_result_int64(context, s->integers);
}

} // namespace

int installExactSum(sqlite3* db) {
    // Same name and one argument, so on this connection it takes the place of the built-in sum.
    return sqlite3_create_function_v2(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      nullptr, step, finish, nullptr);
}

} // namespace data
