#include "base/error_text.h"

#include <cstring>
#include <mutex>

#include "base/bounded_text.h"

namespace zando {
namespace {

// Failing calls on several threads (record threads read channels while the control thread
// works) write the text whole, one after the other; each reader gets a copy taken under the
// same lock, so no text is ever read while it is written.
std::mutex g_error_mutex;
Text g_error{};  // empty until the first failure; never cleared
thread_local Text t_error_copy{};

}  // namespace

const char* error_text() {
    std::lock_guard lock(g_error_mutex);
    std::memcpy(t_error_copy, g_error, sizeof g_error);
    return t_error_copy;
}

void set_error(const char* fmt, ...) {
    Text text;
    va_list args;
    va_start(args, fmt);
    vformat_text(text, sizeof text, fmt, args);
    va_end(args);
    std::lock_guard lock(g_error_mutex);
    std::memcpy(g_error, text, sizeof text);
}

}  // namespace zando
