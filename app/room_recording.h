// --record in a room: the file the room's keys go to once this client's part in it ends.
// It is opened before the room opens, so a file that cannot be written is refused at once,
// as a recording on this machine alone is, not after a whole game.
#pragma once

#include <memory>
#include <string>

namespace app {

class RoomRecording {
public:
    // Called by the app before it opens or joins a room. nullptr, with the reason naming the
    // file in `error`, where `path` cannot be written (a missing folder, no permission, a
    // FIFO that nobody reads).
    static std::unique_ptr<RoomRecording> open(const std::string& path, std::string& error);
    // A file it made and never wrote is removed: a room this client never got into leaves
    // nothing behind, and a file that was there is left as it was.
    ~RoomRecording();
    RoomRecording(const RoomRecording&) = delete;
    RoomRecording& operator=(const RoomRecording&) = delete;

    // Called once, at the end: empties the file and writes the room's key script. False,
    // with the reason naming the file, where that fails.
    bool write(const std::string& script, std::string& error);
    const std::string& path() const { return path_; }

private:
    RoomRecording(std::string path, int fd, bool created) : path_(std::move(path)), fd_(fd), created_(created) {}

    std::string path_;
    int fd_ = -1;
    bool created_ = false;  // made by this recording
    bool written_ = false;
};

}  // namespace app
