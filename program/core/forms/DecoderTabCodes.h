// The decoder tab's texts and list codes: what the tab shows of the decoder object's fields
// (DecoderTabView) and how the tab's texts are stored back into them (StoreDecoderTab), with the
// hexadecimal key filter of the scrambler edits. Pure functions of their arguments; no Qt.
//
// List codes: decoder type, unique-word speed, scrambler type, DVB-RCS packet size and order are
// the list index; the DVB-RCS rate list holds the codes 1, 2, 3, 4, 6 ("1/2" .. "6/7") at indexes
// 0..4. Decimal edits take at most the digits their field can hold; a text that is no integer or
// a value above the field's largest is refused rather than cut.
#ifndef PROGRAM_CORE_DECODERTABCODES_H
#define PROGRAM_CORE_DECODERTABCODES_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/FieldKeys.h"
#include "board/DecoderUnit.h"
#include "limits/DecoderTabLimits.h"
#include "text/MessageNumbers.h"

namespace prog {

// The list index of a rate code; nothing for a code the list does not hold.
std::optional<int> DvbRateIndex(uint8_t code);
// The rate code of a list index; nothing for an index outside 0..4.
std::optional<uint8_t> DvbRateCode(int index);

// The hexadecimal edits' key filter: '0'..'9', 'A'..'F', 'a'..'f' are taken; every other
// character is refused (warning box kMsgHexOnly).
TKeyVerdict HexFieldKey(char32_t ch);
// The decimal edits' key filter: '0'..'9' are taken; every other character is dropped without a
// message.
TKeyVerdict DecimalFieldKey(char32_t ch);

// A scrambler word as the tab shows it: upper-case hexadecimal, at least 5 digits ("0001F").
std::string HexFieldText(uint32_t value);
// A scrambler edit's text as its field takes it: MyHexToDec, which reads any text, kept to the
// 24 bits the decoder takes (kScramblerWordMask): "FFFFFFFF" gives 0xFFFFFF.
uint32_t HexFieldValue(std::string_view text);
// A decimal field as the tab shows it.
std::string DecimalFieldText(uint32_t value);

// A decimal edit's text read for a field whose largest value is `max`.
struct TDecimalRead {
    enum class TResult { Ok, NotInteger, TooLarge } Result = TResult::NotInteger;
    uint32_t Value = 0;
};
// Ok for 1 to 10 decimal digits (nothing else, no blanks or sign) of a value up to max.
TDecimalRead ReadDecimal(std::string_view text, uint32_t max);

// The tab's contents. Lists: the index (-1: no item). Check boxes: checked, unchecked, or
// nothing (a flag value other than 0 and 1: the box stays as it is).
struct TDecoderTabTexts {
    struct TWord {
        int Speed = -1;
        std::string PacketSize, AddPol, AddSet, Shift, InfPol, InfSet;
    };
    int DecoderType = -1;  // ComboBox5 and the page of Notebook1
    std::string OutPacketSize;
    std::optional<bool> ABBA, SpectrInv;  // both pages' boxes
    int InfScrType = -1;
    TWord Word1, Word2;
    std::optional<bool> SSKInv, SSKTail;
    std::string SSKAddres, SSKLen;
    int DvbPacketSize = -1;
    int DvbRate = -1;  // an unknown rate code: -1 (the list keeps its item)
    int DvbOrder = -1;
};

// What the tab shows of the decoder's fields.
TDecoderTabTexts DecoderTabView(const TDecoderClass& decoder);

// The decimal edits of the tab, each named in a refusal by its panel (or page) and its label.
enum class TDecoderField : uint8_t {
    None,
    OutPacketSize,    // common settings: output packet size
    Word1PacketSize,  // unique word 1: packet size
    Word1Shift,       // unique word 1: inf. scrambler set shift
    Word2PacketSize,
    Word2Shift,
    SSKAddres,        // the SSK page: address
    SSKLen,           // the SSK page: length
};

// The field as the tab labels it in `language`, "<panel>: <label>" ("Unique word 1: Packet
// size"); empty for None and for a language other than 0 and 1.
std::string DecoderFieldName(TDecoderField field, uint8_t language);

struct TStoreResult {
    bool Ok = true;
    TDecimalRead::TResult Failure = TDecimalRead::TResult::Ok;
    uint32_t Max = 0;  // TooLarge: the field's largest value
    TDecoderField Field = TDecoderField::None;  // the field refused
};

// Stores the tab's texts into the decoder's fields in the tab's reading order (OutPacketSize,
// scrambler type, unique word 1, unique word 2, SSK, DVB-RCS), each as soon as it is read. The
// first decimal text that is refused stops the reading: the fields before it stay stored, the
// rest keep their values. DecoderType, ABBA and SpectrInv are not read: their controls store
// them at once. A list without an item (-1) leaves its field as it is.
TStoreResult StoreDecoderTab(const TDecoderTabTexts& tab, TDecoderClass& decoder);

// The box text for a refused decimal text (kMsgFieldValue, or kMsgValueTooLarge with the largest
// value), in the program's language; a known field follows on a line of its own (kMsgFieldName and
// its name).
std::string StoreFailureText(const TStoreResult& result);

}  // namespace prog

#endif
