// cCommonModule: the base of every hardware module. It holds the device's access object (never
// owned) and the module's own text of its last failure.
#ifndef ZANDO_COMMON_MODULE_H
#define ZANDO_COMMON_MODULE_H

#include <cstdint>

#include "base/bounded_text.h"
#include "access/rivak_access.h"

namespace zando {

class cCommonModule {
public:
    explicit cCommonModule(cRIVAK* access) : access_(access) {}
    virtual const char* ErrorText() { return error_; }
    virtual ~cCommonModule() = default;
    cCommonModule(const cCommonModule&) = delete;
    cCommonModule& operator=(const cCommonModule&) = delete;

protected:
    cRIVAK* access() const { return access_; }
    // Writes the module's failure text and returns code, so a failing step reads
    // `return fail(2, "...", ...);`.
    __attribute__((format(printf, 3, 4))) int32_t fail(int32_t code, const char* fmt, ...);
    // Register access that leaves the access object's text in the module's text on failure.
    int32_t read(uint32_t byte_address, uint32_t* value);
    int32_t write(uint32_t byte_address, uint32_t value);

private:
    cRIVAK* access_;
    Text error_{};
};

}  // namespace zando

#endif
