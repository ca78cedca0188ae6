// The calling thread's last error, as the Windows-era components expect it.
#include "zport/zport.h"

namespace {
thread_local uint32_t t_last_error = ZP_ERROR_SUCCESS;
}

extern "C" {

ZP_API uint32_t zp_get_last_error(void) { return t_last_error; }

ZP_API void zp_set_last_error(uint32_t code) { t_last_error = code; }
}
