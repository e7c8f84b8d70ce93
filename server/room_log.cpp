#include "room_log.h"

namespace server {

RoomLog::RoomLog(RoomHistory history, std::unique_ptr<RoomJournal> journal)
    : history_(std::move(history)), journal_(std::move(journal)) {}

void RoomLog::keep_in(JournalStore& store) {
    std::lock_guard lock(mutex_);
    journal_ = store.open(history_, false);
}

void RoomLog::asked(int seat, bool hints, bool again) {
    std::lock_guard lock(mutex_);
    history_.seated[seat - 1] = true;
    history_.asked_hints[seat - 1] = hints;
    history_.can_again[seat - 1] = again;
    if (journal_) journal_->asked(seat, hints, again);
}

void RoomLog::asked_again(int seat) {
    std::lock_guard lock(mutex_);
    history_.asked_again[seat - 1] = true;
    if (journal_) journal_->asked_again(seat);
}

void RoomLog::claimed(int seat) {
    std::lock_guard lock(mutex_);
    history_.claimed_by = seat;
    if (journal_) journal_->claimed(seat);
}

void RoomLog::ended(std::string_view reason) {
    std::lock_guard lock(mutex_);
    history_.ended = std::string(reason);
    if (journal_) journal_->ended(reason);
}

void RoomLog::key(const JournalKey& key) {
    std::lock_guard lock(mutex_);
    history_.keys.push_back(key);
    if (journal_) journal_->key(key);
}

void RoomLog::computer_draws(std::uint64_t total) {
    std::lock_guard lock(mutex_);
    history_.computer_draws = total;
    if (journal_) journal_->computer_draws(total);
}

bool RoomLog::kept() const {
    std::lock_guard lock(mutex_);
    return journal_ && journal_->kept();
}

RoomHistory RoomLog::history() const {
    std::lock_guard lock(mutex_);
    return history_;
}

int RoomLog::game() const {
    std::lock_guard lock(mutex_);
    return history_.opening.game;
}

}  // namespace server
