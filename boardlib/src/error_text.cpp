#include "error_text.h"

#include "bounded_text.h"

namespace zando {
namespace {
Text g_error{};  // empty until the first failure; never cleared
}

const char* error_text() { return g_error; }

void set_error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vformat_text(g_error, sizeof g_error, fmt, args);
    va_end(args);
}

}  // namespace zando
