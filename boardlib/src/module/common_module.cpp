/*
 * Module failure text and register access: read and write return the access object's result and,
 * when it is non-zero, copy the access text into the module's own text.
 */
#include "module/common_module.h"

#include <cstdarg>

namespace zando {

int32_t cCommonModule::fail(int32_t code, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The text is cut to the buffer's size, and code comes back unchanged.
    vformat_text(error_, sizeof error_, fmt, args);
    va_end(args);
    return code;
}

int32_t cCommonModule::read(uint32_t byte_address, uint32_t* value) {
    int32_t r = access_->ReadPort(byte_address, value);
    if (r != 0) fail(r, "%s", access_->ErrorText());
    return r;
}

int32_t cCommonModule::write(uint32_t byte_address, uint32_t value) {
    int32_t r = access_->WritePort(byte_address, value);
    if (r != 0) fail(r, "%s", access_->ErrorText());
    return r;
}

}  // namespace zando
