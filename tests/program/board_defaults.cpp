#include "board_defaults.h"

#include <string>

#include "board/DecoderUnit.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "settings/StorClassUnit.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoHWClass.h"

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
