// The decoder tab's texts and codes: the DVB-RCS rate list, the hexadecimal key filter, the
// decimal texts against their fields' widths, what the tab shows of the decoder's fields and the
// order in which an apply stores them (a refused text stops the reading there).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/DecoderTabCodes.h"
#include "board/DecoderUnit.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoHWClass.h"
#include "program_test_support.h"

namespace {

using namespace prog;

// Each case checks both directions, so indexes 0 to 4 and codes 1, 2, 3, 4 and 6 map one to one;
// index 4 stands for code 6, since code 5 has no place in the list.
TEST(DecoderTabCodes, TheRateListHoldsItsCodesAndNeverFive) {
    const struct {
        int index;
        uint8_t code;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(DvbRateCode(c.index), c.code) << c.index;
        EXPECT_EQ(DvbRateIndex(c.code), c.index) << int(c.code);
    }
    // Codes outside the list and indexes outside 0 to 4 give an empty optional, not a clamped
    // neighbour.
    for (uint8_t code : {0, 5, 7, 255}) EXPECT_FALSE(DvbRateIndex(code).has_value()) << int(code);
    for (int index : {-1, 5, 100}) EXPECT_FALSE(DvbRateCode(index).has_value()) << index;
}

// Only ASCII 0-9, A-F and a-f are taken. The characters right beside those ranges ('/', ':', '@',
// '`', 'G', 'g'), control codes, a Cyrillic letter and a fullwidth zero are refused, so the check
// does not follow locale or Unicode digit classes.
TEST(DecoderTabCodes, TheHexFilterTakesHexDigitsOnly) {
    for (char32_t ch : {U'0', U'9', U'A', U'F', U'a', U'f'})
        EXPECT_EQ(HexFieldKey(ch), TKeyVerdict::Take) << static_cast<uint32_t>(ch);
    for (char32_t ch : {U'G', U'g', U'x', U' ', U'-', U'/', U':', U'@', U'`', char32_t{3}, char32_t{22}, U'Ф', U'０'})
        EXPECT_EQ(HexFieldKey(ch), TKeyVerdict::Refuse) << static_cast<uint32_t>(ch);
}

// Unlike the hex filter, non-digits here are dropped rather than refused. Signs, a point, an
// Arabic-Indic digit and a fullwidth zero are dropped too, so only ASCII 0-9 pass.
TEST(DecoderTabCodes, TheDecimalFilterTakesDigitsAndDropsTheRest) {
    for (char32_t ch : {U'0', U'5', U'9'})
        EXPECT_EQ(DecimalFieldKey(ch), TKeyVerdict::Take) << static_cast<uint32_t>(ch);
    for (char32_t ch : {U'A', U'a', U'-', U'+', U'.', U' ', U'/', U':', U'Ф', U'٣', U'０'})
        EXPECT_EQ(DecimalFieldKey(ch), TKeyVerdict::Drop) << static_cast<uint32_t>(ch);
}

// Short values are padded with leading zeros to five upper-case digits. Wider values are shown
// whole: 0xFFFFFFFF gives eight digits and nothing is cut.
TEST(DecoderTabCodes, ScramblerWordsShowAtLeastFiveUpperCaseDigits) {
    EXPECT_EQ(HexFieldText(0x1F), "0001F");
    EXPECT_EQ(HexFieldText(0), "00000");
    EXPECT_EQ(HexFieldText(0xABCDE), "ABCDE");
    EXPECT_EQ(HexFieldText(0xFFFFFFFFu), "FFFFFFFF");
}

// Leading zeros are accepted ("00042" reads 42), and max itself is allowed ("255" against 255). A
// parsed value above max is TooLarge, never clipped. Empty text, a leading space, a sign or a
// trailing letter is NotInteger. An eleven-digit text past the 32-bit range is NotInteger, while
// 4294967296, just past 0xFFFFFFFF, is TooLarge.
TEST(DecoderTabCodes, DecimalTextsAreRefusedRatherThanCut) {
    using R = TDecimalRead::TResult;
    const struct {
        const char* text;
        uint32_t max;
        R result;
        uint32_t value;
    } cases[] = {
        {"0", 255, R::Ok, 0},          {"255", 255, R::Ok, 255},     {"256", 255, R::TooLarge, 0},
        {"999", 255, R::TooLarge, 0},  {"65535", 0xFFFF, R::Ok, 65535}, {"65536", 0xFFFF, R::TooLarge, 0},
        {"00042", 0xFFFF, R::Ok, 42},  {"", 255, R::NotInteger, 0},  {" 1", 255, R::NotInteger, 0},
        {"-1", 255, R::NotInteger, 0}, {"1a", 255, R::NotInteger, 0}, {"99999999999", 0xFFFFFFFFu, R::NotInteger, 0},
        {"4294967295", 0xFFFFFFFFu, R::Ok, 0xFFFFFFFFu}, {"4294967296", 0xFFFFFFFFu, R::TooLarge, 0},
    };
    for (const auto& c : cases) {
        const TDecimalRead read = ReadDecimal(c.text, c.max);
        EXPECT_EQ(read.Result, c.result) << '"' << c.text << '"';
        // Value is compared only on Ok; no claim is made about it after a refusal.
        if (c.result == R::Ok) {
            EXPECT_EQ(read.Value, c.value) << c.text;
        }
    }
}

// A board object that is never opened: the codes touch no register.
class DecoderTab : public program_test::ProgramTest {
protected:
    // Releases the decoder before the board it was built from, the reverse of construction.
    void TearDown() override {
        decoderObject.reset();
        boardObject.reset();
        ProgramTest::TearDown();
    }
    // Declaration order matters: each reference binds to the member declared above it, and the
    // decoder is built from the board reference.
    std::unique_ptr<TZandoHWClass> boardObject = std::make_unique<TZandoHWClass>();
    TZandoHWClass& board = *boardObject;
    std::unique_ptr<TDecoderClass> decoderObject = std::make_unique<TDecoderClass>(board);
    TDecoderClass& decoder = *decoderObject;
};

// The view turns fields into combo indexes, check states and texts. A value with no widget state
// (SpectrInv 2, word 2 speed 5, DVB-RCS packet size 12, rate code 5, order 2) shows as empty or -1
// and does not pick some other entry.
TEST_F(DecoderTab, TheViewShowsTheFieldsAndLeavesUnknownValuesAlone) {
    decoder.DecoderType = kDecoderDVB_RCS;
    decoder.ABBA = 1;
    decoder.SpectrInv = 2;  // no box state stands for it
    decoder.OutPacketSize = 188;
    decoder.UWord_1 = {1, 1024, 0x1F, 0xABCDE, 200, 0x3, 0x12345};
    decoder.UWord_2.Speed = 5;
    decoder.SSK = {0, 1, 4321, 65000};
    decoder.DVB_RCS = {11, 6, 1};
    const TDecoderTabTexts t = DecoderTabView(decoder);
    EXPECT_EQ(t.DecoderType, 2);
    EXPECT_EQ(t.ABBA, true) << "both sub-channel swap boxes checked";
    EXPECT_FALSE(t.SpectrInv.has_value());
    EXPECT_EQ(t.OutPacketSize, "188");
    EXPECT_EQ(t.Word1.Speed, 1);
    EXPECT_EQ(t.Word1.PacketSize, "1024");
    EXPECT_EQ(t.Word1.AddPol, "0001F");
    EXPECT_EQ(t.Word1.AddSet, "ABCDE");
    EXPECT_EQ(t.Word1.Shift, "200");
    EXPECT_EQ(t.Word1.InfPol, "00003");
    EXPECT_EQ(t.Word1.InfSet, "12345");
    EXPECT_EQ(t.Word2.Speed, -1);
    EXPECT_EQ(t.SSKInv, false);
    EXPECT_EQ(t.SSKTail, true);
    EXPECT_EQ(t.SSKAddres, "4321");
    EXPECT_EQ(t.SSKLen, "65000");
    EXPECT_EQ(t.DvbPacketSize, 11);
    // Rate code 6 is index 4 of the rate list tested above.
    EXPECT_EQ(t.DvbRate, 4) << "6 shows as 6/7";
    EXPECT_EQ(t.DvbOrder, 1);
    decoder.DVB_RCS = {12, 5, 2};
    const TDecoderTabTexts u = DecoderTabView(decoder);
    EXPECT_EQ(u.DvbPacketSize, -1);
    EXPECT_EQ(u.DvbRate, -1);
    EXPECT_EQ(u.DvbOrder, -1);
}

// A view stored into a fresh decoder on the same board gives back every field it covers. The rate
// makes the trip 6 to index 4 and back to 6.
TEST_F(DecoderTab, StoringTheViewGivesTheSameFields) {
    decoder.OutPacketSize = 188;
    decoder.Inf_SCR_Type = 1;
    decoder.UWord_1 = {1, 1024, 0x1F, 0xABCDE, 200, 0x3, 0x12345};
    decoder.UWord_2 = {0, 77, 0xFFFFF, 0x1, 7, 0x2, 0x4};
    decoder.SSK = {1, 0, 4321, 65000};
    decoder.DVB_RCS = {7, 6, 1};
    TDecoderClass copy(board);
    const TStoreResult r = StoreDecoderTab(DecoderTabView(decoder), copy);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(copy.OutPacketSize, 188);
    EXPECT_EQ(copy.Inf_SCR_Type, 1);
    // Pointer pairs let one set of checks cover both unique words.
    for (auto [a, b] : {std::pair{&decoder.UWord_1, &copy.UWord_1}, std::pair{&decoder.UWord_2, &copy.UWord_2}}) {
        EXPECT_EQ(a->Speed, b->Speed);
        EXPECT_EQ(a->PacketSize, b->PacketSize);
        EXPECT_EQ(a->ADD_SCR_IQ_Pol, b->ADD_SCR_IQ_Pol);
        EXPECT_EQ(a->ADD_SCR_IQ_Set, b->ADD_SCR_IQ_Set);
        EXPECT_EQ(a->INF_SCR_Set_Shift, b->INF_SCR_Set_Shift);
        EXPECT_EQ(a->Inf_SCR_Pol, b->Inf_SCR_Pol);
        EXPECT_EQ(a->Inf_SCR_Set, b->Inf_SCR_Set);
    }
    EXPECT_EQ(copy.SSK.Inv, 1);
    EXPECT_EQ(copy.SSK.Tail, 0);
    EXPECT_EQ(copy.SSK.Addres, 4321u);
    EXPECT_EQ(copy.SSK.Len, 65000u);
    EXPECT_EQ(copy.DVB_RCS.PacketSize, 7);
    EXPECT_EQ(copy.DVB_RCS.Speed, 6) << "6/7 stores 6, never 5";
    EXPECT_EQ(copy.DVB_RCS.Order, 1);
}

// Each case breaks one text. The fields read before it keep their stored values, and those after
// it keep the fresh decoder's zeros. Word 2 reads its shift before its size, which is why W2Shift
// comes before W2Size.
TEST_F(DecoderTab, ARefusedTextStopsTheReadingWhereItStands) {
    // Each case breaks one decimal text; the fields read before it are stored, the rest not.
    enum Field { Out, W1Size, W1Shift, W2Shift, W2Size, Addres, Len };
    const struct {
        Field broken;
        const char* text;
        TDecimalRead::TResult failure;
        uint32_t max;
    } cases[] = {
        {Out, "", TDecimalRead::TResult::NotInteger, 0},
        {W1Size, "70000", TDecimalRead::TResult::TooLarge, 0xFFFF},
        {W1Shift, "300", TDecimalRead::TResult::TooLarge, 0xFF},
        {W2Shift, "", TDecimalRead::TResult::NotInteger, 0},
        {W2Size, "", TDecimalRead::TResult::NotInteger, 0},
        {Addres, "", TDecimalRead::TResult::NotInteger, 0},
        {Len, "x", TDecimalRead::TResult::NotInteger, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.broken));
        TDecoderTabTexts t;
        t.OutPacketSize = "10";
        t.InfScrType = 1;
        t.Word1 = {1, "11", "A", "B", "12", "C", "D"};
        t.Word2 = {1, "13", "E", "F", "14", "1A", "1B"};
        t.SSKInv = true;
        t.SSKTail = true;
        t.SSKAddres = "15";
        t.SSKLen = "16";
        t.DvbPacketSize = 3;
        t.DvbRate = 4;
        t.DvbOrder = 1;
        // The array follows the Field enum, because c.broken both indexes it and is compared with
        // > below.
        std::string* texts[] = {&t.OutPacketSize, &t.Word1.PacketSize, &t.Word1.Shift, &t.Word2.Shift,
                                &t.Word2.PacketSize, &t.SSKAddres, &t.SSKLen};
        *texts[c.broken] = c.text;
        TDecoderClass d(board);
        const TStoreResult r = StoreDecoderTab(t, d);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Failure, c.failure);
        // Max carries the bound the text went past: 0xFFFF for a packet size, 0xFF for a shift.
        if (c.failure == TDecimalRead::TResult::TooLarge) {
            EXPECT_EQ(r.Max, c.max);
        }
        // Reading order: Out, type, word 1 (speed, size, add. words, shift, inf. words), word 2
        // (speed, shift, inf. words, size, add. words), SSK flags, address, length, DVB-RCS.
        EXPECT_EQ(d.OutPacketSize, c.broken > Out ? 10 : 0);
        EXPECT_EQ(d.Inf_SCR_Type, c.broken > Out ? 1 : 0);
        EXPECT_EQ(d.UWord_1.PacketSize, c.broken > W1Size ? 11 : 0);
        EXPECT_EQ(d.UWord_1.ADD_SCR_IQ_Pol, c.broken > W1Size ? 0xAu : 0u);
        EXPECT_EQ(d.UWord_1.INF_SCR_Set_Shift, c.broken > W1Shift ? 12 : 0);
        EXPECT_EQ(d.UWord_1.Inf_SCR_Set, c.broken > W1Shift ? 0xDu : 0u);
        EXPECT_EQ(d.UWord_2.Speed, c.broken > W1Shift ? 1 : 0);
        EXPECT_EQ(d.UWord_2.INF_SCR_Set_Shift, c.broken > W2Shift ? 14 : 0);
        EXPECT_EQ(d.UWord_2.Inf_SCR_Pol, c.broken > W2Shift ? 0x1Au : 0u);
        EXPECT_EQ(d.UWord_2.PacketSize, c.broken > W2Size ? 13 : 0);
        EXPECT_EQ(d.UWord_2.ADD_SCR_IQ_Set, c.broken > W2Size ? 0xFu : 0u);
        EXPECT_EQ(d.SSK.Inv, c.broken > W2Size ? 1 : 0);
        EXPECT_EQ(d.SSK.Addres, c.broken > Addres ? 15u : 0u);
        // The length is the last decimal text, so it is either the broken one or past an earlier
        // refusal; in no case is it stored.
        EXPECT_EQ(d.SSK.Len, 0u);
        EXPECT_EQ(d.DVB_RCS.Speed, 0) << "nothing after the refusal";
    }
}

// StringsObject is a global; it points at a local here and is cleared at the end, so no later test
// sees the destroyed object.
TEST(DecoderTabCodes, TheRefusalTextNamesTheLargestValue) {
    TStringsClass strings;
    strings.Language = kLangEnglish;
    StringsObject = &strings;
    TStoreResult tooLarge{false, TDecimalRead::TResult::TooLarge, 255};
    // For TooLarge the text is the language's message, a space, then the largest value; with no
    // field given, no field line follows.
    EXPECT_EQ(StoreFailureText(tooLarge), std::string(MessageText(kLangEnglish, kMsgValueTooLarge)) + " 255");
    TStoreResult empty{false, TDecimalRead::TResult::NotInteger, 0};
    EXPECT_EQ(StoreFailureText(empty), "E25 Unknown symbol in field!");
    StringsObject = nullptr;
}

// A refusal names the field it came from, by its panel (or decoder page) and label, in the
// program's language.
TEST_F(DecoderTab, TheRefusalTextNamesTheField) {
    // The language is read from the strings object on each call, so changing strings.Language
    // between cases switches the text.
    TStringsClass strings;
    StringsObject = &strings;
    const struct {
        uint8_t language;
        TStoreResult result;
        const char* text;
    } cases[] = {
        {kLangEnglish, {false, TDecimalRead::TResult::TooLarge, 255, TDecoderField::Word2Shift},
         "E235 The value does not fit its field! The largest value allowed: 255\nField: Unique word 2: Inf. scrambler set shift"},
        {kLangRussian, {false, TDecimalRead::TResult::TooLarge, 9999, TDecoderField::SSKAddres},
         "E235 Значение не помещается в поле! Наибольшее допустимое значение: 9999\nПоле: ССК 1/2 К=36 ФМ2: Адрес"},
        {kLangEnglish, {false, TDecimalRead::TResult::NotInteger, 0, TDecoderField::OutPacketSize},
         "E25 Unknown symbol in field!\nField: Common options: Output packet size"},
    };
    // A result with a field adds a second line: "Field:", then the panel or decoder page, a colon
    // and the label.
    for (const auto& c : cases) {
        strings.Language = c.language;
        EXPECT_EQ(StoreFailureText(c.result), c.text);
    }
    // The tab's reading names the first field it refuses.
    TDecoderTabTexts t = DecoderTabView(decoder);
    t.Word1.PacketSize = "70000";
    TDecoderClass d(board);
    EXPECT_EQ(StoreDecoderTab(t, d).Field, TDecoderField::Word1PacketSize);
    StringsObject = nullptr;
}

}  // namespace
