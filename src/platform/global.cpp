#include "platform/global.h"

#include "platform/encoding.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace {

struct Key {
    const char* name;
    QString TGlobal::*value;
    const char* fallback; // UTF-8
};

// Read and written in this order.
const std::array<Key, 18> kKeys{{
    {"str_zg", &TGlobal::str_zg, ""},
    {"str_kj", &TGlobal::str_kj, ""},
    {"str_skr", &TGlobal::str_skr, ""},
    {"str_bt", &TGlobal::str_bt, ""},
    {"str_qy", &TGlobal::str_qy, ""},
    {"strdyf", &TGlobal::strdyf, "N"},
    {"strdyfs1", &TGlobal::strdyfs1, "Y"},
    {"strdyfs2", &TGlobal::strdyfs2, "N"},
    {"str_skdw", &TGlobal::str_skdw, ""},
    {"str_swdjh", &TGlobal::str_swdjh, ""},
    {"str_jqbm", &TGlobal::str_jqbm, ""},
    {"strskfbh", &TGlobal::strskfbh, ""},
    {"strfpdm", &TGlobal::strfpdm, ""},
    {"strbl1", &TGlobal::strbl1, ""},
    {"strbl2", &TGlobal::strbl2, ""},
    {"strbl3", &TGlobal::strbl3, ""},
    {"str_fkfs", &TGlobal::str_fkfs, "现金"},
    {"str_hylb", &TGlobal::str_hylb, ""},
}};

// The program reads the section under one spelling and writes it under another; names match
// without regard to case, so both are the same section.
constexpr auto kReadSection = "judge";
constexpr auto kWriteSection = "Judge";

constexpr auto kDefaultDatabasePassword = "q7w2e9r4t6y8";

QString readText(const platform::IniFile& ini, const char* section, const char* key,
                 const QString& fallback) {
    const auto raw = ini.value(section, key);
    if (!raw)
        return fallback;
    // Bytes that are not GB18030 cannot be read as text: the default stands.
    return platform::fromGb18030(*raw).value_or(fallback);
}

} // namespace

TGlobal::TGlobal() : TGlobal(platform::executablePath()) {}

TGlobal::TGlobal(const QString& executablePath) : path_(settingsPathFor(executablePath)) {
    load();
}

QString TGlobal::settingsPathFor(const QString& executablePath) {
    const QFileInfo exe(executablePath);
    // completeBaseName drops only the last extension: "piaoju" stays, "fp.exe" becomes "fp".
    return exe.absoluteDir().filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

void TGlobal::load() {
    const platform::IniFile ini = platform::IniFile::load(path_);
    for (const Key& key : kKeys)
        this->*key.value = readText(ini, kReadSection, key.name, QString::fromUtf8(key.fallback));
}

void TGlobal::save() const {
    platform::IniFile ini = platform::IniFile::load(path_);
    for (const Key& key : kKeys)
        ini.setValue(kWriteSection, key.name, platform::toGb18030(this->*key.value));
    ini.save(path_);
}

QString TGlobal::databasePassword() const {
    const platform::IniFile ini = platform::IniFile::load(path_);
    return readText(ini, "Database", "Password", QString::fromLatin1(kDefaultDatabasePassword));
}
