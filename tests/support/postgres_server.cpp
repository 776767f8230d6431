/*
 * Starts a private PostgreSQL server for tests and runs psql against it. The constructor finds the
 * server programs, removes folders left by killed runs, and copies a cluster that is initialised
 * once per server version and user into a folder of its own. It then starts a watchdog shell that
 * tears the server down when this process ends, and picks a port, writes settings and starts the
 * server, trying again if the port is lost. Every child program goes through run(), which uses
 * posix_spawn, not Qt; as root, server programs are wrapped in runuser. writeSettings rewrites the
 * settings file whole, so enableTls stops, rewrites and restarts.
 */
#include "support/postgres_server.h"

#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The process environment, copied into each spawned program's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The superuser that initdb creates and that psql connects as, with the password stored beside the
// template.
constexpr const char* kSuperuser = "piaoju_super";
// The user the server runs as when the tests run as root: the server refuses to run as root.
constexpr const char* kServerUser = "nobody";
// Our server folders are named "piaoju-pg-<pid>-XXXXXX"; one whose process is gone and that is
// older than this is a leftover of a test that was killed before its watchdog could act.
constexpr auto kStaleAge = std::chrono::hours(1);
// The longest path of a Unix socket; the server's is "<folder>/.s.PGSQL.<port>".
constexpr size_t kSocketPathMax = 100;

using Environment = std::vector<std::pair<std::string, std::string>>;

// status stays −1 when the program could not be spawned at all.
struct Output {
    int status = -1;
    std::string text; // stdout and stderr together
};

std::string joined(const std::vector<std::string>& argv) {
    std::string text;
    for (const auto& a : argv)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

// Runs a program, waits for it, and returns its exit status and output. Without Qt, so that it
// also serves the destructor of the shared server, which runs after the application is gone.
Output run(const std::vector<std::string>& argv, const Environment& env = {},
           const std::string& cwd = {}) {
    // Keeps every inherited entry except those whose name is overridden. Comparing with name + "="
    // matches whole names only: overriding PGPASSWORD drops "PGPASSWORD=…" but keeps
    // "PGPASSWORD_X=…". The overrides are then appended.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : env)
            replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            envText.push_back(entry);
    }
    for (const auto& [name, value] : env)
        envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawn takes non-const char*, so argv is copied. args and envText own the strings, and
    // they must outlive the spawn call.
    std::vector<std::string> args(argv);
    std::vector<char*> argp;
    for (auto& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC keeps the pipe out of programs that other code spawns. dup2 onto 1 and 2 gives
    // descriptors without that flag, so only the child's stdout and stderr stay open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input comes from /dev/null, so a program that prompts reads end of input instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    // posix_spawnp looks argp[0] up on the caller's PATH.
    const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read returns 0 once the child and anything it leaves
    // running close theirs.
    close(fds[1]);
    Output out;
    // rc is an error number; errno is not set.
    if (rc != 0) {
        close(fds[0]);
        out.text = argv[0] + ": " + std::strerror(rc);
        return out;
    }
    char buffer[4096];
    // Retries reads interrupted by a signal, and stops on end of file or on any other error.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            out.text.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by a signal reports 128 + the signal, as a shell does. SIGKILL (9) gives
    // 137.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

// Returns the output. On a non-zero status it throws with the command line, the status and
// everything the program printed.
std::string runOrThrow(const std::vector<std::string>& argv, const Environment& env = {},
                       const std::string& cwd = {}) {
    Output out = run(argv, env, cwd);
    if (out.status != 0)
        throw std::runtime_error(joined(argv) + " failed (" + std::to_string(out.status) + "):\n" +
                                 out.text);
    return out.text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

// A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The inner scope closes the file before its mode is set. A failed flush throws instead of leaving
// a short file unreported.
void writeFile(const fs::path& path, const std::string& text, fs::perms mode) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            throw std::runtime_error("cannot write " + path.string());
    }
    fs::permissions(path, mode);
}

bool asRoot() {
    return geteuid() == 0;
}

// The server's programs run as the server user when we are root.
std::vector<std::string> asServerUser(std::vector<std::string> argv) {
    if (asRoot())
        argv.insert(argv.begin(), {"runuser", "-u", kServerUser, "--"});
    return argv;
}

// Only as root: the server user has to own the folders and files the server uses.
void giveToServerUser(const fs::path& path) {
    if (!asRoot())
        return;
    const passwd* user = getpwnam(kServerUser);
    if (!user)
        throw std::runtime_error(std::string("no user ") + kServerUser);
    if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("chown " + path.string() + ": " + std::strerror(errno));
}

// Tries PIAOJU_PG_BINDIR as given, then pg_config, then a fixed folder. The last two are used only
// if initdb is there.
std::string serverBinDir() {
    if (const char* dir = std::getenv("PIAOJU_PG_BINDIR"))
        return dir;
    const Output out = run({"pg_config", "--bindir"});
    std::string dir = out.status == 0 ? trimmed(out.text) : std::string();
    if (dir.empty() || !fs::exists(fs::path(dir) / "initdb"))
        dir = "/usr/lib/postgresql/15/bin";
    if (!fs::exists(fs::path(dir) / "initdb"))
        throw std::runtime_error("no PostgreSQL server programs (initdb) in " + dir +
                                 "; install the package postgresql");
    return dir;
}

// "15" of "postgres (PostgreSQL) 15.18 (Debian 15.18-0+deb12u1)".
std::string majorVersion(const std::string& binDir) {
    // Traced on the example: ") " is found after "(PostgreSQL", the digits start two characters
    // later, and they stop at the "." before the minor version.
    const std::string text = runOrThrow({binDir + "/postgres", "--version"});
    const size_t at = text.find(") ");
    if (at == std::string::npos)
        throw std::runtime_error("unexpected version: " + text);
    const size_t end = text.find_first_not_of("0123456789", at + 2);
    // If the digits run to the end, end is npos and substr takes the rest of the text.
    return text.substr(at + 2, end - (at + 2));
}

// Where our folders go: the temporary folder, unless the server user cannot reach it or the
// socket's path would be too long there.
fs::path baseFolder() {
    // 40 characters leave room for the "piaoju-pg-<pid>-XXXXXX" folder and "/.s.PGSQL.<port>"
    // within kSocketPathMax.
    fs::path base = fs::temp_directory_path();
    bool usable = base.string().size() + 40 < kSocketPathMax;
    if (asRoot()) {
        // As root, the server user has to pass through every ancestor folder, so each needs
        // execute permission for others.
        for (fs::path p = base; usable && p != p.parent_path(); p = p.parent_path())
            usable = (fs::status(p).permissions() & fs::perms::others_exec) != fs::perms::none;
    }
    return usable ? base : fs::path("/tmp");
}

// mkdtemp replaces XXXXXX in place and creates the folder with access for its owner only.
fs::path makeFolder(const fs::path& base, const std::string& prefix) {
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    return pattern;
}

// 24 characters from 36, drawn from the system's random source.
std::string randomPassword() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string password;
    for (int i = 0; i < 24; ++i)
        password += digits[QRandomGenerator::system()->bounded(36)];
    return password;
}

// Runs only when postmaster.pid exists; the result is ignored. The working directory is the server
// folder, which the server user can enter.
void stopQuietly(const std::string& binDir, const fs::path& folder, const char* mode) {
    if (fs::exists(folder / "data" / "postmaster.pid"))
        run(asServerUser(
                {binDir + "/pg_ctl", "-D", (folder / "data").string(), "-m", mode, "-w", "stop"}),
            {}, folder.string());
}

// Error codes make an unreadable base folder, or an entry that vanishes meanwhile, be skipped
// instead of thrown.
void removeStaleFolders(const fs::path& base, const std::string& binDir) {
    const std::string prefix = "piaoju-pg-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        // Template folders are shared between processes and never count as stale.
        if (name.rfind(prefix, 0) != 0 || name.rfind("piaoju-pg-template", 0) == 0)
            continue;
        // atol stops at the "-" after the pid. A name with no number there gives 0, which is
        // skipped.
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
        // kill(pid, 0) fails with ESRCH only when no such process exists. Success, or EPERM for
        // another user's process, means the pid is alive.
        if (pid <= 0 || (kill(pid, 0) == 0 || errno != ESRCH))
            continue;
        // The hour of age guards against a folder whose pid is briefly absent or has been reused;
        // a folder whose time cannot be read is kept.
        const auto age = fs::file_time_type::clock::now() - fs::last_write_time(entry, error);
        if (error || age < kStaleAge)
            continue;
        stopQuietly(binDir, entry.path(), "immediate");
        fs::remove_all(entry.path(), error);
    }
}

// A cluster made once and copied for every server: its data folder, and the superuser's
// password beside it.
fs::path templateFolder(const fs::path& base, const std::string& binDir) {
    // Keyed by major version and effective user, so clusters of different servers or users are
    // never mixed.
    const fs::path final =
        base / ("piaoju-pg-template-" + majorVersion(binDir) + "-u" + std::to_string(geteuid()));
    // The folder is complete only with both the cluster and the password file.
    if (fs::exists(final / "data" / "PG_VERSION") && fs::exists(final / "superpassword"))
        return final;
    // Built under a temporary name and renamed at the end, so other processes only ever see a
    // finished template.
    const fs::path work = makeFolder(base, final.filename().string() + ".tmp-");
    try {
        giveToServerUser(work);
        const std::string password = randomPassword();
        // initdb reads the password from this file, and the file is removed again once initdb is
        // done.
        writeFile(work / "pw", password + "\n", fs::perms::owner_read | fs::perms::owner_write);
        giveToServerUser(work / "pw");
        // C collation and character classes: lower() folds ASCII only and text compares by
        // bytes, as the file store does.
        runOrThrow(asServerUser({binDir + "/initdb", "-D", (work / "data").string(), "-U",
                                 kSuperuser, "--auth-local=scram-sha-256",
                                 "--auth-host=scram-sha-256", "--pwfile=" + (work / "pw").string(),
                                 "-E", "UTF8", "--locale=C", "--no-sync"}),
                   {}, work.string());
        fs::remove(work / "pw");
        writeFile(work / "superpassword", password, fs::perms::owner_read | fs::perms::owner_write);
        // Another test program may have made it meanwhile: then its template stays.
        if (rename(work.c_str(), final.c_str()) != 0)
            fs::remove_all(work);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        throw;
    }
    return final;
}

// Binds port 0 on the loopback address, so the kernel picks a free port, reads it back, and
// releases it.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("no free port: " + std::string(std::strerror(errno)));
    }
    close(fd);
    return ntohs(address.sin_port);
}

// Doubles single quotes for the configuration file: /tmp/a'b becomes '/tmp/a''b'.
std::string quotedSetting(const std::string& value) {
    std::string text = "'";
    for (char c : value)
        text += c == '\'' ? std::string("''") : std::string(1, c);
    return text + "'";
}

} // namespace

// Built on first use. Its destructor runs at exit, after the application object is gone, which is
// why run() does without Qt.
PostgresServer& PostgresServer::shared() {
    static PostgresServer server;
    return server;
}

PostgresServer::PostgresServer(const QStringList& settings) : settings_(settings) {
    binDir_ = serverBinDir();
    const fs::path base = baseFolder();
    removeStaleFolders(base, binDir_);
    const fs::path templ = templateFolder(base, binDir_);
    // The pid in the name lets removeStaleFolders tell whether the owning process still lives.
    folder_ = makeFolder(base, "piaoju-pg-" + std::to_string(getpid()) + "-").string();
    try {
        password_ = readFile(templ / "superpassword");
        // cp -a keeps the owners and modes of the template's data, which initdb created as the
        // server user.
        runOrThrow({"cp", "-a", (templ / "data").string(), folder_ + "/data"});
        giveToServerUser(folder_);

        // The watchdog: when this process ends, however it ends, the write end of the pipe
        // closes, the watchdog's read returns, and it stops the server and removes the folder.
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
        // $0 is "sh", $1 the folder, the rest the stop command. read blocks until every write end
        // of the pipe is closed, then the server is stopped and the folder removed.
        std::vector<std::string> argv = {
            "sh", "-c", "read x; folder=$1; shift; \"$@\" >/dev/null 2>&1; rm -rf \"$folder\"",
            "sh", folder_};
        for (const auto& a : asServerUser(
                 {binDir_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"}))
            argv.push_back(a);
        std::vector<char*> argp;
        for (auto& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only the read end becomes stdin. The write end keeps O_CLOEXEC, so the watchdog never
        // holds it open itself; otherwise its read would never return.
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A session of its own: a signal to the test's process group leaves it running.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "sh", &actions, &attributes, argp.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(fds[0]);
        if (rc != 0) {
            close(fds[1]);
            throw std::runtime_error("watchdog: " + std::string(std::strerror(rc)));
        }
        // Kept open for as long as this object lives. Closing it, or this process ending, starts
        // the watchdog.
        watchdogPipe_ = fds[1];

        // A free port can be taken by another program between our look and the server's bind.
        for (int attempt = 0;; ++attempt) {
            port_ = freePort();
            writeSettings();
            try {
                start();
                break;
            } catch (const std::runtime_error&) {
                if (attempt == 4)
                    throw;
            }
        }
    } catch (...) {
        stopQuietly(binDir_, folder_, "immediate");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        if (watchdogPipe_ >= 0)
            close(watchdogPipe_);
        throw;
    }
}

// The pipe is closed last, after the folder is removed, so the watchdog's stop and rm find nothing
// left to do.
PostgresServer::~PostgresServer() {
    if (running_)
        stopQuietly(binDir_, folder_, "immediate");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    if (watchdogPipe_ >= 0)
        close(watchdogPipe_);
}

QString PostgresServer::folder() const {
    return QString::fromStdString(folder_);
}

QString PostgresServer::superuser() const {
    return QString::fromLatin1(kSuperuser);
}

QString PostgresServer::superPassword() const {
    return QString::fromStdString(password_);
}

QString PostgresServer::logFile() const {
    return QString::fromStdString(folder_ + "/server.log");
}

// Written whole on every call. The caller's settings come last, so a setting repeated there wins
// over the defaults above.
void PostgresServer::writeSettings() {
    std::string text = "# written by the test's server harness\n";
    text += "port = " + std::to_string(port_) + "\n";
    text += "listen_addresses = '127.0.0.1'\n";
    // The socket sits in the server folder, whose path length baseFolder keeps within
    // kSocketPathMax.
    text += "unix_socket_directories = " + quotedSetting(folder_) + "\n";
    // Nothing of a test's server has to survive a crash of the machine.
    text += "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
    text += "shared_buffers = '32MB'\nmax_connections = 40\n";
    // The certificate and key paths are relative to the data folder, where enableTls copies them.
    if (tls_)
        text += "ssl = on\nssl_cert_file = 'server.crt'\nssl_key_file = 'server.key'\n";
    for (const QString& line : settings_)
        text += line.toStdString() + "\n";
    const fs::path file = fs::path(folder_) / "data" / "postgresql.auto.conf";
    writeFile(file, text, fs::perms::owner_read | fs::perms::owner_write);
    giveToServerUser(file);
}

void PostgresServer::start() {
    if (running_)
        return;
    // -w with -t 60 makes pg_ctl wait up to 60 seconds for the server to accept connections.
    const Output out = run(asServerUser({binDir_ + "/pg_ctl", "-D", folder_ + "/data", "-l",
                                         folder_ + "/server.log", "-w", "-t", "60", "start"}),
                           {}, folder_);
    if (out.status != 0) {
        // A server that did not come up may still hold its lock file.
        stopQuietly(binDir_, folder_, "immediate");
        // The log file is added because pg_ctl's own output rarely says why the server failed.
        throw std::runtime_error("the test server did not start:\n" + out.text + "\n" +
                                 readFile(folder_ + "/server.log"));
    }
    running_ = true;
}

void PostgresServer::stop() {
    if (!running_)
        return;
    // If pg_ctl fails this throws and running_ stays true.
    runOrThrow(
        asServerUser({binDir_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "stop"}),
        {}, folder_);
    running_ = false;
}

void PostgresServer::restart() {
    stop();
    start();
}

void PostgresServer::psql(const QString& database, const QString& sql,
                          const QMap<QString, QString>& variables) {
    psqlRows(database, sql, variables);
}

// Writes the SQL to a file and runs psql on it. Variables go through the environment and \getenv,
// so their values never enter the SQL text; the script quotes them with :'name' or :"name".
// ON_ERROR_STOP makes the first failing statement end psql with a non-zero status.
QString PostgresServer::psqlRows(const QString& database, const QString& sql,
                                 const QMap<QString, QString>& variables) {
    static int serial = 0;
    // The static serial keeps script names unique within the process, and the folder is per
    // process.
    const std::string stem = folder_ + "/psql-" + std::to_string(++serial);
    std::string script;
    Environment env = {{"PGPASSWORD", password_}, {"PGCONNECT_TIMEOUT", "10"}};
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        const std::string name = it.key().toStdString();
        script += "\\getenv " + name + " PIAOJU_PSQL_" + name + "\n";
        env.emplace_back("PIAOJU_PSQL_" + name, it.value().toStdString());
    }
    script += sql.toStdString() + "\n";
    writeFile(stem + ".sql", script, fs::perms::owner_read | fs::perms::owner_write);
    // -X skips any psqlrc. -A and -t give bare unaligned rows, and -h with a folder connects over
    // the socket in it. Rows go to a file, apart from the messages in out.text.
    const Output out = run({binDir_ + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                            "-h", folder_, "-p", std::to_string(port_), "-U", kSuperuser, "-d",
                            database.toStdString(), "-f", stem + ".sql", "-o", stem + ".out"},
                           env, folder_);
    // Read before the files are removed; they are removed on failure too.
    const std::string rows = readFile(stem + ".out");
    std::error_code ignored;
    fs::remove(stem + ".sql", ignored);
    fs::remove(stem + ".out", ignored);
    if (out.status != 0)
        throw std::runtime_error("psql on " + database.toStdString() + " failed:\n" + out.text +
                                 "\nfor:\n" + sql.toStdString());
    return QString::fromStdString(trimmed(rows));
}

void PostgresServer::createRole(const QString& name, const QString& password,
                                const QString& attributes) {
    // \gset stores whether the role is missing, and \if creates it only then. ALTER always runs,
    // so a second call sets a new password. attributes is spliced raw into the SQL text.
    psql(QStringLiteral("postgres"),
         QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'name') "
                        "AS missing \\gset\n"
                        "\\if :missing\nCREATE ROLE :\"name\";\n\\endif\n"
                        "ALTER ROLE :\"name\" LOGIN PASSWORD :'password' %1;")
             .arg(attributes),
         {{QStringLiteral("name"), name}, {QStringLiteral("password"), password}});
}

QString PostgresServer::createDatabase(const QString& prefix, const QString& owner) {
    static int serial = 0;
    // For example, prefix "Shop" on the first call in process 4242 gives "shop_4242_1".
    const QString name =
        QStringLiteral("%1_%2_%3").arg(prefix.toLower()).arg(getpid()).arg(++serial);
    psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE :\"name\" OWNER :\"owner\";"),
         {{QStringLiteral("name"), name},
          {QStringLiteral("owner"), owner.isEmpty() ? superuser() : owner}});
    return name;
}

void PostgresServer::enableTls() {
    if (tls_)
        return;
    const std::string tls = folder_ + "/tls";
    fs::create_directory(tls);
    // Each key is a new P-256 elliptic-curve key, left unencrypted by -nodes.
    const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes"};
    auto withKey = [&](std::vector<std::string> argv) {
        // Inserts the key options right after "openssl req".
        argv.insert(argv.begin() + 2, key.begin(), key.end());
        return argv;
    };
    // Two self-signed CAs valid for two days. Only ca signs the server certificate; other-ca's
    // certificate is only handed out through otherCaFile.
    for (const char* ca : {"ca", "other-ca"})
        runOrThrow(withKey({"openssl", "req", "-x509", "-days", "2", "-subj",
                            std::string("/CN=piaoju test ") + ca, "-keyout",
                            tls + "/" + ca + ".key", "-out", tls + "/" + ca + ".crt"}));
    runOrThrow(withKey({"openssl", "req", "-subj", "/CN=localhost", "-keyout", tls + "/server.key",
                        "-out", tls + "/server.csr"}));
    writeFile(tls + "/server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n",
              fs::perms::owner_read | fs::perms::owner_write);
    runOrThrow({"openssl", "x509", "-req", "-in", tls + "/server.csr", "-CA", tls + "/ca.crt",
                "-CAkey", tls + "/ca.key", "-CAcreateserial", "-days", "2", "-extfile",
                tls + "/server.ext", "-out", tls + "/server.crt"});
    for (const char* file : {"server.crt", "server.key"}) {
        const fs::path target = fs::path(folder_) / "data" / file;
        fs::copy_file(fs::path(tls) / file, target, fs::copy_options::overwrite_existing);
        // The copies are readable by their owner only, which PostgreSQL requires of the key file.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        giveToServerUser(target);
    }
    // Set before writeSettings so the ssl lines are written. The server reads them only on start,
    // hence the stop and start.
    tls_ = true;
    stop();
    writeSettings();
    start();
}

QString PostgresServer::caFile() const {
    return QString::fromStdString(folder_ + "/tls/ca.crt");
}

QString PostgresServer::otherCaFile() const {
    return QString::fromStdString(folder_ + "/tls/other-ca.crt");
}
