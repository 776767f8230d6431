/*
 * Rebuilds the file trees a disk could hold if power were cut partway through a recorded run.
 * takeSnapshot captures the folder before the run and readLog parses the recorder's records.
 * Replay then gives each file an integer id, tying the log's inode numbers to those ids, and works
 * out which flush makes each name change durable. state(k, choices) replays the first k
 * operations, keeping or dropping each unflushed name change and keeping, losing or tearing each
 * unflushed write as the choices say. materialise writes such a tree to disk and fingerprint
 * hashes it for comparison.
 */
#include "crash_states.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>

namespace durability {
namespace {

namespace fs = std::filesystem;
// Marks "no flush" and "never durable"; as the largest size_t it is at least any k, so a name
// change that is never flushed always counts as uncertain.
constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();
// Torn writes are split and kept or dropped in units of this many bytes.
constexpr std::uint64_t kSector = 512;

// Everything before the last slash: "/r/a/b" gives "/r/a". A path with no slash comes back whole,
// because rfind's npos makes substr take the whole string.
std::string parentOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// The operations that change a file's bytes or size, whose survival depends on a flush of that
// file or of everything.
bool isData(crash_op kind) {
    return kind == CRASH_WRITE || kind == CRASH_TRUNCATE || kind == CRASH_ALLOCATE;
}

// Binary mode, so the bytes come back without newline translation.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether a torn write's sector reached the disk: half of them, picked by the seed.
bool sectorKept(std::uint32_t seed, std::size_t index, std::uint64_t sector) {
    // Mixes seed, operation index and sector number and keeps the lowest bit, so a given seed
    // always tears a given write the same way and a state can be rebuilt from its Choices alone.
    std::uint64_t x = (std::uint64_t(seed) << 32) ^ (index * 0x9E3779B97F4A7C15ULL) ^
                      (sector * 0xBF58476D1CE4E5B9ULL);
    x ^= x >> 31;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 29;
    return (x & 1) != 0;
}

// Zeroes [from, to) only within the current size; it never grows the content, so a range past the
// end changes nothing.
void zeroRange(std::string& content, std::uint64_t from, std::uint64_t to) {
    to = std::min<std::uint64_t>(to, content.size());
    if (from < to)
        std::fill(content.begin() + std::ptrdiff_t(from), content.begin() + std::ptrdiff_t(to), 0);
}

} // namespace

// Lexicographic order over all three fields lets Choices key an ordered container; choices
// differing only in tearSeed still compare unequal.
bool Choices::operator<(const Choices& other) const {
    return std::tie(names, writes, tearSeed) < std::tie(other.names, other.writes, other.tearSeed);
}

// Records root and each folder below it, plus each regular file's bytes and inode number. The
// inode lets Replay tie the log's records to files that existed before the run; Replay's
// constructor calls inodes.at for each file, which throws if lstat failed here.
Snapshot takeSnapshot(const std::string& root) {
    Snapshot snapshot;
    snapshot.tree.folders.insert(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        if (entry.is_directory()) {
            snapshot.tree.folders.insert(path);
        } else if (entry.is_regular_file()) {
            snapshot.tree.files[path] = readFile(entry.path());
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0)
                snapshot.inodes[path] = st.st_ino;
        }
    }
    return snapshot;
}

// Each record is a crash_record followed by path, path2 and data of the sizes it gives. The header
// is copied byte for byte, so the log must come from a recorder with the same layout and byte
// order. An empty file gives an empty log.
std::vector<Operation> readLog(const std::string& path) {
    const std::string bytes = readFile(path);
    std::vector<Operation> log;
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        // at never passes bytes.size(), so the subtraction can't wrap; a log cut short mid-record
        // throws instead of yielding a partial operation.
        if (bytes.size() - at < n)
            throw std::runtime_error("the recorder's log ends inside a record: " + path);
        std::string part = bytes.substr(at, n);
        at += n;
        return part;
    };
    while (at < bytes.size()) {
        crash_record head{};
        const std::string raw = take(sizeof head);
        // memcpy rather than a cast, since the header sits at an arbitrary offset in the string.
        std::memcpy(&head, raw.data(), sizeof head);
        Operation op;
        op.kind = crash_op(head.op);
        op.aux = head.aux;
        op.ino = head.ino;
        op.offset = head.offset;
        op.length = head.length;
        op.path = take(head.path_bytes);
        op.path2 = take(head.path2_bytes);
        op.data = take(head.data_bytes);
        log.push_back(std::move(op));
    }
    return log;
}

// Files present before the run get ids 0 to n-1 in path order, then each create or unnamed file
// gets the next id. Data, sync and link records find their id by inode, so a file keeps one id
// however it is renamed or linked.
Replay::Replay(std::string root, const Snapshot& before, std::vector<Operation> log)
    : root_(std::move(root)), before_(before.tree), log_(std::move(log)) {
    std::map<std::uint64_t, int> fileOfInode;
    for (const auto& [path, content] : before.tree.files) {
        const int file = int(initial_.size());
        initial_.push_back(content);
        namedBefore_[path] = file;
        fileOfInode[before.inodes.at(path)] = file;
    }
    std::map<std::string, std::vector<std::size_t>> folderFlushes;
    for (std::size_t i = 0; i < log_.size(); ++i) {
        Operation& op = log_[i];
        switch (op.kind) {
        case CRASH_CREATE:
        case CRASH_ANONYMOUS:
            // A new id for each creation; if an inode number is reused, the later mapping replaces
            // the earlier one, so later records reach the new file.
            op.file = int(initial_.size());
            initial_.emplace_back();
            fileOfInode[op.ino] = op.file;
            break;
        case CRASH_TRUNCATE:
        case CRASH_WRITE:
        case CRASH_ALLOCATE:
        case CRASH_SYNC_FILE:
        case CRASH_SYNC_RANGE:
        case CRASH_LINK: {
            const auto it = fileOfInode.find(op.ino);
            if (it == fileOfInode.end())
                throw std::runtime_error("the log touches a file whose making it never saw: " +
                                         describe(i));
            op.file = it->second;
            break;
        }
        case CRASH_RENAME:
            // An inode not in the map, such as a folder's, leaves op.file as it was; state handles
            // such renames by path.
            if (const auto it = fileOfInode.find(op.ino); it != fileOfInode.end())
                op.file = it->second;
            break;
        case CRASH_SYNC_FOLDER:
            folderFlushes[op.path].push_back(i);
            break;
        case CRASH_SYNC_ALL:
            syncAll_.push_back(i);
            break;
        case CRASH_UNLINK:
        case CRASH_MAKE_FOLDER:
        case CRASH_REMOVE_FOLDER:
        case CRASH_MARK:
            break;
        }
        // Done after the switch so op.file is already resolved. Indexes are pushed in log order,
        // so every list stays sorted for the binary searches below.
        if (op.kind == CRASH_SYNC_FILE) {
            if (flushes_.size() <= std::size_t(op.file))
                flushes_.resize(std::size_t(op.file) + 1);
            flushes_[std::size_t(op.file)].push_back(i);
        }
    }
    // Gives every file, flushed or not, an entry so lastFlush can index any id.
    flushes_.resize(initial_.size());

    // The first flush after `i` of a folder, or of everything.
    auto nextFlush = [&](const std::string& folder, std::size_t i) {
        // upper_bound finds the first flush strictly after i. Example: a create at #3 in /r/a, an
        // fsync of /r/a at #7 and a sync at #5 give min(7, 5) = 5; with neither, the result stays
        // npos.
        std::size_t found = npos;
        if (const auto it = folderFlushes.find(folder); it != folderFlushes.end()) {
            const auto after = std::upper_bound(it->second.begin(), it->second.end(), i);
            if (after != it->second.end())
                found = *after;
        }
        const auto all = std::upper_bound(syncAll_.begin(), syncAll_.end(), i);
        return all != syncAll_.end() ? std::min(found, *all) : found;
    };
    durableFrom_.assign(log_.size(), npos);
    for (std::size_t i = 0; i < log_.size(); ++i) {
        const Operation& op = log_[i];
        // durableFrom_ holds, for each name change, the flush that makes it survive a crash. A
        // rename needs both folders flushed, hence the max; a link is judged by the folder of its
        // new name.
        if (!isName(op))
            continue;
        if (op.kind == CRASH_RENAME) // both folders change
            durableFrom_[i] =
                std::max(nextFlush(parentOf(op.path), i), nextFlush(parentOf(op.path2), i));
        else
            durableFrom_[i] = nextFlush(parentOf(op.kind == CRASH_LINK ? op.path2 : op.path), i);
    }
}

// Operations that change a folder's entries, made durable only by a flush of that folder or of
// everything.
bool Replay::isName(const Operation& op) const {
    switch (op.kind) {
    case CRASH_CREATE:
    case CRASH_RENAME:
    case CRASH_LINK:
    case CRASH_UNLINK:
    case CRASH_MAKE_FOLDER:
    case CRASH_REMOVE_FOLDER:
        return true;
    default:
        return false;
    }
}

// Latest flush of the file or of everything strictly before k, or npos. Example: own flushes {2,
// 9}, sync-all flushes {6}, k = 9: lower_bound lands on 9, so own gives 2, sync-all gives 6, and
// the result is 6.
std::size_t Replay::lastFlush(int file, std::size_t k) const {
    std::size_t last = npos;
    const auto& own = flushes_[std::size_t(file)];
    if (auto it = std::lower_bound(own.begin(), own.end(), k); it != own.begin())
        last = *std::prev(it);
    if (auto it = std::lower_bound(syncAll_.begin(), syncAll_.end(), k); it != syncAll_.begin())
        last = last == npos ? *std::prev(it) : std::max(last, *std::prev(it));
    return last;
}

// Name changes among the first k whose flush comes at or after k, in log order; the nth entry here
// is what Choices::names[n] decides.
std::vector<std::size_t> Replay::uncertainNames(std::size_t k) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < k && i < log_.size(); ++i)
        if (isName(log_[i]) && durableFrom_[i] >= k)
            found.push_back(i);
    return found;
}

// Data changes among the first k not covered by a flush of their file before k, in log order;
// Choices::writes[n] decides the nth. A data change never equals the flush index, since a flush is
// not a data operation.
std::vector<std::size_t> Replay::pendingWrites(std::size_t k) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < k && i < log_.size(); ++i) {
        if (!isData(log_[i].kind))
            continue;
        const std::size_t flushed = lastFlush(log_[i].file, k);
        if (flushed == npos || i > flushed)
            found.push_back(i);
    }
    return found;
}

// Content of the file with every data change before end applied whole, memoised per (file, end),
// so repeated calls for one pair replay the log only once. The reference returned points into
// contents_.
const std::string& Replay::contentAt(int file, std::size_t end) const {
    const auto key = std::make_pair(file, end);
    if (const auto it = contents_.find(key); it != contents_.end())
        return it->second;
    std::string content = initial_[std::size_t(file)];
    for (std::size_t i = 0; i < end; ++i)
        if (log_[i].file == file && isData(log_[i].kind))
            applyData(content, i, Fate::Kept, 0);
    return contents_.emplace(key, std::move(content)).first->second;
}

// Lost skips the operation and Kept applies it whole; any other fate applies a write sector by
// sector, each sector kept or not by sectorKept. Truncate and allocate are applied whole unless
// lost.
void Replay::applyData(std::string& content, std::size_t index, Fate fate,
                       std::uint32_t seed) const {
    const Operation& op = log_[index];
    if (fate == Fate::Lost)
        return;
    switch (op.kind) {
    case CRASH_WRITE: {
        const std::uint64_t begin = op.offset, end = op.offset + op.data.size();
        // Example: 100 bytes at offset 1000 split into [1000, 1024) in sector 1 and [1024, 1100)
        // in sector 2, each kept or dropped on its own.
        for (std::uint64_t from = begin; from < end;) {
            const std::uint64_t to = std::min(end, (from / kSector + 1) * kSector);
            if (fate == Fate::Kept || sectorKept(seed, index, from / kSector)) {
                // A kept sector past the end grows the file with zeros, so a dropped sector before
                // it reads as zeros.
                if (content.size() < to)
                    content.resize(to, '\0');
                std::memcpy(content.data() + from, op.data.data() + (from - begin), to - from);
            }
            from = to;
        }
        break;
    }
    case CRASH_TRUNCATE:
        content.resize(op.offset, '\0');
        break;
    case CRASH_ALLOCATE:
        // Punching a hole or zeroing a range clears existing bytes; without FALLOC_FL_KEEP_SIZE
        // the file also grows to cover the range.
        if (op.aux & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE))
            zeroRange(content, op.offset, op.offset + op.length);
        if (!(op.aux & FALLOC_FL_KEEP_SIZE) && content.size() < op.offset + op.length)
            content.resize(op.offset + op.length, '\0');
        break;
    default:
        break;
    }
}

// Uncertain names missing from choices.names are lost, while pending writes missing from
// choices.writes are kept. Name changes are replayed first to learn which path names which file
// id; then each named file's bytes are rebuilt from its last flush.
Tree Replay::state(std::size_t k, const Choices& choices) const {
    k = std::min(k, log_.size());
    std::map<std::size_t, bool> nameKept;
    const auto uncertain = uncertainNames(k);
    for (std::size_t n = 0; n < uncertain.size(); ++n)
        nameKept[uncertain[n]] = n < choices.names.size() && choices.names[n];
    std::map<std::size_t, Fate> fateOf;
    const auto pending = pendingWrites(k);
    for (std::size_t n = 0; n < pending.size(); ++n)
        fateOf[pending[n]] = n < choices.writes.size() ? choices.writes[n] : Fate::Kept;

    std::map<std::string, int> names = namedBefore_;
    std::set<std::string> folders = before_.folders;
    auto exists = [&](const std::string& path) {
        return names.count(path) != 0 || folders.count(path) != 0;
    };
    for (std::size_t i = 0; i < k; ++i) {
        const Operation& op = log_[i];
        // Skips non-name operations and name changes not durable by k that the choices drop;
        // short-circuiting means nameKept is only consulted for uncertain ones.
        if (!isName(op) || (durableFrom_[i] >= k && !nameKept[i]))
            continue;
        switch (op.kind) {
        case CRASH_CREATE:
            // A create lands only if its folder exists in this state and no folder has that path;
            // it replaces any file already named there.
            if (folders.count(parentOf(op.path)) && !folders.count(op.path))
                names[op.path] = op.file;
            break;
        case CRASH_LINK:
            if (folders.count(parentOf(op.path2)) && !exists(op.path2))
                names[op.path2] = op.file;
            break;
        case CRASH_RENAME:
            if (!folders.count(parentOf(op.path2)))
                break;
            if (const auto it = names.find(op.path); it != names.end()) {
                // An exchange swaps the two ids only when both paths name files.
                if (op.aux & RENAME_EXCHANGE) {
                    if (const auto other = names.find(op.path2); other != names.end())
                        std::swap(it->second, other->second);
                } else if (!folders.count(op.path2)) {
                    const int file = it->second;
                    names.erase(it);
                    names[op.path2] = file;
                }
            } else if (folders.count(op.path) && !exists(op.path2)) {
                const std::string from = op.path + '/';
                std::map<std::string, int> moved;
                for (auto n = names.begin(); n != names.end();) {
                    if (n->first.starts_with(from)) {
                        moved[op.path2 + '/' + n->first.substr(from.size())] = n->second;
                        n = names.erase(n);
                    } else {
                        ++n;
                    }
                }
                names.merge(moved);
                std::set<std::string> movedFolders{op.path2};
                for (auto f = folders.begin(); f != folders.end();) {
                    if (*f == op.path || f->starts_with(from)) {
                        if (*f != op.path)
                            movedFolders.insert(op.path2 + '/' + f->substr(from.size()));
                        f = folders.erase(f);
                    } else {
                        ++f;
                    }
                }
                folders.merge(movedFolders);
            }
            break;
        case CRASH_UNLINK:
            // Only the name goes; the file's id lives on under any other link.
            names.erase(op.path);
            break;
        case CRASH_MAKE_FOLDER:
            if (folders.count(parentOf(op.path)) && !exists(op.path))
                folders.insert(op.path);
            break;
        case CRASH_REMOVE_FOLDER: {
            // What a lost unlink left inside goes with the folder: nothing names it any more.
            folders.erase(op.path);
            const std::string inside = op.path + '/';
            std::erase_if(names, [&](const auto& n) { return n.first.starts_with(inside); });
            std::erase_if(folders, [&](const auto& f) { return f.starts_with(inside); });
            break;
        }
        default:
            break;
        }
    }

    Tree tree;
    tree.folders = folders;
    for (const auto& [path, file] : names) {
        // A file whose folder was lost is not reachable.
        if (!folders.count(parentOf(path)))
            continue;
        // Bytes as of the last flush are certain; only the data changes after it, up to k, take
        // their fate from the choices, with tearSeed for torn ones.
        const std::size_t flushed = lastFlush(file, k);
        // The flush itself is not a data operation, so applying everything before it and resuming
        // after it covers every change.
        std::string content = contentAt(file, flushed == npos ? 0 : flushed);
        for (std::size_t i = flushed == npos ? 0 : flushed + 1; i < k; ++i)
            if (log_[i].file == file && isData(log_[i].kind))
                applyData(content, i, fateOf.count(i) ? fateOf[i] : Fate::Kept, choices.tearSeed);
        tree.files[path] = std::move(content);
    }
    // Folders whose parent is gone are gone too.
    std::erase_if(tree.folders, [&](const std::string& f) {
        // Walks up from f while the path is longer than root_; any missing ancestor drops f. root_
        // itself is never checked.
        for (std::string p = f; p.size() > root_.size(); p = parentOf(p))
            if (!folders.count(p))
                return true;
        return false;
    });
    // Files go with any folder just dropped above.
    std::erase_if(tree.files,
                  [&](const auto& f) { return !tree.folders.count(parentOf(f.first)); });
    return tree;
}

// What the running process saw after k operations: every uncertain name and pending write kept, so
// the seed is never consulted.
Tree Replay::seen(std::size_t k) const {
    Choices all;
    all.names.assign(uncertainNames(k).size(), true);
    all.writes.assign(pendingWrites(k).size(), Fate::Kept);
    return state(k, all);
}

// Strips the root and its slash; a path outside root comes back unchanged.
std::string Replay::relative(const std::string& path) const {
    if (path.starts_with(root_ + '/'))
        return path.substr(root_.size() + 1);
    return path;
}

// Short text for one log entry, such as "#4 write a/b at 0, 12 bytes", with paths relative to
// root; an index past the log names the end.
std::string Replay::describe(std::size_t index) const {
    if (index >= log_.size())
        return "the end of the run";
    // Indexed by the crash_op value; entry 0 is blank because the enum starts at 1, and an unknown
    // kind prints "?".
    static const char* const kNames[] = {"",
                                         "create",
                                         "make an unnamed file",
                                         "truncate",
                                         "write",
                                         "allocate",
                                         "flush",
                                         "flush a range of",
                                         "flush the folder",
                                         "flush everything",
                                         "rename",
                                         "link",
                                         "unlink",
                                         "make the folder",
                                         "remove the folder",
                                         "mark"};
    const Operation& op = log_[index];
    std::ostringstream text;
    text << '#' << index << ' ' << (op.kind < std::size(kNames) ? kNames[op.kind] : "?");
    if (op.kind == CRASH_MARK) {
        text << " \"" << op.data << '"';
        return text.str();
    }
    if (!op.path.empty())
        text << ' ' << relative(op.path);
    if (op.kind == CRASH_RENAME || op.kind == CRASH_LINK)
        text << " → " << relative(op.path2);
    if (op.kind == CRASH_WRITE)
        text << " at " << op.offset << ", " << op.data.size() << " bytes";
    if (op.kind == CRASH_TRUNCATE)
        text << " to " << op.offset << " bytes";
    return text.str();
}

// Writes the tree under to, replacing the from prefix that each path must start with. Folders come
// first so each file's folder exists; existing files are truncated, and a failed write throws.
void materialise(const Tree& tree, const std::string& from, const std::string& to) {
    auto target = [&](const std::string& path) { return fs::path(to + path.substr(from.size())); };
    for (const std::string& folder : tree.folders)
        fs::create_directories(target(folder));
    for (const auto& [path, content] : tree.files) {
        std::ofstream out(target(path), std::ios::binary | std::ios::trunc);
        out.write(content.data(), std::streamsize(content.size()));
        if (!out)
            throw std::runtime_error("cannot write the crash state's file " +
                                     target(path).string());
    }
}

// SHA-256 in hex of the part of the tree at under, with paths relative to under, so trees rebuilt
// at different roots can compare equal. Each string is tagged D or F and followed by a zero byte,
// so names and contents can't run together into the same bytes; sorted containers fix the order.
std::string fingerprint(const Tree& tree, const std::string& under) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    auto add = [&](const std::string& text) {
        hash.addData(QByteArrayView(text.data(), qsizetype(text.size())));
        hash.addData(QByteArrayView("\0", 1));
    };
    // Starts at under itself and continues while the folder is under or below it.
    for (auto f = tree.folders.lower_bound(under);
         f != tree.folders.end() && (*f == under || f->starts_with(under + '/')); ++f)
        add("D" + f->substr(under.size()));
    for (auto f = tree.files.lower_bound(under + '/');
         f != tree.files.end() && f->first.starts_with(under + '/'); ++f) {
        add("F" + f->first.substr(under.size()));
        add(f->second);
    }
    return hash.result().toHex().toStdString();
}

} // namespace durability
