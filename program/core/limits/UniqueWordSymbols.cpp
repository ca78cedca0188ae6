/*
 * Checks single unique-word symbols and whole words, which pass only at exactly 64 symbols.
 */
#include "limits/UniqueWordSymbols.h"

#include <algorithm>

namespace prog {

bool IsUniqueWordSymbol(char c) { return (c >= '0' && c <= '3') || c == 'x' || c == 'X'; }

bool IsValidUniqueWord(std::string_view word) {
    return word.size() == kUniqueWordSymbols && std::all_of(word.begin(), word.end(), IsUniqueWordSymbol);
}

}  // namespace prog
