// Finding and opening the program's modules: shared objects it opens at run time, only when
// what they hold is wanted, so that every other run neither needs nor loads their libraries
// (see hosts/sdl_interface/sdl_module.h and hosts/pictures/pictures_module.h).
//
// Every module exports one C function, found with dlsym by a plain name, that takes the
// interface the program speaks and hands out a table of functions, or nullptr where the
// module speaks another. Every table starts with the same two fields, `interface` and
// `size`; the table only grows, so the program takes the slots the module's table has and
// reads the rest as null.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>

namespace modules {

// Where the module file `file_name` is: beside the running executable (a build tree), then
// where modules are installed relative to the executable (an installed tree, wherever it was
// put), then in the folder modules are installed to. The first one there is the one
// installed with this executable; nullopt where there is none.
std::optional<std::filesystem::path> find(const char* file_name);

// Opens the shared object at `path`, for the life of the process (what a module starts may
// outlive any one use of it), and finds its entry point `entry`: nullptr, with the reason,
// where it is no shared object or has no such entry.
void* open_entry(const std::filesystem::path& path, const char* entry, std::string& why_not);

// Opens the module at `path` and takes its table, every slot it lacks read as null;
// nullopt, with the reason, where it is no module of this interface.
template <class Table>
std::optional<Table> open_module(const std::filesystem::path& path, const char* entry, std::uint32_t interface,
                                 std::string& why_not) {
    static_assert(std::is_trivially_copyable_v<Table> && std::is_standard_layout_v<Table>);
    static_assert(offsetof(Table, interface) == 0 && std::is_same_v<decltype(Table::interface), std::uint32_t>);
    static_assert(std::is_same_v<decltype(Table::size), std::size_t>);
    auto function = reinterpret_cast<const Table* (*)(std::uint32_t)>(open_entry(path, entry, why_not));
    if (!function) return std::nullopt;
    const Table* table = function(interface);
    if (!table) {
        why_not = path.string() + " is another version's module";
        return std::nullopt;
    }
    Table copy{};
    std::memcpy(&copy, table, std::min(table->size, sizeof copy));
    copy.size = sizeof copy;
    return copy;
}

// One module as the program uses it, looked for and opened when constructed. Kept in a
// function's static, it is opened on the first call and kept for the life of the process;
// later calls give the same answer.
template <class Table>
class Module {
public:
    // `description` names the module in messages ("the SDL module").
    Module(const char* description, const char* file_name, const char* entry, std::uint32_t interface) {
        if (auto path = find(file_name))
            table_ = open_module<Table>(*path, entry, interface, why_not_);
        else
            why_not_ = std::string(description) + " " + file_name + " is not installed";
    }

    // The table, or nullptr with the reason (not installed, a library of its own missing,
    // another interface).
    const Table* get(std::string& why_not) const {
        if (!table_) why_not = why_not_;
        return table_ ? &*table_ : nullptr;
    }

private:
    std::optional<Table> table_;
    std::string why_not_;
};

}  // namespace modules
