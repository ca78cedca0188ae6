// The numbered message table in both languages, and the main window's caption.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "text/DialogTexts.h"
#include "text/MessageNumbers.h"
#include "text/StringsClassUnit.h"

using prog::MessageText;
using prog::TStringsClass;

namespace {

// The program's lookup takes a message name: a plain number does not compile.
template <class N>
constexpr bool kLooksUp = requires(N n) { prog::ProgramMessage(n); };
template <class N>
constexpr bool kLooksUpIn = requires(N n, const TStringsClass* strings) { prog::ProgramMessage(strings, n); };
// A requires-expression is false, rather than a compile error, when the call is ill-formed. These
// asserts therefore check at compile time that TMsg is accepted and that int, int32_t, uint8_t and
// long are not, in either overload.
static_assert(kLooksUp<prog::TMsg> && kLooksUpIn<prog::TMsg>);
static_assert(!kLooksUp<int> && !kLooksUp<int32_t> && !kLooksUp<uint8_t> && !kLooksUp<long>);
static_assert(!kLooksUpIn<int> && !kLooksUpIn<int32_t>);

// Walks kMessageNames and checks four things: every number is unique, every name is unique,
// numbers rise strictly, and both languages have a text for each number.
TEST(ProgramMessages, EveryNameHasATextInBothLanguagesAndANumberOfItsOwn) {
    std::set<int32_t> numbers;
    std::set<std::string_view> names;
    // Starting at -1 lets a message numbered 0 pass the ordering check.
    int32_t previous = -1;
    for (const prog::TMsgName& m : prog::kMessageNames) {
        EXPECT_TRUE(numbers.insert(m.number).second) << m.name << ": " << m.number << " has another name";
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_GT(m.number, previous) << m.name << ": out of number order";
        previous = m.number;
        EXPECT_NE(MessageText(prog::kLangRussian, m.number), "") << m.name << " = " << m.number;
        EXPECT_NE(MessageText(prog::kLangEnglish, m.number), "") << m.name << " = " << m.number;
    }
}

// Checks the other direction: any number from 0 to 9999 with a text in either language must appear
// among the names. Together with the previous test, names and texts correspond one to one in that
// range.
TEST(ProgramMessages, EveryRowOfTheTableHasAName) {
    std::set<int32_t> named;
    for (const prog::TMsgName& m : prog::kMessageNames) named.insert(m.number);
    for (int32_t number = 0; number < 10000; ++number) {
        if (MessageText(prog::kLangRussian, number).empty() && MessageText(prog::kLangEnglish, number).empty()) continue;
        EXPECT_TRUE(named.count(number)) << "message " << number << " has no name in MessageNumbers.h";
    }
}

struct MessageCase {
    int32_t number;
    const char* ru;
    const char* en;
};

// Texts are compared exactly, blanks included. Message 62 ends with a blank and 63 starts with one
// so that a file name can sit between them. Message 70's Russian text keeps two blanks after its
// prefix.
TEST(ProgramMessages, TextsInBothLanguagesKeepTheirBlanksAndQuotes) {
    const MessageCase cases[] = {
        {0, "дБ", "dB"},
        {4, "ПЛИС DEM перегрета!!! ПЛИС будет сброшена!!!", "EPLD \"DEM\" is overheat!!! EPLD will be reseted!!!"},
        {12, "E12 В поле ничего не введено или введено недопустимое значение!", "E12 Device service is not started!"},
        {62, "E62 Файл ", "File "},
        {63, " не найден! Для корректной работы программы необходимо наличие данного файла!",
         " not found! For correct work of the program presence of the given file is necessary!"},
        {70, "E70  не найден!", " not found!"},
        {135,
         "E135 Выделенная полоса на графике в режиме \"Грубо\" превышает 5200 КГц. Для перехода в режим точно "
         "необходимо уменьшить полосу!",
         "E135 Selected range in crude mode is higher than 5200 kHz! You must decrease the range!"},
        {144, "E144 Необходимо сохранить файл!", "E144 You must save file!"},
    };
    TStringsClass strings;
    EXPECT_EQ(strings.Language, prog::kLangRussian);  // a new object speaks Russian
    // The same object is switched between languages, so GetStringByNum must read Language on every
    // call rather than once.
    for (const MessageCase& c : cases) {
        strings.Language = prog::kLangRussian;
        EXPECT_EQ(strings.GetStringByNum(c.number), c.ru) << c.number;
        strings.Language = prog::kLangEnglish;
        EXPECT_EQ(strings.GetStringByNum(c.number), c.en) << c.number;
    }
}

// 185 lies beyond the 145-entry table yet still starts with its prefix in both languages. A length
// above 8 rules out a text that is little more than the prefix.
TEST(ProgramMessages, StartUpMessagesHaveTextsInBothLanguages) {
    for (const int32_t number : {51, 52, 185}) {
        for (const uint8_t language : {prog::kLangRussian, prog::kLangEnglish}) {
            const std::string text(MessageText(language, number));
            EXPECT_EQ(text.rfind("E" + std::to_string(number) + " ", 0), 0u) << text;
            EXPECT_GT(text.size(), 8u);
        }
        EXPECT_NE(MessageText(prog::kLangRussian, number), MessageText(prog::kLangEnglish, number));
    }
}

TEST(ProgramMessages, BoardMessagesFrom186HaveTextsInBothLanguages) {
    for (const int32_t number : {186, 187, 188, 189}) {
        for (const uint8_t language : {prog::kLangRussian, prog::kLangEnglish}) {
            const std::string text(MessageText(language, number));
            // 188 continues 187 after a file name; the others start with their number.
            if (number == 188)
                EXPECT_EQ(text.front(), ' ') << text;
            else
                EXPECT_EQ(text.rfind("E" + std::to_string(number) + " ", 0), 0u) << text;
            EXPECT_GT(text.size(), 8u);
        }
        EXPECT_NE(MessageText(prog::kLangRussian, number), MessageText(prog::kLangEnglish, number));
    }
}

// Gaps inside the table, numbers around the later ranges and the int32 extremes must all give an
// empty text, never a read outside the tables.
TEST(ProgramMessages, LookUpIsBoundsCheckedAndEmptyWithoutText) {
    for (const uint8_t language : {prog::kLangRussian, prog::kLangEnglish}) {
        for (const int32_t number : {26, 36, 47, 60, 131, 134})  // inside the table, no text
            EXPECT_EQ(MessageText(language, number), "") << number;
        for (const int32_t number : {-1, 145, 184, 199, 1000, INT32_MIN, INT32_MAX})
            EXPECT_EQ(MessageText(language, number), "") << number;
    }
    TStringsClass strings;
    strings.Language = 2;  // no table at all
    EXPECT_EQ(strings.GetStringByNum(0), "");
    EXPECT_EQ(strings.GetStringByNum(185), "");
    // With 145 entries, the table indices run 0..144, which is why 145 itself is empty above.
    EXPECT_EQ(prog::RuStrings.size(), 145u);
    EXPECT_EQ(prog::EnStrings[61], "E61 Inside error!");
}

// ProgramMessage falls back to Russian when there is no strings object and when the object's
// language has no table.
TEST(ProgramMessages, TheProgramsLookUpSpeaksRussianUntilALanguageIsKnown) {
    TStringsClass english;
    english.Language = prog::kLangEnglish;
    TStringsClass russian;
    TStringsClass unknown;
    unknown.Language = 2;
    struct Case {
        const char* name;
        TStringsClass* strings;
        const char* text;  // of kMsgMustSave
    };
    const Case cases[] = {
        {"no language object yet", nullptr, "E144 Необходимо сохранить файл!"},
        {"Russian", &russian, "E144 Необходимо сохранить файл!"},
        {"English", &english, "E144 You must save file!"},
        {"a language without a table", &unknown, "E144 Необходимо сохранить файл!"},
    };
    // The program-wide pointer is saved and restored. Because the loop uses only EXPECT, the
    // restore is always reached.
    TStringsClass* const before = prog::StringsObject;
    for (const Case& c : cases) {
        EXPECT_EQ(prog::ProgramMessage(c.strings, prog::kMsgMustSave), c.text) << c.name;
        // The one-argument form follows the program-wide object.
        prog::StringsObject = c.strings;
        EXPECT_EQ(prog::ProgramMessage(prog::kMsgMustSave), c.text) << c.name;
    }
    prog::StringsObject = before;
    // A number without a text stays empty in every language.
    EXPECT_EQ(prog::ProgramMessage(nullptr, static_cast<prog::TMsg>(26)), "");
    EXPECT_EQ(prog::ProgramMessage(&english, static_cast<prog::TMsg>(1000)), "");
}

// Without a language argument, BoxTitle and BoxButtonText read the language of StringsObject at
// each call.
TEST(ProgramMessages, BoxTitlesAndButtonsSpeakTheInterfaceLanguage) {
    TStringsClass strings;
    // Saved because the test points the program-wide object at a local; it is restored before the
    // local goes out of scope.
    TStringsClass* const before = prog::StringsObject;
    prog::StringsObject = &strings;
    strings.Language = prog::kLangEnglish;
    EXPECT_EQ(prog::BoxTitle(prog::TMsgIcon::Error), "Error");
    EXPECT_EQ(prog::BoxTitle(prog::TMsgIcon::Question), "Confirm");
    EXPECT_EQ(prog::BoxButtonText(prog::TMsgAnswer::Cancel), "Cancel");
    strings.Language = prog::kLangRussian;
    EXPECT_EQ(prog::BoxTitle(prog::TMsgIcon::Warning), "Предупреждение");
    EXPECT_EQ(prog::BoxTitle(prog::TMsgIcon::Information), "Информация");
    EXPECT_EQ(prog::BoxButtonText(prog::TMsgAnswer::Yes), "Да");
    EXPECT_EQ(prog::BoxButtonText(prog::TMsgAnswer::No), "Нет");
    EXPECT_EQ(prog::BoxButtonText(prog::TMsgAnswer::Ok), "ОК");
    // A box of a language of its own, whatever the interface's; one without a table is Russian, as
    // its text is (ProgramMessage), never a box with an empty title and buttons.
    EXPECT_EQ(prog::BoxTitle(prog::TMsgIcon::Warning, prog::kLangEnglish), "Warning");
    EXPECT_EQ(prog::BoxButtonText(prog::TMsgAnswer::No, prog::kLangEnglish), "No");
    // An unknown language, set on the object or passed as 7, falls back to Russian, the same
    // fallback ProgramMessage uses.
    strings.Language = 2;
    EXPECT_EQ(prog::BoxTitle(prog::TMsgIcon::Error), "Ошибка");
    EXPECT_EQ(prog::BoxButtonText(prog::TMsgAnswer::Ok), "ОК");
    EXPECT_EQ(prog::BoxTitle(prog::TMsgIcon::Question, 7), "Подтверждение");
    EXPECT_EQ(prog::BoxButtonText(prog::TMsgAnswer::Cancel), "Отмена");
    prog::StringsObject = nullptr;  // before the strings object exists: Russian
    EXPECT_EQ(prog::BoxTitle(prog::TMsgIcon::Error), "Ошибка");
    prog::StringsObject = before;
}

TEST(ProgramMessages, MainWindowCaption) {
    // The first argument is the language (0 Russian, 1 English, anything else no caption). The
    // second chooses the form of the name, as these cases show. Device and slot are written in
    // decimal up to 255.
    EXPECT_EQ(prog::MainFormCaption(1, 19, 0, 5), "ZANDO-M1 TDMA (1CH)  Dev.№ 0 / Slot № 5  v1.00");
    EXPECT_EQ(prog::MainFormCaption(0, 18, 2, 3), "ЗАНДО-Е МДВР (1К)  Dev.№ 2 / Slot № 3  v1.00");
    EXPECT_EQ(prog::MainFormCaption(0, 16, 255, 255), "ЗАНДО-М МДВР (1К)  Dev.№ 255 / Slot № 255  v1.00");
    EXPECT_EQ(prog::MainFormCaption(1, 7, 1, 1), "ZANDO TDMA (1CH)  Dev.№ 1 / Slot № 1  v1.00");
    EXPECT_FALSE(prog::MainFormCaption(2, 18, 0, 0).has_value());
}

}  // namespace
