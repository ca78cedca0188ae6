/*
 * Finds the absolute folder of the loaded module that contains a given address by asking the
 * dynamic linker which map holds it, and joins a folder and a file name into a path. The program's
 * own image is found through /proc/self/exe, a library loaded by an absolute path keeps that path,
 * and one loaded by a relative path is resolved with realpath; the last slash then splits off the
 * folder.
 */
#include "module_folder.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace zport::detail {
namespace {

std::optional<std::string> program_file() {
    // readlink does not say whether it truncated: grow until the answer fits with room to spare.
    for (std::size_t capacity = 256; capacity <= (1u << 16); capacity *= 2) {
        std::vector<char> buffer(capacity);
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::nullopt;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
    }
    return std::nullopt;
}

std::optional<std::string> absolute(const char* path) {
    struct FreeDeleter {
        void operator()(char* p) const noexcept { std::free(p); }
    };
    // With a null buffer, realpath allocates the result, and the deleter releases it with free.
    const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path, nullptr));
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

}  // namespace

std::optional<std::string> module_folder(const void* address) {
    if (address == nullptr) return std::nullopt;
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
        return std::nullopt;
    }
    const std::string_view name = info.dli_fname != nullptr ? info.dli_fname : "";
    std::optional<std::string> file;
    // The program's own map has no name (dladdr then reports argv[0], which may be anything).
    const bool is_program = (map != nullptr && map->l_name != nullptr && map->l_name[0] == '\0') ||
                            name.find('/') == std::string_view::npos;
    if (is_program) {
        file = program_file();
    } else if (name.front() == '/') {
        file = std::string(name);
    } else {
        file = absolute(info.dli_fname);  // loaded by a relative path: best effort
    }
    if (!file) return std::nullopt;
    const std::size_t slash = file->rfind('/');
    // For "/opt/a/libx.so" this gives "/opt/a"; a module directly under "/" gives the empty
    // string.
    if (slash == std::string::npos) return std::nullopt;
    return file->substr(0, slash);
}

std::string path_in_folder(std::string_view folder, std::string_view file) {
    std::string path;
    path.reserve(folder.size() + 1 + file.size());
    path += folder;
    path += '/';
    path += file;
    return path;
}

}  // namespace zport::detail
