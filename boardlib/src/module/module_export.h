// The contract every module export follows: find the device's module, refuse a missing module or
// a null argument with -1, run the module operation, and on failure wrap the module's own text
// in the export's format and return the export's code.
#ifndef ZANDO_MODULE_EXPORT_H
#define ZANDO_MODULE_EXPORT_H

#include <cstdint>
#include <limits>
#include <memory>

#include "module/common_module.h"
#include "module/device_table.h"
#include "base/error_text.h"

namespace zando {

// Failure code meaning "the module's own result, passed on unchanged".
inline constexpr int32_t kModuleCode = std::numeric_limits<int32_t>::min();

class ModuleExport {
public:
    // null_format and failure_format each take the device number (%d) and a text (%s); most
    // exports use one format for both.
    ModuleExport(const uint8_t* dev, const char* format) : ModuleExport(dev, format, format) {}
    ModuleExport(const uint8_t* dev, const char* null_format, const char* failure_format)
        : dev_(dev), null_format_(null_format), failure_format_(failure_format) {}

    // The device's module held in `member`; nullptr when the slot or the module is empty.
    template <class M>
    M* module(std::unique_ptr<M> DeviceContext::* member) const {
        DeviceContext* ctx = context_of(dev_);
        return ctx ? (ctx->*member).get() : nullptr;
    }
    DeviceContext* context() const { return context_of(dev_); }

    // A missing module or null argument: the null text in the export's format; -1.
    int32_t refuse() const {
        set_error(null_format_, shown_number(dev_), kNullObject);
        return -1;
    }
    // A failed module operation: the module's text in the export's format; the export's code.
    int32_t failed(cCommonModule& m, int32_t result, int32_t failure_code) const {
        set_error(failure_format_, shown_number(dev_), m.ErrorText());
        return failure_code == kModuleCode ? result : failure_code;
    }
    // A text of the export's own (its format's %s).
    int32_t failed_with(const char* text, int32_t code) const {
        set_error(failure_format_, shown_number(dev_), text);
        return code;
    }
    int shown() const { return shown_number(dev_); }

    // The whole contract for an export that needs one module: op(module) gives the module's
    // result; arguments_ok is false when a pointer argument is null.
    template <class M, class Op>
    int32_t run(std::unique_ptr<M> DeviceContext::* member, bool arguments_ok, int32_t failure_code,
                Op&& op) const {
        M* m = module(member);
        if (!m || !arguments_ok) return refuse();
        const int32_t r = op(*m);
        return r != 0 ? failed(*m, r, failure_code) : 0;
    }

private:
    const uint8_t* dev_;
    const char* null_format_;
    const char* failure_format_;
};

}  // namespace zando

#endif
