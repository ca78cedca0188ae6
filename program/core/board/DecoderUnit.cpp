#include "board/DecoderUnit.h"

#include "base/ErrorBoxBatch.h"
#include "base/ProgramGlobals.h"
#include "board/ZandoHWClass.h"
#include "board/ZandoRegisterMap.h"

namespace prog {

namespace {

// Registers of the decoder block (DecBase + offset) that only this class uses.
constexpr uint32_t kDecIndex = 2;       // W: index of an indexed write / SSK address low; R: errors 0-7
constexpr uint32_t kDecData = 3;        // W: data of an indexed write / SSK address high; R: errors 8-15
constexpr uint32_t kDecLengthLow = 4;   // W: SSK length low; R: errors 16-23
constexpr uint32_t kDecLengthHigh = 5;  // W: SSK length high
constexpr uint32_t kDecPacketsLow = 6;  // R: SSK packet count
constexpr uint32_t kDecPacketsHigh = 7;
constexpr uint32_t kDecTableAddrLow = 8;  // R: the selected SSK table entry
constexpr uint32_t kDecTableAddrHigh = 9;
constexpr uint32_t kDecTableLenLow = 10;
constexpr uint32_t kDecTableLenHigh = 11;

constexpr uint32_t kSskNormalMode = 0x80;  // DecBase+1 for SSK: no table entry selected
constexpr uint32_t kNskApply = 0x3B;       // NSK parameter index whose 1 applies the others
constexpr uint32_t kUWord1Index = 0x00;
constexpr uint32_t kUWord2Index = 0x20;

}  // namespace

std::string_view TDecoderClass::ImageName(uint8_t decoderType, uint8_t model) {
    const bool modelM = model == kModelM;
    switch (decoderType) {
    case kDecoderNSK: return modelM ? "S/bvk7pm4s.BIT" : "d_sw_1.BIT";
    case kDecoderSSK: return modelM ? "S/hgpspm2s.BIT" : "d_hgps_1.BIT";
    case kDecoderDVB_RCS: return modelM ? "S/t_rsc.BIT" : "d_rcs_1.BIT";
    default: return {};
    }
}

double TDecoderClass::ErrorRate(uint32_t count, uint8_t decoderType, uint8_t dvbPacketSize) {
    if (decoderType == kDecoderDVB_RCS && dvbPacketSize < DvbRcsPacketBytes.size())
        return count / (DvbRcsPacketBytes[dvbPacketSize] * 2048.0);
    return count * 4.0 / 65536.0;
}

bool TDecoderClass::LoadDecoder() {
    // One box per distinct failure of the many words below.
    const TErrorBoxBatch batch;
    switch (DecoderType) {
    case kDecoderNSK:
        if (!Load_NSK_FPGA()) return false;
        Load_NSK_Params();
        break;
    case kDecoderSSK:
        if (!Load_SSK_FPGA()) return false;
        Load_SSK_Table();
        Load_SSK_Params();
        break;
    case kDecoderDVB_RCS:
        if (!Load_DVB_RCS_FPGA()) return false;
        Load_DVB_RCS_Params();
        break;
    default: return false;
    }
    board_.ResetDemDec();  // nothing on model M
    return true;
}

bool TDecoderClass::LoadImage(uint8_t decoderType) {
    const std::string path = DECDir + std::string(ImageName(decoderType, DeviceModel));
    return board_.FPGALoading("DEC", path);
}

bool TDecoderClass::Load_NSK_FPGA() { return LoadImage(kDecoderNSK); }
bool TDecoderClass::Load_SSK_FPGA() { return LoadImage(kDecoderSSK); }
bool TDecoderClass::Load_DVB_RCS_FPGA() { return LoadImage(kDecoderDVB_RCS); }

void TDecoderClass::WriteControl(uint8_t flag0, uint8_t flag1) {
    uint32_t word = 0;
    board_.BitObject.SetBits(0, 0, word, flag0);
    board_.BitObject.SetBits(1, 1, word, flag1);
    board_.WritePort(DecBase + reg::kDecControl, word);
}

void TDecoderClass::WriteIndexed(uint32_t index, uint32_t value) {
    board_.WritePort(DecBase + kDecIndex, index);
    board_.WritePort(DecBase + kDecData, value);
}

void TDecoderClass::WriteUWord(uint32_t first, const TUWord& w) {
    // Sizes go to the decoder less one, in 32 bits: a size of 0 writes all ones. Every byte is
    // written as the whole shifted word; the decoder takes its low 8 bits.
    const uint32_t size = static_cast<uint32_t>(w.PacketSize) - 1u;
    WriteIndexed(first + 0x0, w.Speed);
    WriteIndexed(first + 0x1, size);
    WriteIndexed(first + 0x2, size >> 8);
    const uint32_t wide[] = {w.ADD_SCR_IQ_Pol, w.ADD_SCR_IQ_Set, w.Inf_SCR_Pol, w.Inf_SCR_Set};
    uint32_t index = first + 0x3;
    for (const uint32_t value : wide)
        for (const unsigned shift : {0u, 8u, 16u}) WriteIndexed(index++, value >> shift);
    WriteIndexed(first + 0xF, w.INF_SCR_Set_Shift);
}

void TDecoderClass::Load_NSK_Params() {
    WriteControl(ABBA, SpectrInv);
    const uint32_t outSize = static_cast<uint32_t>(OutPacketSize) - 1u;
    WriteIndexed(0x38, outSize);
    WriteIndexed(0x39, outSize >> 8);
    WriteIndexed(0x3A, Inf_SCR_Type);
    WriteUWord(kUWord1Index, UWord_1);
    WriteUWord(kUWord2Index, UWord_2);
    WriteIndexed(kNskApply, 1);
}

void TDecoderClass::Load_SSK_Params() {
    board_.WritePort(DecBase + reg::kDecMode, kSskNormalMode);
    WriteControl(SSK.Inv, SSK.Tail);
    board_.WritePort(DecBase + kDecLengthLow, SSK.Len);
    board_.WritePort(DecBase + kDecLengthHigh, SSK.Len >> 8);
    board_.WritePort(DecBase + kDecIndex, SSK.Addres);
    board_.WritePort(DecBase + kDecData, SSK.Addres >> 8);
}

void TDecoderClass::Load_DVB_RCS_Params() {
    WriteControl(ABBA, SpectrInv);
    uint32_t mode = 0;
    board_.BitObject.SetBits(0, 3, mode, DVB_RCS.PacketSize);
    board_.BitObject.SetBits(4, 6, mode, DVB_RCS.Speed);
    board_.BitObject.SetBits(7, 7, mode, DVB_RCS.Order);
    board_.WritePort(DecBase + reg::kDecMode, mode);
}

uint32_t TDecoderClass::ReadByte(uint32_t offset) { return board_.ReadPort(DecBase + offset) & 0xFFu; }

void TDecoderClass::Load_SSK_Table() {
    board_.WritePort(DecBase + reg::kDecMode, 0);
    for (uint32_t i = 0; i < Addr.size(); ++i) {
        Addr[i] = 0;
        PLen[i] = 0;
        board_.WritePort(DecBase + reg::kDecMode, i);
        Addr[i] = ReadByte(kDecTableAddrLow);
        Addr[i] |= ReadByte(kDecTableAddrHigh) << 8;
        PLen[i] = ReadByte(kDecTableLenLow);
        PLen[i] |= ReadByte(kDecTableLenHigh) << 8;
    }
    board_.WritePort(DecBase + reg::kDecMode, kSskNormalMode);
}

double TDecoderClass::ReadDECErrors() {
    // The low byte's read takes the count that the other two then show: read in this order.
    uint32_t n = ReadByte(kDecIndex);
    n |= ReadByte(kDecData) << 8;
    n |= ReadByte(kDecLengthLow) << 16;
    if (DecoderType == kDecoderSSK) {
        PCount = 0;
        PCount = ReadByte(kDecPacketsLow);
        PCount |= ReadByte(kDecPacketsHigh) << 8;
    }
    return ErrorRate(n, DecoderType, DVB_RCS.PacketSize);
}

}  // namespace prog
