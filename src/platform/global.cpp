#include "platform/global.h"

#include "platform/encoding.h"
#include "platform/ini_file.h"
#include "platform/message_text.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>

namespace {

using Key = TGlobal::Key;

// clang-format off
// Read and written in this order.
const std::array<Key, 19> kKeys{{
    // key        value                 default  shown in     meaning
    {"str_zg",    &TGlobal::str_zg,     "",      "",           "（保留）", "kept as read; nothing uses it"},
    {"str_kj",    &TGlobal::str_kj,     "",      "",           "（保留）", "kept as read; nothing uses it"},
    {"str_skr",   &TGlobal::str_skr,    "",      "ComboBox11", "收款员（上次）", "last cashier"},
    {"str_bt",    &TGlobal::str_bt,     "",      "",           "（保留）", "kept as read; nothing uses it"},
    {"str_qy",    &TGlobal::str_qy,     "",      "",           "（保留）", "kept as read; nothing uses it"},
    {"strdyf",    &TGlobal::strdyf,     "N",     "",           "（保留）", "kept as read; nothing uses it"},
    {"strdyfs1",  &TGlobal::strdyfs1,   "Y",     "",           "（保留）", "kept as read; nothing uses it"},
    {"strdyfs2",  &TGlobal::strdyfs2,   "N",     "",           "（保留）", "kept as read; nothing uses it"},
    {"str_skdw",  &TGlobal::str_skdw,   "",      "Edit3",      "收款方名称", "payee name"},
    {"str_swdjh", &TGlobal::str_swdjh,  "",      "Edit4",      "主管税务机关", "supervising tax office"},
    {"str_jqbm",  &TGlobal::str_jqbm,   "",      "Edit2",      "税控装置号", "machine number (tax-control device); 1 after every save"},
    {"strskfbh",  &TGlobal::strskfbh,   "",      "Edit50",     "收款方识别号", "payee identification number"},
    {"strfpdm",   &TGlobal::strfpdm,    "",      "Edit1",      "发票代码（上次）", "invoice code of the last saved invoice, brought by the reset"},
    {"strbl1",    &TGlobal::strbl1,     "",      "Edit52",     "变量1", "free variable 1, first field of the QR payload"},
    {"strbl2",    &TGlobal::strbl2,     "",      "Edit53",     "变量2", "free variable 2, second field of the QR payload"},
    {"strbl3",    &TGlobal::strbl3,     "",      "Edit54",     "变量3", "free variable 3, a field of the QR payload"},
    {"str_fkfs",  &TGlobal::str_fkfs,   "现金",  "Edit51",     "付款方式", "payment method"},
    {"str_hylb",  &TGlobal::str_hylb,   "",      "Edit57",     "行业类别", "industry category, brought by the first showing only"},
    {"str_fpj",   &TGlobal::str_fpj,    "",      "",           "本机发票卷", "the roll of forms this PC prints on: the key (iid) of its row in fp_lyb; empty for none"},
}};
// clang-format on

// The program reads the section under one spelling and writes it under another; names match
// without regard to case, so both are the same section.
constexpr auto kReadSection = "judge";
constexpr auto kWriteSection = "Judge";

constexpr auto kDefaultDatabasePassword = "q7w2e9r4t6y8";

// GB18030 as the program writes it, or UTF-8 as a UTF-8 editor leaves it. Most Chinese text
// in UTF-8 is also valid GB18030 (three UTF-8 bytes read as one and a half GB18030
// characters: 现金 becomes 鐜伴噾), so validity alone cannot tell them apart. When both
// readings are valid, UTF-8 wins only when it reads the bytes as fewer characters, which is
// what Chinese in UTF-8 does; GBK text that happens to be valid UTF-8 reads as just as many
// characters either way and stays GB18030.
std::optional<QString> decodeValue(const QByteArray& raw) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString asUtf8 = utf8.decode(raw);
    const bool utf8Valid = !utf8.hasError();
    auto asGb18030 = platform::fromGb18030(raw);
    if (asGb18030 && utf8Valid)
        return asUtf8.size() < asGb18030->size() ? asUtf8 : *asGb18030;
    if (asGb18030)
        return asGb18030;
    if (utf8Valid)
        return asUtf8;
    return std::nullopt;
}

QString readText(const platform::IniFile& ini, const char* section, const char* key,
                 const QString& fallback) {
    const auto raw = ini.value(section, key);
    if (!raw)
        return fallback;
    // Bytes that are no text in either encoding: the default stands.
    return decodeValue(*raw).value_or(fallback);
}

} // namespace

TGlobal::TGlobal() : TGlobal(platform::executablePath()) {}

TGlobal::TGlobal(const QString& executablePath) : path_(settingsPathFor(executablePath)) {
    for (const Key& key : kKeys)
        this->*key.value = QString::fromUtf8(key.fallback);
    try {
        load();
    } catch (const platform::IniReadError& e) {
        loadProblem_ = QString::fromUtf8(e.what());
    }
}

std::span<const TGlobal::Key> TGlobal::keys() {
    return kKeys;
}

QString TGlobal::settingsPathFor(const QString& executablePath) {
    const QFileInfo exe(executablePath);
    // completeBaseName drops only the last extension: "piaoju" stays, "fp.exe" becomes "fp".
    return exe.absoluteDir().filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

void TGlobal::load() {
    const platform::IniFile ini = platform::IniFile::load(path_);
    loadProblem_.reset();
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
    const auto raw = ini.value("Database", "Password");
    if (!raw)
        return QString::fromLatin1(kDefaultDatabasePassword);
    // Falling back to the delivered key here would open, or create, a database under a key
    // everybody knows while the user believes it is theirs.
    const auto key = decodeValue(*raw);
    if (!key)
        throw platform::DatabaseKeyError(
            QStringLiteral("设置文件“%1”中[Database]节的 Password 无法读取：它既不是 GB18030 "
                           "也不是 UTF-8 文本。请用文本编辑器改正后再试。")
                .arg(path_)
                .toStdString());
    if (key->isEmpty())
        throw platform::DatabaseKeyError(
            QStringLiteral("设置文件“%1”中[Database]节的 Password 为空，数据库不能没有密码。"
                           "请填写密码，或删除这一行以使用随程序提供的密码。")
                .arg(path_)
                .toStdString());
    return *key;
}

platform::DatabaseSettings TGlobal::databaseSettings() const {
    const platform::IniFile ini = platform::IniFile::load(path_);
    platform::DatabaseSettings settings;
    const auto refuse = [this](const char* key, const QString& why) {
        return platform::DatabaseSettingsError(QStringLiteral("设置文件“%1”中[Database]节的 %2 %3")
                                                   .arg(path_, QLatin1String(key), why)
                                                   .toStdString());
    };
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto raw = ini.value(platform::kDatabaseSection, key);
        if (!raw)
            return std::nullopt;
        const auto value = decodeValue(*raw);
        if (!value)
            throw refuse(key, QStringLiteral("无法读取：它既不是 GB18030 也不是 UTF-8 文本。"));
        return value->trimmed();
    };
    if (const auto driver = text("Driver"); driver && !driver->isEmpty()) {
        if (driver->compare(QLatin1String("sqlcipher"), Qt::CaseInsensitive) == 0)
            settings.driver = platform::DatabaseSettings::Driver::SqlCipher;
        else if (driver->compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0)
            settings.driver = platform::DatabaseSettings::Driver::PostgreSql;
        else
            throw refuse("Driver", QStringLiteral("是“%1”，只能是 sqlcipher（本机的数据库文件）"
                                                  "或 postgresql（数据库服务器）。")
                                       .arg(platform::quoted(*driver)));
    }
    if (settings.driver == platform::DatabaseSettings::Driver::SqlCipher)
        return settings;
    // A service of the server's service file names what the file leaves out: then no default
    // of ours stands in its way.
    if (const auto service = text("Service"); service && !service->isEmpty()) {
        settings.service = *service;
        settings.port = 0;
        settings.name.clear();
        settings.sslMode.clear();
    }
    if (const auto host = text("Host"))
        settings.host = *host;
    if (const auto port = text("Port"); port && !port->isEmpty()) {
        bool ok = false;
        const int number = port->toInt(&ok);
        if (!ok || number < 1 || number > 65535)
            throw refuse("Port", QStringLiteral("是“%1”，应是 1 到 65535 之间的端口号。")
                                     .arg(platform::quoted(*port)));
        settings.port = number;
    }
    if (const auto name = text("Name"); name && !name->isEmpty())
        settings.name = *name;
    if (const auto user = text("User"))
        settings.user = *user;
    if (const auto mode = text("SslMode"); mode && !mode->isEmpty()) {
        static const QStringList modes = {
            QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
            QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        const QString lower = mode->toLower();
        if (!modes.contains(lower))
            throw refuse("SslMode",
                         QStringLiteral("是“%1”，应是 %2 之一。")
                             .arg(platform::quoted(*mode), modes.join(QStringLiteral("、"))));
        settings.sslMode = lower;
    }
    if (const auto file = text("SslRootCert"))
        settings.sslRootCert = *file;
    // The password is taken as it stands: blanks may be part of it.
    if (const auto raw = ini.value(platform::kDatabaseSection, "Password")) {
        const auto password = decodeValue(*raw);
        if (!password)
            throw refuse("Password",
                         QStringLiteral("无法读取：它既不是 GB18030 也不是 UTF-8 文本。"));
        settings.password = *password;
    }
    return settings;
}

namespace platform {

std::optional<bool> previewShowsBackground(const QString& iniPath) {
    try {
        const auto value = IniFile::load(iniPath).value(kPreviewSection, kPreviewShowsBackground);
        if (value && (*value == "1" || *value == "0"))
            return *value == "1";
    } catch (const IniReadError&) {
    }
    return std::nullopt;
}

void setPreviewShowsBackground(const QString& iniPath, bool shown) {
    IniFile file = IniFile::load(iniPath);
    file.setValue(kPreviewSection, kPreviewShowsBackground, shown ? "1" : "0");
    file.save(iniPath);
}

} // namespace platform
