/*
 * Maps the decoder object's fields to the decoder tab's texts and back. DecoderTabView formats
 * each field for its control and turns values a list or check box cannot show into -1 or nothing.
 * StoreDecoderTab reads the texts back through one TReader and writes each field as soon as it is
 * read. The first refused decimal text stops every later read of that reader. The refusal's field
 * and limit travel in a TStoreResult, which StoreFailureText turns into a message carrying the
 * field's translated name from DecoderFieldName.
 */
#include "forms/DecoderTabCodes.h"

#include <cstdio>

#include "board/BitClassUnit.h"
#include "text/StringsClassUnit.h"
#include "text/Translations.h"

namespace prog {

namespace {

// Only 0 and 1 map to a check state; any other byte gives nothing, so the box is left as it is.
std::optional<bool> Flag(uint8_t value) {
    if (value == 0) return false;
    if (value == 1) return true;
    return std::nullopt;
}

// Reads the texts one after another; the first refusal ends the reading.
class TReader {
public:
    bool Decimal(const std::string& text, uint32_t max, TDecoderField name, uint32_t* out) {
        // Once a refusal is stored, every later call returns false at once without reading, so the
        // result keeps the first failing field.
        if (!result_.Ok) return false;
        const TDecimalRead read = ReadDecimal(text, max);
        if (read.Result != TDecimalRead::TResult::Ok) {
            // Keeps the failure kind, the field's largest value (which the TooLarge message shows)
            // and the field that failed.
            result_ = {false, read.Result, max, name};
            return false;
        }
        *out = read.Value;
        return true;
    }
    // Writes straight into the field only on success, so a refused field keeps its old value; the
    // cast comes after ReadDecimal has held the value to max.
    template <class Field>
    bool Into(const std::string& text, uint32_t max, TDecoderField name, Field& field) {
        uint32_t value = 0;
        if (!Decimal(text, max, name, &value)) return false;
        field = static_cast<Field>(value);
        return true;
    }
    const TStoreResult& Result() const { return result_; }

private:
    // Starts with TStoreResult's defaults (Ok), so a reader that refuses nothing reports success.
    TStoreResult result_;
};

// An index of -1 (no item) leaves the field unchanged; 0 and up are stored as they are.
template <class Field>
void FromList(int index, Field& field) {
    if (index >= 0) field = static_cast<Field>(index);
}

}  // namespace

// Linear search; the first position holding the code is the list index.
std::optional<int> DvbRateIndex(uint8_t code) {
    for (size_t i = 0; i < kDvbRateCodes.size(); ++i)
        if (kDvbRateCodes[i] == code) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<uint8_t> DvbRateCode(int index) {
    // The bounds check comes before the cast to size_t, so -1 gives nothing instead of wrapping to
    // a huge index.
    if (index < 0 || index >= static_cast<int>(kDvbRateCodes.size())) return std::nullopt;
    return kDvbRateCodes[static_cast<size_t>(index)];
}

// Hex edits refuse with a message, while decimal edits drop a wrong key silently.
TKeyVerdict HexFieldKey(char32_t ch) {
    return IsHexDigitChar(ch) ? TKeyVerdict::Take : TKeyVerdict::Refuse;
}

TKeyVerdict DecimalFieldKey(char32_t ch) {
    return IsDigitChar(ch) ? TKeyVerdict::Take : TKeyVerdict::Drop;
}

uint32_t HexFieldValue(std::string_view text) {
    // The field keeps what the decoder takes of the word, so that Enter shows the word in force.
    return static_cast<uint32_t>(TBitClass().MyHexToDec(text)) & kScramblerWordMask;
}

std::string DecimalFieldText(uint32_t value) {
    // 16 bytes hold the longest uint32 (10 digits) and its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return text;
}

std::string HexFieldText(uint32_t value) {
    char text[16];
    // The width pads but never cuts: 0x1F gives "0001F", 0x123456 gives "123456".
    std::snprintf(text, sizeof text, "%05X", static_cast<unsigned>(value));
    return text;
}

TDecimalRead ReadDecimal(std::string_view text, uint32_t max) {
    TDecimalRead read;
    // Empty or longer than 10 characters keeps the default NotInteger; the length cap keeps the
    // sum within uint64, since 9999999999 fits.
    if (text.empty() || text.size() > 10) return read;
    uint64_t value = 0;
    for (char ch : text) {
        // Any non-digit, a sign or blank included, ends with NotInteger; leading zeros pass, so
        // "007" reads as 7.
        if (ch < '0' || ch > '9') return read;
        value = value * 10 + static_cast<uint64_t>(ch - '0');
    }
    // Example: "4294967296" with max 4294967295 accumulates without overflow and is TooLarge
    // rather than wrapped to 0.
    if (value > max) {
        read.Result = TDecimalRead::TResult::TooLarge;
        return read;
    }
    read.Result = TDecimalRead::TResult::Ok;
    read.Value = static_cast<uint32_t>(value);
    return read;
}

TDecoderTabTexts DecoderTabView(const TDecoderClass& d) {
    TDecoderTabTexts t;
    // A value outside a list's range becomes -1, so the list shows no item rather than a wrong
    // one.
    t.DecoderType = d.DecoderType <= kDecoderDVB_RCS ? d.DecoderType : -1;
    t.OutPacketSize = DecimalFieldText(d.OutPacketSize);
    t.ABBA = Flag(d.ABBA);
    t.SpectrInv = Flag(d.SpectrInv);
    t.InfScrType = d.Inf_SCR_Type <= 1 ? d.Inf_SCR_Type : -1;
    auto word = [](const TDecoderClass::TUWord& w) {
        TDecoderTabTexts::TWord out;
        out.Speed = w.Speed <= 1 ? w.Speed : -1;
        out.PacketSize = DecimalFieldText(w.PacketSize);
        out.AddPol = HexFieldText(w.ADD_SCR_IQ_Pol);
        out.AddSet = HexFieldText(w.ADD_SCR_IQ_Set);
        out.Shift = DecimalFieldText(w.INF_SCR_Set_Shift);
        out.InfPol = HexFieldText(w.Inf_SCR_Pol);
        out.InfSet = HexFieldText(w.Inf_SCR_Set);
        return out;
    };
    t.Word1 = word(d.UWord_1);
    t.Word2 = word(d.UWord_2);
    t.SSKInv = Flag(d.SSK.Inv);
    t.SSKTail = Flag(d.SSK.Tail);
    t.SSKAddres = DecimalFieldText(d.SSK.Addres);
    t.SSKLen = DecimalFieldText(d.SSK.Len);
    t.DvbPacketSize = d.DVB_RCS.PacketSize < DvbRcsPacketBytes.size() ? d.DVB_RCS.PacketSize : -1;
    // A rate code the list does not hold becomes -1 through value_or.
    t.DvbRate = DvbRateIndex(d.DVB_RCS.Speed).value_or(-1);
    t.DvbOrder = d.DVB_RCS.Order <= 1 ? d.DVB_RCS.Order : -1;
    return t;
}

TStoreResult StoreDecoderTab(const TDecoderTabTexts& t, TDecoderClass& d) {
    // One reader for the whole store, so the first refusal ends it and its result is the one
    // returned.
    TReader r;
    if (!r.Into(t.OutPacketSize, kMaxPacketSize, TDecoderField::OutPacketSize, d.OutPacketSize)) return r.Result();
    FromList(t.InfScrType, d.Inf_SCR_Type);

    FromList(t.Word1.Speed, d.UWord_1.Speed);
    if (!r.Into(t.Word1.PacketSize, kMaxPacketSize, TDecoderField::Word1PacketSize, d.UWord_1.PacketSize)) return r.Result();
    // Hex texts are never refused, because HexFieldValue reads any text; they are stored whenever
    // the decimal read before them passed.
    d.UWord_1.ADD_SCR_IQ_Pol = HexFieldValue(t.Word1.AddPol);
    d.UWord_1.ADD_SCR_IQ_Set = HexFieldValue(t.Word1.AddSet);
    if (!r.Into(t.Word1.Shift, kMaxShift, TDecoderField::Word1Shift, d.UWord_1.INF_SCR_Set_Shift)) return r.Result();
    d.UWord_1.Inf_SCR_Pol = HexFieldValue(t.Word1.InfPol);
    d.UWord_1.Inf_SCR_Set = HexFieldValue(t.Word1.InfSet);

    FromList(t.Word2.Speed, d.UWord_2.Speed);
    // Word 2 reads its shift before its packet size, unlike word 1, so a refused shift leaves word
    // 2's scrambler words and packet size unread.
    if (!r.Into(t.Word2.Shift, kMaxShift, TDecoderField::Word2Shift, d.UWord_2.INF_SCR_Set_Shift)) return r.Result();
    d.UWord_2.Inf_SCR_Pol = HexFieldValue(t.Word2.InfPol);
    d.UWord_2.Inf_SCR_Set = HexFieldValue(t.Word2.InfSet);
    if (!r.Into(t.Word2.PacketSize, kMaxPacketSize, TDecoderField::Word2PacketSize, d.UWord_2.PacketSize)) return r.Result();
    d.UWord_2.ADD_SCR_IQ_Pol = HexFieldValue(t.Word2.AddPol);
    d.UWord_2.ADD_SCR_IQ_Set = HexFieldValue(t.Word2.AddSet);

    // A check state of nothing (from Flag) leaves the stored byte unchanged.
    if (t.SSKInv) d.SSK.Inv = *t.SSKInv ? 1 : 0;
    if (t.SSKTail) d.SSK.Tail = *t.SSKTail ? 1 : 0;
    if (!r.Into(t.SSKAddres, kMaxSSKAddres, TDecoderField::SSKAddres, d.SSK.Addres)) return r.Result();
    if (!r.Into(t.SSKLen, kMaxSSKLen, TDecoderField::SSKLen, d.SSK.Len)) return r.Result();

    // The range is checked again because the texts can hold any int, not only what DecoderTabView
    // produced.
    if (t.DvbPacketSize >= 0 && t.DvbPacketSize < static_cast<int>(DvbRcsPacketBytes.size()))
        d.DVB_RCS.PacketSize = static_cast<uint8_t>(t.DvbPacketSize);
    if (const auto code = DvbRateCode(t.DvbRate)) d.DVB_RCS.Speed = *code;
    if (t.DvbOrder == 0 || t.DvbOrder == 1) d.DVB_RCS.Order = static_cast<uint8_t>(t.DvbOrder);
    // Reaching here means every decimal read passed, so this is the reader's default Ok.
    return r.Result();
}

std::string DecoderFieldName(TDecoderField field, uint8_t language) {
    // The controls whose texts name the field: its panel (or the list item of its page), then its label.
    struct TNaming {
        std::string_view group;
        int32_t item;  // of the group's list; -1: the group's caption
        std::string_view label;
    };
    TNaming naming{};
    switch (field) {
    case TDecoderField::None: return {};
    case TDecoderField::OutPacketSize: naming = {"CategoryPanel3", -1, "Label28"}; break;
    case TDecoderField::Word1PacketSize: naming = {"CategoryPanel1", -1, "Label5"}; break;
    case TDecoderField::Word1Shift: naming = {"CategoryPanel1", -1, "Label10"}; break;
    case TDecoderField::Word2PacketSize: naming = {"CategoryPanel2", -1, "Label17"}; break;
    case TDecoderField::Word2Shift: naming = {"CategoryPanel2", -1, "Label20"}; break;
    case TDecoderField::SSKAddres: naming = {"ComboBox5", kDecoderSSK, "Label15"}; break;
    case TDecoderField::SSKLen: naming = {"ComboBox5", kDecoderSSK, "Label23"}; break;
    }
    // Every name comes from the main form's translation table; without it no name is given.
    const TTranslationTable* table = FindTranslationTable("fmMain");
    if (!table) return {};
    auto text = [&](std::string_view control, TTextProperty property, int32_t item) -> std::string {
        // The first row matching control, property and item wins; a missing row or translation
        // gives an empty string.
        for (const TTranslationRow& row : table->rows)
            if (row.control == control && row.property == property && row.item == item)
                return TranslatedText(row, language, {}).value_or(std::string());
        return {};
    };
    const std::string group = naming.item < 0 ? text(naming.group, TTextProperty::Caption, 0)
                                              : text(naming.group, TTextProperty::Item, naming.item);
    const std::string label = text(naming.label, TTextProperty::Caption, 0);
    // If one part is missing, the other is returned alone without ": "; both missing gives an
    // empty name.
    if (group.empty() || label.empty()) return group + label;
    return group + ": " + label;
}

std::string StoreFailureText(const TStoreResult& result) {
    std::string text = result.Failure == TDecimalRead::TResult::TooLarge
                           ? ProgramMessage(kMsgValueTooLarge) + " " + DecimalFieldText(result.Max)
                           : ProgramMessage(kMsgFieldValue);
    // The language ProgramMessage speaks: Russian without a language object or for an unknown one.
    const uint8_t language = StringsObject && StringsObject->Language == kLangEnglish ? kLangEnglish : kLangRussian;
    const std::string name = DecoderFieldName(result.Field, language);
    // The name line is added only when a name was found, so None or a missing translation leaves
    // the message alone.
    if (!name.empty()) text += "\n" + ProgramMessage(kMsgFieldName) + " " + name;
    return text;
}

}  // namespace prog
