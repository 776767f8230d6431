#pragma once

// The engine's header hides sqlite3_key() unless the codec is announced.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlite3.h>
