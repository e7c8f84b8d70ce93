#include "journal_redis.h"

#include <hiredis/hiredis.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "journal_format.h"
#include "protocol.h"
#include "room_codes.h"

namespace server {

namespace {


// A dead node's rooms wait at most this long for another node; three renewals can fail
// within it before it lapses.
constexpr long kLeaseMs = 4000;
constexpr std::uint64_t kRenewEveryMs = 1000;
constexpr std::uint64_t kRetryEveryMs = 500;
// A store that stops answering holds a room's key this long once; after that the store is
// out of reach and the rooms play on without waiting for it.
constexpr timeval kCommandTimeout{0, 500'000};
constexpr timeval kConnectTimeout{1, 0};
const std::string kPrefix = "tapatan:";

// Every script: KEYS = this node's lease, the owners, the room, the finished game (of the
// game the script is about), the number of the room's latest finished game;
// ARGV = this node's name, its epoch, the room's code, then the script's own.
// Whether the room is this node's, by this node's live lease.
#define TAPATAN_OWNS                                                                     \
    "local function owns() return redis.call('GET', KEYS[1]) == ARGV[2] and "            \
    "redis.call('HGET', KEYS[2], ARGV[3]) == ARGV[1] .. ' ' .. ARGV[2] end "

// A new room: refused (0) when its code is known already, whoever has it.
constexpr const char* kCreate =
    "if redis.call('GET', KEYS[1]) ~= ARGV[2] then return -1 end "
    "if redis.call('HEXISTS', KEYS[2], ARGV[3]) == 1 or redis.call('EXISTS', KEYS[3], KEYS[4]) > 0 then return 0 end "
    "redis.call('HSET', KEYS[2], ARGV[3], ARGV[1] .. ' ' .. ARGV[2]) "
    "redis.call('SET', KEYS[3], ARGV[4]) return 1";
// Whether the room is this node's or nobody's, by this node's live lease: a room whose game
// ended (its owner record goes with it) and plays again, or one opened while the store was
// out of reach, is nobody's until this node writes it.
#define TAPATAN_OWNS_OR_FREE                                                                 \
    "local function owns_or_free() if redis.call('GET', KEYS[1]) ~= ARGV[2] then return false end "  \
    "local owner = redis.call('HGET', KEYS[2], ARGV[3]) return not owner or owner == ARGV[1] .. ' ' .. ARGV[2] end "

constexpr const char* kAppend = TAPATAN_OWNS "if not owns() then return -1 end redis.call('APPEND', KEYS[3], ARGV[4]) return 1";
// The whole journal written, and the room made this node's: a resumed room's, the next game
// of a room, or a room whose records the store missed, written again from memory.
constexpr const char* kPlace =
    TAPATAN_OWNS_OR_FREE
    "if not owns_or_free() then return -1 end "
    "redis.call('HSET', KEYS[2], ARGV[3], ARGV[1] .. ' ' .. ARGV[2]) redis.call('SET', KEYS[3], ARGV[4]) return 1";
// The whole journal, ended, becomes a finished game's, and the room's latest (ARGV[5]:
// seconds it is kept; ARGV[6]: its number in the room).
constexpr const char* kFinish =
    TAPATAN_OWNS_OR_FREE
    "if not owns_or_free() then return -1 end "
    "redis.call('HDEL', KEYS[2], ARGV[3]) redis.call('DEL', KEYS[3]) "
    "if tonumber(ARGV[5]) > 0 then redis.call('SET', KEYS[4], ARGV[4], 'EX', ARGV[5]) "
    "redis.call('SET', KEYS[5], ARGV[6], 'EX', ARGV[5]) end return 1";
// A room becomes this node's (1): its own already, its name's before this start, one whose
// node's lease lapsed, or (ARGV[5] = 1) one whose code carries this node's name, taken back
// from the node that adopted it, which is refused its next write and stops it. 0: no such
// room; 2: another node's. ARGV[4]: the keys' prefix, to read the other node's lease.
constexpr const char* kClaim =
    "if redis.call('GET', KEYS[1]) ~= ARGV[2] then return -1 end "
    "local owner = redis.call('HGET', KEYS[2], ARGV[3]) "
    "if not owner then return 0 end "
    "local name, epoch = string.match(owner, '^(.*) (%d+)$') "
    "if name ~= ARGV[1] and ARGV[5] ~= '1' and redis.call('GET', ARGV[4] .. 'node:' .. name) == epoch then return 2 end "
    "redis.call('HSET', KEYS[2], ARGV[3], ARGV[1] .. ' ' .. ARGV[2]) return 1";
// The lease renewed; taken again after it lapsed; refused (0) when another start of this
// name holds it.
constexpr const char* kRenew =
    "local held = redis.call('GET', KEYS[1]) "
    "if held and held ~= ARGV[2] then return 0 end "
    "redis.call('SET', KEYS[1], ARGV[2], 'PX', ARGV[4]) return 1";

// The lease given up at a clean stop, unless another start of the name holds it by now.
constexpr const char* kGiveUp = "if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end return 1";
// Another node's lease ended early (KEYS[1] its lease, ARGV[1] the epoch it held), as if it
// lapsed: that start's connection to the store is gone, so it died (or lost the store, and
// then its rooms are another's to take as after a lapse). Not if it was renewed by a
// later start of the name meanwhile.
constexpr const char* kLapse = "if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) return 1 end return 0";

// What each node calls its connection to the store (CLIENT SETNAME), so that the others can
// tell a node whose process is gone, its socket closed by its kernel, from one that is only
// slow: the first has no connection of that name any more. Only for a start that says, in
// `tapatan:named:NAME` (its epoch), that its connection has its name: one the store refused
// to name (its ACL) is waited for until its lease lapses, as a node whose host died.
std::string connection_name(const std::string& node, const std::string& epoch) { return "tapatan-node-" + node + "-" + epoch; }

// Names `context` as that node's start; false when the store refuses it.
bool name_connection(redisContext* context, const std::string& name) {
    auto* reply = static_cast<redisReply*>(redisCommand(context, "CLIENT SETNAME %s", name.c_str()));
    bool named = reply && reply->type == REDIS_REPLY_STATUS;
    if (reply) freeReplyObject(reply);
    return named;
}

// Every script, sent by its SHA1 (EVALSHA): Redis hashes an EVAL's whole text on every call.
// Each connection loads them first (SCRIPT LOAD); a Redis that lost them meanwhile (SCRIPT
// FLUSH, a replica promoted) answers NOSCRIPT, and the command goes again as EVAL.
constexpr const char* kScripts[] = {kCreate, kAppend, kPlace, kFinish, kClaim, kRenew, kGiveUp};
using ScriptShas = std::map<const char*, std::string>;

enum class Outcome { done, refused, taken, elsewhere, unreachable };

// One command on its way to the store: whoever sends the next round trip writes its reply
// (null when the store is out of reach) and marks it done.
struct Pending {
    const std::vector<std::string>* args;
    redisReply* reply = nullptr;
    bool done = false;
};

// What a room's journal and the store's own thread share: the records so far, rewritten
// whole when the store comes back after failing some.
struct JournalCopy {
    std::mutex mutex;
    std::string code;
    int game = 1;  // its number in the room
    std::string records;
    bool behind = false;  // a record the store did not take: on the list to be rewritten
    bool taken = false;   // another node runs the room now: nothing more is written
    bool ended = false;
};

class RedisStore;

// The records a socket thread's rooms wrote in this turn of its loop, queued for the store's
// next round trip and settled together at the turn's end (JournalStore::hold_records).
struct HeldRecord {
    std::shared_ptr<JournalCopy> copy;
    std::vector<std::string> args;
    Pending pending{&args};
    HeldRecord(std::shared_ptr<JournalCopy> held, std::vector<std::string> command)
        : copy(std::move(held)), args(std::move(command)) {}
    HeldRecord(const HeldRecord&) = delete;
};
struct HeldTurn {
    RedisStore* store = nullptr;  // holding for this store, until the turn settles
    std::deque<HeldRecord> records;  // a deque: the round trip's sender holds their addresses
};
thread_local HeldTurn held_turn;

class RedisJournal final : public RoomJournal {
public:
    RedisJournal(RedisStore& store, std::shared_ptr<JournalCopy> copy) : store_(store), copy_(std::move(copy)) {}
    ~RedisJournal() override;
    void asked(int seat, bool hints, bool again) override { append(asked_record(seat, hints, again)); }
    void asked_again(int seat) override { append(again_record(seat)); }
    void claimed(int seat) override { append(claim_record(seat)); }
    void key(const JournalKey& key) override { append(key_record(key)); }
    void computer_draws(std::uint64_t total) override { append(draws_record(total)); }
    void ended(std::string_view reason) override;
    bool kept() const override {
        std::lock_guard lock(copy_->mutex);
        return !copy_->taken;
    }

private:
    void append(const std::string& record);
    RedisStore& store_;
    std::shared_ptr<JournalCopy> copy_;
};

class RedisStore final : public JournalStore {
public:
    RedisStore(std::string url, RedisAddress address, std::string node, unsigned keep_days, redisContext* context,
               std::string epoch, ScriptShas shas, bool named)
        : url_(std::move(url)), address_(std::move(address)), node_(std::move(node)), keep_seconds_(std::to_string(keep_days * 86400ull)),
          epoch_(std::move(epoch)), node_prefix_(code_prefix_of(node_)), named_(named), shas_(std::move(shas)), context_(context) {
        keeper_ = std::thread([this] { keep_in_turn(); });
    }
    ~RedisStore() override {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        changed_.notify_all();
        keeper_.join();
        flush();
        // A clean stop gives the lease up: this node's rooms wait for its next start, or
        // for another node, no longer than that.
        reply_of({"EVALSHA", shas_.at(kGiveUp), "1", lease_key(), epoch_}, true);
        std::lock_guard lock(redis_mutex_);
        if (context_) redisFree(context_);
    }

    std::unique_ptr<RoomJournal> open(const RoomHistory& history, bool resumed) override {
        auto copy = std::make_shared<JournalCopy>();
        copy->code = history.opening.code;
        copy->game = history.opening.game;
        copy->records = all_records(history);
        // A next game's code is its room's, which is this node's: the last game's journal,
        // finished, left it nobody's.
        bool again = !resumed && history.opening.game > 1;
        Outcome outcome = run(resumed || again ? kPlace : kCreate, copy->code, copy->game, {copy->records});
        if (outcome == Outcome::refused || outcome == Outcome::taken) return nullptr;
        if (outcome == Outcome::unreachable) behind(copy);
        {
            std::lock_guard lock(mutex_);
            live_[copy->code] = copy;
        }
        return std::make_unique<RedisJournal>(*this, std::move(copy));
    }

    std::vector<RoomHistory> unfinished() override {
        std::vector<RoomHistory> rooms;
        redisReply* owners = reply_of({"HKEYS", kPrefix + "owners"});
        if (!owners) return rooms;
        std::vector<std::string> codes;
        if (owners->type == REDIS_REPLY_ARRAY)
            for (std::size_t n = 0; n < owners->elements; ++n) codes.emplace_back(owners->element[n]->str, owners->element[n]->len);
        freeReplyObject(owners);
        for (const std::string& code : codes) {
            if (!net::valid_code(code) || run(kClaim, code, 1, {kPrefix, "0"}) != Outcome::done) continue;
            auto read = read_claimed(code);
            if (!read) break;
            if (auto history = resumable(code, *read)) rooms.push_back(std::move(*history));
        }
        return rooms;
    }

    Claim claim(const std::string& code, RoomHistory& history) override {
        if (!net::valid_code(code)) return Claim::unknown;
        bool home = !node_prefix_.empty() && code.starts_with(node_prefix_);
        Outcome outcome = run(kClaim, code, 1, {kPrefix, home ? "1" : "0"});
        // The room's node holds its lease still, but a killed node's lease outlives it by up
        // to kLeaseMs: when its connection is gone, its lease ends now and the room is taken.
        if (outcome == Outcome::elsewhere && owner_gone(code)) outcome = run(kClaim, code, 1, {kPrefix, home ? "1" : "0"});
        switch (outcome) {
            case Outcome::done: break;
            // Out of reach: the client comes back, and finds the store again or not.
            case Outcome::elsewhere:
            case Outcome::unreachable: return Claim::elsewhere;
            default: return Claim::unknown;
        }
        auto read = read_claimed(code);
        if (!read) return Claim::elsewhere;
        auto resumed = resumable(code, *read);
        if (!resumed) return Claim::unknown;
        history = std::move(*resumed);
        return Claim::claimed;
    }

    // Whether room `code`'s node is gone: no connection to the store by the start that owns
    // it. If so, that start's lease is ended (kLapse). False when the store will not list its
    // connections (its ACL): the lease then lapses by itself.
    bool owner_gone(const std::string& code) {
        auto owner = hash_field(kPrefix + "owners", code);
        auto space = owner ? owner->rfind(' ') : std::string::npos;
        if (space == std::string::npos) return false;
        std::string name = owner->substr(0, space), epoch = owner->substr(space + 1);
        if (string_at(kPrefix + "named:" + name) != epoch) return false;
        redisReply* clients = reply_of({"CLIENT", "LIST", "TYPE", "normal"});
        if (!clients) return false;
        std::string list = clients->type == REDIS_REPLY_STRING ? std::string(clients->str, clients->len) : std::string();
        freeReplyObject(clients);
        auto listed = [&](const std::string& node, const std::string& start) {
            return list.find(" name=" + connection_name(node, start) + " ") != std::string::npos;
        };
        // Not a list, or not this node's own connection in it by its name: no absence tells
        // anything.
        if (!listed(node_, epoch_) || listed(name, epoch)) return false;
        redisReply* lapsed = reply_of({"EVAL", kLapse, "1", kPrefix + "node:" + name, epoch});
        bool ended = lapsed && lapsed->type == REDIS_REPLY_INTEGER && lapsed->integer == 1;
        if (lapsed) freeReplyObject(lapsed);
        return ended;
    }

    // A hash's field; none when there is none or the store is out of reach.
    std::optional<std::string> hash_field(const std::string& key, const std::string& field) {
        redisReply* reply = reply_of({"HGET", key, field});
        if (!reply) return std::nullopt;
        std::optional<std::string> text;
        if (reply->type == REDIS_REPLY_STRING) text.emplace(reply->str, reply->len);
        freeReplyObject(reply);
        return text;
    }

    // A claimed room's records as the store holds them; none when it is out of reach.
    std::optional<std::string> read_claimed(const std::string& code) {
        redisReply* text = reply_of({"GET", room_key(code)});
        if (!text) return std::nullopt;
        std::string records = text->type == REDIS_REPLY_STRING ? std::string(text->str, text->len) : std::string();
        freeReplyObject(text);
        return records;
    }

    // What of a claimed room's journal resumes: damage said, and put aside; an ended game
    // moved to the finished ones.
    std::optional<RoomHistory> resumable(const std::string& code, const std::string& records) {
        ReadJournal read = read_journal(records);
        if (read.history && read.history->opening.code != code) {
            read.history.reset();
            read.damage = "holds another room's code";
        }
        if (!read.history) {
            // Put aside for whoever looks, off the owners' list.
            std::cerr << "tapatan: journal " << room_key(code) << " in " << url_ << ": " << read.damage
                      << "; the room is not resumed (put aside as " << kPrefix << "damaged:" << code << ")" << std::endl;
            reply_of({"RENAME", room_key(code), kPrefix + "damaged:" + code}, true);
            reply_of({"HDEL", kPrefix + "owners", code}, true);
            return std::nullopt;
        }
        if (read.history->ended) {
            // It ended but its node died before it was moved: a finished game.
            int game = read.history->opening.game;
            run(kFinish, code, game, {records.substr(0, read.whole_bytes), keep_seconds_, std::to_string(game)});
            return std::nullopt;
        }
        if (!read.damage.empty())
            std::cerr << "tapatan: journal " << room_key(code) << " in " << url_ << ": " << read.damage
                      << "; the room resumes from its last whole record" << std::endl;
        return std::move(read.history);
    }

    std::optional<RoomHistory> finished(const std::string& code, int game) override {
        if (!net::valid_code(code) || game < 0) return std::nullopt;
        if (game == 0) {
            auto latest = string_at(kPrefix + "latest:" + code);
            if (!latest) return std::nullopt;
            auto [end, error] = std::from_chars(latest->data(), latest->data() + latest->size(), game);
            // A store of before games were numbered holds one game a room, its first.
            if (latest->empty() || error != std::errc() || game < 1) game = 1;
        }
        auto text = string_at(finished_key(code, game));
        if (text && text->empty() && game == 1) text = string_at(kPrefix + "game:" + code);
        if (!text || text->empty()) return std::nullopt;
        return read_journal(*text).history;
    }

    // The string at `key`; empty when there is none, none when the store is out of reach.
    std::optional<std::string> string_at(const std::string& key) {
        redisReply* reply = reply_of({"GET", key});
        if (!reply) return std::nullopt;
        std::string text = reply->type == REDIS_REPLY_STRING ? std::string(reply->str, reply->len) : std::string();
        freeReplyObject(reply);
        return text;
    }

    // Redis keeps its own pace to its disk (appendonly, a sync a second): here only what
    // the store missed is written again, if it can be.
    void flush() override {
        write_again();
        std::lock_guard lock(mutex_);
        if (!behind_.empty())
            std::cerr << "tapatan: " << behind_.size() << " rooms' last records are not in " << url_
                      << " (it is out of reach): they resume from before them" << std::endl;
    }

    void when_taken(std::function<void(const std::string& code)> stop) override {
        std::lock_guard lock(mutex_);
        stop_ = std::move(stop);
    }

    // The lease renewed every second, a lost store tried every half second: by the keeper,
    // which this wakes.
    std::optional<std::uint64_t> turn() override {
        bool up = false;
        {
            std::lock_guard redis_lock(redis_mutex_);
            up = context_ != nullptr;
        }
        {
            std::lock_guard lock(mutex_);
            turn_due_ = true;
        }
        changed_.notify_all();
        return up ? kRenewEveryMs : kRetryEveryMs;
    }

    // --- for the rooms' journals --------------------------------------------------------------
    // Runs one of the scripts for room `code`, unless the store is out of reach.
    Outcome run(const char* script, const std::string& code, int game, std::initializer_list<std::string> more) {
        return outcome_of(reply_of(command(script, code, game, more)));
    }
    std::vector<std::string> command(const char* script, const std::string& code, int game,
                                     std::initializer_list<std::string> more) const {
        std::vector<std::string> args{"EVALSHA", shas_.at(script), "5", lease_key(), kPrefix + "owners", room_key(code),
                                      finished_key(code, game), kPrefix + "latest:" + code, node_, epoch_, code};
        args.insert(args.end(), more);
        return args;
    }
    // What a script's reply says, the reply freed.
    Outcome outcome_of(redisReply* reply) {
        if (!reply) return Outcome::unreachable;
        Outcome outcome = Outcome::refused;
        if (reply->type == REDIS_REPLY_INTEGER)
            outcome = reply->integer == 1   ? Outcome::done
                      : reply->integer == 0 ? Outcome::refused
                      : reply->integer == 2 ? Outcome::elsewhere
                                            : Outcome::taken;
        if (reply->type == REDIS_REPLY_ERROR) {
            // A full Redis (OOM), one read-only, or a script it cannot run: the room plays on,
            // and what was refused is written again with the rest.
            if (!said_refused_.exchange(true))
                std::cerr << "tapatan: the store " << url_ << " refuses writes (" << reply->str
                          << "): the rooms play on, and what it refused is written again when it takes it" << std::endl;
            outcome = Outcome::unreachable;
        }
        freeReplyObject(reply);
        return outcome;
    }
    // A record of a room of this thread's turn: queued now, after whatever was queued before
    // it (so the store takes each room's records in their order), its reply read at settle.
    bool holds_this_turn() const { return held_turn.store == this; }
    void hold(const std::shared_ptr<JournalCopy>& copy, const std::string& record) {
        HeldRecord& held = held_turn.records.emplace_back(copy, command(kAppend, copy->code, copy->game, {record}));
        std::lock_guard lock(redis_mutex_);
        waiting_.push_back(&held.pending);
    }
    bool hold_records() override {
        held_turn.store = this;
        return true;
    }
    void settle_records() override {
        held_turn.store = nullptr;
        if (held_turn.records.empty()) return;
        // Round trips go out in the order their commands were queued: the last one done, all are.
        wait_for(held_turn.records.back().pending);
        for (HeldRecord& held : held_turn.records) {
            Outcome outcome = outcome_of(held.pending.reply);
            std::lock_guard lock(held.copy->mutex);
            settle(held.copy, outcome);
        }
        held_turn.records.clear();
    }
    // What a record's outcome makes of its room: one the store missed is written whole again
    // later; one another node runs now stops here.
    void settle(const std::shared_ptr<JournalCopy>& copy, Outcome outcome) {
        if (copy->taken) return;
        switch (outcome) {
            case Outcome::done: break;
            case Outcome::unreachable:
                if (!copy->behind) behind(copy);
                break;
            case Outcome::refused:
            case Outcome::elsewhere:
            case Outcome::taken: copy->taken = true, taken(copy->code); break;
        }
    }
    void behind(const std::shared_ptr<JournalCopy>& copy) {
        copy->behind = true;
        std::lock_guard lock(mutex_);
        behind_.push_back(copy);
    }
    void taken(const std::string& code) {
        {
            std::lock_guard lock(mutex_);
            taken_.push_back(code);
        }
        changed_.notify_all();
    }
    // A game's journal is gone; its room may have the next game's by now, which stays.
    void gone(const std::shared_ptr<JournalCopy>& copy) {
        std::lock_guard lock(mutex_);
        auto found = live_.find(copy->code);
        if (found == live_.end()) return;
        auto held = found->second.lock();
        if (!held || held == copy) live_.erase(found);
    }
    const std::string& keep_seconds() const { return keep_seconds_; }

private:
    std::string lease_key() const { return kPrefix + "node:" + node_; }
    static std::string room_key(const std::string& code) { return kPrefix + "room:" + code; }
    static std::string finished_key(const std::string& code, int game) {
        return kPrefix + "game:" + code + ":" + std::to_string(game);
    }

    // One command, its reply (freed by the caller), or null when the store is out of reach
    // (said once, until it is back). `free_it`: the reply is not wanted. The commands of
    // every thread that asks while one round trip is on its way go together in the next
    // (pipelined): with thousands of rooms typing, a key waits for at most two round trips,
    // not for every other room's.
    redisReply* reply_of(const std::vector<std::string>& args, bool free_it = false) {
        Pending mine{&args};
        {
            std::lock_guard lock(redis_mutex_);
            waiting_.push_back(&mine);
        }
        wait_for(mine);
        if (free_it && mine.reply) {
            freeReplyObject(mine.reply);
            return nullptr;
        }
        return mine.reply;
    }

    // Until `mine`, queued, has its reply: this thread sends the next round trip itself when
    // none is on its way.
    void wait_for(Pending& mine) {
        std::unique_lock lock(redis_mutex_);
        while (!mine.done) {
            if (sending_) {
                sent_.wait(lock);
                continue;
            }
            std::vector<Pending*> batch;
            batch.swap(waiting_);
            sending_ = true;
            redisContext* context = context_;
            lock.unlock();
            bool lost = context && !send_all(context, batch);
            lock.lock();
            if (lost) {
                if (!said_lost_) {
                    std::cerr << "tapatan: the store " << url_ << " is out of reach (" << context_->errstr
                              << "): the rooms play on, and what it missed is written again when it is back" << std::endl;
                    said_lost_ = true;
                }
                redisFree(context_);
                context_ = nullptr;
            }
            for (Pending* pending : batch) pending->done = true;
            sending_ = false;
            sent_.notify_all();
        }
    }

    static bool append_command(redisContext* context, const std::vector<std::string>& args) {
        std::vector<const char*> parts;
        std::vector<std::size_t> sizes;
        for (const std::string& arg : args) parts.push_back(arg.data()), sizes.push_back(arg.size());
        return redisAppendCommandArgv(context, static_cast<int>(parts.size()), parts.data(), sizes.data()) == REDIS_OK;
    }

    // Every command written, then every reply read; those the store answered NOSCRIPT go
    // again with their script's text, in their order. False when the connection failed: the
    // replies not read stay null.
    bool send_all(redisContext* context, const std::vector<Pending*>& batch) {
        for (const Pending* pending : batch)
            if (!append_command(context, *pending->args)) return false;
        std::vector<Pending*> again;
        bool overtaken = false;
        for (Pending* pending : batch) {
            void* reply = nullptr;
            if (redisGetReply(context, &reply) != REDIS_OK) return false;
            pending->reply = static_cast<redisReply*>(reply);
            bool lost_script =
                pending->reply->type == REDIS_REPLY_ERROR && std::string_view(pending->reply->str).starts_with("NOSCRIPT");
            if (lost_script) again.push_back(pending);
            overtaken = overtaken || (!again.empty() && !lost_script && (*pending->args)[0] == "EVALSHA");
        }
        // Another client loaded the scripts again while this batch ran, so a later record of
        // a room may be in before an earlier one: the refusals stand, and their rooms are
        // written whole again, as for a store that refused them.
        if (overtaken) return true;
        for (Pending* pending : again) {
            std::vector<std::string> args = *pending->args;
            args[0] = "EVAL";
            args[1] = script_of(args[1]);
            if (!append_command(context, args)) return false;
            freeReplyObject(pending->reply);
            pending->reply = nullptr;
        }
        for (Pending* pending : again) {
            void* reply = nullptr;
            if (redisGetReply(context, &reply) != REDIS_OK) return false;
            pending->reply = static_cast<redisReply*>(reply);
        }
        return true;
    }
    const char* script_of(const std::string& sha) const {
        for (const auto& [script, its_sha] : shas_)
            if (its_sha == sha) return script;
        return "";
    }

    bool reconnect() {
        {
            std::lock_guard lock(redis_mutex_);
            if (context_) return true;
        }
        std::string error;
        redisContext* context = connect_to(address_, error);
        if (!context) return false;
        // Named before its lease is renewed on it, so no other node ever finds this start's
        // lease held and its connection gone; unnamed, it is not used (tried again later).
        if (named_ && !name_connection(context, connection_name(node_, epoch_))) {
            redisFree(context);
            return false;
        }
        ScriptShas shas;
        if (!load_scripts(context, shas, error)) {
            redisFree(context);
            return false;
        }
        std::lock_guard lock(redis_mutex_);
        context_ = context;
        said_lost_ = false;
        std::cerr << "tapatan: the store " << url_ << " answers again" << std::endl;
        return true;
    }

    // Every room whose records the store missed, written whole from memory, if the room is
    // still this node's.
    void write_again() {
        std::vector<std::shared_ptr<JournalCopy>> rooms;
        {
            std::lock_guard lock(mutex_);
            rooms.swap(behind_);
        }
        for (std::size_t n = 0; n < rooms.size(); ++n) {
            auto& copy = rooms[n];
            std::lock_guard lock(copy->mutex);
            if (copy->taken) continue;
            Outcome outcome = copy->ended
                                  ? run(kFinish, copy->code, copy->game, {copy->records, keep_seconds_, std::to_string(copy->game)})
                                  : run(kPlace, copy->code, copy->game, {copy->records});
            if (outcome == Outcome::unreachable) {
                std::lock_guard store_lock(mutex_);
                behind_.insert(behind_.end(), rooms.begin() + static_cast<long>(n), rooms.end());
                return;
            }
            copy->behind = false;
            // An ended game's room is no longer that journal's to stop: it has ended, or plays
            // its next game, whose own journal answers for it.
            if (outcome == Outcome::taken) {
                copy->taken = true;
                if (!copy->ended) taken(copy->code);
            }
        }
    }

    // Another start under this node's name holds the lease: none of the rooms is this one's.
    void lose_every_room() {
        std::vector<std::shared_ptr<JournalCopy>> rooms;
        {
            std::lock_guard lock(mutex_);
            for (auto& [code, copy] : live_)
                if (auto held = copy.lock()) rooms.push_back(std::move(held));
        }
        for (auto& copy : rooms) {
            std::lock_guard lock(copy->mutex);
            if (!copy->taken) copy->taken = true, taken(copy->code);
        }
    }

    // On a thread of its own, for the round trips no socket thread may wait for: the rooms
    // another node took stopped here and, at each turn, the lease renewed or the store
    // reached again when it was lost.
    void keep_in_turn() {
        std::unique_lock lock(mutex_);
        while (!quitting_) {
            changed_.wait(lock, [this] { return quitting_ || !taken_.empty() || turn_due_; });
            if (quitting_) break;
            std::vector<std::string> taken;
            taken.swap(taken_);
            auto stop = stop_;
            bool turn = std::exchange(turn_due_, false);
            lock.unlock();
            for (const std::string& code : taken)
                if (stop) stop(code);
            if (turn && reconnect()) {
                redisReply* renewed =
                    reply_of({"EVALSHA", shas_.at(kRenew), "1", lease_key(), node_, epoch_, "", std::to_string(kLeaseMs)});
                if (renewed) {
                    bool held = renewed->type == REDIS_REPLY_INTEGER && renewed->integer == 1;
                    freeReplyObject(renewed);
                    if (!held) {
                        if (!said_taken_over_)
                            std::cerr << "tapatan: another server runs as node " << node_ << " on " << url_
                                      << ": this one stops its rooms" << std::endl;
                        said_taken_over_ = true;
                        lose_every_room();
                    } else {
                        write_again();
                    }
                }
            }
            lock.lock();
        }
    }

public:
    // Every script put in the store's cache; its SHA1 from the store's answer.
    static bool load_scripts(redisContext* context, ScriptShas& shas, std::string& error) {
        for (const char* script : kScripts)
            if (!append_command(context, {"SCRIPT", "LOAD", script})) return false;
        bool loaded = true;
        for (const char* script : kScripts) {
            void* answer = nullptr;
            if (redisGetReply(context, &answer) != REDIS_OK) {
                error = context->errstr;
                return false;
            }
            auto* reply = static_cast<redisReply*>(answer);
            if (reply->type == REDIS_REPLY_STRING) {
                shas[script] = std::string(reply->str, reply->len);
            } else {
                if (loaded) error = reply->type == REDIS_REPLY_ERROR ? reply->str : "SCRIPT LOAD refused";
                loaded = false;
            }
            freeReplyObject(reply);
        }
        return loaded;
    }

    static redisContext* connect_to(const RedisAddress& address, std::string& error) {
        redisContext* context = redisConnectWithTimeout(address.host.c_str(), address.port, kConnectTimeout);
        if (!context || context->err) {
            error = context ? context->errstr : "out of memory";
            if (context) redisFree(context);
            return nullptr;
        }
        redisSetTimeout(context, kCommandTimeout);
        if (address.database != 0) {
            auto* reply = static_cast<redisReply*>(redisCommand(context, "SELECT %d", address.database));
            bool chosen = reply && reply->type != REDIS_REPLY_ERROR;
            error = reply ? (reply->type == REDIS_REPLY_ERROR ? reply->str : "") : context->errstr;
            if (reply) freeReplyObject(reply);
            if (!chosen) {
                redisFree(context);
                return nullptr;
            }
        }
        return context;
    }

private:
    const std::string url_;
    const RedisAddress address_;
    const std::string node_;
    const std::string keep_seconds_;
    const std::string epoch_;
    const std::string node_prefix_;  // what the codes of this node's rooms begin with
    const bool named_;               // its connection has its name (connection_name)
    const ScriptShas shas_;
    // The connection, changed under it while no round trip is on its way; the callers
    // waiting for the next round trip, and whether one is on its way (its sender alone then
    // uses the connection).
    std::mutex redis_mutex_;
    redisContext* context_;
    std::vector<Pending*> waiting_;
    bool sending_ = false;
    std::condition_variable sent_;
    bool said_lost_ = false;
    std::atomic<bool> said_refused_{false};
    std::mutex mutex_;  // what follows
    std::condition_variable changed_;
    bool quitting_ = false;
    bool turn_due_ = false;
    bool said_taken_over_ = false;  // the keeper's own
    std::vector<std::shared_ptr<JournalCopy>> behind_;
    std::vector<std::string> taken_;
    std::map<std::string, std::weak_ptr<JournalCopy>> live_;
    std::function<void(const std::string&)> stop_;
    std::thread keeper_;  // last: it starts once the rest is there
};

RedisJournal::~RedisJournal() { store_.gone(copy_); }

void RedisJournal::append(const std::string& record) {
    std::lock_guard lock(copy_->mutex);
    if (copy_->taken) return;
    copy_->records += record;
    if (copy_->behind) return;  // written whole with the rest when the store is back
    if (store_.holds_this_turn()) return store_.hold(copy_, record);
    store_.settle(copy_, store_.run(kAppend, copy_->code, copy_->game, {record}));
}

void RedisJournal::ended(std::string_view reason) {
    std::lock_guard lock(copy_->mutex);
    if (copy_->taken) return;
    copy_->records += end_record(reason);
    copy_->ended = true;
    if (copy_->behind) return;
    Outcome outcome =
        store_.run(kFinish, copy_->code, copy_->game, {copy_->records, store_.keep_seconds(), std::to_string(copy_->game)});
    if (outcome == Outcome::unreachable) store_.behind(copy_);
}

}  // namespace

bool parse_redis_url(const std::string& url, RedisAddress& address, std::string& error) {
    std::string_view rest(url);
    error = "--store " + url + ": give it as redis://HOST[:PORT][/DB]";
    if (!rest.starts_with("redis://")) return false;
    rest.remove_prefix(8);
    std::string_view host;
    if (rest.starts_with('[')) {
        auto close = rest.find(']');
        if (close == std::string_view::npos) return false;
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
    } else {
        auto end = rest.find_first_of(":/");
        host = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    if (host.empty()) return false;
    address.host = std::string(host);
    auto number = [&](std::string_view digits, int& out, int most) {
        auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return failed == std::errc() && end == digits.data() + digits.size() && !digits.empty() && out >= 0 && out <= most;
    };
    if (rest.starts_with(':')) {
        rest.remove_prefix(1);
        auto slash = rest.find('/');
        if (!number(rest.substr(0, slash), address.port, 65535) || address.port == 0) return false;
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash);
    }
    if (rest.starts_with('/')) {
        rest.remove_prefix(1);
        if (!rest.empty() && !number(rest, address.database, 1 << 20)) return false;
        rest = {};
    }
    if (!rest.empty()) return false;
    error.clear();
    return true;
}

std::unique_ptr<JournalStore> open_journal_redis(const std::string& url, const std::string& node, unsigned keep_days,
                                                 std::string& error) {
    RedisAddress address;
    if (!parse_redis_url(url, address, error)) return nullptr;
    std::string why;
    redisContext* context = RedisStore::connect_to(address, why);
    if (!context) {
        error = "--store " + url + ": cannot be reached (" + why + ")";
        return nullptr;
    }
    // This start's epoch, and the lease under the node's name: a node started again after a
    // kill takes it at once, and what the killed one might still send is refused.
    auto* epoch = static_cast<redisReply*>(redisCommand(context, "INCR %s", (kPrefix + "epoch").c_str()));
    if (!epoch || epoch->type != REDIS_REPLY_INTEGER) {
        error = "--store " + url + ": does not take writes (" + (epoch && epoch->type == REDIS_REPLY_ERROR ? epoch->str : context->errstr) + ")";
        if (epoch) freeReplyObject(epoch);
        redisFree(context);
        return nullptr;
    }
    std::string number = std::to_string(epoch->integer);
    freeReplyObject(epoch);
    // Said in the store before the lease is set: from then on this start is known gone when
    // its connection is.
    bool named = name_connection(context, connection_name(node, number));
    if (named) freeReplyObject(redisCommand(context, "SET %s %s", (kPrefix + "named:" + node).c_str(), number.c_str()));
    auto* lease = static_cast<redisReply*>(redisCommand(context, "SET %s %s PX %ld", (kPrefix + "node:" + node).c_str(),
                                                         number.c_str(), kLeaseMs));
    bool held = lease && lease->type == REDIS_REPLY_STATUS;
    if (lease) freeReplyObject(lease);
    if (!held) {
        error = "--store " + url + ": does not take writes";
        redisFree(context);
        return nullptr;
    }
    ScriptShas shas;
    if (!RedisStore::load_scripts(context, shas, why)) {
        error = "--store " + url + ": does not run scripts (" + why + ")";
        redisFree(context);
        return nullptr;
    }
    return std::make_unique<RedisStore>(url, address, node, keep_days, context, number, std::move(shas), named);
}

}  // namespace server
