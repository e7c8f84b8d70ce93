// The journal's files: every record lands whether the file's descriptor is held or was let
// go, a file that ends or goes closes its descriptor, descriptors run short take the held
// ones first, and a game that ended is filed among the finished ones before its room's next
// game opens its journal.
#include "journal_files.h"
#include "journal_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::size_t descriptors_open() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) (void)entry, ++count;
    return count - 1;  // the iterator's own
}

std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Folder {
    std::string path;
    Folder() {
        char name[] = "/tmp/tapatan-journal-files-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string made(const std::string& name) {
        std::ofstream(path + "/" + name).flush();
        return path + "/" + name;
    }
};

// The process's soft limit on descriptors, lowered for a test and put back after it.
struct LowerDescriptorLimit {
    rlimit before{};
    explicit LowerDescriptorLimit(rlim_t to) {
        ::getrlimit(RLIMIT_NOFILE, &before);
        rlimit lower = before;
        lower.rlim_cur = to;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
    }
    ~LowerDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &before); }
};

TEST(JournalFiles, RecordsLandWhetherTheDescriptorIsHeldLetGoOrNeverHeld) {
    Folder folder;
    const std::size_t before = descriptors_open();
    auto files = std::make_shared<server::JournalFiles>(1);  // one held at most
    {
        server::JournalFile busy(files, folder.made("busy")), other(files, folder.made("other"));
        EXPECT_EQ(busy.append("key 1\n", 0), 0);
        EXPECT_EQ(other.append("key 1\n", 0), 0);  // over the bound: opened and closed again
        EXPECT_EQ(files->held(), 1u);
        EXPECT_EQ(descriptors_open(), before + 1);
        files->sweep();  // both wrote since the last sweep: the held one stays
        EXPECT_EQ(files->held(), 1u);
        EXPECT_EQ(other.append("key 2\n", 6), 0);
        files->sweep();  // busy wrote nothing since: it lets go, and its next record opens again
        EXPECT_EQ(files->held(), 0u);
        EXPECT_EQ(descriptors_open(), before);
        EXPECT_EQ(busy.append("key 2\n", 6), 0);
        EXPECT_EQ(busy.append("key 3\n", 12), 0);
        EXPECT_EQ(contents(busy.path()), "key 1\nkey 2\nkey 3\n");
        EXPECT_EQ(contents(other.path()), "key 1\nkey 2\n");
        EXPECT_EQ(files->held(), 1u);
    }
    // The files went with their descriptors.
    EXPECT_EQ(files->held(), 0u);
    EXPECT_EQ(descriptors_open(), before);
}

TEST(JournalFiles, AFileThatEndsClosesItsDescriptorAndOneMadeOpenIsHeld) {
    Folder folder;
    const std::size_t before = descriptors_open();
    auto files = std::make_shared<server::JournalFiles>();
    server::JournalFile ending(files, folder.path + "/ending");
    int made = ::open(ending.path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::write(made, "room A\n", 7), 7);
    ending.hold(made);
    EXPECT_EQ(files->held(), 1u);
    EXPECT_EQ(ending.append("end game-over\n", 7), 0);
    EXPECT_EQ(descriptors_open(), before + 1);  // the one it was made with, no other
    ending.close();
    EXPECT_EQ(files->held(), 0u);
    EXPECT_EQ(descriptors_open(), before);
    EXPECT_EQ(contents(ending.path()), "room A\nend game-over\n");
}

TEST(JournalFiles, ShortOfDescriptorsTheHeldOnesGoFirst) {
    Folder folder;
    auto files = std::make_shared<server::JournalFiles>();
    server::JournalFile first(files, folder.made("first")), second(files, folder.made("second")),
        third(files, folder.made("third"));
    EXPECT_EQ(first.append("key 1\n", 0), 0);
    EXPECT_EQ(second.append("key 1\n", 0), 0);
    EXPECT_EQ(files->held(), 2u);
    {
        // Not one descriptor spare (the limit at the lowest free one): the third's open
        // takes one the journal held.
        int lowest_free = ::dup(0);
        ::close(lowest_free);
        LowerDescriptorLimit none_spare(static_cast<rlim_t>(lowest_free));
        EXPECT_EQ(third.append("key 1\n", 0), 0);
        EXPECT_EQ(files->held(), 0u);
        EXPECT_EQ(files->may_hold(), 0u);
    }
    // Read back once the limit is as it was: the reading needs a descriptor of its own.
    EXPECT_EQ(contents(third.path()), "key 1\n");
    EXPECT_EQ(first.append("key 2\n", 6), 0);
    EXPECT_EQ(files->held(), 0u);  // none until a sweep finds some spare
    {
        // Few spare: a sweep lets even the busy ones go, and holds none.
        files->sweep();
        EXPECT_GT(files->may_hold(), 0u);
        EXPECT_EQ(first.append("key 3\n", 12), 0);
        EXPECT_EQ(files->held(), 1u);
        LowerDescriptorLimit few_spare(descriptors_open() + server::JournalFiles::kLeftSpare);
        files->sweep();
        EXPECT_EQ(files->may_hold(), 0u);
        EXPECT_EQ(files->held(), 0u);
    }
    EXPECT_EQ(contents(first.path()), "key 1\nkey 2\nkey 3\n");
}

// Play again: the next game's journal opens under the same code the moment the last one
// ended, whether or not the store's thread has filed that one yet.
TEST(JournalFolder, ARoomsNextGameOpensAtOnceAndTheLastIsFiled) {
    Folder folder;
    std::string error;
    auto store = server::open_journal_folder(folder.path, 30, error);
    ASSERT_TRUE(store) << error;
    server::RoomHistory history;
    history.opening.code = "abcdefghjk";
    history.opening.secrets[0] = std::string(32, '1');
    history.opening.secrets[1] = std::string(32, '2');
    for (int game = 1; game <= 3; ++game) {
        history.opening.game = game;
        auto journal = store->open(history, false);
        ASSERT_TRUE(journal) << "game " << game;
        journal->key({1, 100, {0x1c, 0x0d}});
        journal->ended("game-over");
        ASSERT_TRUE(journal->kept());
    }
    for (int game = 1; game <= 3; ++game) {
        auto finished = store->finished("abcdefghjk", game);
        ASSERT_TRUE(finished) << "game " << game;
        EXPECT_EQ(finished->opening.game, game);
        EXPECT_EQ(finished->ended, "game-over");
        EXPECT_EQ(finished->keys.size(), 1u);
    }
    store.reset();  // a stop files whatever waits
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/rooms/abcdefghjk"));
    for (int game = 1; game <= 3; ++game)
        EXPECT_TRUE(std::filesystem::exists(folder.path + "/games/abcdefghjk/" + std::to_string(game)));
}

}  // namespace
