// The symbols of a unique word, as the signal-parameter dialog's grids take them
// (UniqueWordGrid.h) and the configuration store checks the words read from a file.
#ifndef PROGRAM_CORE_UNIQUEWORDSYMBOLS_H
#define PROGRAM_CORE_UNIQUEWORDSYMBOLS_H

#include <string_view>

namespace prog {

inline constexpr int kUniqueWordSymbols = 64;

// Whether c is one unique-word symbol: '0'..'3', 'x' or 'X'.
bool IsUniqueWordSymbol(char c);
// Whether a word is exactly 64 symbols.
bool IsValidUniqueWord(std::string_view word);

}  // namespace prog

#endif
