#include "binary.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace {
std::string slurp(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

BinaryRun run_tapatan(const std::string& args, const std::string& input) { return run_binary(TAPATAN_BINARY, args, input); }

BinaryRun run_binary(const std::string& binary, const std::string& args, const std::string& input) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tapatan-test-" + std::to_string(getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "in", std::ios::binary) << input;
    }
    // The arguments come last, so redirections among them override these.
    std::string command = "'" + binary + "' <'" + (dir / "in").string() + "' >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' " + args;
    int raw = std::system(command.c_str());
    BinaryRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(dir / "out");
    run.err = slurp(dir / "err");
    std::filesystem::remove_all(dir);
    return run;
}

BinaryRun run_script_text(const std::string& script) { return run_tapatan("--script -", script); }

}  // namespace testing_support
