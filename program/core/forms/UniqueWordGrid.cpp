#include "forms/UniqueWordGrid.h"

#include <algorithm>

#include "base/ErrorBoxBatch.h"
#include "board/ZandoHWClass.h"

namespace prog {

void TUniqueWordGrid::Fill(std::string_view word) {
    for (std::size_t k = 0; k < cells_.size(); ++k)
        cells_[k] = k < word.size() ? std::string(1, word[k]) : std::string();
    column_ = 0;
}

void TUniqueWordGrid::KeyPress(char32_t key, int& entryFlag) {
    entryFlag = 1;
    std::string& cell = cells_[static_cast<std::size_t>(column_)];
    if (key == 8) {
        cell.clear();
        return;
    }
    if (key > 0x7F || !IsUniqueWordSymbol(static_cast<char>(key))) return;
    cell.assign(1, static_cast<char>(key));
    // The cell's text changed to one symbol while a key was pending: on to the next column.
    if (entryFlag == 1) {
        entryFlag = 0;
        column_ = (column_ + 1) % kUniqueWordSymbols;
    }
}

std::string TUniqueWordGrid::Word() const {
    std::string word;
    for (const std::string& cell : cells_) word += cell;
    return word;
}

std::optional<int> TUniqueWordGrid::FirstBadColumn() const {
    for (std::size_t k = 0; k < cells_.size(); ++k)
        if (cells_[k].size() != 1 || !IsUniqueWordSymbol(cells_[k][0])) return static_cast<int>(k);
    return std::nullopt;
}

void TUniqueWordGrid::SetColumn(int column) { column_ = std::clamp(column, 0, kUniqueWordSymbols - 1); }

TBurstParams ReadBurstParams(const TZandoHWClass& board) {
    TBurstParams p;
    p.UWStr = board.UWord.UWStr;
    p.UWAlt = board.UWord.UWAlt;
    p.Length = std::clamp<uint8_t>(board.UWord.Length, 1, 64);
    p.FiOpt = std::clamp<uint8_t>(board.UWord.FiOpt, 0, 7);
    p.PacketDelay = std::clamp<uint16_t>(board.PacketDelay, 1, 64);
    p.TimeHigh = std::clamp<uint8_t>(board.ARU2.TimeHigh, 0, 5);
    p.TimeLow = std::clamp<uint8_t>(board.ARU2.TimeLow, 0, 5);
    return p;
}

bool SignalWordsNeedWarning(const TZandoHWClass& board) {
    return !IsValidUniqueWord(board.UWord.UWStr) || !IsValidUniqueWord(board.UWord.UWAlt);
}

bool ApplyBurstParams(TZandoHWClass& board, const TBurstParams& params) {
    if (!IsValidUniqueWord(params.UWStr) || !IsValidUniqueWord(params.UWAlt)) return false;
    board.UWord.UWStr = params.UWStr;
    board.UWord.UWAlt = params.UWAlt;
    board.UWord.Length = params.Length;
    board.UWord.Raised = false;
    board.UWord.FiOpt = params.FiOpt;
    board.PacketDelay = params.PacketDelay;
    board.ARU2.TimeHigh = params.TimeHigh;
    board.ARU2.TimeLow = params.TimeLow;
    // One box for a board that fails thousands of table writes alike.
    const TErrorBoxBatch batch;
    board.WriteAmpl();
    board.WritePhase();
    board.LoadCorrelator();
    // The frequency table follows the unique-word length too; after the correlator, which takes
    // the length as set (WriteFreq raises a short one for the tables after it).
    board.WriteFreq();
    board.SetARU2();
    return true;
}

}  // namespace prog
