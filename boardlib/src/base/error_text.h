// The process-wide error text that every failing export writes and GetErrorMessage returns.
#ifndef ZANDO_ERROR_TEXT_H
#define ZANDO_ERROR_TEXT_H

#include <cstdint>

namespace zando {

// The calling thread's copy of the process-wide text, taken now; valid on this thread until its
// next call.
const char* error_text();
// Formats the text of a failure into the process-wide text. Any thread.
__attribute__((format(printf, 1, 2))) void set_error(const char* fmt, ...);

// The device number as texts show it (0 for a null address).
inline int shown_number(const uint8_t* dev) { return dev ? *dev : 0; }

// The text of a missing device, module or argument.
inline constexpr const char* kNullObject = "NULL-объект или NULL-параметр";

}  // namespace zando

#endif
