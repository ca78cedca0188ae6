#include "settings/StorClassUnit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "board/DecoderUnit.h"
#include "limits/DecoderTabLimits.h"
#include "limits/ImitLimits.h"
#include "limits/MainDemodLimits.h"
#include "limits/OptionsLimits.h"
#include "limits/PanoramaLimits.h"
#include "limits/SignalLimits.h"
#include "limits/StoredText.h"
#include "limits/UniqueWordSymbols.h"
#include "text/RealText.h"
#include "settings/IniFile.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "zport/text.hpp"

namespace prog {

namespace {

// ---- value checks: what a field keeps of the value read ----
// An integer check sees the whole value the file holds (a 32-bit field's as its unsigned pattern,
// a narrower field's as written, sign included) and returns the value kept. Lists refuse a value
// that names no item (the key's default); fields that a window holds to a range are held to it,
// as a typed value is. Whatever a check keeps must also fit the field, or the default is kept.
struct TAny {
    template <class T>
    T operator()(T v, T) const { return v; }
};
template <int64_t Max>
struct TAtMost {
    int64_t operator()(int64_t v, int64_t def) const { return v >= 0 && v <= Max ? v : def; }
};
template <int64_t Low, int64_t High>
struct THeld {
    int64_t operator()(int64_t v, int64_t) const { return std::clamp(v, Low, High); }
};
template <TCountRange Range>
using THeldTo = THeld<Range.Low, Range.High>;
// A check box: 0 or 1, nothing else a box can show.
using TOnOff = TAtMost<1>;
struct TDvbRate {
    int64_t operator()(int64_t v, int64_t def) const {
        return std::find(kDvbRateCodes.begin(), kDvbRateCodes.end(), v) != kDvbRateCodes.end() ? v : def;
    }
};
// A scrambler word keeps the bits the decoder takes, as the decoder tab's edit does.
struct TScramblerWord {
    int64_t operator()(int64_t v, int64_t) const { return v & int64_t{kScramblerWordMask}; }
};
// The language byte takes the low 8 bits of the value (256 is 0, Russian), then names a language
// or takes the default.
struct TLanguage {
    int64_t operator()(int64_t v, int64_t def) const { return TAtMost<kLangEnglish>{}(v & 0xFF, def); }
};
struct TAveraging {
    int64_t operator()(int64_t v, int64_t def) const { return v >= kUsredLow && v <= kUsredHigh ? v : def; }
};
struct TPositive {
    double operator()(double v, double def) const { return v > 0 ? v : def; }
};
struct TWithin {
    TFreqLimits limits;
    double operator()(double v, double def) const { return v >= limits.Low && v <= limits.High ? v : def; }
};
struct THeldReal {
    TFreqLimits limits;
    double operator()(double v, double) const { return std::clamp(v, limits.Low, limits.High); }
};
struct TSingle {
    // A single-precision field cannot hold what lies beyond its range.
    double operator()(double v, double def) const { return std::fabs(v) <= FLT_MAX ? v : def; }
};
struct TReference {
    double operator()(double v, double def) const { return IsReferenceLevel(v) ? v : def; }
};

constexpr TFreqLimits kImitClock{kImitClockLow, kImitClockHigh};
const std::string kUnknownWord(kUniqueWordSymbols, 'x');

std::string NumberText(double v) { return FloatToStr(v); }
std::string NumberText(int64_t v) { return std::to_string(v); }

// Reads keys into fields, and notes each value that was not kept as the file holds it: one out
// of range, or no number at all (which takes the key's default). A key the file does not hold
// takes its default unnoted.
class TLoader {
public:
    explicit TLoader(const TIniFile& ini) : ini_(ini) {}

    template <class F, class Check = TAny>
    void Int(std::string_view section, std::string_view key, F& field, int32_t def, Check check = {}) {
        static_assert(std::is_unsigned_v<F> && sizeof(F) <= sizeof(uint32_t));
        // The default as the field holds it (a 32-bit field's -1 is its all-ones pattern).
        const auto fieldDef = static_cast<int64_t>(static_cast<F>(static_cast<uint32_t>(def)));
        field = static_cast<F>(fieldDef);
        if (!ini_.ValueExists(section, key)) return;
        const auto read = IniStrToWide(ini_.ReadString(section, key, ""));
        if (!read) return Note(section, key, NumberText(fieldDef));
        // A 32-bit field holds what the program wrote as a signed number, or by hand unsigned.
        const int64_t value = sizeof(F) == sizeof(uint32_t) ? int64_t{static_cast<uint32_t>(*read)} : *read;
        int64_t kept = check(value, fieldDef);
        if (kept < 0 || kept > int64_t{std::numeric_limits<F>::max()}) kept = fieldDef;
        field = static_cast<F>(kept);
        if (kept != value) Note(section, key, NumberText(kept));
    }
    // 0 is false and 1 true; another integer is true, noted (a save writes it "1").
    void Bool(std::string_view section, std::string_view key, bool& field, bool def) {
        field = def;
        if (!ini_.ValueExists(section, key)) return;
        const auto read = IniStrToWide(ini_.ReadString(section, key, ""));
        if (read) field = *read != 0;
        if (!read || (*read != 0 && *read != 1)) Note(section, key, NumberText(int64_t{field}));
    }
    template <class F, class Check = TAny>
    void Real(std::string_view section, std::string_view key, F& field, double def, Check check = {}) {
        field = static_cast<F>(def);
        if (!ini_.ValueExists(section, key)) return;
        const auto read = TryStrToFloat(ini_.ReadString(section, key, ""));
        if (!read) return Note(section, key, NumberText(def));
        double kept = check(*read, def);
        if constexpr (std::is_same_v<F, float>) kept = TSingle{}(kept, def);
        field = static_cast<F>(kept);
        if (kept != *read) Note(section, key, NumberText(kept));
    }
    // A text a save could not write back as it is (a control character, bytes no encoding
    // read) takes the default.
    void Text(std::string_view section, std::string_view key, std::string& field, std::string_view def) {
        field = ini_.ReadString(section, key, def);
        if (IsStorableText(field)) return;
        field = def;
        Note(section, key, Kept(def));
    }

    // After the whole file: the carriers held to the working mode's limits (the mode is read
    // after them), the board's carrier in the L-band mode also to the highest carrier the board's
    // convertor takes (a carrier the library would refuse is never kept as if in force); unique
    // words that the signal dialog would refuse replaced by the unknown word.
    void HoldCarriers(TZandoHWClass& b, TProgramSettings& s) {
        const auto limits = CarrierLimits(b.DemMode);
        if (!limits) return;
        auto boardLimits = *limits;
        if (b.DemMode == 0) {
            const auto kind = b.ConvertorKind();
            if (const auto top = kind ? ConvertorCarrierTop(*kind) : std::nullopt)
                boardLimits.High = std::min(boardLimits.High, *top);
        }
        for (auto [section, key, carrier, range] :
             {std::tuple{"Demodulator", "SCCarrFreq", &b.SCCarrFreq, boardLimits},
              std::tuple{"Demodulator", "ImitNes", &s.ImitNes, *limits}}) {
            const double held = std::clamp(*carrier, range.Low, range.High);
            if (held != *carrier) Note(section, key, NumberText(held), NumberText(*carrier));
            *carrier = held;
        }
    }
    // The panorama's centre as its field keeps it: a whole 10 MHz step from 950 MHz up to the
    // highest centre the board's convertor takes (the library refuses a tuning above it).
    void HoldCentre(TZandoHWClass& b, TProgramSettings& s) {
        const double held = HeldCentre(s.CentrFreq, CentreTop(b.ConvertorKind()));
        if (held != s.CentrFreq) Note("Decoder", "CentrFreq", NumberText(held), NumberText(s.CentrFreq));
        s.CentrFreq = held;
    }
    void CheckWords(TZandoHWClass& b) {
        for (auto [key, word] : {std::pair{"UW_Word", &b.UWord.UWStr}, std::pair{"UW_Word_Alt", &b.UWord.UWAlt}}) {
            if (IsValidUniqueWord(*word)) continue;
            *word = kUnknownWord;
            Note("Demparametrs", key, *word);
        }
    }

    // "key=<as the file holds it> -> <kept>" for every value changed, "; " between them.
    std::string Changes() const {
        std::string changes;
        for (const TChange& change : changes_) {
            if (!changes.empty()) changes += "; ";
            changes += change.Key + "=" + change.Held + " -> " + change.Kept;
        }
        return changes;
    }

private:
    struct TChange {
        std::string Key, Held, Kept;
    };
    // The value as the file holds it, or `held` for a key the file does not hold. A key noted
    // again (the carrier, held after the mode is read) keeps one entry with the last value kept.
    void Note(std::string_view section, std::string_view key, std::string kept, std::string_view held = {}) {
        for (TChange& change : changes_) {
            if (change.Key != key) continue;
            change.Kept = std::move(kept);
            return;
        }
        // The warning is one line of text: a control character in the value is shown by its code.
        changes_.push_back({std::string(key), ShownText(ini_.ReadString(section, key, held)), std::move(kept)});
    }
    // A text kept, as the warning names it ("" for the empty text).
    static std::string Kept(std::string_view text) { return text.empty() ? "\"\"" : std::string(text); }

    const TIniFile& ini_;
    std::vector<TChange> changes_;
};

// Counts the keys of a kind that a file holds.
class TKeyCounter {
public:
    explicit TKeyCounter(const TIniFile& ini) : ini_(ini) {}

    template <class F, class... Rest>
    void Int(std::string_view section, std::string_view key, const F&, Rest...) { Count(section, key); }
    template <class F, class... Rest>
    void Real(std::string_view section, std::string_view key, const F&, Rest...) { Count(section, key); }
    void Bool(std::string_view section, std::string_view key, const bool&, bool) { Count(section, key); }
    void Text(std::string_view section, std::string_view key, const std::string&, std::string_view) {
        Count(section, key);
    }
    int Found() const { return found_; }

private:
    void Count(std::string_view section, std::string_view key) {
        if (ini_.ValueExists(section, key)) ++found_;
    }
    const TIniFile& ini_;
    int found_ = 0;
};

// Writes fields into keys; remembers the first key whose value the file could not take.
class TSaver {
public:
    explicit TSaver(TIniFile& ini) : ini_(ini) {}

    template <class F, class Check = TAny>
    void Int(std::string_view section, std::string_view key, const F& field, int32_t, Check = {}) {
        Note(key, ini_.WriteInteger(section, key, static_cast<int32_t>(static_cast<uint32_t>(field))));
    }
    void Bool(std::string_view section, std::string_view key, const bool& field, bool) {
        Note(key, ini_.WriteBool(section, key, field));
    }
    template <class F, class Check = TAny>
    void Real(std::string_view section, std::string_view key, const F& field, double, Check = {}) {
        if constexpr (std::is_same_v<F, float>) Note(key, ini_.WriteSingle(section, key, field));
        else Note(key, ini_.WriteFloat(section, key, static_cast<double>(field)));
    }
    // The windows keep only storable texts (StoredText.h); one that came in another way is
    // written as the next load would take it rather than cost the whole save.
    void Text(std::string_view section, std::string_view key, const std::string& field, std::string_view) {
        Note(key, ini_.WriteString(section, key, StorableText(field)));
    }

    const std::string& Refused() const { return refused_; }

private:
    void Note(std::string_view key, bool written) {
        if (!written && refused_.empty()) refused_ = key;
    }
    TIniFile& ini_;
    std::string refused_;
};

// ---- the keys, in the order the files hold them ----
constexpr std::string_view kDem = "Demodulator";
constexpr std::string_view kDemParam = "Demparametrs";
constexpr std::string_view kOptions = "Options";
constexpr std::string_view kDecoder = "Decoder";

template <class V>
void ModKindKey(V& v, TZandoHWClass& b) {
    v.Int(kDem, "SCModKind", b.SCModKind, 0, TAtMost<1>{});
}

template <class V>
void DemparamKeys(V& v, TZandoHWClass& b) {
    // The signal dialog's ranges (UniqueWordGrid.h, TBurstParams).
    v.Text(kDemParam, "UW_Word", b.UWord.UWStr, kUnknownWord);
    v.Text(kDemParam, "UW_Word_Alt", b.UWord.UWAlt, kUnknownWord);
    v.Int(kDemParam, "UW_Word_Length", b.UWord.Length, 64, THeldTo<kUWLengthRange>{});
    v.Int(kDemParam, "Packet_Delay", b.PacketDelay, 64, THeldTo<kPacketDelayRange>{});
    v.Int(kDemParam, "UW_Word_Start_Phase", b.UWord.FiOpt, 0, THeldTo<kStartPhaseRange>{});
    v.Int(kDemParam, "ARU2_Time_High", b.ARU2.TimeHigh, 0, THeldTo<kARU2TimeRange>{});
    v.Int(kDemParam, "ARU2_Time_Low", b.ARU2.TimeLow, 0, THeldTo<kARU2TimeRange>{});
}

template <class V>
void UWordKeys(V& v, std::string_view prefix, TDecoderClass::TUWord& w) {
    auto key = [&](std::string_view name) { return std::string(prefix) + "." + std::string(name); };
    v.Int(kDecoder, key("Speed"), w.Speed, 0, TAtMost<1>{});
    v.Int(kDecoder, key("PacketSize"), w.PacketSize, 16, THeld<0, kMaxPacketSize>{});
    v.Int(kDecoder, key("ADD_SCR_IQ_Pol"), w.ADD_SCR_IQ_Pol, 0, TScramblerWord{});
    v.Int(kDecoder, key("ADD_SCR_IQ_Set"), w.ADD_SCR_IQ_Set, 0, TScramblerWord{});
    v.Int(kDecoder, key("INF_SCR_Set_Shift"), w.INF_SCR_Set_Shift, 0, THeld<0, kMaxShift>{});
    v.Int(kDecoder, key("Inf_SCR_Pol"), w.Inf_SCR_Pol, 0, TScramblerWord{});
    v.Int(kDecoder, key("Inf_SCR_Set"), w.Inf_SCR_Set, 0, TScramblerWord{});
}

template <class V>
void DecoderKeys(V& v, TDecoderClass& d) {
    // The decoder tab's lists and decimal fields (DecoderTabCodes.h).
    v.Int(kDecoder, "DecoderType", d.DecoderType, 0, TAtMost<kDecoderDVB_RCS>{});
    v.Int(kDecoder, "ABBA", d.ABBA, 0, TOnOff{});
    v.Int(kDecoder, "SpectrInv", d.SpectrInv, 0, TOnOff{});
    v.Int(kDecoder, "OutPacketSize", d.OutPacketSize, 16, THeld<0, kMaxPacketSize>{});
    v.Int(kDecoder, "Inf_SCR_Type", d.Inf_SCR_Type, 0, TAtMost<1>{});
    UWordKeys(v, "UWord_1", d.UWord_1);
    UWordKeys(v, "UWord_2", d.UWord_2);
    v.Int(kDecoder, "SSK.Inv", d.SSK.Inv, 0, TOnOff{});
    v.Int(kDecoder, "SSK.Tail", d.SSK.Tail, 0, TOnOff{});
    v.Int(kDecoder, "SSK.Addres", d.SSK.Addres, 0, THeld<0, kMaxSSKAddres>{});
    v.Int(kDecoder, "SSK.Len", d.SSK.Len, 0, THeld<0, kMaxSSKLen>{});
    v.Int(kDecoder, "DVB_RCS.PacketSize", d.DVB_RCS.PacketSize, 0, TAtMost<DvbRcsPacketBytes.size() - 1>{});
    v.Int(kDecoder, "DVB_RCS.Speed", d.DVB_RCS.Speed, 1, TDvbRate{});
    v.Int(kDecoder, "DVB_RCS.Order", d.DVB_RCS.Order, 0, TAtMost<1>{});
}

template <class V>
void ConfigKeys(V& v, TStoreTargets& t, const std::string& programDir) {
    TZandoHWClass& b = t.Board;
    TProgramSettings& s = t.Settings;
    v.Int(kDem, "APCH", b.APCH, 0, TOnOff{});
    v.Int(kDem, "Packet", b.Packet, 0, TOnOff{});
    ModKindKey(v, b);
    // The demodulator tab's limits (MainDemodInput.h); the carrier's depend on the working mode,
    // read later (HoldCarriers).
    v.Real(kDem, "SCCarrFreq", b.SCCarrFreq, 1000000, TPositive{});
    v.Real(kDem, "SCClockFreq", b.SCClockFreq, 1000, THeldReal{kClockLimits});
    v.Real(kDem, "SCPerStep", b.SCPerStep, 0.1, THeldReal{kStepLimits});
    v.Int(kDem, "SCFilter", b.SCFilter, 0, TAtMost<9>{}  /* filters 0..9 (FilterFile.h) */);
    v.Int(kDem, "SCFapch", b.SCFapch, 0, TAtMost<3>{});
    v.Int(kDem, "SCClockFreqMon", b.SCClockFreqMon, 0, TOnOff{});
    v.Int(kDem, "SCCarrMon", b.SCCarrMon, 0, TOnOff{});
    v.Bool(kDem, "LoadDecOnStart", b.LoadDecOnStart, true);
    v.Int(kDem, "SNRKind", b.SNRKind, 0, TAtMost<1>{});  // the settings dialog's list
    // 16-bit IQ: a source that records something (4, written by older files, is none).
    v.Int(kDem, "WriteDemDec", b.WriteDemDec, 2, TAtMost<3>{});
    v.Int(kDem, "MemOrFile", b.MemOrFile, 0, TAtMost<1>{});
    v.Text(kDem, "RecFName", s.RecFName, "");
    DemparamKeys(v, b);
    v.Text(kDem, "ImitFName", s.ImitFName, "");
    // The simulator's carrier is held to the working mode's limits too (HoldCarriers).
    v.Real(kDem, "ImitNes", s.ImitNes, 1000000, TPositive{});
    v.Real(kDem, "ImitTakt", s.ImitTakt, kImitClockDefault, TWithin{kImitClock});
    v.Int(kOptions, "SCInverse", b.SCInverse, 0, TAtMost<1>{});  // the settings dialog's list
    v.Int(kOptions, "ControlIQ.Format", b.ControlIQ.Format, 0, TAtMost<2>{});
    v.Int(kOptions, "DMDPack", b.DMDPack, 0);
    v.Text(kOptions, "SignalPath", s.SignalPath, "");
    v.Text(kOptions, "BitFlowPath", s.BitFlowPath, "");
    v.Text(kOptions, "DBasePath", DBaseDir, programDir + "Database/");
    v.Int(kOptions, "MaxARU2", b.MaxARU2, 4032, THeld<0, kMaxARU2Limit>{});  // the settings dialog's range
    v.Int(kOptions, "DemMode", b.DemMode, 0, TAtMost<2>{});
    v.Int(kOptions, "Lan", t.Strings.Language, kLangEnglish, TLanguage{});
    DecoderKeys(v, t.Decoder);
    // The panorama's centre is held to the board's convertor after the whole file (HoldCentre).
    v.Real(kDecoder, "CentrFreq", s.CentrFreq, kCentreDefault);
    v.Int(kDecoder, "UsredNew", s.UsredNew, 8, TAveraging{});
    v.Int(kDecoder, "RefSpeed", s.RefSpeed, 0, TAtMost<2>{});
    v.Real(kDecoder, "Opora", s.Opora, 0, TReference{});
    v.Real(kDecoder, "ViewBand", s.ViewBand, kViewBandDefault, THeldReal{{kViewBandLow, kViewBandHigh}});
}

// A unique-word length read is one set anew: the tables take it as it is until a frequency
// table or measurement raises a short one (TUWord). The store keeps the length as set.
void TakeLength(TZandoHWClass& b) { b.UWord.Raised = false; }

// Every key of the configuration, then the checks that need more than one key.
void LoadAll(TLoader& loader, TStoreTargets& t, const std::string& programDir) {
    ConfigKeys(loader, t, programDir);
    TakeLength(t.Board);
    loader.HoldCarriers(t.Board, t.Settings);
    loader.HoldCentre(t.Board, t.Settings);
    loader.CheckWords(t.Board);
}

}  // namespace

TStoregeClass::TStoregeClass(TStoreTargets targets, std::string programDir, uint8_t deviceNum)
    : t_(targets), programDir_(std::move(programDir)) {
    boardFile_ = programDir_ + "Config" + std::to_string(deviceNum) + ".ini";
    const TIniFile ini(boardFile_);
    TLoader loader(ini);
    LoadAll(loader, t_, programDir_);
    // The board still comes up, with the defaults; the save at exit will not overwrite the file.
    if (!ini.ReadError().empty()) Report(kMsgBoardFileUnread, ReadFailure(ini));
    ReportChanges(boardFile_, loader.Changes());
}

void TStoregeClass::LoadDefaults(TStoreTargets targets) {
    const TIniFile none{std::string()};  // no file: every key takes its default
    TLoader loader(none);
    LoadAll(loader, targets, std::string());
}

TStoregeClass::~TStoregeClass() {
    if (!saved_) SaveBoardFile();
}

bool TStoregeClass::Save() noexcept {
    if (discarded_) return true;  // a start-up that failed keeps the file as it was
    saved_ = true;
    return SaveBoardFile();
}

bool TStoregeClass::SaveBoardFile() noexcept {
    const char* what = "Unknown exception";
    std::string text;
    try {
        return SaveConfig(boardFile_);
    } catch (const std::exception& e) {
        try {
            text = e.what();
            what = text.c_str();
        } catch (...) {
        }
    } catch (...) {
    }
    // Shutdown goes on either way; the operator learns that the settings were not kept.
    try {
        Report(kMsgCannotSave, boardFile_ + ": " + what);
    } catch (...) {
        std::fprintf(stderr, "E190 %s: %s\n", boardFile_.c_str(), what);
    }
    return false;
}

void TStoregeClass::Report(TMsg number, const std::string& detail) const {
    ErrorBox(ProgramMessage(&t_.Strings, number) + detail);
}

std::string TStoregeClass::ReadFailure(const TIniFile& ini) const {
    switch (ini.ReadFault()) {
    case TIniReadFault::Folder: return ini.FileName() + ": " + ProgramMessage(&t_.Strings, kMsgIsFolder);
    case TIniReadFault::NotRegular: return ini.FileName() + ": " + ProgramMessage(&t_.Strings, kMsgRecordNotRegular);
    case TIniReadFault::None:
    case TIniReadFault::System: break;
    }
    return ini.ReadError();
}

void TStoregeClass::ReportChanges(const std::string& file, const std::string& changes) const {
    if (!changes.empty()) WarningBox(ProgramMessage(&t_.Strings, kMsgValuesChanged) + file + ": " + changes);
}

template <class Keys>
bool TStoregeClass::HoldsKeys(const TIniFile& ini, Keys&& keys) const {
    // A missing file is a first start's (the defaults); an existing one must hold a key of its kind.
    std::error_code error;
    if (!std::filesystem::exists(ini.FileName(), error)) return true;
    TKeyCounter counter(ini);
    keys(counter);
    if (counter.Found() > 0) return true;
    Report(kMsgNoKeys, ini.FileName());
    return false;
}

bool TStoregeClass::Readable(const TIniFile& ini, TMsg number) const {
    if (ini.ReadError().empty()) return true;
    Report(number, ReadFailure(ini));
    return false;
}

bool TStoregeClass::Commit(TIniFile& ini, const std::string& refusedKey) const {
    std::string error;
    if (!refusedKey.empty()) {
        // A value with a line break cannot be stored; the file is left as it was.
        Report(kMsgCannotSave, ini.FileName() + ": " + refusedKey);
        return false;
    }
    // A file that was not read is never overwritten with what little the store holds of it.
    if (ini.Modified() && !ini.ReadError().empty()) {
        Report(kMsgCannotSave, ReadFailure(ini) + " " + ProgramMessage(&t_.Strings, kMsgNotOverwritten));
        return false;
    }
    if (ini.UpdateFile(&error)) return true;
    // The reason in the operator's language.
    if (ini.EncodingInDoubt()) error = ini.FileName() + ": " + ProgramMessage(&t_.Strings, kMsgEncodingInDoubt);
    Report(kMsgCannotSave, error);
    return false;
}

bool TStoregeClass::IsDecoderFile(const TIniFile& ini) {
    const std::vector<std::string> sections = ini.ReadSections();
    return sections.size() == 1 && zport::ascii_iequal(sections.front(), kDecoder);
}

bool TStoregeClass::LoadConfig(const std::string& FileName_ini) {
    const TIniFile ini(FileName_ini);
    if (!Readable(ini, kMsgCannotRead)) return false;
    if (IsDecoderFile(ini)) {
        Report(kMsgDecoderFile, FileName_ini);
        return false;
    }
    if (!HoldsKeys(ini, [&](TKeyCounter& c) { ConfigKeys(c, t_, programDir_); })) return false;
    TLoader loader(ini);
    LoadAll(loader, t_, programDir_);
    ReportChanges(FileName_ini, loader.Changes());
    return true;
}

bool TStoregeClass::SaveConfig(const std::string& FileName_ini) {
    TIniFile ini(FileName_ini);
    TSaver saver(ini);
    ConfigKeys(saver, t_, programDir_);
    return Commit(ini, saver.Refused());
}

bool TStoregeClass::LoadDemparamConfig(const std::string& FileName_ini) {
    const TIniFile ini(FileName_ini);
    if (!Readable(ini, kMsgCannotRead)) return false;
    if (!HoldsKeys(ini, [&](TKeyCounter& c) {
            ModKindKey(c, t_.Board);
            DemparamKeys(c, t_.Board);
        }))
        return false;
    // The unique words are what the file is for: one the signal dialog would refuse refuses the
    // file, as the dialog does.
    for (const char* key : {"UW_Word", "UW_Word_Alt"}) {
        if (IsValidUniqueWord(ini.ReadString(kDemParam, key, kUnknownWord))) continue;
        Report(kMsgBadUniqueWord, ": " + FileName_ini);
        return false;
    }
    TLoader loader(ini);
    ModKindKey(loader, t_.Board);
    DemparamKeys(loader, t_.Board);
    TakeLength(t_.Board);
    ReportChanges(FileName_ini, loader.Changes());
    return true;
}

bool TStoregeClass::SaveDemparamConfig(const std::string& FileName_ini) {
    TIniFile ini(FileName_ini);
    TSaver saver(ini);
    ModKindKey(saver, t_.Board);
    DemparamKeys(saver, t_.Board);
    return Commit(ini, saver.Refused());
}

bool TStoregeClass::LoadDecoderConfig(const std::string& FileName_ini) {
    const TIniFile ini(FileName_ini);
    if (!Readable(ini, kMsgCannotRead)) return false;
    if (!HoldsKeys(ini, [&](TKeyCounter& c) { DecoderKeys(c, t_.Decoder); })) return false;
    TLoader loader(ini);
    DecoderKeys(loader, t_.Decoder);
    ReportChanges(FileName_ini, loader.Changes());
    return true;
}

bool TStoregeClass::SaveDecoderConfig(const std::string& FileName_ini) {
    TIniFile ini(FileName_ini);
    TSaver saver(ini);
    DecoderKeys(saver, t_.Decoder);
    return Commit(ini, saver.Refused());
}

}  // namespace prog
