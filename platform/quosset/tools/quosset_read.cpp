// quosset_read <device> [--blocks N] [--out FILE]: follows a device's ring of recorded blocks
// from the oldest one it still holds and writes their bytes, in order, to FILE or to standard
// output. On standard error it reports, apart, the blocks the writer overwrote before they were
// read (missed here) and the blocks the writer itself lost (never in the ring), each gap where it
// lies, and a total line at the end.
// Without --blocks it reads until the writer disconnects. Exit status 0 when it read what was
// asked (or all until a clean disconnect); 1 when the writer disconnected first, or died without
// disconnecting (its segment is stale: nothing of it is read when it was dead already); 2 for bad
// arguments or when there is no usable segment: none, not this user's own, not this library's, or
// damaged (a state no writer sets, or no writing process named), also when found so while read.
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "quosset/reader.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr, "quosset_read: %s\nusage: quosset_read <device 0..255> [--blocks N] [--out FILE]\n", why);
    return 2;
}

bool parse_number(std::string_view text, uint64_t max, uint64_t* out) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(ch - '0');
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t device = 0;
    uint64_t wanted = 0;  // 0: until the writer disconnects
    bool have_device = false;
    const char* out_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--blocks") {
            if (++i >= argc || !parse_number(argv[i], UINT64_MAX, &wanted) || wanted == 0)
                return usage("--blocks takes a positive number");
        } else if (arg == "--out") {
            if (++i >= argc || argv[i][0] == '\0') return usage("--out takes a file name");
            out_path = argv[i];
        } else if (!have_device && parse_number(arg, 255, &device)) {
            have_device = true;
        } else {
            return usage(("unexpected argument '" + std::string(arg) + "'").c_str());
        }
    }
    if (!have_device) return usage("the device number is missing");

    quosset::Reader::OpenResult result{};
    std::string error;
    auto reader = quosset::Reader::open(static_cast<uint32_t>(device), &result, &error);
    if (!reader) {
        std::fprintf(stderr, "quosset_read: %s\n", error.c_str());
        return 2;
    }
    if (reader->writer_died()) {
        std::fprintf(stderr,
                     "quosset_read: the writer of %s (process %d) ended without disconnecting: its %" PRIu64
                     " blocks are stale; nothing read\n",
                     quosset::segment_name(static_cast<uint32_t>(device)).c_str(), static_cast<int>(reader->writer_pid()),
                     reader->written());
        return 1;
    }
    FILE* out = stdout;
    if (out_path) {
        out = std::fopen(out_path, "wb");
        if (!out) {
            std::fprintf(stderr, "quosset_read: cannot create %s: %s\n", out_path, std::strerror(errno));
            return 2;
        }
    }
    std::vector<std::byte> block(reader->block_size());
    uint64_t read = 0;
    uint64_t missed = 0;
    uint64_t lost = 0;
    int status = 0;
    while (wanted == 0 || read < wanted) {
        const auto next = reader->wait_next(block, 1000);
        if (next.missed) {
            missed += next.missed;
            std::fprintf(stderr, "quosset_read: missed %" PRIu64 " blocks before block %" PRIu64 "\n", next.missed,
                         next.status == quosset::Reader::Status::Block ? next.sequence : reader->position());
        }
        if (next.writer_lost) {
            lost += next.writer_lost;
            if (next.status == quosset::Reader::Status::Block)
                std::fprintf(stderr, "quosset_read: the writer lost %" PRIu64 " blocks before block %" PRIu64 "\n",
                             next.writer_lost, next.sequence);
            else
                std::fprintf(stderr, "quosset_read: the writer lost %" PRIu64 " blocks after its last block\n",
                             next.writer_lost);
        }
        if (next.status == quosset::Reader::Status::Damaged) {
            std::fprintf(stderr, "quosset_read: shared memory %s is damaged: %s\n",
                         quosset::segment_name(static_cast<uint32_t>(device)).c_str(), reader->damage().c_str());
            status = 2;
            break;
        }
        if (next.status == quosset::Reader::Status::Abandoned) {
            std::fprintf(stderr, "quosset_read: the writer (process %d) ended without disconnecting after %" PRIu64
                                 " blocks\n",
                         static_cast<int>(reader->writer_pid()), reader->written());
            status = 1;
            break;
        }
        if (next.status == quosset::Reader::Status::Closed) {
            if (wanted != 0) {
                std::fprintf(stderr, "quosset_read: the writer disconnected after %" PRIu64 " of %" PRIu64 " blocks\n",
                             read, wanted);
                status = 1;
            }
            break;
        }
        if (next.status != quosset::Reader::Status::Block) continue;
        if (std::fwrite(block.data(), 1, block.size(), out) != block.size()) {
            std::fprintf(stderr, "quosset_read: cannot write the output: %s\n", std::strerror(errno));
            status = 1;
            break;
        }
        // Flushed block by block, so that whoever reads the output sees each block once it is read.
        std::fflush(out);
        ++read;
    }
    if (out != stdout && std::fclose(out) != 0 && status == 0) {
        std::fprintf(stderr, "quosset_read: cannot close %s: %s\n", out_path, std::strerror(errno));
        status = 1;
    }
    std::fprintf(stderr, "quosset_read: %" PRIu64 " blocks read, %" PRIu64 " missed, %" PRIu64 " lost by the writer\n",
                 read, missed, lost);
    return status;
}
