// The settings dialog's register page: single board registers read and written by hexadecimal
// register index (the board wrapper turns an index into the byte address index x 4), once or
// polled.
//
// An index is refused before it reaches the board when it lies outside the model's register
// window: an index of 0x40000000 or more would otherwise wrap, multiplied by 4, to a valid byte
// address of another register. The refusal is reported (kMsgInadmissible followed by the allowed
// range) and nothing is read or written.
//
// GUI thread only.
#ifndef PROGRAM_CORE_REGISTERPAGE_H
#define PROGRAM_CORE_REGISTERPAGE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/FieldKeys.h"

namespace prog {

class TZandoHWClass;

// Register indexes of the board model's register window (its byte size / 4): 0x4000 for model E,
// 0x2000 for M1, 0x400 for M; 0 for a code that is no model.
uint32_t RegisterWindowIndexes(uint8_t model);

// The address and value edits' keys: 0-9, A-F and a-f are taken.
// Every other character is dropped without a message.
TKeyVerdict RegisterKey(char32_t key);

// The value of a hexadecimal text of any length (leading zeros allowed); nothing when it holds a
// character that is not a hexadecimal digit or its value does not fit 32 bits. An empty text is 0.
std::optional<uint32_t> HexValue(std::string_view text);

// The two lines a single read shows: "HEX : " and 8 hexadecimal digits, "BIN : " and 32 binary
// digits, joined by '\n'.
std::string SingleReadText(uint32_t value);
// The line a poll tick appends: 8 upper-case hexadecimal digits.
std::string PollLineText(uint32_t value);

class TRegisterPage {
public:
    // `model`: the board model whose register window bounds the indexes (DeviceModel).
    TRegisterPage(TZandoHWClass& board, uint8_t model) : board_(board), model_(model) {}

    // The index of an address text: nothing (reported) when it is not hexadecimal or lies
    // outside the register window. An empty text is index 0.
    std::optional<uint32_t> Index(std::string_view address) const;

    // Writes the value text (hexadecimal, empty = 0, only its low 32 bits) to the register of the
    // address text. False when the index was refused or the value text is not hexadecimal
    // (reported, nothing written); a failing write is reported by the board wrapper.
    bool Write(std::string_view address, std::string_view value);

    // Reads the register of a non-empty address text. Nothing for an empty text (no message), a
    // refused index (reported) or a failed read (reported by the board wrapper).
    std::optional<uint32_t> Read(std::string_view address);

    // Poll state: true while polling (the button offers to stop).
    bool Polling() const { return polling_; }
    // Starts or stops polling; the new state.
    bool TogglePoll() { return polling_ = !polling_; }
    void StopPoll() { polling_ = false; }

    // One poll tick: the line to append, or nothing (empty address: no line). A refused index or a
    // failed read stops the poll, so that the failure is reported once, not ten times a second.
    std::optional<std::string> PollTick(std::string_view address);

private:
    TZandoHWClass& board_;
    uint8_t model_;
    bool polling_ = false;
};

}  // namespace prog

#endif
