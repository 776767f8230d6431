// A power cut at any moment of a recorded run must not undo what the program said was done.
// The workload runs under the recorder; the replay builds the disks a power cut could leave
// (crash_states.h) around every flush, after every line the workload logged and at moments
// picked at random with a fixed seed; each program folder of each such disk is then started as
// the program starts, and checked.

#include "crash_states.h"
#include "durability_marks.h"

#include "app/connect_database.h"
#include "app/program_start.h"
#include "data/dbhouse.h"
#include "data/errors.h"
#include "data/keyed_file.h"
#include "data/schema.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "platform/global.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

#include "support/scripted_prompt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace durability {
namespace {

// What can go wrong for the shop after a power cut.
enum class Kind { Start, Invoice, Settings, Backup };
constexpr const char* kKindNames[] = {
    "the next start cannot open the program folder",
    "an invoice reported saved is gone",
    "the settings file lost the database key",
    "no good backup is left after a backup was reported verified",
};

struct Failure {
    Kind kind;
    QString detail;
};

// A program folder of the run: where it lies under the recorded root, and its database key
// when an administrator put one in its settings before the run.
struct Shop {
    const char* name;
    const char* folder;
    const char* key;
};
constexpr Shop kShops[] = {
    {kFreshShop, "fresh/piaoju", nullptr},
    {kShop, "shop", kShopKey}, // the second: the one with saves, backups and a restore
};

// What the program had told about a shop before a crash point. That the folder opens is asked
// of every crash point, those of its first start included: a cut then must not lock the shop
// out either. The shop's key was in its settings before the run.
struct Told {
    bool backedUp = false;
    QStringList saved;
    QString key() const {
        return QStringLiteral("%1/%2").arg(backedUp).arg(saved.join(QLatin1Char(',')));
    }
};

Told toldBefore(const Replay& replay, std::size_t k, const QString& shop) {
    Told told;
    for (std::size_t i = 0; i < k; ++i) {
        const Operation& op = replay.log()[i];
        if (op.kind != CRASH_MARK)
            continue;
        const QStringList words = QString::fromStdString(op.data).split(QLatin1Char(' '));
        if (words.value(0) != shop)
            continue;
        const QString event = words.value(1);
        if (event == QLatin1String(kBackedUp))
            told.backedUp = true;
        else if (event == QLatin1String(kSaved))
            told.saved << words.value(2);
    }
    return told;
}

// The invoice numbers of a database file, read as the program reads it.
QSet<QString> numbersIn(const QSqlDatabase& db) {
    QSet<QString> numbers;
    QSqlQuery query(db);
    query.exec(QStringLiteral("select fphm from sw_djb"));
    while (query.next())
        numbers << query.value(0).toString();
    return numbers;
}

// The checks of one program folder of a crash state, materialised at `folder`.
class Inspector {
public:
    std::vector<Failure> check(const Shop& shop, const QString& folder, const Told& told) {
        std::vector<Failure> failures;
        const QString settings = QDir(folder).filePath(QStringLiteral("piaoju.ini"));
        if (shop.key) {
            // Before the next start, which might write the settings afresh.
            try {
                const auto key = platform::IniFile::load(settings).value("Database", "Password");
                if (key != QByteArray(shop.key))
                    failures.push_back(
                        {Kind::Settings,
                         key ? QStringLiteral("Password=%1").arg(QString::fromUtf8(*key))
                             : QStringLiteral("no Password")});
            } catch (const platform::IniReadError& e) {
                failures.push_back({Kind::Settings, QString::fromUtf8(e.what())});
            }
        }

        ScriptedPrompt::Scope prompt;
        platform::overrideExecutablePath(QDir(folder).filePath(QStringLiteral("piaoju")));
        Tdbhouse house;
        const QString database =
            QDir(folder).filePath(QString::fromLatin1(data::kDatabaseFileName));
        QString key = shop.key ? QString::fromLatin1(shop.key) : QString();
        bool open = prepareProgramFolder(folder);
        if (open) {
            TGlobal global(platform::executablePath());
            if (key.isEmpty())
                key = global.databasePassword(); // the delivered one
            open = connectDatabase(global, house);
        }
        if (!open) {
            QString why = prompt->texts().join(QLatin1Char('|'));
            try {
                house.openConnection(database, key);
            } catch (const data::OpenError& e) {
                why += QStringLiteral(" (") + e.message() + QLatin1Char(')');
            }
            failures.push_back({Kind::Start, why});
        } else {
            QSet<QString> present = numbersIn(house.democnn);
            house.closeConnection();
            // A restore keeps the database it replaced beside it: what was saved is there.
            const QStringList safety = QDir(folder).entryList(
                {QStringLiteral("kbwDemo-恢复前-*.mdb")}, QDir::Files, QDir::Name);
            for (const QString& name : safety) {
                try {
                    const data::KeyedFile copy(QDir(folder).filePath(name), key,
                                               data::KeyedFile::Mode::ReadOnly);
                    present.unite(numbersIn(copy.database()));
                } catch (const data::OpenError&) {
                }
            }
            QStringList missing;
            for (const QString& number : told.saved)
                if (!present.contains(number))
                    missing << number;
            if (!missing.isEmpty())
                failures.push_back({Kind::Invoice, missing.join(QLatin1Char(','))});
        }
        house.closeConnection();
        platform::overrideExecutablePath({});

        if (told.backedUp) {
            const QDir backups(maintenance::defaultBackupFolder(folder));
            bool good = false;
            for (const QString& name : backups.entryList({QStringLiteral("*.mdb")}, QDir::Files))
                good = good || isGoodBackup(backups.filePath(name), key);
            if (!good)
                failures.push_back(
                    {Kind::Backup, backups.entryList(QDir::Files).join(QLatin1Char(','))});
        }
        return failures;
    }

private:
    // As a restore inspects it; the same bytes are judged once.
    bool isGoodBackup(const QString& file, const QString& key) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray digest =
            QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256) + key.toUtf8();
        if (const auto it = backups_.find(digest); it != backups_.end())
            return it->second;
        bool good = true;
        try {
            maintenance::inspectBackup(file, key);
        } catch (const maintenance::BackupError&) {
            good = false;
        }
        backups_[digest] = good;
        return good;
    }

    std::map<QByteArray, bool> backups_;
};

// The crash points: just before and just after every flush, just after every line of the
// workload, the end, and a few at random.
std::vector<std::size_t> crashPoints(const Replay& replay) {
    std::set<std::size_t> points{replay.size()};
    for (std::size_t i = 0; i < replay.size(); ++i) {
        switch (replay.log()[i].kind) {
        case CRASH_SYNC_FILE:
        case CRASH_SYNC_FOLDER:
        case CRASH_SYNC_ALL:
            points.insert(i);
            points.insert(i + 1);
            break;
        case CRASH_MARK:
            points.insert(i + 1);
            break;
        default:
            break;
        }
    }
    std::mt19937 random(20261201);
    for (int n = 0; n < 24; ++n)
        points.insert(std::uniform_int_distribution<std::size_t>(0, replay.size())(random));
    return {points.begin(), points.end()};
}

// The ways the operations no flush covered at `k` reached the disk: all of them, none, the
// names without the data and the data without the names, each of the last few names lost
// alone, and a few mixtures with torn writes.
std::set<Choices> scenarios(const Replay& replay, std::size_t k, std::mt19937& random) {
    const std::size_t names = replay.uncertainNames(k).size();
    const std::size_t writes = replay.pendingWrites(k).size();
    std::set<Choices> found;
    for (const bool keepNames : {true, false})
        for (const Fate fate : {Fate::Kept, Fate::Lost})
            found.insert({std::vector<bool>(names, keepNames), std::vector<Fate>(writes, fate), 0});
    for (std::size_t n = names > 4 ? names - 4 : 0; n < names; ++n) {
        Choices one{std::vector<bool>(names, true), std::vector<Fate>(writes, Fate::Kept), 0};
        one.names[n] = false;
        found.insert(one);
    }
    for (int mix = 0; mix < 2; ++mix) {
        Choices mixed{{}, {}, std::uint32_t(random())};
        for (std::size_t n = 0; n < names; ++n)
            mixed.names.push_back(random() % 2 == 0);
        for (std::size_t n = 0; n < writes; ++n)
            mixed.writes.push_back(Fate(random() % 3));
        found.insert(mixed);
    }
    return found;
}

std::string describeChoices(const Replay& replay, std::size_t k, const Choices& choices) {
    std::string text;
    const auto names = replay.uncertainNames(k);
    for (std::size_t n = 0; n < names.size(); ++n)
        if (!choices.names[n])
            text += "\n    lost:    " + replay.describe(names[n]);
    const auto writes = replay.pendingWrites(k);
    for (std::size_t n = 0; n < writes.size(); ++n)
        if (choices.writes[n] != Fate::Kept)
            text += std::string(choices.writes[n] == Fate::Lost ? "\n    dropped: "
                                                                : "\n    torn:    ") +
                    replay.describe(writes[n]);
    return text.empty() ? "\n    (everything the process did reached the disk)" : text;
}

// The files and folders of a tree under `folder`.
Tree subtree(const Tree& tree, const std::string& folder) {
    Tree part;
    for (const std::string& f : tree.folders)
        if (f == folder || f.starts_with(folder + '/'))
            part.folders.insert(f);
    for (const auto& [path, content] : tree.files)
        if (path.starts_with(folder + '/'))
            part.files.emplace(path, content);
    return part;
}

// Where the recorder's view and the disk part: the first path that differs.
std::string firstDifference(const Tree& recorded, const Tree& disk) {
    for (const auto& [path, content] : disk.files) {
        const auto it = recorded.files.find(path);
        if (it == recorded.files.end())
            return path + " is on disk but not in the replay";
        if (it->second != content)
            return path + " differs: " + std::to_string(it->second.size()) + " bytes replayed, " +
                   std::to_string(content.size()) + " on disk";
    }
    for (const auto& [path, content] : recorded.files)
        if (!disk.files.count(path))
            return path + " is in the replay but not on disk";
    return "the folders differ";
}

// The workload recorded once for the tests of this program: the run, its log replayed, and
// why it could not be recorded when it could not.
class PowerCut : public testing::Test {
protected:
    struct Run {
        QTemporaryDir work;
        std::string root;
        std::unique_ptr<Replay> replay;
        std::string error;
    };

    static void SetUpTestSuite() {
        run_ = new Run;
        try {
            record(*run_);
        } catch (const std::exception& e) {
            run_->error = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(run_->replay) << run_->error; }

    static const Replay& replay() { return *run_->replay; }
    static const std::string& root() { return run_->root; }

private:
    static void record(Run& run) {
        // As the program names it: the backup takes its folder's canonical path.
        const QString root =
            QDir(QFileInfo(run.work.path()).canonicalFilePath()).filePath(QStringLiteral("disk"));
        const QString logFile = QDir(run.work.path()).filePath(QStringLiteral("run.log"));
        run.root = root.toStdString();
        // The administrator gave the shop a database key of its own before its first start.
        QDir().mkpath(root + QStringLiteral("/shop"));
        QFile settings(root + QStringLiteral("/shop/piaoju.ini"));
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write(QByteArray("[Database]\nPassword=") + kShopKey + '\n') < 0)
            throw std::runtime_error("cannot write the shop's settings");
        settings.close();
        const Snapshot before = takeSnapshot(run.root);

        QProcess workload;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(DURABILITY_RECORDER));
        env.insert(QStringLiteral(CRASH_RECORD_ROOT), root);
        env.insert(QStringLiteral(CRASH_RECORD_LOG), logFile);
#ifdef DURABILITY_SANITIZED
        // The recorder comes before the sanitizer's run-time, and calls on to it.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":verify_asan_link_order=0"));
#endif
        workload.setProcessEnvironment(env);
        workload.start(QStringLiteral(DURABILITY_WORKLOAD),
                       {root + QStringLiteral("/fresh/piaoju"), root + QStringLiteral("/shop")});
        // A guard against a hang only: the sanitizers' build runs the workload several times slower.
        if (!workload.waitForFinished(5 * 60 * 1000) || workload.exitStatus() != QProcess::NormalExit ||
            workload.exitCode() != 0)
            throw std::runtime_error("the workload failed: " +
                                     workload.readAllStandardError().toStdString());

        run.replay = std::make_unique<Replay>(run.root, before, readLog(logFile.toStdString()));
        // The recorder saw every change: the whole log replayed is the folder the run left. In
        // WAL mode the engine writes its index (-shm) through a memory map, unseen; it builds
        // the index afresh after a crash, so its bytes do not count.
        auto seenBytes = [](Tree tree) {
            std::erase_if(tree.files, [](const auto& f) { return f.first.ends_with("-shm"); });
            return tree;
        };
        const Tree end = seenBytes(run.replay->seen(run.replay->size()));
        const Tree disk = seenBytes(takeSnapshot(run.root).tree);
        if (!(end == disk)) {
            run.replay.reset();
            throw std::runtime_error("the recorder missed a change: " + firstDifference(end, disk));
        }
    }

    static Run* run_;
};
PowerCut::Run* PowerCut::run_ = nullptr;

// A check that never fails proves nothing: each kind of loss, made by hand on the disk the run
// left, is seen, and only that kind.
TEST_F(PowerCut, EveryCheckSeesItsKindOfLoss) {
    const std::string shop = root() + "/shop";
    const std::string database = shop + "/kbwDemo.mdb";
    struct Case {
        const char* loss;
        std::function<void(Tree&)> make;
        std::set<Kind> kinds;
    };
    const Case cases[] = {
        // Without its key the database does not open either.
        {"the key's line gone",
         [&](Tree& t) { t.files[shop + "/piaoju.ini"] = "[Database]\n"; },
         {Kind::Settings, Kind::Start}},
        // An empty database is one that was never made: the start makes it anew, empty.
        {"the database empty", [&](Tree& t) { t.files[database].clear(); }, {Kind::Invoice}},
        {"the database's first page zeros",
         [&](Tree& t) { std::fill_n(t.files[database].begin(), 4096, '\0'); },
         {Kind::Start}},
        {"the database as the first backup, no safety copy",
         [&](Tree& t) {
             t.files[database] = t.files[shop + "/backup/kbwDemo-上次备份.mdb"];
             std::erase_if(t.files, [](const auto& f) {
                 return f.first.find("恢复前") != std::string::npos;
             });
         },
         {Kind::Invoice}},
        {"every backup with a page of zeros",
         [&](Tree& t) {
             for (auto& [path, content] : t.files)
                 if (path.starts_with(shop + "/backup/"))
                     std::fill_n(content.begin() + 4096, 4096, '\0');
         },
         {Kind::Backup}},
    };
    const Tree end = replay().seen(replay().size());
    const Told told = toldBefore(replay(), replay().size(), QString::fromLatin1(kShop));
    Inspector inspector;
    for (const Case& c : cases) {
        Tree tree = end;
        c.make(tree);
        QTemporaryDir state;
        const QString at = QDir(state.path()).filePath(QStringLiteral("piaoju"));
        materialise(subtree(tree, shop), shop, at.toStdString());
        std::set<Kind> kinds;
        std::string details;
        for (const Failure& failure : inspector.check(kShops[1], at, told)) {
            kinds.insert(failure.kind);
            details += ' ' + failure.detail.toStdString();
        }
        EXPECT_EQ(kinds, c.kinds) << c.loss << ":" << details;
    }
}

TEST_F(PowerCut, NothingTheProgramReportedDoneIsUndoneByAPowerCutAtAnyMoment) {
    const std::string& rootPath = root();
    const Replay& replay = PowerCut::replay();
    std::mt19937 random(7);
    Inspector inspector;
    std::map<std::string, std::vector<Failure>> verdicts;
    // Per shop and kind: the states that failed, and the simplest of them (the fewest
    // operations lost, dropped or torn) to show.
    struct Tally {
        int states = 0;
        std::size_t simplest = std::numeric_limits<std::size_t>::max();
        std::string example;
    };
    std::map<std::pair<std::string, Kind>, Tally> failed;
    int states = 0;
    std::map<std::string, int> started;
    for (const std::size_t k : crashPoints(replay)) {
        for (const Choices& choices : scenarios(replay, k, random)) {
            ++states;
            const Tree tree = replay.state(k, choices);
            for (const Shop& shop : kShops) {
                const std::string folder = rootPath + '/' + shop.folder;
                const Told told = toldBefore(replay, k, QString::fromLatin1(shop.name));
                const std::string key =
                    std::string(shop.name) + fingerprint(tree, folder) + told.key().toStdString();
                auto verdict = verdicts.find(key);
                if (verdict == verdicts.end()) {
                    ++started[shop.name];
                    QTemporaryDir state;
                    const QString at = QDir(state.path()).filePath(QStringLiteral("piaoju"));
                    materialise(subtree(tree, folder), folder, at.toStdString());
                    verdict = verdicts.emplace(key, inspector.check(shop, at, told)).first;
                }
                std::set<Kind> kinds;
                for (const Failure& failure : verdict->second) {
                    if (!kinds.insert(failure.kind).second)
                        continue;
                    Tally& tally = failed[{shop.name, failure.kind}];
                    ++tally.states;
                    const std::size_t changes =
                        std::size_t(std::count(choices.names.begin(), choices.names.end(), false) +
                                    std::count_if(choices.writes.begin(), choices.writes.end(),
                                                  [](Fate f) { return f != Fate::Kept; }));
                    if (changes < tally.simplest) {
                        tally.simplest = changes;
                        tally.example = failure.detail.toStdString() + "\n    crash after " +
                                        (k > 0 ? replay.describe(k - 1) : std::string("nothing")) +
                                        ", before " + replay.describe(k) +
                                        describeChoices(replay, k, choices);
                    }
                }
            }
        }
    }
    std::string report = std::to_string(states) + " crash states at " +
                         std::to_string(crashPoints(replay).size()) + " points of " +
                         std::to_string(replay.size()) +
                         " operations; different program folders "
                         "started:";
    for (const auto& [shop, count] : started)
        report += ' ' + shop + ' ' + std::to_string(count);
    for (const auto& [what, tally] : failed)
        report += "\n" + what.first + ": " + std::to_string(tally.states) +
                  " states: " + kKindNames[int(what.second)] + "\n  for example: " + tally.example;
    EXPECT_TRUE(failed.empty()) << report;
    if (failed.empty())
        std::printf("%s\n", report.c_str());
}

} // namespace
} // namespace durability
