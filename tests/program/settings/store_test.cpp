// The configuration store: the board's file on a first start, every key through each file kind,
// values the program cannot work with, a decoder file opened as a configuration, unreadable
// files, and a save into a read-only folder. The store works on a real board object of a
// simulated board, as the main window gives it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "board/DecoderUnit.h"
#include "forms/DecoderTabCodes.h"
#include "settings/IniFile.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "settings/StorClassUnit.h"
#include "text/RealText.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"

using namespace prog;
using program_test::BoardWrapperTest;

namespace fs = std::filesystem;

namespace {

std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class Store : public BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        Open(program_test::kModelCases[1]);
        if (HasFatalFailure()) return;
        decoder = std::make_unique<TDecoderClass>(*board);
        savedSep_ = DecimalSep;
        DecimalSep = u',';  // a Russian locale: reals are written with a comma
        programDir = (dir_ / "").string();
    }
    void TearDown() override {
        DecimalSep = savedSep_;
        DBaseDir.clear();
        decoder.reset();
        BoardWrapperTest::TearDown();
    }

    TStoreTargets Targets() { return {*board, *decoder, strings, settings}; }
    std::string File(const char* name) const { return (dir_ / name).string(); }

    // Every setting the store keeps, one "name=value" line each.
    std::string Dump() const {
        std::string out;
        auto line = [&](const char* name, auto value) {
            char text[64];
            if constexpr (std::is_floating_point_v<decltype(value)>)
                std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
            else
                std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
            out += std::string(name) + "=" + text + "\n";
        };
        auto textLine = [&](const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\n"; };
        const TZandoHWClass& b = *board;
        line("APCH", b.APCH);
        line("Packet", b.Packet);
        line("SCModKind", b.SCModKind);
        line("SCCarrFreq", b.SCCarrFreq);
        line("SCClockFreq", b.SCClockFreq);
        line("SCPerStep", b.SCPerStep);
        line("SCFilter", b.SCFilter);
        line("SCFapch", b.SCFapch);
        line("SCClockFreqMon", b.SCClockFreqMon);
        line("SCCarrMon", b.SCCarrMon);
        line("LoadDecOnStart", b.LoadDecOnStart);
        line("SNRKind", b.SNRKind);
        line("WriteDemDec", b.WriteDemDec);
        line("MemOrFile", b.MemOrFile);
        textLine("RecFName", settings.RecFName);
        textLine("UW_Word", b.UWord.UWStr);
        textLine("UW_Word_Alt", b.UWord.UWAlt);
        line("UW_Word_Length", b.UWord.Length);
        line("Packet_Delay", b.PacketDelay);
        line("UW_Word_Start_Phase", b.UWord.FiOpt);
        line("ARU2_Time_High", b.ARU2.TimeHigh);
        line("ARU2_Time_Low", b.ARU2.TimeLow);
        textLine("ImitFName", settings.ImitFName);
        line("ImitNes", settings.ImitNes);
        line("ImitTakt", settings.ImitTakt);
        line("SCInverse", b.SCInverse);
        line("ControlIQ.Format", b.ControlIQ.Format);
        line("DMDPack", b.DMDPack);
        textLine("SignalPath", settings.SignalPath);
        textLine("BitFlowPath", settings.BitFlowPath);
        textLine("DBasePath", DBaseDir);
        line("MaxARU2", b.MaxARU2);
        line("DemMode", b.DemMode);
        line("Lan", strings.Language);
        out += DumpDecoder();
        line("CentrFreq", settings.CentrFreq);
        line("UsredNew", settings.UsredNew);
        line("RefSpeed", settings.RefSpeed);
        line("Opora", settings.Opora);
        line("ViewBand", settings.ViewBand);
        return out;
    }
    std::string DumpDecoder() const {
        std::string out;
        auto line = [&](const std::string& name, uint32_t value) { out += name + "=" + std::to_string(value) + "\n"; };
        const TDecoderClass& d = *decoder;
        line("DecoderType", d.DecoderType);
        line("ABBA", d.ABBA);
        line("SpectrInv", d.SpectrInv);
        line("OutPacketSize", d.OutPacketSize);
        line("Inf_SCR_Type", d.Inf_SCR_Type);
        for (const auto* w : {&d.UWord_1, &d.UWord_2}) {
            const std::string p = w == &d.UWord_1 ? "UWord_1." : "UWord_2.";
            line(p + "Speed", w->Speed);
            line(p + "PacketSize", w->PacketSize);
            line(p + "ADD_SCR_IQ_Pol", w->ADD_SCR_IQ_Pol);
            line(p + "ADD_SCR_IQ_Set", w->ADD_SCR_IQ_Set);
            line(p + "INF_SCR_Set_Shift", w->INF_SCR_Set_Shift);
            line(p + "Inf_SCR_Pol", w->Inf_SCR_Pol);
            line(p + "Inf_SCR_Set", w->Inf_SCR_Set);
        }
        line("SSK.Inv", d.SSK.Inv);
        line("SSK.Tail", d.SSK.Tail);
        line("SSK.Addres", d.SSK.Addres);
        line("SSK.Len", d.SSK.Len);
        line("DVB_RCS.PacketSize", d.DVB_RCS.PacketSize);
        line("DVB_RCS.Speed", d.DVB_RCS.Speed);
        line("DVB_RCS.Order", d.DVB_RCS.Order);
        return out;
    }

    // Two sets of values that differ in every setting, each within what the windows allow; `a`
    // holds the wide ones: 32-bit fields of 2^31 and more, 16-bit fields past 255, texts with
    // Cyrillic.
    void FillDemparam(bool a) {
        TZandoHWClass& b = *board;
        b.SCModKind = a ? 1 : 0;
        b.UWord.UWStr = a ? "0123xX" + std::string(58, '2') : std::string(64, '3');
        b.UWord.UWAlt = a ? std::string(64, '1') : std::string(32, 'x') + std::string(32, '0');
        b.UWord.Length = a ? 63 : 17;
        b.PacketDelay = a ? 63 : 30;
        b.UWord.FiOpt = a ? 7 : 3;
        b.ARU2.TimeHigh = a ? 5 : 4;
        b.ARU2.TimeLow = a ? 3 : 5;
    }
    void FillDecoder(bool a) {
        TDecoderClass& d = *decoder;
        d.DecoderType = a ? 2 : 1;
        d.ABBA = a ? 1 : 0;
        d.SpectrInv = a ? 0 : 1;
        d.OutPacketSize = a ? 65535 : 188;
        d.Inf_SCR_Type = a ? 1 : 0;
        // The scrambler words at the decoder's 24 bits, the SSK length at its 16.
        d.UWord_1 = a ? TDecoderClass::TUWord{1, 4000, 0x800001, 0xFFFFFF, 200, 0x1F, 0x7FFFFF}
                      : TDecoderClass::TUWord{0, 1, 2, 3, 4, 5, 6};
        d.UWord_2 = a ? TDecoderClass::TUWord{0, 257, 0xABCDEF, 0x123456, 99, 0xFEDCBA, 0x800000}
                      : TDecoderClass::TUWord{1, 2, 7, 8, 9, 10, 11};
        d.SSK = a ? TSSK{1, 0, 9999, 0xFFFF} : TSSK{0, 1, 5, 6};
        d.DVB_RCS = a ? TDVB_RCS{11, 6, 1} : TDVB_RCS{5, 2, 0};
    }
    void FillRest(bool a) {
        TZandoHWClass& b = *board;
        b.APCH = a ? 1 : 0;
        b.Packet = a ? 0 : 1;
        b.SCCarrFreq = a ? 1234567.891 : 70000;
        b.SCClockFreq = a ? 12.345 : 5200;
        b.SCPerStep = a ? 12.5 : 0.001;
        b.SCFilter = a ? 9 : 2;
        b.SCFapch = a ? 3 : 1;
        b.SCClockFreqMon = a ? 1 : 0;
        b.SCCarrMon = a ? 0 : 1;
        b.LoadDecOnStart = !a;
        b.SNRKind = a ? 1 : 0;
        b.WriteDemDec = a ? 3 : 0;
        b.MemOrFile = a ? 1 : 0;
        b.SCInverse = a ? 1 : 0;
        b.ControlIQ.Format = a ? 2 : 1;
        b.DMDPack = a ? 1 : 9;
        b.MaxARU2 = a ? 4032 : 100;
        b.DemMode = a ? 0 : 2;  // the carriers lie within the mode's limits
        strings.Language = a ? kLangRussian : kLangEnglish;
        settings.RecFName = a ? "/data/запись 1.bin" : "rec.dat";
        settings.ImitFName = a ? "/data/имитатор.dat" : "imit.dat";
        settings.ImitNes = a ? 1500000.5 : 70000.25;
        settings.ImitTakt = a ? 5200 : 3333.3;
        settings.SignalPath = a ? "/opt/viewer/signal viewer" : "sv";
        settings.BitFlowPath = a ? "C:\\Просмотр\\bits.exe" : "bv";
        DBaseDir = a ? "/srv/База/" : "db/";
        settings.CentrFreq = a ? 2100000 : 950000;  // the M1 board's convertor ends at 2100000
        settings.UsredNew = a ? 256 : 1;
        settings.RefSpeed = a ? 2 : 1;
        settings.Opora = a ? -3.7f : 0.1f;
        settings.ViewBand = a ? 36.6 : 0.1;
    }
    void FillAll(bool a) {
        FillDemparam(a);
        FillDecoder(a);
        FillRest(a);
    }

    std::unique_ptr<TDecoderClass> decoder;
    TStringsClass strings;
    TProgramSettings settings;
    std::string programDir;
    char16_t savedSep_ = u'.';
};

// A first start: every key takes its default, and the file written at exit holds every key, in
// the order of the store, with the locale's separator.
TEST_F(Store, FirstStartTakesTheDefaultsAndWritesEveryKeyAtExit) {
    FillAll(true);
    {
        TStoregeClass store(Targets(), programDir, 7);
        EXPECT_EQ(store.BoardFileName(), programDir + "Config7.ini");
        EXPECT_EQ(board->SCCarrFreq, 1000000);
        EXPECT_EQ(board->SCClockFreq, 1000);
        EXPECT_EQ(board->SCPerStep, 0.1);
        EXPECT_EQ(board->UWord.UWStr, std::string(64, 'x'));
        EXPECT_EQ(board->WriteDemDec, 2) << "16-bit IQ";
        EXPECT_EQ(strings.Language, kLangEnglish);
        EXPECT_TRUE(board->LoadDecOnStart);
        EXPECT_EQ(decoder->DVB_RCS.Speed, 1);
        EXPECT_EQ(DBaseDir, programDir + "Database/");
        EXPECT_FALSE(fs::exists(programDir + "Config7.ini"));
    }
    const std::string x64(64, 'x');
    const std::string expected =
        "[Demodulator]\r\nAPCH=0\r\nPacket=0\r\nSCModKind=0\r\nSCCarrFreq=1000000\r\nSCClockFreq=1000\r\n"
        "SCPerStep=0,1\r\nSCFilter=0\r\nSCFapch=0\r\nSCClockFreqMon=0\r\nSCCarrMon=0\r\nLoadDecOnStart=1\r\n"
        "SNRKind=0\r\nWriteDemDec=2\r\nMemOrFile=0\r\nRecFName=\r\nImitFName=\r\nImitNes=1000000\r\n"
        "ImitTakt=1000\r\n"
        "[Demparametrs]\r\nUW_Word=" + x64 + "\r\nUW_Word_Alt=" + x64 + "\r\nUW_Word_Length=64\r\n"
        "Packet_Delay=64\r\nUW_Word_Start_Phase=0\r\nARU2_Time_High=0\r\nARU2_Time_Low=0\r\n"
        "[Options]\r\nSCInverse=0\r\nControlIQ.Format=0\r\nDMDPack=0\r\nSignalPath=\r\nBitFlowPath=\r\n"
        "DBasePath=" + programDir + "Database/\r\nMaxARU2=4032\r\nDemMode=0\r\nLan=1\r\n"
        "[Decoder]\r\nDecoderType=0\r\nABBA=0\r\nSpectrInv=0\r\nOutPacketSize=16\r\nInf_SCR_Type=0\r\n"
        "UWord_1.Speed=0\r\nUWord_1.PacketSize=16\r\nUWord_1.ADD_SCR_IQ_Pol=0\r\nUWord_1.ADD_SCR_IQ_Set=0\r\n"
        "UWord_1.INF_SCR_Set_Shift=0\r\nUWord_1.Inf_SCR_Pol=0\r\nUWord_1.Inf_SCR_Set=0\r\n"
        "UWord_2.Speed=0\r\nUWord_2.PacketSize=16\r\nUWord_2.ADD_SCR_IQ_Pol=0\r\nUWord_2.ADD_SCR_IQ_Set=0\r\n"
        "UWord_2.INF_SCR_Set_Shift=0\r\nUWord_2.Inf_SCR_Pol=0\r\nUWord_2.Inf_SCR_Set=0\r\n"
        "SSK.Inv=0\r\nSSK.Tail=0\r\nSSK.Addres=0\r\nSSK.Len=0\r\nDVB_RCS.PacketSize=0\r\nDVB_RCS.Speed=1\r\n"
        "DVB_RCS.Order=0\r\nCentrFreq=1000000\r\nUsredNew=8\r\nRefSpeed=0\r\nOpora=0\r\nViewBand=72\r\n";
    EXPECT_EQ(Get(programDir + "Config7.ini"), expected);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

// Every key through each file kind: what is saved loads back bit for bit; the partial kinds
// carry their own keys and leave every other setting alone.
TEST_F(Store, EveryKeyRoundTripsThroughEachFileKind) {
    TStoregeClass store(Targets(), programDir, 0);
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide values" : "small values");
        // The board's own file and a configuration file.
        for (const std::string& file : {store.BoardFileName(), File("all.cfg")}) {
            FillAll(wide);
            const std::string saved = Dump();
            ASSERT_TRUE(file == store.BoardFileName() ? store.Save() : store.SaveConfig(file));
            FillAll(!wide);
            ASSERT_TRUE(store.LoadConfig(file));
            EXPECT_EQ(Dump(), saved) << file;
        }

        // Demodulator parameters.
        FillAll(wide);
        ASSERT_TRUE(store.SaveDemparamConfig(File("dem.prm")));
        FillAll(!wide);
        FillDemparam(wide);
        std::string expected = Dump();
        FillDemparam(!wide);
        ASSERT_TRUE(store.LoadDemparamConfig(File("dem.prm")));
        EXPECT_EQ(Dump(), expected);

        // A decoder file.
        FillAll(wide);
        ASSERT_TRUE(store.SaveDecoderConfig(File("dec.cfg")));
        FillAll(!wide);
        FillDecoder(wide);
        expected = Dump();
        FillDecoder(!wide);
        ASSERT_TRUE(store.LoadDecoderConfig(File("dec.cfg")));
        EXPECT_EQ(Dump(), expected);
        fs::remove(File("dem.prm"));
        fs::remove(File("dec.cfg"));
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;

    // A 32-bit value of 2^31 and more is written as a signed number.
    FillAll(true);
    decoder->UWord_2.Inf_SCR_Set = 0x80000000;
    decoder->UWord_1.ADD_SCR_IQ_Set = 0xFFFFFFFF;
    ASSERT_TRUE(store.SaveConfig(File("all.cfg")));
    const TIniFile again(File("all.cfg"));
    EXPECT_EQ(again.ReadString("Decoder", "UWord_2.Inf_SCR_Set", ""), "-2147483648");
    EXPECT_EQ(again.ReadString("Decoder", "UWord_1.ADD_SCR_IQ_Set", ""), "-1");
    EXPECT_EQ(again.ReadString("Demodulator", "SCClockFreq", ""), "12,345");
    EXPECT_EQ(again.ReadString("Demodulator", "SCCarrFreq", ""), "1234567,891");
}

// The partial kinds write only their own keys: a .prm into an empty file holds two sections, a
// decoder file saved into a configuration replaces only the decoder keys.
TEST_F(Store, PartialFilesWriteOnlyTheirKeys) {
    TStoregeClass store(Targets(), programDir, 0);
    Put(File("empty.prm"), "");
    ASSERT_TRUE(store.SaveDemparamConfig(File("empty.prm")));
    const TIniFile prm(File("empty.prm"));
    EXPECT_EQ(prm.ReadSections(), (std::vector<std::string>{"Demodulator", "Demparametrs"}));
    EXPECT_EQ(prm.ReadSection("Demodulator"), std::vector<std::string>{"SCModKind"});
    EXPECT_EQ(prm.ReadSection("Demparametrs"),
              (std::vector<std::string>{"UW_Word", "UW_Word_Alt", "UW_Word_Length", "Packet_Delay",
                                        "UW_Word_Start_Phase", "ARU2_Time_High", "ARU2_Time_Low"}));

    FillAll(true);
    ASSERT_TRUE(store.SaveConfig(File("station.cfg")));
    FillAll(false);
    ASSERT_TRUE(store.SaveDecoderConfig(File("station.cfg")));
    FillAll(true);
    FillDecoder(false);
    const std::string expected = Dump();  // everything as first saved, the decoder as saved next
    FillAll(false);
    ASSERT_TRUE(store.LoadConfig(File("station.cfg")));
    EXPECT_EQ(Dump(), expected);
    const TIniFile cfg(File("station.cfg"));
    EXPECT_EQ(cfg.ReadFloat("Decoder", "CentrFreq", 0), 2100000) << "the panorama keys stay";
    EXPECT_EQ(cfg.ReadSections().size(), 4u);
}

// Values as stored files hold them: the store's edge cases, and values outside what the
// windows allow or no number, which are held to the window's range or take the key's default
// while the rest of the file loads; each file's changed values are said in one warning.
TEST_F(Store, LoadedValuesAreCheckedWholeAgainstTheWindowsLimits) {
    TStoregeClass store(Targets(), programDir, 0);
    struct TCase {
        const char* section;
        const char* key;
        const char* text;
        std::function<double()> field;
        double expected;
        bool said;  // the warning lists the key
    };
    auto b = [this](auto member) { return [this, member] { return static_cast<double>((*board).*member); }; };
    auto st = [this](auto member) { return [this, member] { return static_cast<double>(settings.*member); }; };
    auto lan = [this] { return static_cast<double>(strings.Language); };
    const TCase cases[] = {
        // Not a number takes the default, said; the whole value is checked, not its low bits.
        {"Demodulator", "SCCarrFreq", "abc", b(&TZandoHWClass::SCCarrFreq), 1000000, true},
        {"Demodulator", "SCPerStep", "0,25", b(&TZandoHWClass::SCPerStep), 0.25, false},
        {"Demodulator", "LoadDecOnStart", "True", b(&TZandoHWClass::LoadDecOnStart), 1, true},
        {"Demodulator", "LoadDecOnStart", "0", b(&TZandoHWClass::LoadDecOnStart), 0, false},
        {"Demodulator", "LoadDecOnStart", "1", b(&TZandoHWClass::LoadDecOnStart), 1, false},
        {"Demodulator", "LoadDecOnStart", "-7", b(&TZandoHWClass::LoadDecOnStart), 1, true},
        {"Options", "MaxARU2", "-1", b(&TZandoHWClass::MaxARU2), 4032, true},
        {"Options", "MaxARU2", "0x1F", b(&TZandoHWClass::MaxARU2), 31, false},
        {"Demparametrs", "Packet_Delay", "65537", b(&TZandoHWClass::PacketDelay), 64, true},
        // Lists: a value without an item takes the default.
        {"Demodulator", "SCFilter", "300", b(&TZandoHWClass::SCFilter), 0, true},
        {"Demodulator", "SCFilter", "9", b(&TZandoHWClass::SCFilter), 9, false},
        {"Demodulator", "SCModKind", "255", b(&TZandoHWClass::SCModKind), 0, true},
        {"Demodulator", "MemOrFile", "2", b(&TZandoHWClass::MemOrFile), 0, true},
        {"Demodulator", "SNRKind", "2", b(&TZandoHWClass::SNRKind), 0, true},
        {"Options", "ControlIQ.Format", "3", [this] { return static_cast<double>(board->ControlIQ.Format); }, 0, true},
        {"Options", "DemMode", "3", b(&TZandoHWClass::DemMode), 0, true},
        {"Options", "DemMode", "256", b(&TZandoHWClass::DemMode), 0, true},
        {"Options", "DemMode", "-1", b(&TZandoHWClass::DemMode), 0, true},
        // Record source 0..3; 4, which older files hold, records nothing.
        {"Demodulator", "WriteDemDec", "4", b(&TZandoHWClass::WriteDemDec), 2, true},
        {"Demodulator", "WriteDemDec", "259", b(&TZandoHWClass::WriteDemDec), 2, true},
        {"Demodulator", "WriteDemDec", "0", b(&TZandoHWClass::WriteDemDec), 0, false},
        {"Options", "Lan", "2", lan, 1, true},
        // The language byte takes the low 8 bits first: 257 is English, 258 no language.
        {"Options", "Lan", "257", lan, 1, true},
        {"Options", "Lan", "258", lan, 1, true},
        {"Options", "Lan", "-255", lan, 1, true},
        // The demodulator tab's limits: held, as a typed value is.
        {"Demodulator", "SCClockFreq", "60000", b(&TZandoHWClass::SCClockFreq), 5200, true},
        {"Demodulator", "SCClockFreq", "0", b(&TZandoHWClass::SCClockFreq), 11.4, true},
        {"Demodulator", "SCClockFreq", "-5200", b(&TZandoHWClass::SCClockFreq), 11.4, true},
        {"Demodulator", "SCClockFreq", "11,4", b(&TZandoHWClass::SCClockFreq), 11.4, false},
        {"Demodulator", "SCPerStep", "0", b(&TZandoHWClass::SCPerStep), 0.00001, true},
        {"Demodulator", "SCCarrFreq", "0,5", b(&TZandoHWClass::SCCarrFreq), 950000, true},  // mode 0
        // The mode's limit, then the board's convertor (model M1: 2100000 kHz at most).
        {"Demodulator", "SCCarrFreq", "3000000", b(&TZandoHWClass::SCCarrFreq), 2100000, true},
        {"Demodulator", "SCCarrFreq", "2120000", b(&TZandoHWClass::SCCarrFreq), 2100000, true},
        {"Demodulator", "SCCarrFreq", "2100000", b(&TZandoHWClass::SCCarrFreq), 2100000, false},
        {"Demodulator", "SCCarrFreq", "-1", b(&TZandoHWClass::SCCarrFreq), 1000000, true},
        {"Demodulator", "SCCarrFreq", "1e999", b(&TZandoHWClass::SCCarrFreq), 1000000, true},
        {"Demodulator", "SCCarrFreq", "60000", b(&TZandoHWClass::SCCarrFreq), 950000, true},
        {"Demodulator", "SCCarrFreq", "nan", b(&TZandoHWClass::SCCarrFreq), 1000000, true},
        // The signal dialog's ranges.
        {"Demparametrs", "Packet_Delay", "99999", b(&TZandoHWClass::PacketDelay), 64, true},
        {"Demparametrs", "UW_Word_Length", "0", [this] { return static_cast<double>(board->UWord.Length); }, 1, true},
        {"Demparametrs", "UW_Word_Start_Phase", "8", [this] { return static_cast<double>(board->UWord.FiOpt); }, 7, true},
        {"Demparametrs", "ARU2_Time_Low", "9", [this] { return static_cast<double>(board->ARU2.TimeLow); }, 5, true},
        // The simulator and the panorama.
        {"Demodulator", "ImitNes", "-1", st(&TProgramSettings::ImitNes), 1000000, true},
        {"Demodulator", "ImitTakt", "0", st(&TProgramSettings::ImitTakt), 1000, true},
        {"Demodulator", "ImitTakt", "5201", st(&TProgramSettings::ImitTakt), 1000, true},
        {"Decoder", "UsredNew", "0", st(&TProgramSettings::UsredNew), 8, true},
        {"Decoder", "UsredNew", "257", st(&TProgramSettings::UsredNew), 8, true},
        {"Decoder", "UsredNew", "65552", st(&TProgramSettings::UsredNew), 8, true},
        {"Decoder", "UsredNew", "256", st(&TProgramSettings::UsredNew), 256, false},
        {"Decoder", "RefSpeed", "3", st(&TProgramSettings::RefSpeed), 0, true},
        {"Decoder", "RefSpeed", "2", st(&TProgramSettings::RefSpeed), 2, false},
        // The panorama's centre as its field keeps it: whole 10 MHz steps up to the highest the
        // board's convertor takes (model M1: 2100000 kHz).
        {"Decoder", "CentrFreq", "949999", st(&TProgramSettings::CentrFreq), 950000, true},
        {"Decoder", "CentrFreq", "-1", st(&TProgramSettings::CentrFreq), 950000, true},
        {"Decoder", "CentrFreq", "2150000,5", st(&TProgramSettings::CentrFreq), 2100000, true},
        {"Decoder", "CentrFreq", "2140000", st(&TProgramSettings::CentrFreq), 2100000, true},
        {"Decoder", "CentrFreq", "2110000", st(&TProgramSettings::CentrFreq), 2100000, true},
        {"Decoder", "CentrFreq", "1234567", st(&TProgramSettings::CentrFreq), 1230000, true},
        {"Decoder", "CentrFreq", "1235000", st(&TProgramSettings::CentrFreq), 1240000, true},  // ties to even
        {"Decoder", "CentrFreq", "1e300", st(&TProgramSettings::CentrFreq), 2100000, true},
        {"Decoder", "CentrFreq", "950000", st(&TProgramSettings::CentrFreq), 950000, false},
        {"Decoder", "CentrFreq", "2100000", st(&TProgramSettings::CentrFreq), 2100000, false},
        // The view band, from the narrowest band of the fine pages to the L-band view's width (MHz).
        {"Decoder", "ViewBand", "0", st(&TProgramSettings::ViewBand), 0.1, true},
        {"Decoder", "ViewBand", "-0", st(&TProgramSettings::ViewBand), 0.1, true},
        {"Decoder", "ViewBand", "-36", st(&TProgramSettings::ViewBand), 0.1, true},
        {"Decoder", "ViewBand", "1e300", st(&TProgramSettings::ViewBand), 72, true},
        {"Decoder", "ViewBand", "72,5", st(&TProgramSettings::ViewBand), 72, true},
        {"Decoder", "ViewBand", "36,6", st(&TProgramSettings::ViewBand), 36.6, false},
        {"Decoder", "ViewBand", "0,1", st(&TProgramSettings::ViewBand), 0.1, false},
        {"Decoder", "Opora", "1e39", st(&TProgramSettings::Opora), 0, true},
        {"Decoder", "Opora", "-12,5", st(&TProgramSettings::Opora), -12.5, false},
        // The panorama's field refuses a level beyond 3.0e38 either way; so does the file.
        {"Decoder", "Opora", "3,2e38", st(&TProgramSettings::Opora), 0, true},
        {"Decoder", "Opora", "3,4e38", st(&TProgramSettings::Opora), 0, true},
        {"Decoder", "Opora", "-3e38", st(&TProgramSettings::Opora), static_cast<double>(-3e38f), false},
        // The simulator's carrier, held to the working mode's limits as its field holds it.
        {"Demodulator", "ImitNes", "60000", st(&TProgramSettings::ImitNes), 950000, true},
        {"Demodulator", "ImitNes", "2150000", st(&TProgramSettings::ImitNes), 2150000, false},
        // The decoder tab's lists and fields.
        {"Decoder", "DVB_RCS.PacketSize", "200", [this] { return static_cast<double>(decoder->DVB_RCS.PacketSize); }, 0, true},
        {"Decoder", "DVB_RCS.Speed", "9", [this] { return static_cast<double>(decoder->DVB_RCS.Speed); }, 1, true},
        {"Decoder", "DVB_RCS.Speed", "5", [this] { return static_cast<double>(decoder->DVB_RCS.Speed); }, 1, true},
        {"Decoder", "DVB_RCS.Speed", "6", [this] { return static_cast<double>(decoder->DVB_RCS.Speed); }, 6, false},
        {"Decoder", "UWord_2.Speed", "9", [this] { return static_cast<double>(decoder->UWord_2.Speed); }, 0, true},
        {"Decoder", "SSK.Addres", "10000", [this] { return static_cast<double>(decoder->SSK.Addres); }, 9999, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.section << "/" << c.key << "=" << c.text);
        // The key between two others: both still load.
        Put(File("case.cfg"), std::string("[Demodulator]\r\nAPCH=1\r\n[") + c.section + "]\r\n" + c.key + "=" + c.text +
                                  "\r\n[Decoder]\r\nDecoderType=2\r\n");
        FillAll(true);
        dialogs.boxes.clear();
        ASSERT_TRUE(store.LoadConfig(File("case.cfg")));
        EXPECT_EQ(c.field(), c.expected);
        EXPECT_EQ(board->APCH, 1);
        EXPECT_EQ(decoder->DecoderType, 2);
        if (!c.said) {
            EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
            continue;
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Warning);
        EXPECT_EQ(dialogs.boxes[0].text, std::string(MessageText(kLangEnglish, 270)) + File("case.cfg") + ": " +
                                             c.key + "=" + c.text + " -> " + FloatToStr(c.expected));
    }
}

// Every key the store reads, through every file kind that holds it: a value outside what its
// window allows and a value that is no number are held to the range or take the key's default,
// the rest of the file still loads, and the file's one warning names the key, the text the file
// held and the value kept. (The texts and the unique words have their own tests.)
TEST_F(Store, EveryKeysUnusableValueIsHeldOrDefaultedAndListed) {
    TStoregeClass store(Targets(), programDir, 0);
    struct TKeyCase {
        const char* section;
        const char* key;
        std::function<double()> field;
        const char* outside;  // out of range; for a 32-bit field without one, beyond 32 bits
        double kept;          // what the field keeps of it
        double def;           // the key's default: what a value that is no number gives
    };
    auto n = [](auto get) { return [get] { return static_cast<double>(get()); }; };
    TZandoHWClass& b = *board;
    TDecoderClass& d = *decoder;
    TProgramSettings& st = settings;
    std::vector<TKeyCase> keys = {
        // Check boxes: 0 or 1 only.
        {"Demodulator", "APCH", n([&] { return b.APCH; }), "2", 0, 0},
        {"Demodulator", "APCH", n([&] { return b.APCH; }), "256", 0, 0},
        {"Demodulator", "Packet", n([&] { return b.Packet; }), "3", 0, 0},
        {"Demodulator", "Packet", n([&] { return b.Packet; }), "-1", 0, 0},
        {"Demodulator", "SCModKind", n([&] { return b.SCModKind; }), "2", 0, 0},
        // The store's board (model M1) has the two-band convertor: 2100000 kHz at most.
        {"Demodulator", "SCCarrFreq", n([&] { return b.SCCarrFreq; }), "3000000", 2100000, 1000000},
        {"Demodulator", "SCClockFreq", n([&] { return b.SCClockFreq; }), "5200,5", 5200, 1000},
        {"Demodulator", "SCPerStep", n([&] { return b.SCPerStep; }), "1001", 1000, 0.1},
        {"Demodulator", "SCFilter", n([&] { return b.SCFilter; }), "10", 0, 0},
        {"Demodulator", "SCFapch", n([&] { return b.SCFapch; }), "4", 0, 0},
        {"Demodulator", "SCClockFreqMon", n([&] { return b.SCClockFreqMon; }), "2", 0, 0},
        {"Demodulator", "SCClockFreqMon", n([&] { return b.SCClockFreqMon; }), "256", 0, 0},
        {"Demodulator", "SCCarrMon", n([&] { return b.SCCarrMon; }), "3", 0, 0},
        {"Demodulator", "SCCarrMon", n([&] { return b.SCCarrMon; }), "65536", 0, 0},
        {"Demodulator", "LoadDecOnStart", n([&] { return b.LoadDecOnStart; }), "2", 1, 1},
        {"Demodulator", "SNRKind", n([&] { return b.SNRKind; }), "2", 0, 0},
        {"Demodulator", "WriteDemDec", n([&] { return b.WriteDemDec; }), "260", 2, 2},
        {"Demodulator", "MemOrFile", n([&] { return b.MemOrFile; }), "2", 0, 0},
        {"Demparametrs", "UW_Word_Length", n([&] { return b.UWord.Length; }), "65", 64, 64},
        {"Demparametrs", "Packet_Delay", n([&] { return b.PacketDelay; }), "65537", 64, 64},
        {"Demparametrs", "UW_Word_Start_Phase", n([&] { return b.UWord.FiOpt; }), "-1", 0, 0},
        {"Demparametrs", "ARU2_Time_High", n([&] { return b.ARU2.TimeHigh; }), "6", 5, 0},
        {"Demparametrs", "ARU2_Time_Low", n([&] { return b.ARU2.TimeLow; }), "256", 5, 0},
        {"Demodulator", "ImitNes", n([&] { return st.ImitNes; }), "0", 1000000, 1000000},
        {"Demodulator", "ImitNes", n([&] { return st.ImitNes; }), "2150000,5", 2150000, 1000000},
        {"Demodulator", "ImitTakt", n([&] { return st.ImitTakt; }), "5201", 1000, 1000},
        {"Options", "SCInverse", n([&] { return b.SCInverse; }), "2", 0, 0},
        {"Options", "ControlIQ.Format", n([&] { return b.ControlIQ.Format; }), "3", 0, 0},
        {"Options", "DMDPack", n([&] { return b.DMDPack; }), "256", 0, 0},
        {"Options", "MaxARU2", n([&] { return b.MaxARU2; }), "5000", 4032, 4032},
        {"Options", "MaxARU2", n([&] { return b.MaxARU2; }), "99999999999999999999", 4032, 4032},
        {"Options", "DemMode", n([&] { return b.DemMode; }), "256", 0, 0},
        {"Options", "Lan", n([&] { return strings.Language; }), "2", 1, 1},
        {"Decoder", "DecoderType", n([&] { return d.DecoderType; }), "3", 0, 0},
        {"Decoder", "ABBA", n([&] { return d.ABBA; }), "2", 0, 0},
        {"Decoder", "ABBA", n([&] { return d.ABBA; }), "256", 0, 0},
        {"Decoder", "SpectrInv", n([&] { return d.SpectrInv; }), "3", 0, 0},
        {"Decoder", "SpectrInv", n([&] { return d.SpectrInv; }), "-1", 0, 0},
        {"Decoder", "OutPacketSize", n([&] { return d.OutPacketSize; }), "65536", 65535, 16},
        {"Decoder", "Inf_SCR_Type", n([&] { return d.Inf_SCR_Type; }), "2", 0, 0},
    };
    for (auto* w : {&d.UWord_1, &d.UWord_2}) {
        // The keys' names live as long as the test: one static text per word.
        static const std::string names[2][7] = {
            {"UWord_1.Speed", "UWord_1.PacketSize", "UWord_1.ADD_SCR_IQ_Pol", "UWord_1.ADD_SCR_IQ_Set",
             "UWord_1.INF_SCR_Set_Shift", "UWord_1.Inf_SCR_Pol", "UWord_1.Inf_SCR_Set"},
            {"UWord_2.Speed", "UWord_2.PacketSize", "UWord_2.ADD_SCR_IQ_Pol", "UWord_2.ADD_SCR_IQ_Set",
             "UWord_2.INF_SCR_Set_Shift", "UWord_2.Inf_SCR_Pol", "UWord_2.Inf_SCR_Set"}};
        const std::string* k = names[w == &d.UWord_1 ? 0 : 1];
        keys.push_back({"Decoder", k[0].c_str(), n([w] { return w->Speed; }), "2", 0, 0});
        keys.push_back({"Decoder", k[1].c_str(), n([w] { return w->PacketSize; }), "70000", 65535, 16});
        keys.push_back({"Decoder", k[2].c_str(), n([w] { return w->ADD_SCR_IQ_Pol; }), "4294967296", 0, 0});
        keys.push_back({"Decoder", k[3].c_str(), n([w] { return w->ADD_SCR_IQ_Set; }), "-2147483649", 0, 0});
        keys.push_back({"Decoder", k[4].c_str(), n([w] { return w->INF_SCR_Set_Shift; }), "256", 255, 0});
        keys.push_back({"Decoder", k[5].c_str(), n([w] { return w->Inf_SCR_Pol; }), "0x100000000", 0, 0});
        keys.push_back({"Decoder", k[6].c_str(), n([w] { return w->Inf_SCR_Set; }), "18446744073709551615", 0, 0});
    }
    const std::vector<TKeyCase> rest = {
        {"Decoder", "SSK.Inv", n([&] { return d.SSK.Inv; }), "2", 0, 0},
        {"Decoder", "SSK.Inv", n([&] { return d.SSK.Inv; }), "256", 0, 0},
        {"Decoder", "SSK.Tail", n([&] { return d.SSK.Tail; }), "3", 0, 0},
        {"Decoder", "SSK.Tail", n([&] { return d.SSK.Tail; }), "300", 0, 0},
        {"Decoder", "SSK.Addres", n([&] { return d.SSK.Addres; }), "10000", 9999, 0},
        {"Decoder", "SSK.Len", n([&] { return d.SSK.Len; }), "65536", 65535, 0},  // 16 bits reach the decoder
        {"Decoder", "SSK.Len", n([&] { return d.SSK.Len; }), "-1", 65535, 0},  // the pattern 2^32 - 1
        {"Decoder", "DVB_RCS.PacketSize", n([&] { return d.DVB_RCS.PacketSize; }), "12", 0, 0},
        {"Decoder", "DVB_RCS.Speed", n([&] { return d.DVB_RCS.Speed; }), "5", 1, 1},
        {"Decoder", "DVB_RCS.Order", n([&] { return d.DVB_RCS.Order; }), "2", 0, 0},
        {"Decoder", "CentrFreq", n([&] { return st.CentrFreq; }), "2150001", 2100000, 1000000},  // model M1
        {"Decoder", "UsredNew", n([&] { return st.UsredNew; }), "257", 8, 8},
        {"Decoder", "RefSpeed", n([&] { return st.RefSpeed; }), "3", 0, 0},
        {"Decoder", "Opora", n([&] { return st.Opora; }), "1e39", 0, 0},
        {"Decoder", "Opora", n([&] { return st.Opora; }), "-3,2e38", 0, 0},  // beyond the panorama's field
        {"Decoder", "ViewBand", n([&] { return st.ViewBand; }), "-1e300", 0.1, 72},
    };
    keys.insert(keys.end(), rest.begin(), rest.end());
    // Texts that are no number for an integer key nor for a real one, taken in turn.
    const char* const noNumbers[] = {"abc", "nan", "1e400", "-inf", "True", "", "12abc", "1,2,3", "0x"};
    const std::set<std::string_view> panorama = {"CentrFreq", "UsredNew", "RefSpeed", "Opora", "ViewBand"};
    enum class TKind { Board, Config, Demparam, DecoderFile };

    std::size_t turn = 0;
    for (const TKeyCase& k : keys) {
        const std::string_view section = k.section, key = k.key;
        std::vector<TKind> kinds = {TKind::Board, TKind::Config};
        if (section == "Demparametrs" || key == "SCModKind") kinds.push_back(TKind::Demparam);
        if (section == "Decoder" && !panorama.count(key)) kinds.push_back(TKind::DecoderFile);
        const char* noNumber = noNumbers[turn++ % std::size(noNumbers)];
        for (const auto& [text, kept] : {std::pair{k.outside, k.kept}, std::pair{noNumber, k.def}}) {
            // The key first: a repeated section reads as one, and the first of a repeated key wins.
            const std::string content = std::string("[") + k.section + "]\r\n" + k.key + "=" + text +
                                        "\r\n[Demodulator]\r\nAPCH=1\r\nSCModKind=1\r\n[Decoder]\r\nDecoderType=2\r\n";
            for (const TKind kind : kinds) {
                SCOPED_TRACE(::testing::Message() << k.key << "=" << text << " kind " << static_cast<int>(kind));
                FillAll(false);
                dialogs.boxes.clear();
                const std::string path = File(kind == TKind::Board ? "Config9.ini" : kind == TKind::Demparam ? "case.prm" : "case.cfg");
                Put(path, content);
                switch (kind) {
                case TKind::Board: {
                    TStoregeClass start(Targets(), programDir, 9);
                    start.Discard();
                    break;
                }
                case TKind::Config: ASSERT_TRUE(store.LoadConfig(path)); break;
                case TKind::Demparam: ASSERT_TRUE(store.LoadDemparamConfig(path)); break;
                case TKind::DecoderFile: ASSERT_TRUE(store.LoadDecoderConfig(path)); break;
                }
                EXPECT_EQ(k.field(), kept);
                const bool whole = kind == TKind::Board || kind == TKind::Config;
                if (whole && key != "APCH") {
                    EXPECT_EQ(board->APCH, 1);
                }
                if (kind != TKind::DecoderFile && key != "SCModKind") {
                    EXPECT_EQ(board->SCModKind, 1);
                }
                if (kind != TKind::Demparam && key != "DecoderType") {
                    EXPECT_EQ(decoder->DecoderType, 2);
                }
                EXPECT_EQ(dialogs.boxes.size(), 1u);
                if (dialogs.boxes.size() != 1u) continue;
                EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Warning);
                EXPECT_EQ(dialogs.boxes[0].text, std::string(MessageText(strings.Language, 270)) + path + ": " + k.key +
                                                     "=" + text + " -> " + FloatToStr(kept));
            }
        }
    }
}

// A 32-bit field reads as the same bits whether the file holds it as the program writes it
// (signed), unsigned as written by hand, or in hexadecimal; a scrambler word then keeps the 24 bits
// the decoder takes (said when that changes it), and a save writes back what was kept. Through
// every file kind that holds the key.
TEST_F(Store, AThirtyTwoBitPatternReadsAsItsBitsInEveryFormAndRoundTrips) {
    TStoregeClass store(Targets(), programDir, 0);
    struct TPattern {
        const char* text;
        uint32_t bits;  // the decoder's 24 bits of the pattern
        const char* written;
        bool said;  // bits beyond the decoder's: the load's warning lists both keys
    };
    const TPattern patterns[] = {
        {"4294967295", 0xFFFFFF, "16777215", true}, {"-1", 0xFFFFFF, "16777215", true},
        {"0xFFFFFFFF", 0xFFFFFF, "16777215", true}, {"2147483648", 0, "0", true},
        {"3000000000", 0xD05E00, "13655552", true}, {"0x1F", 31, "31", false},
        {"0xABCDEF", 0xABCDEF, "11259375", false},  {"16777215", 0xFFFFFF, "16777215", false},
    };
    enum class TKind { Board, Config, DecoderFile };
    for (const TPattern& p : patterns) {
        for (const TKind kind : {TKind::Board, TKind::Config, TKind::DecoderFile}) {
            SCOPED_TRACE(::testing::Message() << p.text << " kind " << static_cast<int>(kind));
            const std::string path = File(kind == TKind::Board ? "Config9.ini" : "pattern.cfg");
            // A configuration holds more than the decoder's section (that alone is a decoder file).
            Put(path, std::string(kind == TKind::Config ? "[Options]\r\nLan=1\r\n" : "") +
                          "[Decoder]\r\nUWord_1.Inf_SCR_Pol=" + p.text + "\r\nUWord_2.ADD_SCR_IQ_Set=" + p.text + "\r\n");
            for (const bool saved : {false, true}) {
                FillAll(false);
                dialogs.boxes.clear();
                switch (kind) {
                case TKind::Board: {
                    TStoregeClass start(Targets(), programDir, 9);
                    if (saved) start.Discard();
                    else EXPECT_TRUE(start.Save());  // written back as read
                    break;
                }
                case TKind::Config:
                    ASSERT_TRUE(store.LoadConfig(path));
                    if (!saved) {
                        ASSERT_TRUE(store.SaveConfig(path));
                    }
                    break;
                case TKind::DecoderFile:
                    ASSERT_TRUE(store.LoadDecoderConfig(path));
                    if (!saved) {
                        ASSERT_TRUE(store.SaveDecoderConfig(path));
                    }
                    break;
                }
                EXPECT_EQ(decoder->UWord_1.Inf_SCR_Pol, p.bits);
                EXPECT_EQ(decoder->UWord_2.ADD_SCR_IQ_Set, p.bits);
                // Said once, at the first load: the save wrote back the word kept.
                const std::string held = std::string(p.text) + " -> " + p.written;
                const std::string said = std::string(MessageText(strings.Language, 270)) + path +
                                         ": UWord_1.Inf_SCR_Pol=" + held + "; UWord_2.ADD_SCR_IQ_Set=" + held;
                if (p.said && !saved) {
                    ASSERT_EQ(dialogs.boxes.size(), 1u);
                    EXPECT_EQ(dialogs.boxes[0].text, said);
                } else {
                    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
                }
            }
            const TIniFile again(path);
            EXPECT_EQ(again.ReadString("Decoder", "UWord_1.Inf_SCR_Pol", ""), p.written);
            EXPECT_EQ(again.ReadString("Decoder", "UWord_2.ADD_SCR_IQ_Set", ""), p.written);
        }
    }
}

// The second AGC's limit reaches the board only within what the settings dialog allows (4032 at
// most), whatever the board's file or a configuration holds: every word written to the register
// carries the limit kept.
class StoreTraced : public Store {
protected:
    StoreTraced() { traceRegisters = true; }
};

TEST_F(StoreTraced, TheSecondGainLimitNeverCarriesMoreThanTheDialogAllows) {
    TStoregeClass store(Targets(), programDir, 0);
    struct TLimit {
        const char* text;
        uint32_t limit;
    };
    const TLimit limits[] = {{"5000", 4032}, {"4033", 4032}, {"-1", 4032}, {"4294967295", 4032}, {"0xFFFF", 4032},
                             {"99999999999999999999", 4032}, {"abc", 4032}, {"4032", 4032}, {"100", 100}, {"0", 0}};
    for (const TLimit& l : limits) {
        SCOPED_TRACE(l.text);
        Put(File("Config9.ini"), std::string("[Options]\r\nMaxARU2=") + l.text + "\r\n");
        trace->Mark();
        {
            TStoregeClass start(Targets(), programDir, 9);
            start.Discard();
            board->SetARU2();
        }
        board->MaxARU2 = 100;
        ASSERT_TRUE(store.LoadConfig(File("Config9.ini")));
        board->SetARU2();
        const std::vector<uint32_t> words = TracedValues(DemBase + reg::kSecondGainLimit);
        ASSERT_EQ(words.size(), 2u);
        for (const uint32_t word : words) EXPECT_EQ(word >> 16, l.limit) << std::hex << word;
        EXPECT_EQ(board->MaxARU2, l.limit);
    }
}

// Many values out of range make one warning that names each; a .prm whose unique word the signal
// dialog refuses is refused whole, as a file holding none of the keys of its kind is.
TEST_F(Store, OutOfRangeValuesAreSaidOnceAndUnusableFilesChangeNothing) {
    TStoregeClass store(Targets(), programDir, 0);
    strings.Language = kLangEnglish;
    Put(File("bad.cfg"),
        "[Demodulator]\r\nSCModKind=255\r\nSCClockFreq=60000\r\nSCFilter=255\r\nMemOrFile=255\r\n"
        "[Demparametrs]\r\nUW_Word=q7#random\r\nUW_Word_Length=0\r\nPacket_Delay=99999\r\n"
        "[Options]\r\nControlIQ.Format=255\r\nLan=1\r\n"
        "[Decoder]\r\nDecoderType=255\r\nDVB_RCS.PacketSize=200\r\nDVB_RCS.Speed=9\r\n");
    FillAll(true);
    ASSERT_TRUE(store.LoadConfig(File("bad.cfg")));
    EXPECT_EQ(board->SCModKind, 0);
    EXPECT_EQ(board->SCClockFreq, 5200);
    EXPECT_EQ(board->SCFilter, 0);
    EXPECT_EQ(board->MemOrFile, 0);
    EXPECT_EQ(board->UWord.UWStr, std::string(64, 'x'));
    EXPECT_EQ(board->UWord.Length, 1);
    EXPECT_EQ(board->PacketDelay, 64);
    EXPECT_EQ(board->ControlIQ.Format, 0);
    EXPECT_EQ(decoder->DecoderType, 0);
    EXPECT_EQ(decoder->DVB_RCS.PacketSize, 0);
    EXPECT_EQ(decoder->DVB_RCS.Speed, 1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string& said = dialogs.boxes[0].text;
    EXPECT_EQ(said.rfind(std::string(MessageText(kLangEnglish, 270)) + File("bad.cfg") + ": ", 0), 0u) << said;
    for (const char* key : {"SCModKind=255 -> 0", "SCClockFreq=60000 -> 5200", "SCFilter=255 -> 0", "MemOrFile=255 -> 0",
                            "UW_Word_Length=0 -> 1", "Packet_Delay=99999 -> 64", "ControlIQ.Format=255 -> 0",
                            "DecoderType=255 -> 0", "DVB_RCS.PacketSize=200 -> 0", "DVB_RCS.Speed=9 -> 1",
                            "UW_Word=q7#random -> xxxx"})
        EXPECT_NE(said.find(key), std::string::npos) << key << " in " << said;

    // Files that change nothing.
    dialogs.boxes.clear();
    FillAll(true);
    const std::string before = Dump();
    Put(File("junk.cfg"), std::string("\x7F" "ELF\x02\x01\x01\0\0\0binary junk\n\xFF\xFE\x00", 24));
    Put(File("empty.cfg"), "");
    Put(File("other.ini"), "[Network]\r\nHost=example\r\n");
    Put(File("word.prm"), "[Demodulator]\r\nSCModKind=1\r\n[Demparametrs]\r\nUW_Word=q7#random\r\nUW_Word_Length=0\r\n");
    EXPECT_FALSE(store.LoadConfig(File("junk.cfg")));
    EXPECT_FALSE(store.LoadConfig(File("empty.cfg")));
    EXPECT_FALSE(store.LoadDemparamConfig(File("other.ini")));
    EXPECT_FALSE(store.LoadDecoderConfig(File("other.ini")));
    EXPECT_FALSE(store.LoadDemparamConfig(File("word.prm")));
    EXPECT_EQ(Dump(), before);
    // In the language the settings hold (FillAll: Russian).
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{
                                   std::string(MessageText(kLangRussian, 269)) + File("junk.cfg"),
                                   std::string(MessageText(kLangRussian, 269)) + File("empty.cfg"),
                                   std::string(MessageText(kLangRussian, 269)) + File("other.ini"),
                                   std::string(MessageText(kLangRussian, 269)) + File("other.ini"),
                                   std::string(MessageText(kLangRussian, 141)) + ": " + File("word.prm"),
                               }));
}

// A start-up that failed discards the board's file: neither the shutdown's save nor the
// destructor writes it.
TEST_F(Store, ADiscardedStoreWritesNothing) {
    {
        TStoregeClass store(Targets(), programDir, 4);
        store.Discard();
        EXPECT_TRUE(store.Save());
    }
    EXPECT_FALSE(fs::exists(File("Config4.ini")));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Files that are not a configuration are refused with a message and change nothing; the decoder
// menu still opens a decoder file.
TEST_F(Store, RefusedLoadsChangeNothingAndSayWhy) {
    TStoregeClass store(Targets(), programDir, 0);
    FillAll(true);
    ASSERT_TRUE(store.SaveDecoderConfig(File("decoder.cfg")));
    fs::create_directory(dir_ / "folder.cfg");
    FillAll(false);
    const std::string before = Dump();
    strings.Language = kLangEnglish;

    EXPECT_FALSE(store.LoadConfig(File("decoder.cfg")));
    EXPECT_FALSE(store.LoadConfig(File("folder.cfg")));
    EXPECT_FALSE(store.LoadDemparamConfig(File("folder.cfg")));
    EXPECT_FALSE(store.LoadDecoderConfig(File("folder.cfg")));
    EXPECT_EQ(Dump(), before);
    ASSERT_EQ(dialogs.boxes.size(), 4u);
    EXPECT_EQ(dialogs.boxes[0].text, std::string(MessageText(kLangEnglish, 191)) + File("decoder.cfg"));
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(dialogs.boxes[k].text.rfind(std::string(MessageText(kLangEnglish, 192)) + File("folder.cfg") + ": ", 0), 0u)
            << dialogs.boxes[k].text;
        EXPECT_EQ(dialogs.boxes[k].icon, TMsgIcon::Error);
    }

    // Any case of the section name is the decoder file's; the decoder menu opens it.
    Put(File("lower.cfg"), "[decoder]\r\nDecoderType=1\r\n");
    EXPECT_FALSE(store.LoadConfig(File("lower.cfg")));
    ASSERT_TRUE(store.LoadDecoderConfig(File("decoder.cfg")));
    FillDecoder(true);
    const std::string loaded = DumpDecoder();
    FillDecoder(false);
    ASSERT_TRUE(store.LoadDecoderConfig(File("decoder.cfg")));
    EXPECT_EQ(DumpDecoder(), loaded);

    // A missing configuration is a first start's: the defaults.
    ASSERT_TRUE(store.LoadConfig(File("none.cfg")));
    EXPECT_EQ(board->SCClockFreq, 1000);
}

// Runs `work` in a child process as an ordinary user (root may write anywhere) and returns the
// texts of the boxes it showed, one a line; *exited: the child ended normally with code 0.
std::vector<std::string> BoxesAsOrdinaryUser(const std::function<void()>& work, program_test::TRecordingDialogs& dialogs,
                                             bool* exited) {
    int ends[2];
    if (::pipe(ends) != 0) return {"pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        dialogs.boxes.clear();
        work();
        std::string out;
        for (const program_test::TBox& box : dialogs.boxes) out += box.text + "\n";
        const bool sent = ::write(ends[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(sent ? 0 : 2);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    *exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(Store, ASaveIntoAReadOnlyFolderIsReportedOnceWithFileAndReason) {
    const fs::path folder = dir_ / "program";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const std::string dirText = (folder / "").string();
    const std::string file = dirText + "Config0.ini";
    const std::string box = std::string(MessageText(kLangEnglish, 190)) + file + ": Permission denied";
    bool exited = false;
    // Shutdown through Save: one box, and the destructor adds none.
    auto boxes = BoxesAsOrdinaryUser(
        [&] {
            TStoregeClass store(Targets(), dirText, 0);
            if (store.Save()) std::fputs("saved\n", stderr);
        },
        dialogs, &exited);
    EXPECT_TRUE(exited);
    EXPECT_EQ(boxes, std::vector<std::string>{box});
    // Shutdown through the destructor alone: one box too.
    boxes = BoxesAsOrdinaryUser([&] { TStoregeClass store(Targets(), dirText, 0); }, dialogs, &exited);
    EXPECT_TRUE(exited);
    EXPECT_EQ(boxes, std::vector<std::string>{box});
    EXPECT_FALSE(fs::exists(file));
    ::chmod(folder.c_str(), 0755);
}

// The board's file with Russian texts in UTF-8 or in the code page, each with stray bytes: the
// texts read as written, the key holding the stray bytes takes its default and is listed, and
// the file written at exit keeps the texts' bytes. A file holding about as much of either
// encoding reads, but the exit's save is refused and the file kept.
TEST_F(Store, RussianTextsReadInTheFilesEncodingDespiteStrayBytesAndAreWrittenBackUnchanged) {
    struct TCase {
        const char* what;
        std::string rec;         // RecFName's bytes
        std::string recText;     // and its text
        std::string bitFlow;     // BitFlowPath's bytes, holding the stray ones
        std::string signal;      // SignalPath's bytes (kept)
        bool inDoubt;
        uint8_t lan = kLangEnglish;  // the file's language: the boxes' language
    };
    const TCase cases[] = {
        {"UTF-8 with 0xFF", "запись", "запись", "/opt/\xFF/bv", "/opt/просмотр", false},
        {"UTF-8 with a code page letter", "/data/запись 1", "/data/запись 1", "/opt/\xC1\xE8\xF2", "/opt/просмотр", false},
        {"code page with a UTF-8 letter and 0x98", "\xE7\xE0\xEF\xE8\xF1\xFC", "запись", "/\xD0\xB8\x98",
         "/opt/\xEF\xF0\xEE\xF1\xEC\xEE\xF2\xF0", false},
        {"as much of either", "\xE7\xE0\xEF", "зап", "/\x98", "/опц", true},
        {"as much of either, Russian", "\xE7\xE0\xEF", "зап", "/\x98", "/опц", true, kLangRussian},
    };
    const std::string file = File("Config0.ini");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = "[Demodulator]\r\nRecFName=" + c.rec + "\r\n[Options]\r\nSignalPath=" + c.signal +
                                  "\r\nBitFlowPath=" + c.bitFlow + "\r\nLan=" + std::to_string(c.lan) + "\r\n";
        Put(file, bytes);
        dialogs.boxes.clear();
        {
            TStoregeClass store(Targets(), programDir, 0);
            EXPECT_EQ(settings.RecFName, c.recText);
            if (!c.inDoubt) {
                EXPECT_EQ(settings.SignalPath, "/opt/просмотр");
            }
            EXPECT_EQ(settings.BitFlowPath, "");
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            const std::string& said = dialogs.boxes[0].text;
            EXPECT_EQ(said.rfind(std::string(MessageText(c.lan, 270)) + file + ": BitFlowPath=", 0), 0u) << said;
            EXPECT_NE(said.find(" -> \"\""), std::string::npos) << said;
            settings.BitFlowPath = "/opt/bv";
            EXPECT_EQ(store.Save(), !c.inDoubt);
        }
        const std::string written = Get(file);
        if (c.inDoubt) {
            EXPECT_EQ(written, bytes);
            ASSERT_EQ(dialogs.boxes.size(), 2u);
            EXPECT_EQ(dialogs.boxes[1].text,
                      std::string(MessageText(c.lan, 190)) + file + ": " + std::string(MessageText(c.lan, 295)));
            continue;
        }
        for (const std::string& kept : {"RecFName=" + c.rec + "\r\n", "SignalPath=" + c.signal + "\r\n",
                                        std::string("BitFlowPath=/opt/bv\r\n")})
            EXPECT_NE(written.find(kept), std::string::npos) << kept;
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        // Read again: no warning, the same texts.
        dialogs.boxes.clear();
        const std::string rec = settings.RecFName;
        TStoregeClass again(Targets(), programDir, 0);
        again.Discard();
        EXPECT_EQ(settings.RecFName, rec);
        EXPECT_EQ(settings.BitFlowPath, "/opt/bv");
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    }
}

// Reals are written in the fewest digits that load back to the same value of the field's type:
// the single-precision reference 0.1 as 0,1 (not 0,100000001490116, which a reload would show),
// a double that needs 17 digits with all of them.
TEST_F(Store, RealsAreWrittenInTheShortestTextThatLoadsBackTheSameValue) {
    TStoregeClass store(Targets(), programDir, 0);
    store.Discard();
    FillAll(false);
    board->SCPerStep = 0.1 + 0.2;
    ASSERT_TRUE(store.SaveConfig(File("reals.cfg")));
    const std::string text = Get(File("reals.cfg"));
    for (const char* line : {"\nOpora=0,1\r", "\nSCPerStep=0,30000000000000004\r", "\nImitTakt=3333,3\r",
                             "\nViewBand=0,1\r", "\nImitNes=70000,25\r", "\nCentrFreq=950000\r"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    const std::string before = Dump();
    FillAll(true);
    ASSERT_TRUE(store.LoadConfig(File("reals.cfg")));
    EXPECT_EQ(Dump(), before);
    // A reference written by the old rule loads as the same single and is then written short.
    Put(File("old.cfg"), "[Options]\r\nLan=1\r\n[Decoder]\r\nOpora=0.100000001490116\r\n");
    ASSERT_TRUE(store.LoadConfig(File("old.cfg")));
    EXPECT_EQ(settings.Opora, 0.1f);
    ASSERT_TRUE(store.SaveConfig(File("old.cfg")));
    EXPECT_NE(Get(File("old.cfg")).find("\nOpora=0,1\r"), std::string::npos);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

// Lan=256 is the language byte 0: Russian, and said so in Russian.
TEST_F(Store, TheLanguageTakesTheLowByteOfTheValueThenNamesALanguage) {
    TStoregeClass store(Targets(), programDir, 0);
    store.Discard();
    for (const char* text : {"256", "0x100", "-256"}) {
        SCOPED_TRACE(text);
        Put(File("lan.cfg"), std::string("[Options]\r\nLan=") + text + "\r\n");
        strings.Language = kLangEnglish;
        dialogs.boxes.clear();
        ASSERT_TRUE(store.LoadConfig(File("lan.cfg")));
        EXPECT_EQ(strings.Language, kLangRussian);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, std::string(MessageText(kLangRussian, 270)) + File("lan.cfg") + ": Lan=" + text + " -> 0");
        ASSERT_TRUE(store.SaveConfig(File("lan.cfg")));
        EXPECT_NE(Get(File("lan.cfg")).find("\r\nLan=0\r\n"), std::string::npos);
    }
}

// A unique-word length loaded is one set anew: after a frequency table raised a short one, the
// correlator loaded after the file takes the file's length; the files keep the length as set.
TEST_F(Store, ALoadedUniqueWordLengthIsTakenAsSetByTheCorrelator) {
    TStoregeClass store(Targets(), programDir, 0);
    store.Discard();
    board->UWord.Length = 5;
    ASSERT_TRUE(store.SaveDemparamConfig(File("short.prm")));
    board->WriteFreq();
    board->LoadCorrelator();
    EXPECT_EQ(board->UWord.Porog, 10) << "raised by the frequency table";
    ASSERT_TRUE(store.LoadDemparamConfig(File("short.prm")));
    board->LoadCorrelator();
    EXPECT_EQ(board->UWord.Porog, 5);
    board->WriteFreq();
    ASSERT_TRUE(store.SaveConfig(File("short.cfg")));
    EXPECT_NE(Get(File("short.cfg")).find("\r\nUW_Word_Length=5\r\n"), std::string::npos);
    ASSERT_TRUE(store.LoadConfig(File("short.cfg")));
    board->LoadCorrelator();
    EXPECT_EQ(board->UWord.Porog, 5);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_F(Store, AnUnreadableBoardFileGivesTheDefaultsAndIsKept) {
    fs::create_directory(dir_ / "Config3.ini");  // not a file that can be read
    FillAll(true);
    {
        TStoregeClass store(Targets(), programDir, 3);
        EXPECT_EQ(board->SCClockFreq, 1000);
        EXPECT_EQ(strings.Language, kLangEnglish);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text.rfind(std::string(MessageText(kLangEnglish, 193)) + File("Config3.ini") + ": ", 0), 0u)
            << dialogs.boxes[0].text;
        EXPECT_FALSE(store.Save());
    }
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_TRUE(fs::is_directory(dir_ / "Config3.ini"));
}

// Why a file was not read is said in the box's language, the system's own error text as it
// gives it: a folder, a device, a pipe (which never holds the program up) in the board file's
// place; the save that then refuses to overwrite it says why, in the same language.
TEST_F(Store, WhyAFileWasNotReadIsSaidInTheBoxsLanguage) {
    const fs::path board = dir_ / "Config3.ini";
    const fs::path loaded = dir_ / "loaded.cfg";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* ru;
        const char* en;
    } kinds[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "это папка", "it is a folder"},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "это не обычный файл",
         "it is not a regular file"},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "это не обычный файл",
         "it is not a regular file"},
    };
    for (const auto& kind : kinds) {
        for (const uint8_t language : {kLangRussian, kLangEnglish}) {
            SCOPED_TRACE(::testing::Message() << kind.name << ", language " << int{language});
            const char* why = language == kLangRussian ? kind.ru : kind.en;
            auto msg = [language](int number) { return std::string(MessageText(language, number)); };
            fs::remove_all(board);
            fs::remove_all(loaded);
            kind.make(board);
            kind.make(loaded);
            dialogs.boxes.clear();
            {
                TStoregeClass store(Targets(), programDir, 3);
                // The board's file read: the defaults speak English; the operator's language then.
                ASSERT_EQ(dialogs.boxes.size(), 1u);
                EXPECT_EQ(dialogs.boxes[0].text,
                          std::string(MessageText(kLangEnglish, 193)) + board.string() + ": " + kind.en);
                strings.Language = language;
                EXPECT_FALSE(store.LoadConfig(loaded.string()));
                ASSERT_EQ(dialogs.boxes.size(), 2u);
                EXPECT_EQ(dialogs.boxes[1].text, msg(192) + loaded.string() + ": " + why);
                EXPECT_FALSE(store.Save());
                ASSERT_EQ(dialogs.boxes.size(), 3u);
                EXPECT_EQ(dialogs.boxes[2].text, msg(190) + board.string() + ": " + why + " " + msg(288));
            }
            EXPECT_EQ(dialogs.boxes.size(), 3u);
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status(board))) << "left in place";
    }
    fs::remove_all(board);
    fs::remove_all(loaded);
}

// A value a check box cannot show (2, 3) takes the default, 0, and is listed; the board is given
// that 0, the decoder tab's boxes show it, and the file written after holds it: what the board,
// the window and the file hold agree. Through the board's file and, for the decoder's boxes, a
// decoder file.
TEST_F(StoreTraced, OnOffValuesABoxCannotShowAreListedAndBoardViewAndFileAgree) {
    TStoregeClass store(Targets(), programDir, 0);
    auto bitOf = [this](uint32_t index, unsigned bit) -> int {
        const std::vector<uint32_t> words = TracedValues(index);
        return words.empty() ? -1 : static_cast<int>((words.back() >> bit) & 1u);
    };
    struct TOnOffCase {
        const char* section;
        const char* key;
        std::function<uint32_t()> field;
        std::function<int()> written;                // the board's bit after the key's write (-1: no write)
        std::function<std::optional<bool>()> shown;  // the decoder tab's box; the main window's boxes read the field
    };
    TZandoHWClass& b = *board;
    TDecoderClass& d = *decoder;
    auto none = [] { return std::optional<bool>(false); };
    const TOnOffCase cases[] = {
        {"Demodulator", "SCClockFreqMon", [&] { return b.SCClockFreqMon; },
         [&] { b.SetKindOFModulation(); return bitOf(DemBase + reg::kModulation, 4); }, none},
        {"Demodulator", "SCCarrMon", [&] { return b.SCCarrMon; },
         [&] { b.SetKindOFModulation(); return bitOf(DemBase + reg::kModulation, 3); }, none},
        {"Demodulator", "APCH", [&] { return b.APCH; },
         [&] {
             b.WriteFreq();
             const std::vector<uint32_t> words = TracedValues(DemBase + reg::kFreqTable);
             return words.empty() ? -1 : static_cast<int>(std::any_of(words.begin(), words.end(), [](uint32_t w) { return w != 0; }));
         },
         none},
        {"Decoder", "ABBA", [&] { return d.ABBA; }, [&] { d.Load_NSK_Params(); return bitOf(DecBase + reg::kDecControl, 0); },
         [&] { return DecoderTabView(d).ABBA; }},
        {"Decoder", "SpectrInv", [&] { return d.SpectrInv; },
         [&] { d.Load_DVB_RCS_Params(); return bitOf(DecBase + reg::kDecControl, 1); }, [&] { return DecoderTabView(d).SpectrInv; }},
        {"Decoder", "SSK.Inv", [&] { return d.SSK.Inv; }, [&] { d.Load_SSK_Params(); return bitOf(DecBase + reg::kDecControl, 0); },
         [&] { return DecoderTabView(d).SSKInv; }},
        {"Decoder", "SSK.Tail", [&] { return d.SSK.Tail; }, [&] { d.Load_SSK_Params(); return bitOf(DecBase + reg::kDecControl, 1); },
         [&] { return DecoderTabView(d).SSKTail; }},
    };
    for (const TOnOffCase& c : cases) {
        const bool decoderKey = std::string_view(c.section) == "Decoder";
        for (const char* text : {"2", "3"}) {
            for (const bool decoderFile : decoderKey ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
                SCOPED_TRACE(::testing::Message() << c.key << "=" << text << (decoderFile ? " decoder file" : " board's file"));
                const std::string path = File(decoderFile ? "onoff.cfg" : "Config9.ini");
                Put(path, std::string("[") + c.section + "]\r\n" + c.key + "=" + text + "\r\n");
                FillAll(true);
                for (uint8_t* on : {&b.APCH, &b.SCClockFreqMon, &b.SCCarrMon, &d.ABBA, &d.SpectrInv, &d.SSK.Inv, &d.SSK.Tail})
                    *on = 1;
                dialogs.boxes.clear();
                std::optional<TStoregeClass> start;
                if (decoderFile) ASSERT_TRUE(store.LoadDecoderConfig(path));
                else start.emplace(Targets(), programDir, 9);
                EXPECT_EQ(c.field(), 0u);
                ASSERT_EQ(dialogs.texts().size(), 1u);
                EXPECT_EQ(dialogs.texts()[0], std::string(MessageText(strings.Language, 270)) + path + ": " + c.key + "=" + text + " -> 0");
                trace->Mark();
                EXPECT_EQ(c.written(), 0);
                EXPECT_EQ(c.shown(), std::optional<bool>(false));
                if (decoderFile) ASSERT_TRUE(store.SaveDecoderConfig(path));
                else ASSERT_TRUE(start->Save());
                EXPECT_EQ(TIniFile(path).ReadString(c.section, c.key, ""), "0");
                EXPECT_EQ(dialogs.boxes.size(), 1u) << "the save is said nothing about";
            }
        }
    }
}

// A text a save could not write back (a bare CR, a NUL, another control character, bytes the
// file's encoding cannot read) takes the key's default and is listed, for every text key, in a
// file of each encoding that can carry it; the save that follows succeeds and writes the default,
// which then loads without a word.
TEST_F(Store, EveryTextKeysUnwritableValueTakesItsDefaultAndTheSaveSucceeds) {
    TStoregeClass store(Targets(), programDir, 0);
    struct TTextKey {
        const char* section;
        const char* key;
        std::function<std::string()> field;
        std::string def;
    };
    const TTextKey keys[] = {
        {"Demodulator", "RecFName", [this] { return settings.RecFName; }, ""},
        {"Demparametrs", "UW_Word", [this] { return board->UWord.UWStr; }, std::string(64, 'x')},
        {"Demparametrs", "UW_Word_Alt", [this] { return board->UWord.UWAlt; }, std::string(64, 'x')},
        {"Demodulator", "ImitFName", [this] { return settings.ImitFName; }, ""},
        {"Options", "SignalPath", [this] { return settings.SignalPath; }, ""},
        {"Options", "BitFlowPath", [this] { return settings.BitFlowPath; }, ""},
        {"Options", "DBasePath", [] { return DBaseDir; }, programDir + "Database/"},
    };
    enum class TEncoding { Utf8, Utf8Bom, Utf16LE };
    struct TBadValue {
        std::u16string value;  // as UTF-16 units; the UTF-8 forms take each unit below 0x100 as one byte
        TEncoding encoding;
        std::string shown;     // as the warning lists it
    };
    const TBadValue values[] = {
        {u"sim\rfile.dat", TEncoding::Utf8, "sim\\x0Dfile.dat"},
        {std::u16string(u"sim\0file.dat", 12), TEncoding::Utf8, "sim\\x00file.dat"},
        {u"a\tb\x1B", TEncoding::Utf8, "a\\x09b\\x1B"},
        {u"/data/\xFF\xFE", TEncoding::Utf8Bom, "/data/\uFFFD\uFFFD"},       // no UTF-8: malformed bytes
        {u"/data/\xD800x", TEncoding::Utf16LE, "/data/\uFFFDx"},           // a lone surrogate
        {u"/data/\x0085x", TEncoding::Utf16LE, "/data/\\xC2\\x85x"},        // a C1 control
        {std::u16string(u"a\0b", 3), TEncoding::Utf16LE, "a\\x00b"},
    };
    auto bytes = [](std::u16string_view text, TEncoding encoding) {
        std::string out = encoding == TEncoding::Utf16LE ? "\xFF\xFE" : encoding == TEncoding::Utf8Bom ? "\xEF\xBB\xBF" : "";
        for (const char16_t u : text) {
            out += static_cast<char>(u & 0xFF);
            if (encoding == TEncoding::Utf16LE) out += static_cast<char>(u >> 8);
        }
        return out;
    };
    auto ascii = [](std::string_view text) { return std::u16string(text.begin(), text.end()); };
    for (const TTextKey& k : keys) {
        for (const TBadValue& v : values) {
            for (const bool board : {true, false}) {
                SCOPED_TRACE(::testing::Message() << k.key << "=" << v.shown << (board ? " board's file" : " configuration"));
                const std::string path = File(board ? "Config9.ini" : "text.cfg");
                Put(path, bytes(ascii(std::string("[Options]\r\nLan=1\r\n[") + k.section + "]\r\n" + k.key + "=") + v.value +
                                    ascii("\r\n[Decoder]\r\nDecoderType=2\r\n"),
                                v.encoding));
                FillAll(true);
                dialogs.boxes.clear();
                std::optional<TStoregeClass> start;
                if (board) start.emplace(Targets(), programDir, 9);
                else ASSERT_TRUE(store.LoadConfig(path));
                EXPECT_EQ(k.field(), k.def);
                EXPECT_EQ(decoder->DecoderType, 2) << "the rest of the file loads";
                ASSERT_EQ(dialogs.texts().size(), 1u);
                EXPECT_EQ(dialogs.texts()[0], std::string(MessageText(kLangEnglish, 270)) + path + ": " + k.key + "=" + v.shown +
                                                  " -> " + (k.def.empty() ? "\"\"" : k.def));
                dialogs.boxes.clear();
                ASSERT_TRUE(board ? start->Save() : store.SaveConfig(path));
                EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
                EXPECT_EQ(TIniFile(path).ReadString(k.section, k.key, "none"), k.def);
                ASSERT_TRUE(store.LoadConfig(path));
                EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
            }
        }
    }
}

// A text held in the settings that the files cannot carry as it is, however it came there, costs
// no save: it is written as a load would keep it.
TEST_F(Store, ASaveWritesAnUnwritableTextAsALoadKeepsIt) {
    TStoregeClass store(Targets(), programDir, 0);
    FillAll(true);
    settings.RecFName = std::string("rec\r\n\0.dat ", 11);
    DBaseDir = "\x01/srv/db/";
    ASSERT_TRUE(store.SaveConfig(File("saved.cfg")));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    FillAll(false);
    ASSERT_TRUE(store.LoadConfig(File("saved.cfg")));
    EXPECT_EQ(settings.RecFName, "rec.dat");
    EXPECT_EQ(DBaseDir, "/srv/db/");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST(ProgramFolder, HoldsTheConfigurationAndDataFolders) {
    for (const char* name : {"Userconfig", "Data", "Firmware"})
        EXPECT_TRUE(fs::is_directory(fs::path(ZANDO_BIN_DIR) / name)) << name;
}

}  // namespace
