// Settings files in the Windows ini format, read and written key by key.
//
// Format: "[Section]" opens a section (blanks around the brackets and the name are ignored, a
// line without the closing bracket is no header); "Key=Value" holds a value (blanks around key
// and value ignored); a line whose first non-blank character is ';' is a comment. Section and
// key names are found without regard to case, for Latin and Cyrillic letters. A section that
// appears twice reads as one (the first of a repeated key wins); keys before the first section
// and lines of any other shape are kept but never read. A value enclosed in a matching pair of
// double or single quotes reads without them, as the Windows reader does.
//
// Encodings: a file that starts with the UTF-16 LE (or BE) byte-order mark is UTF-16; one that
// starts with the UTF-8 mark is UTF-8; any other file is UTF-8 when all of it is valid UTF-8
// (plain ASCII included), or when its characters of more than one byte that read as UTF-8
// outnumber its byte sequences that do not (UTF-8 with a few stray bytes, which read as U+FFFD),
// and the Windows Cyrillic code page (CP1251) otherwise. When neither count is small beside the
// other, the reading is in doubt (EncodingInDoubt): the file reads as said, but UpdateFile
// refuses to write it, so that a wrong reading is never written back. The interface speaks UTF-8
// throughout. A save writes the file back in the encoding it was read in, the mark
// included; the one exception is a CP1251 file given a value that code page cannot hold, which
// is written in UTF-8 (without a mark) so that nothing is lost. A file that did not exist is
// written in UTF-8 without a mark. Bytes that are no character of the file's encoding read as
// U+FFFD, one for each broken sequence (the rule of zport/utf8.hpp).
//
// Lines: every line the program did not change is written back byte for byte, its line end
// included. A changed key keeps its line and everything before its '='; a new key goes after the
// last key of its section (after the header when it has none); a new section goes at the end of
// the file. New lines end as the file's first line does (CR LF for a new file or a file without
// line ends, as Windows programs write them).
//
// Saving: changes are made in memory and reach the disk only through UpdateFile, which writes
// the whole file once, atomically: a temporary file in the same folder, flushed to the disk,
// then renamed over the old one, so a failed save leaves the old file as it was. The destructor
// never writes. Writing a value that the file already holds changes nothing.
//
// Memory: the file's bytes, their UTF-8 text when the file is in another encoding, and 28 bytes
// a section or key line; a run of other lines (blank, comment) costs one entry; 4 bytes for each
// broken sequence the text replaced.
//
// Bad input: a missing file reads as an empty one (every read gives its default); an unreadable
// or oversized file (over 16 MiB) also reads as empty, and ReadError() says why, and UpdateFile
// then refuses to overwrite it. A file of any other content reads what it can.
//
// One object belongs to one thread at a time.
#ifndef PROGRAM_CORE_INIFILE_H
#define PROGRAM_CORE_INIFILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prog {

enum class TIniEncoding { Utf8, Utf8Bom, Cp1251, Utf16LE, Utf16BE };

// Why a file that exists was not read, for a caller that says it in its own words.
enum class TIniReadFault : uint8_t {
    None,
    System,      // the system refused an open or a read, or the file is too large: ReadErrno()
    Folder,      // the name is a folder
    NotRegular,  // a device, a pipe or another file that is not a regular one
};

// Why a file whose encoding is in doubt is not written (UpdateFile's reason).
inline constexpr const char* kEncodingInDoubt =
    "the file mixes UTF-8 and Windows-1251 text, so it is not overwritten";

class TIniFile {
public:
    // Reads the file (a path in UTF-8 bytes). Never throws for the file's content or absence.
    explicit TIniFile(std::string fileName);
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;
    TIniFile(TIniFile&&) noexcept = default;
    TIniFile& operator=(TIniFile&&) noexcept = default;
    ~TIniFile() = default;

    const std::string& FileName() const { return fileName_; }
    // "" when the file was read or does not exist; else "<file name>: <reason>".
    const std::string& ReadError() const { return readError_; }
    // The same reason as a kind, and for System the error number (EFBIG for a file too large).
    TIniReadFault ReadFault() const { return readFault_; }
    int ReadErrno() const { return readErrno_; }
    // The encoding the next save writes.
    TIniEncoding Encoding() const { return encoding_; }
    // True when a file without a mark holds about as many UTF-8 characters of more than one byte
    // as sequences UTF-8 cannot read: either reading may be wrong, and the file is not written.
    bool EncodingInDoubt() const { return inDoubt_; }

    // ---- reads: the default when the section, the key or a usable value is missing ----
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal within the signed 32-bit range, or "0x"/"0X"/"$" and 1 to 8 significant hex digits
    // (up to 0xFFFFFFFF, taken as the 32-bit pattern: 0xFFFFFFFF reads as -1). See IniStrToInt.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // An integer value (as ReadInteger) other than 0 is true; "True" is no integer: the default.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // A real as TryStrToFloat reads it (either decimal separator); no finite number: the default.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def, char16_t decimalSep) const;


    // ---- writes, in memory until UpdateFile ----
    // False, and the file unchanged, for a section name that is empty or holds ']', a key name
    // that is empty, starts with ';' or '[' or holds '=', or any name or value holding a line
    // break or a NUL. Names and the value are taken without surrounding blanks.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Decimal text of the signed value.
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // "1" or "0".
    bool WriteBool(std::string_view section, std::string_view key, bool value);
    // The shortest general text that reads back to the same double (ShortestFloatToStr of
    // text/RealText.h), with DecimalSep (or the separator given).
    bool WriteFloat(std::string_view section, std::string_view key, double value);
    bool WriteFloat(std::string_view section, std::string_view key, double value, char16_t decimalSep);
    // The same for a single-precision value: the shortest text that reads back to that single
    // (0.1f is written 0.1, not 0.100000001490116).
    bool WriteSingle(std::string_view section, std::string_view key, float value);
    bool WriteSingle(std::string_view section, std::string_view key, float value, char16_t decimalSep);

    // ---- structure ----
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Section names in file order, each once, as first spelt in the file.
    std::vector<std::string> ReadSections() const;
    // Key names of a section in file order, each once.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Removes every line of the key in the section; nothing for a missing key.
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes the section's headers and every line under them.
    void EraseSection(std::string_view section);

    // True when a write, delete or erase changed the file since it was read or last saved.
    bool Modified() const { return modified_; }

    // Writes the changed file atomically (see above); true at once when nothing changed. On
    // failure false, the old file intact, the changes still held (a later call may retry), and
    // *error (when given) is "<file name>: <reason>", for example
    // "/opt/zando/Config0.ini: Permission denied". An existing file that is write-protected is
    // not replaced, nor one whose encoding is in doubt (the reason is kEncodingInDoubt). Never
    // throws.
    [[nodiscard]] bool UpdateFile(std::string* error = nullptr);

private:
    enum class TLineKind : uint8_t { Other, Comment, Section, Key };
    enum class TLineEnd : uint8_t { None, Lf, CrLf };
    // One line, or a run of lines that are neither section nor key (kept, never read), so that a
    // file of blank lines costs one entry. An unchanged line points into the bytes read and
    // their text; a changed or new one owns its text. 28 bytes.
    struct TLine {
        uint32_t RawStart = 0;    // in raw_, line end included
        uint32_t RawLength = 0;
        uint32_t TextStart = 0;   // in Text(), its line end excluded (a run's inner ones included)
        uint32_t TextLength = 0;
        int32_t Own = -1;         // index in owned_ of a changed or new line's text (UTF-8)
        uint32_t NameLength = 0;  // Section, Key: bytes of the name (case folding keeps lengths)
        TLineKind Kind = TLineKind::Other;
        TLineEnd End = TLineEnd::None;
        bool AddedEnd = false;    // an unchanged last line given a line end for a line after it
    };

    void Load();
    // Takes the file's bytes: encoding, text and lines.
    void Take(std::string bytes);
    // The UTF-8 text of the unchanged lines.
    const std::string& Text() const { return sameText_ ? raw_ : decoded_; }
    std::string_view LineText(const TLine& line) const;
    // The section's or key's name as written (blanks around it taken off).
    std::string_view LineName(const TLine& line) const;
    bool NameIs(const TLine& line, std::string_view folded) const;
    // Kind and name length of a line's text.
    static TLineKind Classify(std::string_view text, uint32_t* nameLength);
    // Index of the key's line, if any.
    std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const;
    TLineEnd NewLineEnd() const;
    // Gives the line a line end (new lines follow it) if it has none.
    void EndLine(TLine& line);
    void SetText(TLine& line, std::string text);
    void Insert(std::size_t at, std::string text);
    // The file's bytes in `encoding`, the mark included.
    std::string Bytes(TIniEncoding encoding) const;

    std::string fileName_;
    std::string readError_;
    TIniReadFault readFault_ = TIniReadFault::None;
    int readErrno_ = 0;
    TIniEncoding encoding_ = TIniEncoding::Utf8;
    std::string raw_;      // the bytes read, without the mark
    std::string decoded_;  // their UTF-8 text, unless raw_ is that already
    bool sameText_ = true;
    bool inDoubt_ = false;
    std::vector<TLine> lines_;
    std::vector<std::string> owned_;
    bool modified_ = false;
};

// An integer value as the ini reader takes it (see ReadInteger): blanks around it, an optional
// sign for decimal; nullopt for anything else.
std::optional<int32_t> IniStrToInt(std::string_view text);
// An integer value for a field of up to 32 bits: decimal from -2^31 to 2^32 - 1 (a 32-bit pattern
// also reads when written unsigned), or hexadecimal as IniStrToInt takes it, as its unsigned
// value (0xFFFFFFFF is 4294967295 here, -1 there); nullopt for anything else.
std::optional<int64_t> IniStrToWide(std::string_view text);

}  // namespace prog

#endif
