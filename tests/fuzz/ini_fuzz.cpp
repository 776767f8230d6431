// libFuzzer target over the INI reader: any bytes are a file. What we do not touch must come
// back byte for byte, lookups must not fail, and a value we write must read back as itself.

#include "check.h"
#include "platform/ini_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    platform::IniFile ini = platform::IniFile::parse(text);
    FUZZ_CHECK(ini.serialize() == text);

    for (const char* section : {"judge", "Database", ""})
        for (const char* key : {"str_skdw", "Password", ""})
            (void)ini.value(section, key);

    // The file's own last line, without its line end, as a value: any byte but '\n'.
    const qsizetype cut = text.lastIndexOf('\n', text.size() - 2);
    QByteArray value = text.mid(cut + 1);
    if (value.endsWith('\n'))
        value.chop(1);
    ini.setValue("Judge", "str_skdw", value);
    ini.setValue("Database", "Password", "k");
    const QByteArray written = ini.serialize();
    const platform::IniFile again = platform::IniFile::parse(written);
    FUZZ_CHECK(again.serialize() == written);
    FUZZ_CHECK(again.value("judge", "str_skdw") == value);
    FUZZ_CHECK(again.value("database", "password") == QByteArray("k"));
    return 0;
}
