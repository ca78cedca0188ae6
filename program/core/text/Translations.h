// The texts every translated window shows in Russian and in English: one table per window, each
// a list of rows (control, property, Russian text, English text) that the window side applies by
// object name. The tables are constant; the two texts a row cannot hold as constants (the main
// window's caption and the About box's version line) are built from the row and the board.
//
// Windows without a table (the start menu, the device-parameter window) keep their built-in
// texts in both languages, as does every control and list item that no row names.
#ifndef PROGRAM_CORE_TRANSLATIONS_H
#define PROGRAM_CORE_TRANSLATIONS_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace prog {

// What a row sets.
enum class TTextProperty : uint8_t {
    Caption,  // window caption, label, button, check box, group box, tab page, menu or menu item
    Hint,     // pop-up hint; an empty text means no hint
    Item,     // item `item` of a drop-down list (or column `item` of a grid's title row)
    Title,    // plot title
    XAxis,    // plot axis labels
    YAxis,
    Levels,   // label of a waterfall plot's level scale
};

// The two rows whose text is built at run time.
enum class TBuiltText : uint8_t {
    None,
    MainCaption,  // the main window's caption: board label, device, slot, program version
    VersionLine,  // the row's text followed by ProgramVersion
};

struct TTranslationRow {
    std::string_view control;  // object name within the window; empty: the window itself
    TTextProperty property = TTextProperty::Caption;
    int32_t item = 0;          // for Item only
    std::string_view ru;
    std::string_view en;
    TBuiltText built = TBuiltText::None;
};

struct TTranslationTable {
    std::string_view window;     // the window's object name
    std::string_view operation;  // the translation operation the table stands for
    std::span<const TTranslationRow> rows;
};

// Every table, in the order a language change applies them (simulator, main window, settings,
// About box, vector diagram, spectrum, histogram, panorama, signal parameters).
std::span<const TTranslationTable> TranslationTables();

// The table of the window with this object name; nullptr for a window that is not translated.
const TTranslationTable* FindTranslationTable(std::string_view window);

// What the main window's caption is built from.
struct TCaptionBoard {
    uint8_t model = 0;
    uint8_t devNum = 0;
    uint8_t slotNum = 0;
};

// The text the row sets in `language` (UTF-8). Nothing for a language other than 0 (Russian)
// and 1 (English): the control then keeps the text it shows. An empty text is a real text (it
// clears a hint).
std::optional<std::string> TranslatedText(const TTranslationRow& row, uint8_t language, const TCaptionBoard& board);

}  // namespace prog

#endif
