// What the server sent each seat of one recorded room, sorted by the room's keys: the
// rooms bench's load client writes it (rooms_load --record) and its floor answers with it.
// A file: `code CODE`, then for each message `SEAT BUCKET LENGTH`, a newline, its bytes and
// a newline. BUCKET is kOpening, kJoined, or the count of the room's keys sent before it came.
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct RoomRecording {
    static constexpr int kOpening = -1;  // to seat 1, before seat 2 came
    static constexpr int kJoined = 0;    // from seat 2's coming to the first key

    std::string code;  // the recorded room's, in its welcome and link lines
    std::map<std::pair<int, int>, std::vector<std::string>> buckets;  // (seat, bucket)

    const std::vector<std::string>& messages(int seat, int bucket) const {
        static const std::vector<std::string> kNone;
        auto found = buckets.find({seat, bucket});
        return found == buckets.end() ? kNone : found->second;
    }

    void add(int seat, int bucket, std::string message) { buckets[{seat, bucket}].push_back(std::move(message)); }

    void write(std::ostream& out) const {
        out << "code " << code << '\n';
        for (const auto& [where, messages] : buckets)
            for (const std::string& message : messages)
                out << where.first << ' ' << where.second << ' ' << message.size() << '\n' << message << '\n';
    }

    bool read(std::istream& in, std::string& error) {
        std::string word;
        if (!(in >> word >> code) || word != "code") return error = "no code line", false;
        int seat, bucket;
        std::size_t length;
        while (in >> seat >> bucket >> length) {
            in.get();
            std::string message(length, '\0');
            if (!in.read(message.data(), static_cast<std::streamsize>(length))) return error = "cut short", false;
            in.get();
            add(seat, bucket, std::move(message));
        }
        if (buckets.empty()) return error = "no messages", false;
        return true;
    }
};

}  // namespace bench
