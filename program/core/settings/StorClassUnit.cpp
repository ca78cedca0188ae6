#include "settings/StorClassUnit.h"

#include <cfloat>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "board/DecoderUnit.h"
#include "settings/IniFile.h"
#include "settings/ProgramSettings.h"
#include "app/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "app/SystemDialogs.h"
#include "board/ZandoHWClass.h"

namespace prog {

namespace {

// Messages of the store.
constexpr int32_t kMsgCannotSave = 190;       // + "<file>: <reason>"
constexpr int32_t kMsgDecoderFile = 191;      // + file
constexpr int32_t kMsgCannotRead = 192;       // + "<file>: <reason>"; nothing changed
constexpr int32_t kMsgBoardFileUnread = 193;  // + "<file>: <reason>"; defaults apply

// ---- value checks: true for a value the program can work with ----
struct TAny {
    template <class T>
    bool operator()(T) const { return true; }
};
template <unsigned Max>
struct TAtMost {
    template <class T>
    bool operator()(T v) const { return static_cast<unsigned>(v) <= Max; }
};
struct TPositive {
    bool operator()(double v) const { return std::isfinite(v) && v > 0; }
};
struct TAveraging {
    bool operator()(uint16_t v) const { return v >= 1 && v <= 256; }
};
struct TPanoramaCentre {
    bool operator()(double v) const { return v >= 950000 && v <= 2150000; }
};

// Reads keys into fields.
class TLoader {
public:
    explicit TLoader(const TIniFile& ini) : ini_(ini) {}

    // The value cut to the field's width; the default when the cut value fails the check.
    template <class F, class Check = TAny>
    void Int(std::string_view section, std::string_view key, F& field, int32_t def, Check check = {}) {
        static_assert(std::is_unsigned_v<F>);
        const F value = static_cast<F>(static_cast<uint32_t>(ini_.ReadInteger(section, key, def)));
        field = check(value) ? value : static_cast<F>(static_cast<uint32_t>(def));
    }
    void Bool(std::string_view section, std::string_view key, bool& field, bool def) {
        field = ini_.ReadBool(section, key, def);
    }
    template <class F, class Check = TAny>
    void Real(std::string_view section, std::string_view key, F& field, double def, Check check = {}) {
        double value = ini_.ReadFloat(section, key, def);
        // A single-precision field cannot hold what lies beyond its range.
        if constexpr (std::is_same_v<F, float>)
            if (!(std::fabs(value) <= FLT_MAX)) value = def;
        if (!check(value)) value = def;
        field = static_cast<F>(value);
    }
    void Text(std::string_view section, std::string_view key, std::string& field, std::string_view def) {
        field = ini_.ReadString(section, key, def);
    }

private:
    const TIniFile& ini_;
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
        Note(key, ini_.WriteFloat(section, key, static_cast<double>(field)));
    }
    void Text(std::string_view section, std::string_view key, const std::string& field, std::string_view) {
        Note(key, ini_.WriteString(section, key, field));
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
    v.Int(kDem, "SCModKind", b.SCModKind, 0);
}

template <class V>
void DemparamKeys(V& v, TZandoHWClass& b) {
    const std::string unknownWord(64, 'x');
    v.Text(kDemParam, "UW_Word", b.UWord.UWStr, unknownWord);
    v.Text(kDemParam, "UW_Word_Alt", b.UWord.UWAlt, unknownWord);
    v.Int(kDemParam, "UW_Word_Length", b.UWord.Length, 64);
    v.Int(kDemParam, "Packet_Delay", b.PacketDelay, 64);
    v.Int(kDemParam, "UW_Word_Start_Phase", b.UWord.FiOpt, 0);
    v.Int(kDemParam, "ARU2_Time_High", b.ARU2.TimeHigh, 0);
    v.Int(kDemParam, "ARU2_Time_Low", b.ARU2.TimeLow, 0);
}

template <class V>
void UWordKeys(V& v, std::string_view prefix, TDecoderClass::TUWord& w) {
    auto key = [&](std::string_view name) { return std::string(prefix) + "." + std::string(name); };
    v.Int(kDecoder, key("Speed"), w.Speed, 0);
    v.Int(kDecoder, key("PacketSize"), w.PacketSize, 16);
    v.Int(kDecoder, key("ADD_SCR_IQ_Pol"), w.ADD_SCR_IQ_Pol, 0);
    v.Int(kDecoder, key("ADD_SCR_IQ_Set"), w.ADD_SCR_IQ_Set, 0);
    v.Int(kDecoder, key("INF_SCR_Set_Shift"), w.INF_SCR_Set_Shift, 0);
    v.Int(kDecoder, key("Inf_SCR_Pol"), w.Inf_SCR_Pol, 0);
    v.Int(kDecoder, key("Inf_SCR_Set"), w.Inf_SCR_Set, 0);
}

template <class V>
void DecoderKeys(V& v, TDecoderClass& d) {
    v.Int(kDecoder, "DecoderType", d.DecoderType, 0);
    v.Int(kDecoder, "ABBA", d.ABBA, 0);
    v.Int(kDecoder, "SpectrInv", d.SpectrInv, 0);
    v.Int(kDecoder, "OutPacketSize", d.OutPacketSize, 16);
    v.Int(kDecoder, "Inf_SCR_Type", d.Inf_SCR_Type, 0);
    UWordKeys(v, "UWord_1", d.UWord_1);
    UWordKeys(v, "UWord_2", d.UWord_2);
    v.Int(kDecoder, "SSK.Inv", d.SSK.Inv, 0);
    v.Int(kDecoder, "SSK.Tail", d.SSK.Tail, 0);
    v.Int(kDecoder, "SSK.Addres", d.SSK.Addres, 0);
    v.Int(kDecoder, "SSK.Len", d.SSK.Len, 0);
    v.Int(kDecoder, "DVB_RCS.PacketSize", d.DVB_RCS.PacketSize, 0);
    v.Int(kDecoder, "DVB_RCS.Speed", d.DVB_RCS.Speed, 1);
    v.Int(kDecoder, "DVB_RCS.Order", d.DVB_RCS.Order, 0);
}

template <class V>
void ConfigKeys(V& v, TStoreTargets& t, const std::string& programDir) {
    TZandoHWClass& b = t.Board;
    TProgramSettings& s = t.Settings;
    v.Int(kDem, "APCH", b.APCH, 0);
    v.Int(kDem, "Packet", b.Packet, 0);
    ModKindKey(v, b);
    v.Real(kDem, "SCCarrFreq", b.SCCarrFreq, 1000000, TPositive{});
    v.Real(kDem, "SCClockFreq", b.SCClockFreq, 1000, TPositive{});
    v.Real(kDem, "SCPerStep", b.SCPerStep, 0.1);
    v.Int(kDem, "SCFilter", b.SCFilter, 0);
    v.Int(kDem, "SCFapch", b.SCFapch, 0);
    v.Int(kDem, "SCClockFreqMon", b.SCClockFreqMon, 0);
    v.Int(kDem, "SCCarrMon", b.SCCarrMon, 0);
    v.Bool(kDem, "LoadDecOnStart", b.LoadDecOnStart, true);
    v.Int(kDem, "SNRKind", b.SNRKind, 0);
    // 16-bit IQ: a source that records something (4, written by older files, is none).
    v.Int(kDem, "WriteDemDec", b.WriteDemDec, 2, TAtMost<3>{});
    v.Int(kDem, "MemOrFile", b.MemOrFile, 0);
    v.Text(kDem, "RecFName", s.RecFName, "");
    DemparamKeys(v, b);
    v.Text(kDem, "ImitFName", s.ImitFName, "");
    v.Real(kDem, "ImitNes", s.ImitNes, 1000000, TPositive{});
    v.Real(kDem, "ImitTakt", s.ImitTakt, 1000, TPositive{});
    v.Int(kOptions, "SCInverse", b.SCInverse, 0);
    v.Int(kOptions, "ControlIQ.Format", b.ControlIQ.Format, 0);
    v.Int(kOptions, "DMDPack", b.DMDPack, 0);
    v.Text(kOptions, "SignalPath", s.SignalPath, "");
    v.Text(kOptions, "BitFlowPath", s.BitFlowPath, "");
    v.Text(kOptions, "DBasePath", DBaseDir, programDir + "Database/");
    v.Int(kOptions, "MaxARU2", b.MaxARU2, 4032);
    v.Int(kOptions, "DemMode", b.DemMode, 0, TAtMost<2>{});
    v.Int(kOptions, "Lan", t.Strings.Language, kLangEnglish, TAtMost<kLangEnglish>{});
    DecoderKeys(v, t.Decoder);
    v.Real(kDecoder, "CentrFreq", s.CentrFreq, 1000000, TPanoramaCentre{});
    v.Int(kDecoder, "UsredNew", s.UsredNew, 8, TAveraging{});
    v.Int(kDecoder, "RefSpeed", s.RefSpeed, 0, TAtMost<2>{});
    v.Real(kDecoder, "Opora", s.Opora, 0);
    v.Real(kDecoder, "ViewBand", s.ViewBand, 72);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

TStoregeClass::TStoregeClass(TStoreTargets targets, std::string programDir, uint8_t deviceNum)
    : t_(targets), programDir_(std::move(programDir)) {
    boardFile_ = programDir_ + "Config" + std::to_string(deviceNum) + ".ini";
    const TIniFile ini(boardFile_);
    TLoader loader(ini);
    ConfigKeys(loader, t_, programDir_);
    // The board still comes up, with the defaults; the save at exit will not overwrite the file.
    if (!ini.ReadError().empty()) Report(kMsgBoardFileUnread, ini.ReadError());
}

void TStoregeClass::LoadDefaults(TStoreTargets targets) {
    const TIniFile none{std::string()};  // no file: every key takes its default
    TLoader loader(none);
    ConfigKeys(loader, targets, std::string());
}

TStoregeClass::~TStoregeClass() {
    if (saved_) return;
    try {
        SaveConfig(boardFile_);
    } catch (...) {
        // Shutdown goes on: nothing more can be done about settings that could not be kept.
    }
}

bool TStoregeClass::Save() {
    saved_ = true;
    return SaveConfig(boardFile_);
}

void TStoregeClass::Report(int32_t number, const std::string& detail) const {
    ErrorBox(ProgramMessage(&t_.Strings, number) + detail);
}

bool TStoregeClass::Readable(const TIniFile& ini, int32_t number) const {
    if (ini.ReadError().empty()) return true;
    Report(number, ini.ReadError());
    return false;
}

bool TStoregeClass::Commit(TIniFile& ini, const std::string& refusedKey) const {
    std::string error;
    if (!refusedKey.empty()) {
        // A value with a line break cannot be stored; the file is left as it was.
        Report(kMsgCannotSave, ini.FileName() + ": " + refusedKey);
        return false;
    }
    if (ini.UpdateFile(&error)) return true;
    Report(kMsgCannotSave, error);
    return false;
}

bool TStoregeClass::IsDecoderFile(const TIniFile& ini) {
    const std::vector<std::string> sections = ini.ReadSections();
    return sections.size() == 1 && SameName(sections.front(), kDecoder);
}

bool TStoregeClass::LoadConfig(const std::string& FileName_ini) {
    const TIniFile ini(FileName_ini);
    if (!Readable(ini, kMsgCannotRead)) return false;
    if (IsDecoderFile(ini)) {
        Report(kMsgDecoderFile, FileName_ini);
        return false;
    }
    TLoader loader(ini);
    ConfigKeys(loader, t_, programDir_);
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
    TLoader loader(ini);
    ModKindKey(loader, t_.Board);
    DemparamKeys(loader, t_.Board);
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
    TLoader loader(ini);
    DecoderKeys(loader, t_.Decoder);
    return true;
}

bool TStoregeClass::SaveDecoderConfig(const std::string& FileName_ini) {
    TIniFile ini(FileName_ini);
    TSaver saver(ini);
    DecoderKeys(saver, t_.Decoder);
    return Commit(ini, saver.Refused());
}

}  // namespace prog
