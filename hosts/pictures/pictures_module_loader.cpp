/*
 * Gets the picture module's table and has it open the files.
 */
#include "pictures_module_loader.h"

#include "module_loader.h"

namespace pictures {

std::unique_ptr<PictureFiles> open_picture_files(const PictureOptions& options, std::string& why_not) {
    // Static, so the module object lasts until the program exits: the returned files run code that
    // lives in the module.
    static const modules::Module<PicturesModule> module("the picture module", kPicturesModuleFile,
                                                        TAPATAN_PICTURES_MODULE_ENTRY, kPicturesModuleInterface);
    const PicturesModule* table = module.get(why_not);
    if (!table) {
        why_not = "cannot write pictures: " + why_not;
        return nullptr;
    }
    return table->open_files(options, why_not);
}

}  // namespace pictures
