// The decoder that runs in the board's decoder FPGA: its settings, the load of its image and
// parameters, the SSK address table and the input bit-error rate. Three decoders exist: NSK
// (K=7), SSK (rate 1/2, K=36, BPSK) and DVB-RCS.
//
// Every register access goes through the board object's WritePort / ReadPort (a failing access is
// reported there and the operation goes on), every image load through its FPGALoading. The
// register block is DecBase of the board model; images come from DECDir (ProgramGlobals.h),
// which the start-up chose by model and decoder generation.
//
// Threads: the GUI thread only (the decoder tab, the start-up, the error-rate timer). The caller
// stops the DMA master and the IQ capture around LoadDecoder.
#ifndef PROGRAM_CORE_DECODERUNIT_H
#define PROGRAM_CORE_DECODERUNIT_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace prog {

class TZandoHWClass;

// Decoder types (TDecoderClass::DecoderType).
inline constexpr uint8_t kDecoderNSK = 0;
inline constexpr uint8_t kDecoderSSK = 1;
inline constexpr uint8_t kDecoderDVB_RCS = 2;

struct TSSK {
    uint8_t Inv = 0;      // 1: inversion
    uint8_t Tail = 0;     // 1: tail bits prohibited
    uint32_t Addres = 0;  // address (16 bits reach the decoder)
    uint32_t Len = 0;     // length (16 bits reach the decoder)
};

struct TDVB_RCS {
    uint8_t PacketSize = 0;  // packet-size code 0..11 (DvbRcsPacketBytes)
    uint8_t Speed = 0;       // code-rate code: 1 = 1/2, 2 = 2/3, 3 = 3/4, 4 = 4/5, 6 = 6/7
    uint8_t Order = 0;       // 0 direct, 1 reverse bit order
};

// DVB-RCS packet sizes in bytes by code 0..11.
inline constexpr std::array<uint16_t, 12> DvbRcsPacketBytes = {12, 16, 53, 55, 57, 106, 108, 110, 212, 214, 216, 188};

class TDecoderClass {
public:
    // NSK parameters of one unique word.
    struct TUWord {
        uint8_t Speed = 0;              // relative rate code: 0 = 1/2, 1 = 3/4
        uint16_t PacketSize = 0;
        uint32_t ADD_SCR_IQ_Pol = 0;    // additive IQ scrambler polynomial (24 bits reach the decoder)
        uint32_t ADD_SCR_IQ_Set = 0;    // its initial setting
        uint8_t INF_SCR_Set_Shift = 0;  // offset of the information scrambler setting
        uint32_t Inf_SCR_Pol = 0;       // information scrambler polynomial
        uint32_t Inf_SCR_Set = 0;       // its setting
    };

    // Every field zero; the board object must outlive this one.
    explicit TDecoderClass(TZandoHWClass& board) : board_(board) {}
    TDecoderClass(const TDecoderClass&) = delete;
    TDecoderClass& operator=(const TDecoderClass&) = delete;

    // ---- settings (plain data: the configuration store and the decoder tab write them) ----
    uint32_t PCount = 0;  // SSK packets counted, refreshed by ReadDECErrors for SSK
    TSSK SSK;
    TDVB_RCS DVB_RCS;
    TUWord UWord_1;
    TUWord UWord_2;
    std::array<uint32_t, 16> Addr{};  // SSK table: address of entry i (Load_SSK_Table)
    std::array<uint32_t, 16> PLen{};  // SSK table: length of entry i
    uint8_t ABBA = 0;                 // 1: sub-channel swap (NSK, DVB-RCS)
    uint8_t SpectrInv = 0;            // 1: spectrum inversion (NSK, DVB-RCS)
    uint8_t DecoderType = 0;          // kDecoderNSK, kDecoderSSK or kDecoderDVB_RCS
    uint16_t OutPacketSize = 0;       // NSK output packet size
    uint8_t Inf_SCR_Type = 0;         // NSK information scrambler: 0 additive, 1 multiplicative

    // Loads the image of DecoderType, then its parameters (SSK: the table is read first), then,
    // on models E and M1, pulses the decoder reset and checks the decoder PLL (the board's
    // ResetDemDec: "PLL Error" when it is not locked). True when all that ran. False, writing
    // nothing, for a DecoderType other than 0..2; false, after the board reported why, when the
    // image is missing or its download failed: then no parameter is written and no reset made,
    // since an unconfigured decoder FPGA takes none.
    bool LoadDecoder();

    // The board loads the image of that type ("DEC" FPGA) from DECDir; false as FPGALoading.
    bool Load_NSK_FPGA();
    bool Load_SSK_FPGA();
    bool Load_DVB_RCS_FPGA();

    // Parameter writes of each type.
    void Load_NSK_Params();
    void Load_SSK_Params();
    void Load_DVB_RCS_Params();

    // Reads the decoder's 16-entry SSK table into Addr and PLen (16-bit values; an entry whose
    // read fails reads as 0) and leaves the decoder in normal mode (0x80), also after failures.
    void Load_SSK_Table();

    // The decoder's input bit-error rate from its 24-bit error counter n: for DVB-RCS with a
    // packet-size code 0..11, n / (bytes x 2048); otherwise n x 4 / 65536 (a window of 16384
    // bits). For SSK also PCount := the 16-bit packet count.
    double ReadDECErrors();

    // The image file of a decoder type for a board model (16, 18, 19) under DECDir: models E and
    // M1 "d_sw_1.BIT", "d_hgps_1.BIT", "d_rcs_1.BIT"; model M "S/bvk7pm4s.BIT", "S/hgpspm2s.BIT",
    // "S/t_rsc.BIT". Empty for another type.
    static std::string_view ImageName(uint8_t decoderType, uint8_t model);

    // The error rate of a count for a decoder type and DVB-RCS packet-size code (ReadDECErrors).
    static double ErrorRate(uint32_t count, uint8_t decoderType, uint8_t dvbPacketSize);

private:
    bool LoadImage(uint8_t decoderType);
    // DecBase+0 with flag0 in bit 0 and flag1 in bit 1.
    void WriteControl(uint8_t flag0, uint8_t flag1);
    // One indexed write: DecBase+2 := index, DecBase+3 := value.
    void WriteIndexed(uint32_t index, uint32_t value);
    void WriteUWord(uint32_t firstIndex, const TUWord& word);
    // The low byte of a decoder register, 0 after a failed read.
    uint32_t ReadByte(uint32_t offset);

    TZandoHWClass& board_;
};

}  // namespace prog

#endif
