// The register window of one simulated board: O(1) dispatch of every 32-bit access by its
// register index, with separate meanings for reads and writes at one address. Not locked itself:
// the board's mutex guards it (see rivak/board.h).
#ifndef RIVAK_REGISTER_BUS_H
#define RIVAK_REGISTER_BUS_H

#include <cstdint>
#include <vector>

#include "rivak/export.h"

namespace rivak {

class RIVAK_EXPORT RegisterBus {
public:
    // A read handler returns what the register reads as; a write handler takes the value.
    // ctx is the device model that installed the handler.
    using ReadFn = uint32_t (*)(void* ctx, uint32_t index);
    using WriteFn = void (*)(void* ctx, uint32_t index, uint32_t value);

    explicit RegisterBus(uint32_t window_bytes);

    uint32_t window_bytes() const { return static_cast<uint32_t>(latch_.size() * 4); }
    // True when byte_address is a multiple of 4 inside the window.
    bool valid(uint32_t byte_address) const {
        return (byte_address & 3u) == 0 && (byte_address >> 2) < latch_.size();
    }

    // Installs a handler for one register index (replacing any earlier one); nullptr restores
    // the plain behaviour: a write is latched and a read returns the latched value.
    void on_read(uint32_t index, ReadFn fn, void* ctx);
    void on_write(uint32_t index, WriteFn fn, void* ctx);

    // The write handler installed at an index (fn nullptr: none), so that a model sharing a
    // register with another can pass each write on to it.
    struct WriteHandler {
        WriteFn fn = nullptr;
        void* ctx = nullptr;
        void operator()(uint32_t index, uint32_t value) const {
            if (fn != nullptr) fn(ctx, index, value);
        }
    };
    WriteHandler write_handler(uint32_t index) const {
        const WriteEntry& e = writers_.at(index);
        return {e.fn, e.ctx};
    }

    // One access from the driver. False (and nothing done) when the address is not valid().
    // Inline: an FPGA image is hundreds of thousands of writes, one call each.
    bool read(uint32_t byte_address, uint32_t& value) {
        if (!valid(byte_address)) return false;
        const uint32_t index = byte_address >> 2;
        ++read_count_[index];
        const ReadEntry& reader = readers_[index];
        value = reader.fn != nullptr ? reader.fn(reader.ctx, index) : latch_[index];
        return true;
    }
    bool write(uint32_t byte_address, uint32_t value) {
        if (!valid(byte_address)) return false;
        const uint32_t index = byte_address >> 2;
        ++write_count_[index];
        ++writes_;
        // Latched before the handler runs, so a handler may preset() what the register reads as.
        latch_[index] = value;
        const WriteEntry& writer = writers_[index];
        if (writer.fn != nullptr) writer.fn(writer.ctx, index, value);
        return true;
    }

    // For device models and tests: the last value written at an index (whatever its handler did
    // with it), and the number of writes and reads at that index since the bus was built.
    uint32_t written(uint32_t index) const { return latch_.at(index); }
    uint32_t write_count(uint32_t index) const { return write_count_.at(index); }
    uint32_t read_count(uint32_t index) const { return read_count_.at(index); }
    // Writes at every index so far, counted before the handler runs: a handler that finds it one
    // more than at its last write knows that no other register was written in between.
    uint64_t writes() const { return writes_; }
    // Sets the latched value of a plain register (what it reads as until written).
    void preset(uint32_t index, uint32_t value) { latch_.at(index) = value; }

private:
    struct ReadEntry { ReadFn fn = nullptr; void* ctx = nullptr; };
    struct WriteEntry { WriteFn fn = nullptr; void* ctx = nullptr; };
    std::vector<uint32_t> latch_;
    std::vector<uint32_t> write_count_;
    std::vector<uint32_t> read_count_;
    std::vector<ReadEntry> readers_;
    std::vector<WriteEntry> writers_;
    uint64_t writes_ = 0;
};

}  // namespace rivak

#endif
