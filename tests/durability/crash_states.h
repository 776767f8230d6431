#pragma once

#include "crash_log.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// What a disk could hold after a power cut at any moment of a recorded run, under the model of
// a file system that keeps no promise it was not asked for:
//  - a file holds what was flushed (fsync, fdatasync) before the cut; each write, truncation or
//    allocation after its last flush reached the disk or not, and a write may be torn at its
//    512-byte sectors;
//  - a name made or removed (a create, rename, link, unlink, mkdir, rmdir) is on the disk for
//    sure only once its folder was flushed after it; before, it may be there or not. A file's
//    own flush does not make its name durable. sync and syncfs make everything durable.
namespace durability {

// One operation of the log. Paths are absolute, as the process named them.
struct Operation {
    crash_op kind{};
    std::string path;
    std::string path2;
    std::uint64_t ino = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint32_t aux = 0;
    std::string data;
    int file = -1; // the file (inode) the operation is about, numbered by the replay
};

// A folder's contents: files by absolute path, and the folders.
struct Tree {
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    bool operator==(const Tree&) const = default;
};

// A folder as it is on disk, with the inode of each file (to follow them through the log).
struct Snapshot {
    Tree tree;
    std::map<std::string, std::uint64_t> inodes;
};
Snapshot takeSnapshot(const std::string& root);

// The recorder's log; throws std::runtime_error for a log cut short.
std::vector<Operation> readLog(const std::string& path);

// What became of an operation that no flush covered.
enum class Fate : std::uint8_t { Kept, Lost, Torn };

// The choices that make one crash state at a crash point: for each name operation that is not
// yet durable, whether it reached the disk; for each write after its file's last flush, its
// fate; the seed that picks the sectors of the torn ones.
struct Choices {
    std::vector<bool> names;
    std::vector<Fate> writes;
    std::uint32_t tearSeed = 0;
    bool operator<(const Choices& other) const;
};

class Replay {
public:
    // Throws std::runtime_error when the log is not a run of the folder `before` (a write to a
    // file whose making was not seen: the recorder missed something).
    Replay(std::string root, const Snapshot& before, std::vector<Operation> log);

    const std::vector<Operation>& log() const { return log_; }
    std::size_t size() const { return log_.size(); }
    const std::string& root() const { return root_; }

    // The name operations before crash point `k` (the first k operations happened) that no
    // flush of their folder made durable by then, and the data operations before `k` after the
    // last flush of their file: the positions in the log that Choices::names and
    // Choices::writes speak of.
    std::vector<std::size_t> uncertainNames(std::size_t k) const;
    std::vector<std::size_t> pendingWrites(std::size_t k) const;

    // The disk after a power cut at `k`, with the given choices.
    Tree state(std::size_t k, const Choices& choices) const;
    // The folder as the process saw it after the first k operations.
    Tree seen(std::size_t k) const;

    // "#12 rename shop/.x.tmp → shop/piaoju.ini", paths relative to the root.
    std::string describe(std::size_t index) const;

private:
    std::string relative(const std::string& path) const;
    const std::string& contentAt(int file, std::size_t end) const;
    void applyData(std::string& content, std::size_t index, Fate fate, std::uint32_t seed) const;
    // The last flush of `file` before `k`, or npos.
    std::size_t lastFlush(int file, std::size_t k) const;
    bool isName(const Operation& op) const;

    std::string root_;
    Tree before_;
    std::map<std::string, int> namedBefore_;
    std::vector<std::string> initial_; // each file's content before the run
    std::vector<Operation> log_;
    std::vector<std::size_t> durableFrom_; // per operation: the flush that makes it durable
    std::vector<std::vector<std::size_t>> flushes_; // per file: its flushes, in order
    std::vector<std::size_t> syncAll_;
    mutable std::map<std::pair<int, std::size_t>, std::string> contents_;
};

// Writes the tree's files and folders under `to`, in place of the root `from`.
void materialise(const Tree& tree, const std::string& from, const std::string& to);

// The tree's files and folders in one string: equal strings, equal trees.
std::string fingerprint(const Tree& tree, const std::string& under);

} // namespace durability
