#include "BoardDefaults.h"

#include "DecoderUnit.h"
#include "ProgramSettings.h"
#include "StorClassUnit.h"
#include "StringsClassUnit.h"
#include "ZandoHWClass.h"

namespace prog {

void ApplyDefaultSettings(TZandoHWClass& board) {
    // The store's own defaults; what it sets beside the board is thrown away.
    TDecoderClass decoder(board);
    TStringsClass strings;
    TProgramSettings settings;
    TStoregeClass::LoadDefaults(TStoreTargets{board, decoder, strings, settings});
}

}  // namespace prog
