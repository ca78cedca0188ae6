#include "app/AdminCheckUnit.h"

#include <cstdint>

#include "zport/zport.h"

namespace prog {
namespace {

using CheckAccessFn = int32_t (*)();

// The library and the function are looked up once and kept for the process.
CheckAccessFn CheckAccess() {
    static const CheckAccessFn bound = [] {
        static const int anchor = 0;
        void* library = zp_load_library("tervio.dll", &anchor);
        return library ? reinterpret_cast<CheckAccessFn>(zp_get_proc(library, "RIVAK_CheckAccess")) : nullptr;
    }();
    return bound;
}

}  // namespace

int IsUserAdmin() {
    const CheckAccessFn check = CheckAccess();
    return check != nullptr && check() == 0 ? 1 : 0;
}

}  // namespace prog
