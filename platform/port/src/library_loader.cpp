// Loading a library by name from the folder of its loader, as Windows finds a DLL next to the
// module that asks for it; the working directory and the search path are never consulted.
#include <dlfcn.h>
#include <link.h>

#include <optional>
#include <string>
#include <string_view>

#include "c_boundary.h"
#include "module_folder.h"
#include "zport/text.hpp"
#include "zport/zport.h"

namespace {

using zport::detail::at_c_boundary;

// The file to load for `name`, or nothing when name is not a plain file name.
// "x.dll" (any case) stands for "libx.so" with x lower-cased; other names are used as they are.
std::optional<std::string> library_file(std::string_view name) {
    // A backslash is refused too: a Windows caller meant a path by it.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string_view::npos) {
        return std::nullopt;
    }
    constexpr std::string_view kDll = ".dll";
    if (zport::ascii_iends_with(name, kDll)) {
        const std::string_view stem = name.substr(0, name.size() - kDll.size());
        if (stem.empty()) return std::nullopt;
        std::string file = "lib";
        file += zport::ascii_lowered(stem);
        file += ".so";
        return file;
    }
    return std::string(name);
}

void* load(const char* name, const void* anchor) {
    if (name == nullptr || anchor == nullptr) {
        zp_set_last_error(ZP_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto file = library_file(name);
    if (!file) {
        zp_set_last_error(ZP_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto folder = zport::detail::module_folder(anchor);
    if (!folder) {
        zp_set_last_error(ZP_ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::string path = zport::detail::path_in_folder(*folder, *file);
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) zp_set_last_error(ZP_ERROR_MOD_NOT_FOUND);
    return library;
}

// dlsym also searches the library's dependencies; only the library's own definitions count.
void* own_symbol(void* library, const char* symbol) {
    if (library == nullptr || symbol == nullptr) return nullptr;
    void* address = ::dlsym(library, symbol);
    if (address == nullptr) return nullptr;
    link_map* library_map = nullptr;
    if (::dlinfo(library, RTLD_DI_LINKMAP, &library_map) != 0 || library_map == nullptr)
        return nullptr;
    Dl_info info{};
    link_map* symbol_map = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&symbol_map), RTLD_DL_LINKMAP) == 0) {
        return nullptr;
    }
    return symbol_map == library_map ? address : nullptr;
}

}  // namespace

extern "C" {

ZP_API void* zp_load_library(const char* name, const void* anchor) {
    return at_c_boundary<void*>(nullptr, [&] { return load(name, anchor); });
}

ZP_API void* zp_get_proc(void* library, const char* symbol) {
    void* address = own_symbol(library, symbol);
    if (address == nullptr) zp_set_last_error(ZP_ERROR_PROC_NOT_FOUND);
    return address;
}

ZP_API void zp_free_library(void* library) {
    if (library != nullptr) ::dlclose(library);
}
}
