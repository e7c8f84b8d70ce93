// The journal in Redis (--store redis://HOST:PORT[/DB]), shared by every node of a cluster:
//   tapatan:epoch          counts the nodes' starts: each start's number is its fencing token
//   tapatan:node:NAME      the EPOCH of the node running as NAME: its lease, which lapses
//                          kLeaseMs after its last renewal
//   tapatan:owners         a hash, CODE -> "NAME EPOCH": which node runs which room
//   tapatan:room:CODE      the records of a room in play (docs/journal.md), appended
//   tapatan:game:CODE:N    the room's finished game N, expiring after --keep-games days
//   tapatan:latest:CODE    the number of the room's latest finished game, expiring with it
// One lease a node, not one a room: a node renews one key however many rooms it holds.
// Every write to a room checks, in the same Lua script, that the writer's lease is the
// node's live one and that the room is still the writer's: a node that stalled past its
// lease, or whose room another node adopted, writes nothing more.
#pragma once

#include <memory>
#include <string>

#include "journal.h"

namespace server {

struct RedisAddress {
    std::string host;
    int port = 6379;
    int database = 0;
};
// redis://HOST[:PORT][/DB]; false, with `error` saying why, for anything else.
bool parse_redis_url(const std::string& url, RedisAddress& address, std::string& error);

// Connects, takes the lease of node `node` (a name of its own for each node of the
// cluster; a node started again under its name takes its rooms back at once) and checks
// that the store takes writes. Null, with `error` naming why, when it cannot.
// `keep_days`: how long a finished game stays (0: not at all).
std::unique_ptr<JournalStore> open_journal_redis(const std::string& url, const std::string& node, unsigned keep_days,
                                                 std::string& error);

}  // namespace server
