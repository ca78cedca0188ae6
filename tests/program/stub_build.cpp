// A board library build that lacks most of its functions, for the program's start-up check.
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) int32_t CreateDeviceInstance(uint8_t*) { return 1; }
__attribute__((visibility("default"))) const char* GetErrorMessage() { return ""; }

}
