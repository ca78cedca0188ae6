// The numbered message table in Russian and English, and the language object that hands out
// its texts.
#ifndef PROGRAM_CORE_STRINGSCLASSUNIT_H
#define PROGRAM_CORE_STRINGSCLASSUNIT_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/MessageNumbers.h"

namespace prog {

// Entries 0..144 of both tables; a number without a text is an empty text.
inline constexpr int32_t kMessageCount = 145;
extern const std::array<std::string_view, kMessageCount> RuStrings;
extern const std::array<std::string_view, kMessageCount> EnStrings;

// Appended to the main window's caption and the About box's version line.
inline constexpr std::string_view ProgramVersion = " v1.00";

// Language codes of TStringsClass::Language.
inline constexpr uint8_t kLangRussian = 0;
inline constexpr uint8_t kLangEnglish = 1;

// The text of message `number` in `language` (UTF-8), as the table holds it: the raw read under
// GetStringByNum and ProgramMessage. Numbers 0..144 come from the tables;
// the rows from 185 up (decoder generation unknown, clock refused, filter file unusable, no DMA
// buffer table, settings files unusable; from 200 the recording's; from 260 the start-up's and the
// checks of files read) follow them; any other number, and a language other than 0 and 1, gives
// an empty text.
std::string_view MessageText(uint8_t language, int32_t number);

// The main window's caption for the board: model label, device and slot number, program
// version. Nothing for a language other than 0 and 1 (the caption is then left as it is).
std::optional<std::string> MainFormCaption(uint8_t language, uint8_t model, uint8_t devNum, uint8_t slotNum);

class TStringsClass {
public:
    uint8_t Language = kLangRussian;

    std::string GetStringByNum(int32_t Number) const { return std::string(MessageText(Language, Number)); }
};

// The program-wide translation object, while the main window keeps one.
inline TStringsClass* StringsObject = nullptr;

// The text of message `number` in the language of `strings`: the one lookup every message box
// and status text goes through. Without a language object (nullptr: not made yet, or already
// gone), or for a language without a table, the Russian text, so a message never goes out empty
// for want of a language. Numbers without a text give an empty text, as MessageText.
std::string ProgramMessage(const TStringsClass* strings, TMsg number);
// The same in the program's language (StringsObject's).
std::string ProgramMessage(TMsg number);

}  // namespace prog

#endif
