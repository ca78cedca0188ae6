// The configuration store: the program's settings in ini files (IniFile.h), read straight into
// the objects that own them and written straight from them.
//
// File kinds, all of one format:
//  - the board's own file, ProgramDir + "Config<device number>.ini": read when the store is
//    made, written at shutdown (Save, or the destructor when Save never ran);
//  - a configuration (.cfg, from the configuration menu): the same keys;
//  - demodulator parameters (.prm): SCModKind and the seven "Demparametrs" keys;
//  - a decoder file (.cfg, from the decoder menu): the "Decoder" keys from DecoderType to
//    DVB_RCS.Order.
// A save changes only the keys it writes: other keys, sections and comments of an existing file
// stay as they are. Values: integers in decimal as signed 32-bit numbers (read also as "0x"
// hexadecimal, and a 32-bit field's pattern also in unsigned decimal: a field of 2^31 or more is
// written negative, and 4294967295, -1 and 0xFFFFFFFF all read as the same bits); booleans
// "1"/"0"; reals in the shortest general text that reads back to the same value of the field's
// type (double or single: 0.1 either way is written 0.1), with the locale's decimal separator (either
// separator is read); texts as they are. A missing key takes the key's default.
//
// Values read from a file go through the limits the windows give typed values. The ranges are
// not repeated here: they live in limits/ with the windows' rules, and each key names its check
// where the store lists its keys (StorClassUnit.cpp). The whole value the file holds is tested,
// not the part of it that fits the field, except for the language, whose byte takes the low 8
// bits of the value first (Lan=256 is 0, Russian; Lan=258 is 2, no language: the default). A
// value a list or a check box cannot show takes the key's default (a check box holds 0 or 1 and
// nothing else, so that the box, the register bit and the file agree); a value a window holds to a range is held to it (the board's carrier in the
// L-band mode also to the highest carrier its convertor takes); a scrambler word keeps the 24
// bits the decoder takes; a value a window refuses outright (a carrier that is not positive, a
// unique word that is not 64 symbols) takes the default. Any other integer key takes its default
// for a value its field cannot hold (a byte's 256 or -1), a boolean reads 0 as false and any
// other integer as true (kept "1"). A value that is no number (abc, nan, 1e400, an integer beyond
// 32 bits) takes the key's default. A text that a save could not write back as it is (a control
// character such as a bare CR or a NUL, bytes the file's encoding could not read: IsStorableText
// of limits/StoredText.h) takes the key's default, so that nothing read can make a later save
// refuse. Every value so changed is listed in one warning per file ("key=<text> -> <kept>",
// control characters of the text shown as \xNN, an empty text kept as ""), so that nothing the
// file holds is replaced unseen.
//
// Refused loads change nothing: an existing file holding none of the keys of its kind (kMsgNoKeys),
// and a .prm whose unique word the signal dialog would refuse (kMsgBadUniqueWord).
//
// Errors, each reported once in an error box (SystemDialogs.h) in the language of the translation
// object (the values changed: a warning box), never thrown: a file that cannot be written (the box
// names the file and the reason); a file that cannot be read (a load then changes nothing; the
// board's file at start gives the defaults); a decoder file opened as a configuration (refused,
// nothing changed).
//
// Threads: the GUI thread only (start-up, shutdown, menu handlers).
#ifndef PROGRAM_CORE_STORCLASSUNIT_H
#define PROGRAM_CORE_STORCLASSUNIT_H

#include <cstdint>
#include <string>

#include "text/MessageNumbers.h"

namespace prog {

class TZandoHWClass;
class TDecoderClass;
class TStringsClass;
struct TProgramSettings;
class TIniFile;

// The objects whose settings the store reads and writes; each must outlive the store. The
// database folder is the program-wide DBaseDir.
struct TStoreTargets {
    TZandoHWClass& Board;
    TDecoderClass& Decoder;
    TStringsClass& Strings;
    TProgramSettings& Settings;
};

class TStoregeClass {
public:
    // Reads programDir + "Config<deviceNum>.ini" (programDir ends in '/') into the targets: a
    // missing file gives every key its default. An unreadable file gives the defaults too and is
    // reported.
    TStoregeClass(TStoreTargets targets, std::string programDir, uint8_t deviceNum);
    // Writes the board's file when Save has not run (a failure is reported, never thrown).
    ~TStoregeClass();
    TStoregeClass(const TStoregeClass&) = delete;
    TStoregeClass& operator=(const TStoregeClass&) = delete;

    // Shutdown's write of the board's file with the values held now; after it the destructor
    // writes nothing. False when the file could not be written (reported), an exception on the
    // way included: kMsgCannotSave, the file and the exception's text, never thrown (and on stderr
    // when even the box fails), so that the shutdown goes on. After Discard it writes nothing
    // and is true.
    bool Save() noexcept;
    // A start-up that could not complete ends the program without writing the board's file:
    // after this the destructor writes nothing.
    void Discard() { saved_ = discarded_ = true; }
    const std::string& BoardFileName() const { return boardFile_; }

    // Every key of the configuration. LoadConfig refuses (false, nothing changed, reported) a
    // file that cannot be read, a decoder file (IsDecoderFile) and a file holding none of the
    // keys (kMsgNoKeys). A missing file loads the defaults, as a first start does. SaveConfig:
    // false when the file could not be written.
    bool LoadConfig(const std::string& FileName_ini);
    bool SaveConfig(const std::string& FileName_ini);
    // The demodulator-parameter keys (.prm). Load refuses an unreadable file, one holding none of
    // the keys (kMsgNoKeys) and one with a unique word that is not 64 symbols (kMsgBadUniqueWord).
    bool LoadDemparamConfig(const std::string& FileName_ini);
    bool SaveDemparamConfig(const std::string& FileName_ini);
    // The decoder keys. Load refuses an unreadable file and one holding none of the keys
    // (kMsgNoKeys).
    bool LoadDecoderConfig(const std::string& FileName_ini);
    bool SaveDecoderConfig(const std::string& FileName_ini);

    // Every key's default into the targets, as a first start without a file has them.
    static void LoadDefaults(TStoreTargets targets);

    // True for a file that holds the "Decoder" section (in any case) and no other: a decoder file.
    static bool IsDecoderFile(const TIniFile& ini);

private:
    // Reports message `number` followed by detail.
    void Report(TMsg number, const std::string& detail) const;
    // "<file>: <why the file was not read>" in the language of the message table (the system's
    // own error text as the system gives it).
    std::string ReadFailure(const TIniFile& ini) const;
    // SaveConfig(boardFile_) with an exception reported as a failed write (see Save).
    bool SaveBoardFile() noexcept;
    // One warning for every value of the file that a check changed (none: nothing shown).
    void ReportChanges(const std::string& file, const std::string& changes) const;
    // False, reported, for an existing file that holds none of the keys `keys` visits.
    template <class Keys>
    bool HoldsKeys(const TIniFile& ini, Keys&& keys) const;
    // Writes the changes of ini; false, reported, when that failed or a value was refused.
    bool Commit(TIniFile& ini, const std::string& refusedKey) const;
    // False, reported with message `number`, when the file could not be read.
    bool Readable(const TIniFile& ini, TMsg number) const;

    TStoreTargets t_;
    std::string programDir_;
    std::string boardFile_;
    bool saved_ = false;
    bool discarded_ = false;
};

}  // namespace prog

#endif
