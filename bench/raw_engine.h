#pragma once

// The engine reached directly through its C API, keyed and set up as the program opens its
// database: the peer that the program's own reading is measured against.

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

class RawEngine {
public:
    RawEngine(const std::string& path, const std::string& key) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
        exec("PRAGMA cipher_page_size = 4096; PRAGMA kdf_iter = 64000;"
             "PRAGMA cipher_hmac_algorithm = HMAC_SHA1;"
             "PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;");
    }
    ~RawEngine() { sqlite3_close(db_); }
    RawEngine(const RawEngine&) = delete;
    RawEngine& operator=(const RawEngine&) = delete;

    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }

    // Runs `sql` with text parameters bound by name and steps at most `rows` rows, reading
    // every column of each as the program would (text, number or null). Returns the rows read.
    long long run(const std::string& sql,
                  const std::vector<std::pair<std::string, std::string>>& texts, long long rows,
                  double* first = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        for (const auto& [name, value] : texts)
            sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, name.c_str()), value.c_str(),
                              -1, SQLITE_TRANSIENT);
        long long read = 0;
        std::size_t bytes = 0;
        while (read < rows && sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
                else if (first && read == 0 && c == 0)
                    *first = sqlite3_column_double(stmt, c);
            }
            ++read;
        }
        sqlite3_finalize(stmt);
        return read + static_cast<long long>(bytes & 0);
    }

    // The query plan of `sql` with its parameters bound (a bound "like" prefix can change
    // the plan), one line per step.
    std::string plan(const std::string& sql,
                     const std::vector<std::pair<std::string, std::string>>& texts) {
        sqlite3_stmt* stmt = nullptr;
        const std::string explain = "EXPLAIN QUERY PLAN " + sql;
        if (sqlite3_prepare_v2(db_, explain.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        for (const auto& [name, value] : texts)
            sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, name.c_str()), value.c_str(),
                              -1, SQLITE_TRANSIENT);
        std::string out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out += std::string("    ") +
                   reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)) + '\n';
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};
