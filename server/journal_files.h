// The files of the rooms' journals in a folder, and which of them stay open between records.
// Opening a file by its path costs three times the write of a record, and with rooms as
// coroutines that cost sits in the socket thread's turn, ahead of every frame the turn sends:
// so a room that keeps writing keeps its descriptor. But the sockets come first: two a
// room would leave a file held per room short of descriptors near 6 600 rooms under a limit
// of 20 000, so the files hold at most half of what the rest of the process leaves spare
// (none when it leaves few), and a file with no record since the last sweep lets go.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace server {

class JournalFiles;

// One room's journal file, appended to record by record. Its descriptor, when held, is
// closed when it ends, is let go by a sweep, or when the file is destroyed (which may be
// after the store: the server keeps the logs of ended rooms a while).
class JournalFile {
public:
    JournalFile(std::shared_ptr<JournalFiles> files, std::string path);
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Appends `text` whole (the write returned before this does): 0, or the system's error,
    // the file then cut back to `size_before` so it stays whole records. From one thread at
    // a time (the room's log holds its lock), while sweeps go on on another.
    int append(std::string_view text, off_t size_before);
    // The descriptor the file was made with (open for writing, appending at its end): held
    // as one opened for a record would be, or closed.
    void hold(int fd);
    // No more records (the game ended, the disk is full): the descriptor goes now.
    void close();
    const std::string& path() const { return path_; }

private:
    friend class JournalFiles;
    // From a sweep, under the files' lock: lets the descriptor go when no record came since
    // the last sweep, or whatever came when `always`. False while a record is being written.
    bool let_go(bool always);
    void close_locked();

    const std::shared_ptr<JournalFiles> files_;
    const std::string path_;
    std::mutex mutex_;  // taken after the files' lock, when both are
    int fd_ = -1;
    bool used_ = false;  // a record since the last sweep
};

class JournalFiles {
public:
    // `most`: never more descriptors held than this, however many are spare.
    static constexpr std::size_t kMostHeld = 8192;
    // Descriptors always left to the rest of the process, past the half it keeps.
    static constexpr std::size_t kLeftSpare = 256;
    explicit JournalFiles(std::size_t most = kMostHeld);

    // Every second, from the store's own thread: files with no record since the last sweep
    // let their descriptors go, and how many may be held follows what the process has spare
    // (held ones past that go too, used or not).
    void sweep();
    std::size_t held() const { return held_.load(std::memory_order_relaxed); }
    std::size_t may_hold() const { return capacity_.load(std::memory_order_relaxed); }

private:
    friend class JournalFile;
    // A file that opened its descriptor: whether it may keep it (then counted as held).
    bool take_one();
    void gave_back_one() { held_.fetch_sub(1, std::memory_order_relaxed); }
    // Out of descriptors: every held one that is not writing goes now, and none is held
    // until the next sweep finds some spare. `asking` (whose lock its caller holds) is passed over.
    void shed(JournalFile& asking);
    std::size_t capacity_now() const;

    const std::size_t most_;
    std::atomic<std::size_t> held_{0}, capacity_{0};
    std::mutex mutex_;  // the set of files
    std::unordered_set<JournalFile*> files_;
};

}  // namespace server
