// The socket library's own log lines, said as the server's: each as one line of ours on
// standard error ("tapatan: ..."), controls shown escaped, and the same line at most once a
// minute (a client can make the library complain on every connection). While the server
// opens, lines are kept instead, for its own error to name the cause once.
#pragma once

#include <string>
#include <vector>

namespace server {

// Called before the library is used; from then on its errors come here.
void route_library_log();

// On this thread, while it lives: the library's lines are gathered, not said.
class LibraryLines {
public:
    LibraryLines();
    ~LibraryLines();
    LibraryLines(const LibraryLines&) = delete;
    LibraryLines& operator=(const LibraryLines&) = delete;

    // The first line that says why, without the library's names of its own functions.
    std::string first() const;

private:
    std::vector<std::string> lines_;
    LibraryLines* outer_;
    friend void library_line(int, const char*);
};

// What route_library_log installs, for tests: one line from the library.
void library_line(int level, const char* line);

}  // namespace server
