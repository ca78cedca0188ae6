// Throughput of an FPGA image download through the exports, libtervio and the simulated board
// (the board checks every byte). The virtual clock takes the loaders' pauses out of the figure:
// what remains is the download loop, one register write per word (model E) or per byte (M1, M).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "rivak/control.h"
#include "rivak/firmware_image.h"
#include "zando.h"
#include "zport/zport.h"

namespace {

void anchor() {}

struct Target {
    const char* library;
    uint8_t board;
    uint8_t model_bit;
};
const Target kTargets[] = {
    {"zandoe.dll", 0, rivak::firmware::kModelE},
    {"zandom1.dll", 1, rivak::firmware::kModelM1},
    {"zandom.dll", 2, rivak::firmware::kModelM},
};

using LoadFn = int32_t (*)(uint8_t*, const char*, const char*);

void BM_FpgaLoad(benchmark::State& state) {
    const Target& t = kTargets[state.range(0)];
    const size_t payload = static_cast<size_t>(state.range(1));
    zp_clock_set_virtual(1);
    rivak::Control::reload();
    void* lib = zp_load_library(t.library, reinterpret_cast<const void*>(&anchor));
    if (!lib) std::abort();
    auto create = reinterpret_cast<int32_t (*)(uint8_t*)>(zp_get_proc(lib, "CreateDeviceInstance"));
    auto release = reinterpret_cast<void (*)(uint8_t*)>(zp_get_proc(lib, "ReleaseDeviceInstance"));
    auto load = reinterpret_cast<LoadFn>(zp_get_proc(lib, "FPGALoad"));
    uint8_t n = t.board;
    if (!create || !release || !load || create(&n) != 0) std::abort();

    std::vector<uint8_t> bytes(payload);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    const std::vector<uint8_t> image = rivak::firmware::make_image(rivak::firmware::Kind::Dem, t.model_bit, "bench", bytes);
    const std::string path = "/tmp/zando-bench-" + std::to_string(::getpid()) + ".bit";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
    for (auto _ : state) {
        if (load(&n, "DEM", path.c_str()) != 0) state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
    state.SetLabel(t.library);
    release(&n);
    std::remove(path.c_str());
}
BENCHMARK(BM_FpgaLoad)->Args({0, 1 << 20})->Args({1, 1 << 20})->Args({2, 1 << 20})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
