#pragma once

#include <QString>
#include <optional>
#include <span>
#include <stdexcept>

namespace platform {

// Raised when the database key in the settings file is empty or cannot be read as text; the
// message is Chinese and never holds the key.
class DatabaseKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// [Database]: where the program keeps its data. Driver=sqlcipher (the default) is the encrypted
// database file in the program folder, keyed with Password; Driver=postgresql a PostgreSQL
// server that several seats share: Host (a host name, an address or a socket folder; empty: the
// local socket), Port (5432), Name (the database, "piaoju"), User (empty: the login name),
// SslMode (disable, allow, prefer, require, verify-ca, verify-full; "prefer"), SslRootCert (the
// CA file for verify-ca and verify-full), Service (a service of the PostgreSQL service file)
// and Password (empty: the PostgreSQL password file or the service's).
struct DatabaseSettings {
    enum class Driver { SqlCipher, PostgreSql };
    Driver driver = Driver::SqlCipher;
    // With a `service` named, a port of 0 and an empty name or SSL mode are the service file's
    // (or the server's defaults).
    QString host;
    int port = 5432;
    QString name = QStringLiteral("piaoju");
    QString user;
    QString sslMode = QStringLiteral("prefer");
    QString sslRootCert;
    QString service;
    QString password; // the server's; never shown, never logged
};

// A [Database] value the program cannot use; the message is Chinese, names the file and the
// key, and never holds the password.
class DatabaseSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDatabaseSection = "Database";

// [Preview] ShowBackground: whether the print preview shows the template's background scan
// (底图) under the page, as the clerk last left it: 1 or 0; missing or unreadable: as the
// template says.
inline constexpr const char* kPreviewSection = "Preview";
inline constexpr const char* kPreviewShowsBackground = "ShowBackground";
// Read from the settings file at `iniPath`; nothing when it holds no such value or cannot be
// read.
std::optional<bool> previewShowsBackground(const QString& iniPath);
// Throws platform::IniReadError or platform::IniWriteError.
void setPreviewShowsBackground(const QString& iniPath, bool shown);

// [Printing] InvoicePrinter: the printer the invoice was last printed on (its CUPS name, GB18030
// like the other values), preselected the next time; the offsets kept for it are then applied.
inline constexpr const char* kPrintingSection = "Printing";
inline constexpr const char* kInvoicePrinterKey = "InvoicePrinter";

} // namespace platform

// The program's persistent preferences: read from the settings file beside the executable
// when the object is created, changed in memory by the handlers, written back by save().
//
// Values are GB18030 text; a value that is not GB18030 but is valid UTF-8 (the file was edited
// with a UTF-8 editor) is read as UTF-8, and only a value that is neither gives the default.
class TGlobal {
public:
    // The settings file of the running executable. Never throws: a file that cannot be read
    // leaves every default in place and is remembered in loadProblem().
    TGlobal();
    // The settings file of an executable at `executablePath`: its name without the
    // extension, plus ".ini", in the same folder.
    explicit TGlobal(const QString& executablePath);

    static QString settingsPathFor(const QString& executablePath);

    // One key of the section "Judge": the glossary of the settings as well as the list that
    // load and save follow.
    struct Key {
        const char* name;
        QString TGlobal::*value;
        const char* fallback; // UTF-8
        const char* control;  // the control that shows it, "" for none
        const char* chinese;  // UTF-8
        const char* english;
    };
    // The nineteen keys in the order in which they are read and written.
    static std::span<const Key> keys();

    const QString& path() const { return path_; }

    // Reads the nineteen values; missing ones take their defaults. Throws
    // platform::IniReadError when the file exists but cannot be read, leaving the values as
    // they were.
    void load();
    // The message of the last load that could not read the file, for the application to show.
    const std::optional<QString>& loadProblem() const { return loadProblem_; }

    // Reads the file again, then writes the nineteen values into the section "Judge", keeping
    // everything else of the file. Throws platform::IniReadError without writing anything when
    // the file cannot be read, platform::IniWriteError ("Unable to write to <path>") when it
    // cannot be written; the old file then stays whole.
    void save() const;

    // The database key: [Database] Password, read as the other values are, or the delivered
    // key when there is none. Read only; never written by the program. Throws
    // platform::DatabaseKeyError for an empty value or one that is neither GB18030 nor UTF-8,
    // platform::IniReadError when the file cannot be read.
    QString databasePassword() const;

    // The [Database] section as a whole (platform::DatabaseSettings). Throws
    // platform::DatabaseSettingsError for a value the program cannot use,
    // platform::IniReadError when the file cannot be read.
    platform::DatabaseSettings databaseSettings() const;

    QString str_zg;
    QString str_kj;
    QString str_skr;
    QString str_bt;
    QString str_qy;
    QString strdyf;
    QString strdyfs1;
    QString strdyfs2;
    QString str_skdw;
    QString str_swdjh;
    QString str_jqbm;
    QString strskfbh;
    QString strfpdm;
    QString strbl1;
    QString strbl2;
    QString strbl3;
    QString str_fkfs;
    QString str_hylb;
    // The roll of forms this seat prints on (its key in the rolls table, as text; empty: none).
    QString str_fpj;

private:
    QString path_;
    std::optional<QString> loadProblem_;
};
