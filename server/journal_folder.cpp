#include "journal_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "fd_output.h"
#include "journal_files.h"
#include "journal_format.h"
#include "protocol.h"

namespace server {

namespace {

using namespace std::chrono_literals;

// A syncfs waits for everything else dirty on the filesystem too, and while it runs the
// rooms' own writes can wait on the filesystem's journal: once a second raised the rooms'
// p99 ten times on a busy disk, every 5 seconds far less (bench/journal_bench.sh).
constexpr auto kSyncEvery = 5s;
constexpr auto kPruneEvery = 1h;
// How often the journal's held descriptors are looked over (journal_files.h): a room with
// no record for as long lets its descriptor go.
constexpr auto kSweepEvery = 1s;

std::string reason_of(int error) { return std::strerror(error); }

bool read_whole(const std::string& path, std::string& text, int& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    text.clear();
    char buffer[16384];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

class FolderStore;

class FolderJournal final : public RoomJournal {
public:
    FolderJournal(FolderStore& store, std::string code, int game, off_t size);
    void asked(int seat, bool hints, bool again) override { append(asked_record(seat, hints, again)); }
    void asked_again(int seat) override { append(again_record(seat)); }
    void claimed(int seat) override { append(claim_record(seat)); }
    void key(const JournalKey& key) override { append(key_record(key)); }
    void computer_draws(std::uint64_t total) override { append(draws_record(total)); }
    void ended(std::string_view reason) override;
    bool kept() const override { return kept_; }
    // The descriptor the journal was made with, kept for its records if it may be.
    void hold(int fd) { file_.hold(fd); }

private:
    void append(const std::string& record);
    FolderStore& store_;
    const std::string code_;
    const int game_;
    JournalFile file_;
    off_t size_;
    // Only the room's log calls, under its lock.
    bool kept_ = true;
};

class FolderStore final : public JournalStore {
public:
    FolderStore(std::string folder, int lock_fd, unsigned keep_days)
        : folder_(std::move(folder)), lock_fd_(lock_fd), keep_days_(keep_days) {
        flusher_ = std::thread([this] { flush_in_turn(); });
    }
    ~FolderStore() override {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        changed_.notify_all();
        flusher_.join();
        file_ended_games();
        flush();
        ::close(lock_fd_);  // lets the next server in
    }

    std::unique_ptr<RoomJournal> open(const RoomHistory& history, bool resumed) override {
        const std::string path = in_play(history.opening.code);
        if (resumed) {
            // Whatever followed the last whole record goes: what comes next follows it.
            off_t whole = 0;
            {
                std::lock_guard lock(mutex_);
                auto found = whole_bytes_.find(history.opening.code);
                if (found != whole_bytes_.end()) whole = static_cast<off_t>(found->second), whole_bytes_.erase(found);
            }
            if (::truncate(path.c_str(), whole) != 0) {
                could_not_write(errno);
                return nullptr;
            }
            return std::make_unique<FolderJournal>(*this, history.opening.code, history.opening.game, whole);
        }
        auto create = [&] { return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600); };
        int fd = create();
        // The room's last game, ended a moment ago, may not be filed yet (play again): once
        // file_now returns, it is, by this thread or the store's.
        if (fd < 0 && errno == EEXIST) {
            file_now(history.opening.code);
            fd = create();
        }
        if (fd < 0) {
            could_not_write(errno);
            return nullptr;
        }
        std::string text = all_records(history);
        if (int error = output::write_all(fd, text)) {
            ::close(fd);
            ::unlink(path.c_str());
            could_not_write(error);
            return nullptr;
        }
        wrote();
        auto journal = std::make_unique<FolderJournal>(*this, history.opening.code, history.opening.game,
                                                       static_cast<off_t>(text.size()));
        journal->hold(fd);
        return journal;
    }

    std::vector<RoomHistory> unfinished() override {
        take_in_single_games();
        prune_games();
        std::vector<RoomHistory> rooms;
        for (const std::string& code : codes_in(folder_ + "/rooms")) {
            std::string path = in_play(code), text;
            int error = 0;
            if (!read_whole(path, text, error)) {
                std::cerr << "tapatan: journal " << path << ": cannot be read (" << reason_of(error)
                          << "); the room is not resumed" << std::endl;
                continue;
            }
            ReadJournal read = read_journal(text);
            if (read.history && read.history->opening.code != code) {
                read.history.reset();
                read.damage = "holds another room's code";
            }
            if (!read.history) {
                bool later = read.damage.starts_with("written by a later version");
                std::cerr << "tapatan: journal " << path << ": " << read.damage << "; the room is not resumed"
                          << (later ? "" : " (put aside in " + folder_ + "/damaged)") << std::endl;
                // A later version's journal stays for that version; others are put aside.
                if (!later) ::rename(path.c_str(), (folder_ + "/damaged/" + code).c_str());
                continue;
            }
            if (read.history->ended) {
                // It ended but was not moved (the server died in between): a finished game.
                keep_finished(path, code, read.history->opening.game);
                continue;
            }
            if (!read.damage.empty())
                std::cerr << "tapatan: journal " << path << ": " << read.damage
                          << "; the room resumes from its last whole record" << std::endl;
            {
                std::lock_guard lock(mutex_);
                whole_bytes_[code] = read.whole_bytes;
            }
            if (struct stat info {}; ::stat(path.c_str(), &info) == 0)
                read.history->written_ns = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
            rooms.push_back(std::move(*read.history));
        }
        return rooms;
    }

    std::optional<RoomHistory> finished(const std::string& code, int game) override {
        if (!net::valid_code(code) || game < 0) return std::nullopt;
        file_now(code);
        if (game == 0) {
            for (int kept : games_in(games_of(code))) game = std::max(game, kept);
            if (game == 0) return std::nullopt;
        }
        std::string text;
        int error = 0;
        if (!read_whole(finished_path(code, game), text, error)) return std::nullopt;
        ReadJournal read = read_journal(text);
        return read.history;
    }

    void flush() override {
        int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        ::syncfs(fd);
        ::close(fd);
    }

    // --- for the rooms' journals ----------------------------------------------------------
    std::string in_play(const std::string& code) const { return folder_ + "/rooms/" + code; }
    // A room's finished games, each in a file named by its number in the room.
    std::string games_of(const std::string& code) const { return folder_ + "/games/" + code; }
    std::string finished_path(const std::string& code, int game) const {
        return games_of(code) + "/" + std::to_string(game);
    }
    // Moves a finished game's journal from `path` to where finished games are kept.
    void keep_finished(const std::string& path, const std::string& code, int game) {
        if (::mkdir(games_of(code).c_str(), 0700) != 0 && errno != EEXIST) return;
        ::rename(path.c_str(), finished_path(code, game).c_str());
    }
    // A room's game that ended, its `end` written, is filed among the finished games by the
    // store's own thread: a new room's folder of games costs more than all its keys' records,
    // and on a socket thread it would hold up every other room's frames of that turn. Until
    // then it stays in rooms/ as a journal that ended, which a start files as well.
    void file_later(const std::string& code, int game) {
        {
            std::lock_guard lock(mutex_);
            to_file_.emplace(code, game);
        }
        changed_.notify_one();
    }
    unsigned keep_days() const { return keep_days_; }
    const std::shared_ptr<JournalFiles>& files() const { return files_; }
    // Every record of every room says so: a look first, so the line is only written once
    // between syncs rather than bounced between the socket threads at each key.
    void wrote() {
        if (!written_.load(std::memory_order_relaxed)) written_.store(true, std::memory_order_relaxed);
    }
    // The first failure says so; every room it happens to is then not kept.
    void could_not_write(int error) {
        if (said_full_.exchange(true)) return;
        std::cerr << "tapatan: cannot write the journal in " << folder_ << " (" << reason_of(error)
                  << "): rooms play on, but those that could not be written are not kept" << std::endl;
    }

private:
    static std::vector<std::string> codes_in(const std::string& path) {
        std::vector<std::string> codes;
        DIR* folder = ::opendir(path.c_str());
        if (!folder) return codes;
        while (dirent* entry = ::readdir(folder))
            if (net::valid_code(entry->d_name)) codes.emplace_back(entry->d_name);
        ::closedir(folder);
        return codes;
    }

    // The numbers of the games in a room's folder of finished games.
    static std::vector<int> games_in(const std::string& path) {
        std::vector<int> games;
        DIR* folder = ::opendir(path.c_str());
        if (!folder) return games;
        while (dirent* entry = ::readdir(folder)) {
            std::string_view name = entry->d_name;
            int game = 0;
            auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), game);
            if (error == std::errc() && end == name.data() + name.size() && game > 0 && name[0] != '0')
                games.push_back(game);
        }
        ::closedir(folder);
        return games;
    }

    // A folder of version 1 kept a room's one finished game as games/CODE: it is the
    // room's game 1 now, in the room's own folder of games.
    void take_in_single_games() {
        for (const std::string& code : codes_in(folder_ + "/games")) {
            struct stat info {};
            if (::lstat(games_of(code).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            std::string moving = games_of(code) + ".moving";
            if (::rename(games_of(code).c_str(), moving.c_str()) != 0) continue;
            keep_finished(moving, code, 1);
        }
    }

    // Finished games past their days go, and with a room's last game its folder.
    void prune_games() {
        auto now = std::chrono::system_clock::now();
        auto keep = std::chrono::hours(24) * keep_days_;
        for (const std::string& code : codes_in(folder_ + "/games")) {
            for (int game : games_in(games_of(code))) {
                std::string path = finished_path(code, game);
                struct stat info {};
                if (::stat(path.c_str(), &info) != 0) continue;
                auto written = std::chrono::system_clock::from_time_t(info.st_mtime);
                if (keep_days_ == 0 || now - written > keep) ::unlink(path.c_str());
            }
            ::rmdir(games_of(code).c_str());  // only once it is empty
        }
    }

    // The game of room `code` waiting to be filed, if one is, filed now, or the filing the
    // store's thread has begun waited for: once this returns, a game that ended is in games/.
    void file_now(const std::string& code) {
        std::unique_lock lock(mutex_);
        filed_.wait(lock, [&] { return filing_ != code; });
        auto found = to_file_.find(code);
        if (found == to_file_.end()) return;
        keep_finished(in_play(code), code, found->second);
        to_file_.erase(found);
    }

    void file_ended_games() {
        std::lock_guard lock(mutex_);
        for (const auto& [code, game] : to_file_) keep_finished(in_play(code), code, game);
        to_file_.clear();
    }

    // On a thread of its own: each game that ended filed as it comes, the held descriptors
    // swept every kSweepEvery, the disk brought up to date every kSyncEvery when something
    // was written, and old games pruned once an hour. One game at a time, as they end: a
    // second's games filed together hold the rooms' folder from every new room's journal
    // for tens of milliseconds.
    void flush_in_turn() {
        using Clock = std::chrono::steady_clock;
        auto next_sweep = Clock::now() + kSweepEvery, next_sync = Clock::now() + kSyncEvery,
             next_prune = Clock::now() + kPruneEvery;
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait_until(lock, next_sweep, [this] { return quitting_ || !to_file_.empty(); });
            if (quitting_) return;
            // Each game is filed outside the lock: a room whose game ends meanwhile is not held
            // up by the disk, only a look-up of the very game being filed waits for it.
            while (!to_file_.empty()) {
                auto first = to_file_.begin();
                const std::string code = first->first;
                const int game = first->second;
                to_file_.erase(first);
                filing_ = code;
                lock.unlock();
                keep_finished(in_play(code), code, game);
                lock.lock();
                filing_.clear();
                filed_.notify_all();
            }
            if (Clock::now() < next_sweep) continue;
            lock.unlock();
            files_->sweep();
            next_sweep = Clock::now() + kSweepEvery;
            if (Clock::now() >= next_sync) {
                if (written_.exchange(false, std::memory_order_relaxed)) flush();
                next_sync = Clock::now() + kSyncEvery;
            }
            if (Clock::now() > next_prune) {
                prune_games();
                next_prune = Clock::now() + kPruneEvery;
            }
            lock.lock();
        }
    }

    const std::string folder_;
    const int lock_fd_;
    const unsigned keep_days_;
    std::atomic<bool> written_{false}, said_full_{false};
    std::mutex mutex_;
    std::condition_variable changed_, filed_;
    std::string filing_;  // the room whose game the store's thread is filing, outside the lock
    bool quitting_ = false;
    std::map<std::string, std::size_t> whole_bytes_;  // of the journals read at start
    std::map<std::string, int> to_file_;  // rooms whose game ended, by code: its number
    const std::shared_ptr<JournalFiles> files_ = std::make_shared<JournalFiles>();
    std::thread flusher_;  // last: it starts once the rest is there
};

FolderJournal::FolderJournal(FolderStore& store, std::string code, int game, off_t size)
    : store_(store), code_(std::move(code)), game_(game), file_(store.files(), store.in_play(code_)), size_(size) {}

void FolderJournal::append(const std::string& record) {
    if (!kept_) return;
    if (int error = file_.append(record, size_)) {
        // A journal with a record missing would resume to another screen than the one the
        // players saw: the room is not kept at all.
        kept_ = false;
        file_.close();
        ::unlink(file_.path().c_str());
        store_.could_not_write(error);
        return;
    }
    size_ += static_cast<off_t>(record.size());
    store_.wrote();
}

void FolderJournal::ended(std::string_view reason) {
    append(end_record(reason));
    file_.close();
    if (!kept_) return;
    if (store_.keep_days() == 0)
        ::unlink(file_.path().c_str());
    else
        store_.file_later(code_, game_);
}

// A folder that does not take a write now is refused now, not after the first room.
int try_writing(const std::string& folder) {
    std::string probe = folder + "/.probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    std::string block(512, '\n');
    int error = output::write_all(fd, block);
    if (!error && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return error;
}

}  // namespace

std::string default_state_folder(int port) {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && *state == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/state";
    }
    return base + "/tapatan/" + std::to_string(port);
}

std::unique_ptr<JournalStore> open_journal_folder(const std::string& folder, unsigned keep_days, std::string& error) {
    auto refuse = [&](const std::string& why) {
        error = "--state " + folder + ": " + why;
        return nullptr;
    };
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return refuse("cannot make the folder (" + made.message() + ")");
    // The folder holds the seats' secrets: its owner's alone.
    if (::chmod(folder.c_str(), 0700) != 0) return refuse("cannot make it private (" + reason_of(errno) + ")");
    int lock_fd = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0) return refuse("cannot be written (" + reason_of(errno) + ")");
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        int why = errno;
        ::close(lock_fd);
        if (why == EWOULDBLOCK) return refuse("another server keeps its rooms there (the folder is locked)");
        return refuse("cannot be locked (" + reason_of(why) + ")");
    }
    for (const char* part : {"/rooms", "/games", "/damaged"}) {
        std::string path = folder + part;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            int why = errno;
            ::close(lock_fd);
            return refuse("cannot be written (" + reason_of(why) + ")");
        }
    }
    if (int why = try_writing(folder + "/rooms")) {
        ::close(lock_fd);
        return refuse("cannot be written (" + reason_of(why) + ")");
    }
    return std::make_unique<FolderStore>(folder, lock_fd, keep_days);
}

}  // namespace server
