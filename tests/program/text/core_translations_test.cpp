// The translation tables without windows: their order, that every row holds a text in each
// language and in the right script, the main window's rows against the list of its controls, the
// texts that repeat, the built caption and version line, and the messages numbered from 185 up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "text/StringsClassUnit.h"
#include "text/Translations.h"

using prog::TTextProperty;
using prog::TTranslationRow;
using prog::TTranslationTable;

namespace {

// Cyrillic letters (U+0400..U+04FF) start with the UTF-8 lead bytes 0xD0..0xD3.
bool HasCyrillic(std::string_view text) {
    // Scanning raw bytes is enough here because 0xD0..0xD3 occur in valid UTF-8 only as lead
    // bytes. ASCII stays below 0x80 and continuation bytes lie in 0x80..0xBF, so Latin text never
    // matches. An empty text returns false.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xD0 && byte <= 0xD3) return true;
    }
    return false;
}

// Finds the window's table, then walks its rows in order and returns the first row whose control,
// property and item all match. It returns null when the window has no table or no row matches.
// Item defaults to 0, the value the caption and hint rows carry in these tests.
const TTranslationRow* FindRow(std::string_view window, std::string_view control, TTextProperty property,
                               int32_t item = 0) {
    const TTranslationTable* table = prog::FindTranslationTable(window);
    if (!table) return nullptr;
    for (const TTranslationRow& row : table->rows)
        if (row.control == control && row.property == property && row.item == item) return &row;
    return nullptr;
}

// Pins the exact list of translated windows, in order, and the operation name each table carries.
// The first row of every table must be the window's own caption.
TEST(ProgramTranslations, TablesComeInTheOrderOfALanguageChange) {
    const std::pair<const char*, const char*> expected[] = {
        {"fmImit", "TranslateImitForm"},         {"fmMain", "TranslateMainForm"},
        {"fmOptions", "TranslateOptionsForm"},   {"fmVerInf", "TranslateVerInfForm"},
        {"fmVectDiag", "TranslateVectDiagForm"}, {"fmSpectr", "TranslateSpectrForm"},
        {"fmHistogramm", "TranslateHistoForm"},  {"fmPanorama", "TranslatePanForm"},
        {"fmSignalP", "TranslateSigparamForm"},
    };
    const auto tables = prog::TranslationTables();
    // Asserting the count first stops the loop from indexing past the end of expected when a table
    // is added or removed.
    ASSERT_EQ(tables.size(), std::size(expected));
    for (size_t i = 0; i < tables.size(); ++i) {
        EXPECT_EQ(tables[i].window, expected[i].first);
        EXPECT_EQ(tables[i].operation, expected[i].second);
        // The lookup must hand back the address of the very element the list holds. Two separate
        // copies of the tables would fail this comparison.
        EXPECT_EQ(prog::FindTranslationTable(expected[i].first), &tables[i]);
        // Every window's first row is its caption.
        ASSERT_FALSE(tables[i].rows.empty());
        // An empty control name marks the row that belongs to the window itself rather than to one
        // of its controls.
        EXPECT_TRUE(tables[i].rows.front().control.empty());
        EXPECT_EQ(tables[i].rows.front().property, TTextProperty::Caption);
    }
    // The start menu and the device-parameter window are never translated.
    for (const char* name : {"fmRun", "fmDevParam", "", "fmmain"}) EXPECT_EQ(prog::FindTranslationTable(name), nullptr);
}

// Runs every row of every table through TranslatedText in both languages. It also checks that no
// key (control, property, item) appears twice within one table.
TEST(ProgramTranslations, EveryRowHasATextInEachLanguageAndItsScript) {
    // Same board as in BuiltCaptionAndVersionLine, where its second and third values appear as the
    // device and slot numbers of the built main caption.
    const prog::TCaptionBoard board{18, 2, 11};
    for (const TTranslationTable& table : prog::TranslationTables()) {
        std::set<std::tuple<std::string_view, TTextProperty, int32_t>> seen;
        for (const TTranslationRow& row : table.rows) {
            const std::string where = std::string(table.window) + "." + std::string(row.control);
            // emplace returns false as its second member when the key is already in the set, so a
            // repeated row fails here with its window and control named.
            EXPECT_TRUE(seen.emplace(row.control, row.property, row.item).second) << where << " twice";
            const auto ru = prog::TranslatedText(row, prog::kLangRussian, board);
            const auto en = prog::TranslatedText(row, prog::kLangEnglish, board);
            // Asserting both optionals first keeps the dereferences below from touching an empty
            // value.
            ASSERT_TRUE(ru && en) << where;
            EXPECT_TRUE(HasCyrillic(*ru)) << where << ": " << *ru;
            EXPECT_FALSE(HasCyrillic(*en)) << where << ": " << *en;
            // The texts must differ between the languages, which also catches a row whose Russian
            // column was filled with the English text.
            EXPECT_NE(*ru, *en) << where;
            EXPECT_FALSE(ru->empty()) << where;
            // Exactly one row may have an empty English text. Every other row must have one, and
            // that one row must stay empty, so a change in either direction fails.
            const bool noEnglishHint = table.window == "fmMain" && row.control == "edRecFileName";
            EXPECT_EQ(en->empty(), noEnglishHint) << where;
            // Any other language: nothing to show, the control keeps its text.
            for (const uint8_t other : {uint8_t{2}, uint8_t{3}, uint8_t{255}})
                EXPECT_FALSE(prog::TranslatedText(row, other, board).has_value()) << where;
        }
    }
}

// The main window's rows: the window caption, 86 other captions, 27 hints and 16 list items by
// name, and the few controls of the form that the list leaves out but that show texts.
TEST(ProgramTranslations, MainWindowHasARowForEveryListedControl) {
    const std::vector<std::string_view> captions = {
        "mFile", "mOpenConf", "mSaveConf", "mOpenDec", "mSaveDec", "N7", "N6", "GroupBox1", "mConfig", "mExit",
        "mView", "mVectDiag", "mPanorama", "mSpectr", "mHistogramm", "mCondition", "N4", "mDBOpen", "mSaveCur",
        "mInf", "mHelp", "mAbout", "tsDem", "tsDec", "tsRec", "cbPaket", "StaticText1", "StaticText2",
        "StaticText3", "StaticText4", "StaticText5", "StaticText6", "cbClkFreqMon", "cbCarFreqMon", "gbFreqMes",
        "Label29", "CategoryPanel1", "CategoryPanel2", "CategoryPanel3", "Label4", "Label5", "Label6", "Label8",
        "Label10", "Label11", "Label12", "Label16", "Label17", "Label18", "Label19", "Label20", "Label21",
        "Label22", "Label28", "CheckBox1", "CheckBox2", "Label30", "cbAPCH", "Label15", "Label23", "Label31",
        "Label32", "Label33", "Label34", "Label35", "chbRru1", "chbRru2", "Label1", "Label2", "bDecLoad",
        "Label36", "StaticText23", "StaticText26", "StaticText27", "bSignal", "bBitFlow", "bRecStart", "bRecStop",
        "bSigParams", "N8", "CategoryPanel5", "Label39", "Label40", "Label41", "CheckBox5", "CheckBox6"};
    const std::vector<std::string_view> hints = {
        "cbModKind", "edCarrFreq", "edClockFreq", "cbFilter", "cbFapch", "edPerStep", "sbCarrFreq",
        "sbClockFreq", "sbSetMesCarr", "sbSetMesClock", "edCarrFreqMon", "edClockFreqMon", "edAru1Hard",
        "edAru1Soft", "sbRRU1", "sbRRU2", "edAru2", "edDecErrors", "iLedVN", "iLedTH", "cbRecSource", "bSignal",
        "bBitFlow", "bRecStart", "bRecStop", "edRecFileName", "edRecFileSize"};
    const std::vector<std::pair<std::string_view, int32_t>> items = {
        {"cbModKind", 0}, {"cbModKind", 1}, {"cbFilter", 7},    {"cbFilter", 8},    {"cbFilter", 9},
        {"ComboBox5", 0}, {"ComboBox2", 0}, {"ComboBox2", 1},   {"cbRecSource", 0}, {"cbRecSource", 1},
        {"cbRecSource", 2}, {"cbRecSource", 3}, {"cbRecDest", 0}, {"cbRecDest", 1}, {"ComboBox7", 0},
        {"ComboBox7", 1}};
    // The counts guard each list on its own. The set comparison at the end would fail on a changed
    // list but would not say which list changed.
    ASSERT_EQ(captions.size(), 86u);
    ASSERT_EQ(hints.size(), 27u);
    ASSERT_EQ(items.size(), 16u);
    // Texts the form shows that the list does not name.
    const std::vector<std::tuple<std::string_view, TTextProperty, int32_t>> additions = {
        {"CheckBox3", TTextProperty::Caption, 0}, {"CheckBox4", TTextProperty::Caption, 0},
        {"ComboBox5", TTextProperty::Item, 1},    {"ValueListEditor1", TTextProperty::Item, 0},
        {"ValueListEditor1", TTextProperty::Item, 1}, {"BitBtn1", TTextProperty::Hint, 0},
        {"BitBtn2", TTextProperty::Hint, 0},      {"Label1", TTextProperty::Hint, 0},
        {"Label2", TTextProperty::Hint, 0}};

    std::set<std::tuple<std::string_view, TTextProperty, int32_t>> expected;
    // The window caption row, keyed by the empty control name.
    expected.emplace(std::string_view{}, TTextProperty::Caption, 0);
    for (auto name : captions) expected.emplace(name, TTextProperty::Caption, 0);
    for (auto name : hints) expected.emplace(name, TTextProperty::Hint, 0);
    for (auto [name, item] : items) expected.emplace(name, TTextProperty::Item, item);
    // 1 + 86 + 27 + 16 = 130, so no two listed entries collide. The buttons listed both as
    // captions and as hints (bSignal, bRecStart and others) differ in property, so they count
    // twice.
    ASSERT_EQ(expected.size(), 130u);
    // Each addition must be new to the set; one that is already listed would make this insert
    // return false.
    for (const auto& added : additions) EXPECT_TRUE(expected.insert(added).second);

    std::set<std::tuple<std::string_view, TTextProperty, int32_t>> actual;
    for (const TTranslationRow& row : prog::FindTranslationTable("fmMain")->rows)
        actual.emplace(row.control, row.property, row.item);
    // Comparing whole sets fails on missing rows and on extra rows alike. Duplicate rows collapse
    // in a set, but the previous test catches those.
    EXPECT_EQ(actual, expected);
    // The caption row is marked as built, so its text comes from the board rather than from its
    // stored columns.
    EXPECT_EQ(prog::FindTranslationTable("fmMain")->rows.front().built, prog::TBuiltText::MainCaption);
}

TEST(ProgramTranslations, GivenTextsAndTextsThatRepeat) {
    struct Case {
        const char* window;
        const char* control;
        TTextProperty property;
        int32_t item;
        const char* ru;
        const char* en;
    };
    // Reads the stored ru and en fields directly rather than going through TranslatedText. The
    // cases cover properties other than caption, hint and item (axis, title, levels) and a window
    // caption keyed by the empty control.
    const Case cases[] = {
        {"fmMain", "mAbout", TTextProperty::Caption, 0, "О программе", "About ZANDO-M"},
        {"fmMain", "mPanorama", TTextProperty::Caption, 0, "Панорама (72 МГц)", "Panorama(72 MHz)"},
        {"fmMain", "cbFilter", TTextProperty::Item, 9, "Широкий", "Wide"},
        {"fmMain", "cbRecSource", TTextProperty::Item, 0, "АЦП", "ADC"},
        {"fmMain", "edRecFileName", TTextProperty::Hint, 0, "Имя файла, в который производится запись сигнала", ""},
        {"fmMain", "CheckBox6", TTextProperty::Caption, 0, "Инверсия сигнала", "Spectrum inversion"},
        {"fmMain", "Label40", TTextProperty::Caption, 0, "Относительная скорость", "Speed"},
        {"fmOptions", "StaticText20", TTextProperty::Caption, 0, "Температура ПЛИС DEM", "EPLD \"DEM\" temperature"},
        {"fmOptions", "cbDemMode", TTextProperty::Item, 2, "ПЧ-70", "IF-70"},
        {"fmSpectr", "SpectrScope", TTextProperty::XAxis, 0, "кГц", "KHz"},
        {"fmHistogramm", "SLScope1", TTextProperty::Title, 0, "Q-канал", "Q-channel"},
        {"fmPanorama", "ScopeWaterfall", TTextProperty::Levels, 0, "дБ", "dB"},
        {"fmPanorama", "ToolButton16", TTextProperty::Hint, 0, "Установка несущей и тактовой частоты",
         "Set carrier and clock frequency"},
        {"fmSignalP", "Label5", TTextProperty::Caption, 0, "АРУ2 (меньше порога)", "AGC2 (time low)"},
        {"fmImit", "", TTextProperty::Caption, 0, "Имитатор", "Simulator"},
    };
    // The assert sits inside the loop because the next lines dereference row; a missing row ends
    // the test there.
    for (const Case& c : cases) {
        const TTranslationRow* row = FindRow(c.window, c.control, c.property, c.item);
        ASSERT_NE(row, nullptr) << c.window << "." << c.control;
        EXPECT_EQ(row->ru, c.ru) << c.control;
        EXPECT_EQ(row->en, c.en) << c.control;
    }
    // The second unique word's panel, the DVB-RCS page and the first panel share their texts.
    const std::tuple<const char*, const char*, const char*> repeats[] = {
        {"Label16", "Label4", "Relative speed"},   {"Label17", "Label5", "Packet size"},
        {"Label18", "Label6", "Add. scrambler IQ polynome"}, {"Label19", "Label8", "Add. scrambler IQ set"},
        {"Label20", "Label10", "Inf. scrambler set shift"},  {"Label21", "Label11", "Inf. scrambler polynome"},
        {"Label22", "Label12", "Inf. scrambler set"},        {"CheckBox5", "CheckBox1", "Channel order"},
        {"Label39", "Label5", "Packet size"},
    };
    // Each copy must match its original in both languages, and the English must equal the given
    // text. Label5 is the original for both Label17 and Label39.
    for (const auto& [copy, original, english] : repeats) {
        const TTranslationRow* a = FindRow("fmMain", copy, TTextProperty::Caption);
        const TTranslationRow* b = FindRow("fmMain", original, TTextProperty::Caption);
        ASSERT_TRUE(a && b) << copy;
        EXPECT_EQ(a->ru, b->ru) << copy;
        EXPECT_EQ(a->en, b->en) << copy;
        // Pinning the English text catches an original that changed together with its copies,
        // which the equality checks alone would let through.
        EXPECT_EQ(a->en, english) << copy;
    }
}

TEST(ProgramTranslations, BuiltCaptionAndVersionLine) {
    const TTranslationRow& caption = prog::FindTranslationTable("fmMain")->rows.front();
    // The expected text keeps two blanks before the device part and two before the version.
    EXPECT_EQ(prog::TranslatedText(caption, prog::kLangEnglish, {18, 2, 11}),
              "ZANDO-E TDMA (1CH)  Dev.№ 2 / Slot № 11  v1.00");
    // A different board is used, and only the start is checked. rfind searching from position 0
    // can only match at the very start, so a result of 0 means the text begins with the prefix.
    const auto russian = prog::TranslatedText(caption, prog::kLangRussian, {77, 0, 3});
    ASSERT_TRUE(russian);
    EXPECT_EQ(russian->rfind("ЗАНДО МДВР (1К) ", 0), 0u) << *russian;

    // The version line does not depend on the board, so an empty board is passed.
    const TTranslationRow* version = FindRow("fmVerInf", "Panel", TTextProperty::Caption);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(prog::TranslatedText(*version, prog::kLangEnglish, {}), "Version :  v1.00");
    EXPECT_EQ(prog::TranslatedText(*version, prog::kLangRussian, {}), "Версия программы :  v1.00");
    // Any language other than the two known ones yields no text, for plain rows and built rows
    // alike.
    EXPECT_FALSE(prog::TranslatedText(*version, 2, {}).has_value());
    EXPECT_FALSE(prog::TranslatedText(caption, 2, {18, 2, 11}).has_value());
}

// The messages past the table: each has a text in both languages, in its language's script, and
// starts with its number like the table's error messages, apart from the pieces that continue
// another message or label a value, the questions and notes (unnumbered in the table too), and
// the message boxes' own titles and buttons.
TEST(ProgramTranslations, MessagesFrom185HaveBothTextsInTheTablesStyle) {
    // Numbers whose texts must not start with their own "E<number> " prefix.
    const std::set<int32_t> pieces = {188, 205, 231, 233, 234, 236, 237, 238, 239, 240, 241, 242, 243,
                                      244, 245, 246, 247, 248, 260, 261, 262, 263, 270, 271, 272, 273, 274,
                                      276, 277, 285, 286, 287, 288, 295};
    std::vector<int32_t> numbered;
    // The scan starts at 145 because the plain message tables end there (RuStrings holds 145
    // entries, as messages_test checks). A number counts as present when either language has a
    // text for it.
    for (int32_t number = 145; number < 400; ++number)
        if (!prog::MessageText(prog::kLangRussian, number).empty() || !prog::MessageText(prog::kLangEnglish, number).empty())
            numbered.push_back(number);
    // These numbers must be found. Without this check, an empty scan would let the loop below pass
    // without testing anything.
    for (const int32_t number : {185, 186, 187, 188, 189, 190, 191, 192, 193, 200, 201, 202, 203, 204, 205, 206})
        EXPECT_NE(std::find(numbered.begin(), numbered.end(), number), numbered.end()) << number;
    // A single set for both languages: a text may not repeat across numbers, and a Russian text
    // may not equal an English one.
    std::set<std::string_view> texts;
    for (const int32_t number : numbered) {
        const std::string_view ru = prog::MessageText(prog::kLangRussian, number);
        const std::string_view en = prog::MessageText(prog::kLangEnglish, number);
        EXPECT_TRUE(HasCyrillic(ru)) << number;
        EXPECT_FALSE(HasCyrillic(en)) << number;
        EXPECT_TRUE(texts.insert(ru).second) << number << " repeats a text";
        EXPECT_TRUE(texts.insert(en).second) << number << " repeats a text";
        // For example, number 186 gives the prefix "E186 " with its trailing blank, so "E1860"
        // would not pass for 186.
        const std::string prefix = "E" + std::to_string(number) + " ";
        for (const std::string_view text : {ru, en}) {
            // substr clamps its count to the text's length, so a text shorter than the prefix is
            // compared whole instead of throwing.
            if (pieces.count(number))
                EXPECT_NE(text.substr(0, prefix.size()), prefix) << number << ": " << text;
            else
                EXPECT_EQ(text.substr(0, prefix.size()), prefix) << number << ": " << text;
        }
    }
    for (const int32_t number : numbered) {
        // Language 2 has no message table, so every found number must be empty for it.
        EXPECT_EQ(prog::MessageText(2, number), "") << number;
    }
}

}  // namespace
