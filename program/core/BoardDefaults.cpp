#include "BoardDefaults.h"

#include <string>

#include "DecoderUnit.h"
#include "ProgramSettings.h"
#include "RunUnitHWFunctions.h"
#include "StorClassUnit.h"
#include "StringsClassUnit.h"
#include "ZandoHWClass.h"

namespace prog {

void ApplyDefaultSettings(TZandoHWClass& board) {
    // The store's own defaults; what it sets beside the board is thrown away (the database
    // folder, program-wide, is put back).
    TDecoderClass decoder(board);
    TStringsClass strings;
    TProgramSettings settings;
    const std::string databaseDir = DBaseDir;
    TStoregeClass::LoadDefaults(TStoreTargets{board, decoder, strings, settings});
    DBaseDir = databaseDir;
}

}  // namespace prog
