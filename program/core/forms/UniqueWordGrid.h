// The signal-parameter dialog's unique words and burst parameters: the two 64-cell symbol grids
// with their typing and cursor rules, and the apply to the board.
//
// A unique word is 64 symbols, one per position: "0".."3" (a symbol phase) or "x"/"X" (any
// symbol). A grid holds one text per cell; typing replaces a cell's text with the typed symbol,
// Backspace empties it.
//
// GUI thread only.
#ifndef PROGRAM_CORE_UNIQUEWORDGRID_H
#define PROGRAM_CORE_UNIQUEWORDGRID_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "limits/UniqueWordSymbols.h"

namespace prog {

class TZandoHWClass;

class TUniqueWordGrid {
public:
    // Cell k shows symbol k of the word; cells past the end of a shorter word are empty, symbols
    // past 64 are not shown. The cursor goes to column 0.
    void Fill(std::string_view word);

    // A key typed into the grid (a character code; 8 is Backspace). Every key, passing or not,
    // raises the entry flag (shared by both grids of the dialog). Backspace empties the current
    // cell; '0'..'3', 'x', 'X' replace its text; every other key changes nothing. A cell that
    // then holds one symbol while the flag is raised lowers the flag and moves the cursor one
    // column to the right, from the last column to the first.
    void KeyPress(char32_t key, int& entryFlag);

    // The cells joined in column order (an empty cell adds nothing).
    std::string Word() const;
    // The first column whose cell is not exactly one symbol, or nothing when the word is valid.
    std::optional<int> FirstBadColumn() const;

    const std::string& Cell(int column) const { return cells_[static_cast<std::size_t>(column)]; }
    int Column() const { return column_; }
    // Moves the cursor (held to 0..63).
    void SetColumn(int column);

private:
    std::array<std::string, kUniqueWordSymbols> cells_;
    int column_ = 0;
};

// The values the dialog edits, each held to its range when read from the board.
struct TBurstParams {
    std::string UWStr;
    std::string UWAlt;
    uint8_t Length = 64;        // 1..64
    uint8_t FiOpt = 0;          // 0..7
    uint16_t PacketDelay = 64;  // 1..64
    uint8_t TimeHigh = 0;       // 0..5
    uint8_t TimeLow = 0;        // 0..5
};

// The board's values, each number held to its range (a value outside shows as the nearest bound).
TBurstParams ReadBurstParams(const TZandoHWClass& board);

// True when either word of the board is not 64 valid symbols: the dialog then warns with
// kMsgBadUniqueWord when it is shown.
bool SignalWordsNeedWarning(const TZandoHWClass& board);

// Writes the values into the board and loads its amplitude, phase, frequency and correlator
// tables and its second gain, in that order. Both words must be valid (IsValidUniqueWord);
// otherwise nothing is written and the result is false.
bool ApplyBurstParams(TZandoHWClass& board, const TBurstParams& params);

}  // namespace prog

#endif
