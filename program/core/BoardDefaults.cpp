#include "BoardDefaults.h"

#include <string>

#include "ZandoHWClass.h"

namespace prog {

void ApplyDefaultSettings(TZandoHWClass& board) {
    board.APCH = 0;
    board.Packet = 0;
    board.SCModKind = 0;
    board.SCCarrFreq = 1000000;
    board.SCClockFreq = 1000;
    board.SCPerStep = 0.1;
    board.SCFilter = 0;
    board.SCFapch = 0;
    board.SCClockFreqMon = 0;
    board.SCCarrMon = 0;
    board.LoadDecOnStart = true;
    board.SNRKind = 0;
    board.WriteDemDec = 2;  // 16-bit IQ: the store's default too
    board.MemOrFile = 0;
    board.UWord.UWStr = std::string(64, 'x');
    board.UWord.UWAlt = std::string(64, 'x');
    board.UWord.Length = 64;
    board.PacketDelay = 64;
    board.UWord.FiOpt = 0;
    board.ARU2.TimeHigh = 0;
    board.ARU2.TimeLow = 0;
    board.SCInverse = 0;
    board.ControlIQ.Format = 0;
    board.DMDPack = 0;
    board.MaxARU2 = 4032;
    board.DemMode = 0;
}

}  // namespace prog
