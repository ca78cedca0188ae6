/*
 * Programs the sample-clock (S) and convertor LO (L) synthesizers. LoadS and LoadL compute the
 * divider words into the object's fields and hand them to SendS or SendL. Models M1 and M shift
 * those words out as 24-bit serial frames; model E writes them to word registers that confirm each
 * word and report lock. The type-4 convertor's fractional-N synthesizer is instead programmed
 * register by register through WriteRegister, and InitFractional loads its full register set after
 * Select.
 */
#include "tuning/synthesizer.h"

#include <cmath>

#include "module/module_export.h"
#include "devices/serial_out.h"
#include "access/stopwatch.h"
#include "zando.h"

namespace zando {

namespace {
// Byte offsets in the serial bank.
constexpr uint32_t kSData = 0, kSLatch = 4;         // models M1, M
constexpr uint32_t kLData = 32, kLLatch = 36;       // models M1, M; also the type-4 frames
constexpr uint32_t kSelectM = 40;                   // models M1, M
constexpr uint32_t kSelectE = 0;                    // model E
constexpr uint32_t kSWordE = 4, kLWordE = 8;        // model E word registers
constexpr uint32_t kTaken = 1u << 31;               // model E word register read-back
constexpr uint32_t kLocked = 1u << 24;
constexpr uint8_t kWordBits = 24;
constexpr uint8_t kNoLatchFirst = 0;
// The prescaler 8/9: log2(8) - 3.
constexpr uint32_t kPrescalerCode = 0;

// B = n / 8 goes from bit 8 and A = n % 8 into bits 2 to 4: n = 100 gives B = 12, A = 4 and the
// word 0xC10.
uint32_t divider_word(uint32_t n) { return ((n / 8) << 8) | ((n % 8) << 2); }
}  // namespace

// ---- loads, the same in every build ----

int32_t cSynthesizer::LoadS(const double* hz) {
    const double f = *hz;
    // Refused before any word changes: the divider of such a frequency has no value in its fields.
    if (!std::isfinite(f) || f <= 0.0)
        return fail(1, "Ошибка загрузки S-синтезатора: %s; F = %g Гц", "недопустимая частота", f);
    // SFrequency below is the frequency this rounded divider gives, n x kSCompare / 2.
    const double n_exact = std::trunc(2.0 * f / kSCompare + 0.5);
    if (n_exact < 1.0 || n_exact > kMaxDivider)
        return fail(1, "Ошибка загрузки S-синтезатора: %s; F = %g Гц, N = %g",
                    "делитель вне диапазона 1..65535", f, n_exact);
    SWordR = 0x20000D;
    const auto n = static_cast<uint32_t>(n_exact);
    const uint32_t b = n / 8, a = n % 8;
    SWordN = 0x400000u | divider_word(n) | 2u;
    SFrequency = n * kSCompare * 0.5;
    // A may not exceed B: n = 20 (B 2, A 4) is refused, and n = 72 (B 9, A 0) passes.
    if (a > b)
        return fail(1, "Ошибка загрузки S-синтезатора: %s; A = %d, B = %d", "недопустимый код прескалера",
                    static_cast<int>(a), static_cast<int>(b));
    SWordControl = 0x931A0;
    return SendS();
}

int32_t cSynthesizer::LoadL(const double* hz, const uint8_t* convertorType) {
    const double f = *hz;
    constexpr double R = 1.0;
    const double n_exact = std::isfinite(f) ? std::trunc(f * R / kLReference + 0.5) : 0.0;
    // Every refusal here comes before any word or LFrequency changes.
    if (!std::isfinite(f) || f <= 0.0 || n_exact > kMaxDivider)
        return fail(2, "Ошибка загрузки L-синтезатора: %s; F = %g Гц", "недопустимая частота", f);
    LWordR = 4;  // R = 1 in bits 2-15
    LFrequency = f;
    LWordN = divider_word(static_cast<uint32_t>(n_exact)) | 1u;
    const uint8_t type = *convertorType;
    // An unknown type returns -10 without a message.
    if (type < 1 || type > 4) return -10;

    if (type == 4) {
        // The fractional-N synthesizer doubles frequencies below 1.5 GHz itself.
        double g = f;
        if (f < 1.5e9) {
            WriteRegister(5, 0x6110);
            g = 2.0 * f;
        } else {
            WriteRegister(5, 0x6090);
        }
        // Example: a ratio of 37.25 gives n_int = 37 and n_frac = 0.25 x 2^24 = 4194304.
        const double ratio = g / kLReference;
        const auto n_int = static_cast<uint32_t>(ratio);
        const auto n_frac = static_cast<uint32_t>((ratio - n_int) * 16777216.0);
        WriteRegister(5, 0x2818);
        WriteRegister(5, 0x60A0);
        WriteRegister(5, 0x1628);
        WriteRegister(5, 0);
        pause_ms(1);
        WriteRegister(3, n_int);
        WriteRegister(4, n_frac);
        return 0;
    }

    // Band code; each bound belongs to the upper band.
    uint32_t d = 0;
    if (type <= 2) {
        // With types 1 and 2, 1.25 GHz gives d = 1; with type 3, 1.37 GHz gives d = 2.
        d = f < 1.25e9 ? 0 : f < 1.7e9 ? 1 : f < 2.0e9 ? 2 : 3;
    } else {
        d = f < 1.2e9 ? 1 : f < 1.5e9 ? 2 : f < 1.8e9 ? 3 : f < 2.0e9 ? 4 : 5;
    }
    LWordFunction = (kPrescalerCode << 22) | (d << 18) | (d << 15) | 0x12u;
    return SendL();
}

int32_t cSynthesizer::InitFractional(int32_t flag) {
    Select();
    struct Write {
        uint32_t address, data;
    };
    static constexpr Write kMode0[] = {{2, 1}, {6, 0x2003CA}, {9, 0x3FFF}};
    static constexpr Write kMode1[] = {{2, 2}, {6, 0x200B4A}, {9, 0x5FFFFF}};
    static constexpr Write kCommon[] = {{5, 0x6110}, {5, 0x2818}, {5, 0x60A0}, {5, 0x1628},
                                        {5, 0},      {3, 100},    {4, 0},      {1, 2},
                                        {7, 333},    {8, 0xC1BEFF}, {10, 0x2046}, {11, 0x78061},
                                        {12, 0},     {15, 0x81}};
    // Flag 0 takes the first set and any other value the second; the mode-specific writes always
    // come before the common ones.
    for (const Write& w : flag == 0 ? kMode0 : kMode1) WriteRegister(w.address, w.data);
    int32_t r = 0;
    // Only the result of the last common write is returned.
    for (const Write& w : kCommon) r = WriteRegister(w.address, w.data);
    return r;
}

// ---- models M1, M: serial frames ----

int32_t cSynthesizer::SendS() {
    cSerialOut out(access(), aux(kSData), aux(kSLatch));
    out.Send(&SWordR, &kWordBits, &kNoLatchFirst);
    out.Send(&SWordControl, &kWordBits, &kNoLatchFirst);
    // R and the control word go out first, and the 20 ms pause comes before the N word.
    pause_ms(20);
    out.Send(&SWordN, &kWordBits, &kNoLatchFirst);
    return 0;
}

int32_t cSynthesizer::SendL() {
    // A and B are taken back out of LWordN's fields, so A > B stops the call before the first
    // frame is sent.
    const uint32_t a = (LWordN >> 2) & 0x3Fu;
    const uint32_t b = (LWordN >> 8) & 0x1FFFu;
    if (a > b)
        return fail(2, "Ошибка загрузки L-синтезатора: %s; A = %d, B = %d", "недопустимый код прескалера",
                    static_cast<int>(a), static_cast<int>(b));
    cSerialOut out(access(), aux(kLData), aux(kLLatch));
    out.Send(&LWordR, &kWordBits, &kNoLatchFirst);
    out.Send(&LWordN, &kWordBits, &kNoLatchFirst);
    out.Send(&LWordFunction, &kWordBits, &kNoLatchFirst);
    return 0;
}

int32_t cSynthesizer::WriteRegister(uint32_t address, uint32_t data) {
    // One 32-bit frame: 0, six address bits, 24 data bits, 0, framed by the select register.
    const uint32_t frame = ((address & 0x3Fu) << 25) | ((data & 0xFFFFFFu) << 1);
    const uint8_t bits = 32, select_first = 1;
    cSerialOut out(access(), aux(kLData), aux(kLLatch));
    return out.Send(&frame, &bits, &select_first);
}

int32_t cSynthesizer::Select() { return write(aux(kSelectM), 1); }

// ---- model E: word registers ----

int32_t cSynthesizerE::send_words(uint32_t reg, const uint32_t (&words)[3]) {
    static constexpr const char* kName[] = {"REF", "FN", "VCO"};
    for (int i = 0; i < 3; ++i) {
        // Each word gets 1 ms, and then its read-back must show bit 31. The first refusal returns
        // -1, -2 or -3 by position, and the later words are not sent.
        write(reg, words[i]);
        pause_ms(1);
        uint32_t back = 0;
        read(reg, &back);
        if ((back & kTaken) == 0) return fail(-(i + 1), "%s Синтезатор не готов, 0x%.8X", kName[i], back);
    }
    return 0;
}

int32_t cSynthesizerE::SendS() {
    // Bits 6 and 7 of the control word are cleared and bit 5 is set before sending.
    SWordControl = (SWordControl & ~0xC0u) | 0x20u;
    if (int32_t r = send_words(aux(kSWordE), {SWordR, SWordControl, SWordN}); r != 0) return r;
    pause_ms(4);
    uint32_t back = 0;
    read(aux(kSWordE), &back);
    // After a 4 ms wait, bit 24 of the read-back must show lock; otherwise the result is -4.
    if ((back & kLocked) != 0) return 0;
    return fail(-4, "Нет синхронизации синтезатора частоты дискретизации, 0x%.8X", back);
}

int32_t cSynthesizerE::SendL() {
    // The board's L synthesizer takes band code 2 in both fields whatever the band.
    LWordFunction = (LWordFunction & 0xFFE97FFFu) | 0x90000u;
    if (int32_t r = send_words(aux(kLWordE), {LWordR, LWordFunction, LWordN}); r != 0) return r;
    pause_ms(10);
    uint32_t back = 0;
    read(aux(kLWordE), &back);
    if ((back & kLocked) != 0) return 0;
    return fail(-4, "Нет синхронизации L-синтезатора, 0x%.8X", back);
}

int32_t cSynthesizerE::WriteRegister(uint32_t address, uint32_t data) {
    // The address goes in bits 24 to 31 and the data in bits 0 to 23: register 4 with 0x400000 is
    // written as 0x04400000.
    write(aux(kLWordE), ((address & 0xFFu) << 24) | (data & 0xFFFFFFu));
    pause_ms(1);
    uint32_t back = 0;
    read(aux(kLWordE), &back);
    if ((back & kTaken) != 0) return 0;
    return fail(-1, "FRAC Синтезатор не готов, 0x%.8X", back);
}

int32_t cSynthesizerE::Select() { return write(aux(kSelectE), 4); }

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t sSynthLoad(uint8_t* DeviceNum, const double* hz) {
    const ModuleExport e(DeviceNum, "sSynthLoad [%d]: %s\n", "sSynthLoad [%d]: %s");
    return e.run(&DeviceContext::pSynthesizer, hz != nullptr, 1,
                 [&](cSynthesizer& m) { return m.LoadS(hz); });
}
