// A second process on the simulated boards, for the tests of the exclusive open:
//   rivak_board_holder <index>
// opens board <index> through libtervio, writes "held" or "refused <last error>" as one line on
// stdout, and keeps the board until its stdin ends; then it closes the board and exits 0.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tervio/tervio.h"
#include "zport/zport.h"

namespace {
void anchor() {}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rivak_board_holder <index>\n");
        return 2;
    }
    void* lib = zp_load_library("tervio.dll", reinterpret_cast<const void*>(&anchor));
    auto open = lib ? reinterpret_cast<decltype(&RIVAK_Open)>(zp_get_proc(lib, "RIVAK_Open")) : nullptr;
    auto close = lib ? reinterpret_cast<decltype(&RIVAK_Close)>(zp_get_proc(lib, "RIVAK_Close")) : nullptr;
    if (open == nullptr || close == nullptr) {
        std::fprintf(stderr, "rivak_board_holder: libtervio cannot be loaded\n");
        return 2;
    }
    const int32_t handle = open(static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)));
    if (handle == -1) {
        std::printf("refused %u\n", static_cast<unsigned>(zp_get_last_error()));
        std::fflush(stdout);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    close(handle);
    return 0;
}
