// The picture writers (PNG through libpng, GIF through giflib) as a module that the program
// opens at run time, only when --png or --gif asks for pictures: every other run, a headless
// game above all, then neither loads nor pays for their libraries.
//
// It is found and opened as every module of the program is (hosts/modules/module_loader.h):
// one C entry point hands out a table that only grows; an incompatible change bumps
// kPicturesModuleInterface. The module and the program come from one build, so the slots
// pass C++ types. The module only reads the machine it is shown; it never runs one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "picture_options.h"
#include "run_observer.h"

namespace pictures {

inline constexpr std::uint32_t kPicturesModuleInterface = 1;

// The file name of the module, in the executable's folder (a build tree) or in the
// installed module folder.
inline constexpr const char* kPicturesModuleFile = "tapatan-pictures.so";

// The picture files of one run as the program sees them: it watches the run and writes them.
class PictureFiles : public host::RunObserver {
public:
    // The first file that could not be written, with the reason.
    virtual std::optional<std::string> error() const = 0;
};

struct PicturesModule {
    // The interface and the table size the module was built with.
    std::uint32_t interface;
    std::size_t size;

    // Makes the PNG directory and creates the GIF that `options` ask for, so that an
    // unwritable place is found before anything runs: nullptr, with the reason, where not.
    std::unique_ptr<PictureFiles> (*open_files)(const PictureOptions& options, std::string& why_not);
};

}  // namespace pictures

// The module's entry point: the table, or nullptr where the module does not speak
// `interface`.
#define TAPATAN_PICTURES_MODULE_ENTRY "tapatan_pictures_module"
extern "C" const pictures::PicturesModule* tapatan_pictures_module(std::uint32_t interface);
