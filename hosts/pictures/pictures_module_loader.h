// Opening the picture files through the pictures module (see pictures_module.h), from the
// program's side.
#pragma once

#include <memory>
#include <string>

#include "pictures_module.h"

namespace pictures {

// The picture files `options` ask for, written by the module: nullptr, with the reason in
// `why_not`, where the module is not to be had or a file cannot be made.
std::unique_ptr<PictureFiles> open_picture_files(const PictureOptions& options, std::string& why_not);

}  // namespace pictures
