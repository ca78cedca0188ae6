// Keeps C++ exceptions from crossing the exported C functions.
#ifndef ZPORT_SRC_C_BOUNDARY_H
#define ZPORT_SRC_C_BOUNDARY_H

#include <new>
#include <utility>

#include "zport/zport.h"

namespace zport::detail {

// Runs body(); if it throws, records the failure as the thread's last error and returns fallback.
// Out of memory is the only failure the C callers can act on, so it keeps its own code.
template <class R, class Body>
R at_c_boundary(R fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        zp_set_last_error(ZP_ERROR_GEN_FAILURE);
    }
    return fallback;
}

// Same for functions without a result.
template <class Body>
void at_c_boundary_void(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        zp_set_last_error(ZP_ERROR_GEN_FAILURE);
    }
}

}  // namespace zport::detail

#endif
