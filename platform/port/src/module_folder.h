// Where a loaded module lives: libraries are only ever loaded from the folder of their loader.
#ifndef ZPORT_SRC_MODULE_FOLDER_H
#define ZPORT_SRC_MODULE_FOLDER_H

#include <optional>
#include <string>
#include <string_view>

namespace zport::detail {

// Absolute folder (without a trailing '/') of the library or program that contains `address`;
// nothing when no loaded module contains it.
std::optional<std::string> module_folder(const void* address);

// folder + "/" + file.
std::string path_in_folder(std::string_view folder, std::string_view file);

}  // namespace zport::detail

#endif
