/*
 * Reads, edits and rewrites an INI settings file while keeping its bytes. Load reads at most 16
 * MiB from a regular file. Take detects the encoding from a byte-order mark, or otherwise guesses
 * between UTF-8 and code page 1251, then decodes to UTF-8 and splits the file into TLine records
 * that point both into the raw bytes and into the text. Lookups fold case and walk lines_ in
 * order, tracking the current section. Writes give a line an owned text or insert new lines. Bytes
 * copies untouched lines byte for byte and re-encodes only the changed ones, and UpdateFile writes
 * the result through zport::replace_file and reads it back through Take.
 */
#include "settings/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>

#include "text/RealText.h"
#include "base/ProgramGlobals.h"
#include "zport/text.hpp"
#include "zport/utf8.hpp"
#include "zport/file_replace.hpp"

namespace prog {

namespace {

// A larger file is refused with EFBIG, whether the size comes from stat or from the bytes actually
// read.
constexpr std::size_t kMaxFileSize = 16u << 20;

std::string Reason(int error) { return std::generic_category().message(error); }

// Lines, names and values lose the blanks and the CR around them (zport's trim of a line).
constexpr auto Trim = zport::trim_line;

// ---- text ----

// Names compare with Latin and Cyrillic letters folded to lower case.
char32_t FoldCase(char32_t cp) {
    if (cp >= U'A' && cp <= U'Z') return cp + 0x20;
    if (cp >= 0x0410 && cp <= 0x042F) return cp + 0x20;  // А..Я
    if (cp >= 0x0400 && cp <= 0x040F) return cp + 0x50;  // Ѐ..Џ, Ё among them
    return cp;
}

// Malformed bytes are copied unchanged, so two names compare equal only when their stray bytes
// match too. Folding keeps each character's UTF-8 length, so the folded text is as long as the
// input.
std::string Fold(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        const zport::utf8_char c = zport::decode_utf8_char(s);
        if (c.well_formed) zport::append_utf8(out, FoldCase(c.code_point));
        else out.append(s.substr(0, c.length));
        s.remove_prefix(c.length);
    }
    return out;
}

// The code page helpers stop at a NUL: convert between NULs and keep them.
template <class Convert>
std::string ConvertAcrossNuls(std::string_view in, Convert convert) {
    // For example, "a\0b" converts "a", appends a NUL, then converts "b". A text that ends in a
    // NUL ends with an empty converted piece.
    std::string out;
    for (;;) {
        const std::size_t nul = in.find('\0');
        out += convert(in.substr(0, nul));
        if (nul == std::string_view::npos) return out;
        out += '\0';
        in.remove_prefix(nul + 1);
    }
}

std::string Cp1251ToUtf8(std::string_view bytes) {
    return ConvertAcrossNuls(bytes, [](std::string_view s) { return zport::cp1251_to_utf8(s); });
}

std::string Utf8ToCp1251(std::string_view utf8) {
    return ConvertAcrossNuls(utf8, [](std::string_view s) { return zport::utf8_to_cp1251(s); });
}

// True only when the round trip through the code page gives back the same UTF-8, so any character
// the code page lacks makes it false.
bool FitsCp1251(std::string_view utf8) { return Cp1251ToUtf8(Utf8ToCp1251(utf8)) == utf8; }

std::string Bom(TIniEncoding encoding) {
    switch (encoding) {
        case TIniEncoding::Utf8Bom: return "\xEF\xBB\xBF";
        case TIniEncoding::Utf16LE: return "\xFF\xFE";
        case TIniEncoding::Utf16BE: return "\xFE\xFF";
        default: return "";
    }
}

std::string Encode(std::string_view utf8, TIniEncoding encoding) {
    switch (encoding) {
        case TIniEncoding::Cp1251: return Utf8ToCp1251(utf8);
        case TIniEncoding::Utf16LE: return zport::utf8_to_utf16(utf8, false);
        case TIniEncoding::Utf16BE: return zport::utf8_to_utf16(utf8, true);
        default: return std::string(utf8);
    }
}

// The UTF-8 text of the file's bytes: bytes that are no character of the encoding read as U+FFFD
// (the code page's one byte without a character too).
std::string Decode(std::string_view bytes, TIniEncoding encoding) {
    switch (encoding) {
        case TIniEncoding::Cp1251: return Cp1251ToUtf8(bytes);
        case TIniEncoding::Utf16LE: return zport::utf16_to_utf8(bytes, false);
        case TIniEncoding::Utf16BE: return zport::utf16_to_utf8(bytes, true);
        default: return zport::clean_utf8(bytes);
    }
}

// A file without a mark: UTF-8 when all of it is, and also when its characters of more than one
// byte that read as UTF-8 outnumber the sequences that do not (a UTF-8 file with a few stray
// bytes, which then read as U+FFFD); the code page otherwise (its bytes outside ASCII are letters
// there, and seldom pair up as UTF-8 does). In doubt when neither count is near nothing beside the
// other: then whichever reading is taken may be wrong.
TIniEncoding GuessEncoding(std::string_view bytes, bool* inDoubt) {
    *inDoubt = false;
    if (zport::is_valid_utf8(bytes)) return TIniEncoding::Utf8;
    std::size_t characters = 0, broken = 0;
    while (!bytes.empty()) {
        const zport::utf8_char c = zport::decode_utf8_char(bytes);
        if (!c.well_formed) ++broken;
        else if (c.length > 1) ++characters;
        bytes.remove_prefix(c.length);
    }
    *inDoubt = characters > 0 && 2 * std::min(characters, broken) >= std::max(characters, broken);
    return characters > broken ? TIniEncoding::Utf8 : TIniEncoding::Cp1251;
}

// Only one pair of matching quotes is removed; a single quote character on its own stays as it is.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// ---- the file on disk ----

// The file being read, closed when it goes.
struct TFd {
    int fd = -1;
    explicit TFd(int f) : fd(f) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// ---- reading ----

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) { Load(); }

void TIniFile::Load() {
    auto failed = [this](TIniReadFault fault, int error) {
        readFault_ = fault;
        readErrno_ = error;
        readError_ = fileName_ + ": " + (fault == TIniReadFault::NotRegular ? "not a regular file" : Reason(error));
    };
    // Not held up by a pipe without a writer (refused below as no regular file).
    const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) failed(TIniReadFault::System, errno);
        return;
    }
    TFd file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        failed(TIniReadFault::System, errno);
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        failed(TIniReadFault::Folder, EISDIR);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        failed(TIniReadFault::NotRegular, 0);
        return;
    }
    // The size check before reading avoids a huge allocation; the check inside the loop still
    // catches a file that grows while it is read.
    if (static_cast<std::size_t>(info.st_size) > kMaxFileSize) {
        failed(TIniReadFault::System, EFBIG);
        return;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed(TIniReadFault::System, errno);
            return;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxFileSize) {
            failed(TIniReadFault::System, EFBIG);
            return;
        }
    }
    Take(std::move(bytes));
}

// The lines, owned texts and decoded copy are reset first, because UpdateFile calls Take again
// after a save.
void TIniFile::Take(std::string bytes) {
    lines_.clear();
    owned_.clear();
    decoded_.clear();
    inDoubt_ = false;
    const std::string_view body(bytes);
    if (body.starts_with("\xFF\xFE")) encoding_ = TIniEncoding::Utf16LE;
    else if (body.starts_with("\xFE\xFF")) encoding_ = TIniEncoding::Utf16BE;
    else if (body.starts_with("\xEF\xBB\xBF")) encoding_ = TIniEncoding::Utf8Bom;
    else encoding_ = GuessEncoding(body, &inDoubt_);
    raw_ = std::move(bytes);
    // The mark is removed from raw_, so RawStart counts from the first byte after it; Bytes puts a
    // mark back for the encoding it writes.
    raw_.erase(0, Bom(encoding_).size());

    const bool wide = encoding_ == TIniEncoding::Utf16LE || encoding_ == TIniEncoding::Utf16BE;
    const std::size_t unit = wide ? 2 : 1;
    // An odd byte after the last UTF-16 unit is no character: dropped.
    if (wide) raw_.resize(raw_.size() - raw_.size() % 2);
    // A UTF-8 file that is valid as read needs no decoded copy, so decoded_ stays empty.
    sameText_ = (encoding_ == TIniEncoding::Utf8 || encoding_ == TIniEncoding::Utf8Bom) && zport::is_valid_utf8(raw_);
    if (!sameText_) decoded_ = Decode(raw_, encoding_);
    raw_.shrink_to_fit();
    decoded_.shrink_to_fit();

    // Reads one code unit at a byte position, in the file's byte order for UTF-16, so line feeds
    // are found in the raw bytes without decoding them.
    auto unitAt = [&](std::size_t pos) -> unsigned {
        if (!wide) return static_cast<unsigned char>(raw_[pos]);
        const auto a = static_cast<unsigned char>(raw_[pos]), b = static_cast<unsigned char>(raw_[pos + 1]);
        return encoding_ == TIniEncoding::Utf16BE ? (a << 8 | b) : (b << 8 | a);
    };
    // The raw bytes and the text hold the same line ends: both are walked line by line.
    const std::string_view text(Text());
    std::size_t rawPos = 0, textPos = 0;
    while (rawPos < raw_.size()) {
        std::size_t rawNext = rawPos;
        while (rawNext < raw_.size() && unitAt(rawNext) != '\n') rawNext += unit;
        TLine line;
        line.RawStart = static_cast<uint32_t>(rawPos);
        // Each line feed in the raw bytes has exactly one in the text, so the walk takes the next
        // line feed of each and keeps the two in step.
        std::size_t textNext = std::min(text.find('\n', textPos), text.size());
        std::size_t textEnd = textNext;
        if (rawNext < raw_.size()) {
            line.End = TLineEnd::Lf;
            // A CR before the line feed stays in the raw length but not in the text length, so the
            // line's text never ends in CR while its bytes keep it.
            if (textEnd > textPos && text[textEnd - 1] == '\r') {
                line.End = TLineEnd::CrLf;
                --textEnd;
            }
            rawNext += unit;
            ++textNext;
        }
        line.RawLength = static_cast<uint32_t>(rawNext - rawPos);
        line.TextStart = static_cast<uint32_t>(textPos);
        line.TextLength = static_cast<uint32_t>(textEnd - textPos);
        line.Kind = Classify(text.substr(textPos, textEnd - textPos), &line.NameLength);
        const bool filler = line.Kind == TLineKind::Other || line.Kind == TLineKind::Comment;
        TLine* previous = lines_.empty() ? nullptr : &lines_.back();
        // A run of blank, comment and unrecognised lines merges into one Other record. For
        // example, a comment and the two blank lines after it become one record whose raw and text
        // spans cover all three; only section and key lines stay on their own.
        if (filler && previous && (previous->Kind == TLineKind::Other || previous->Kind == TLineKind::Comment)) {
            // Joined to the run before it.
            previous->RawLength += line.RawLength;
            previous->TextLength = static_cast<uint32_t>(textEnd - previous->TextStart);
            previous->End = line.End;
            previous->Kind = TLineKind::Other;
        } else {
            lines_.push_back(line);
        }
        rawPos = rawNext;
        textPos = std::min(textNext, text.size());
    }
    lines_.shrink_to_fit();
}

// A trimmed line that starts with '[' and has a ']' anywhere is a Section; its name is the trimmed
// text between '[' and the last ']'. A line with '=' after a non-empty name is a Key. For example,
// "  Gain = 5" is a Key with NameLength 4.
TIniFile::TLineKind TIniFile::Classify(std::string_view line, uint32_t* nameLength) {
    *nameLength = 0;
    const std::string_view text = Trim(line);
    if (text.empty()) return TLineKind::Other;
    if (text.front() == ';') return TLineKind::Comment;
    if (text.front() == '[') {
        const std::size_t close = text.rfind(']');
        if (close == std::string_view::npos) return TLineKind::Other;
        *nameLength = static_cast<uint32_t>(Trim(text.substr(1, close - 1)).size());
        return TLineKind::Section;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return TLineKind::Other;
    const std::string_view name = Trim(line.substr(0, eq));
    if (name.empty()) return TLineKind::Other;
    *nameLength = static_cast<uint32_t>(name.size());
    return TLineKind::Key;
}

std::string_view TIniFile::LineText(const TLine& line) const {
    // Once a line has been changed, its owned text takes the place of the file's text.
    if (line.Own >= 0) return owned_[static_cast<std::size_t>(line.Own)];
    return std::string_view(Text()).substr(line.TextStart, line.TextLength);
}

std::string_view TIniFile::LineName(const TLine& line) const {
    const std::string_view text = LineText(line);
    if (line.Kind == TLineKind::Section) {
        const std::string_view trimmed = Trim(text);
        return Trim(trimmed.substr(1, trimmed.rfind(']') - 1));
    }
    if (line.Kind == TLineKind::Key) return Trim(text.substr(0, text.find('=')));
    return {};
}

bool TIniFile::NameIs(const TLine& line, std::string_view folded) const {
    // Because Fold keeps byte lengths, a NameLength that differs from the folded name's size rules
    // the line out without folding anything.
    return line.NameLength == folded.size() && Fold(LineName(line)) == folded;
}

// Every occurrence of the section is searched, in file order, and the first matching key wins.
std::optional<std::size_t> TIniFile::FindKey(std::string_view section, std::string_view key) const {
    const std::string foldedSection = Fold(Trim(section));
    const std::string foldedKey = Fold(Trim(key));
    bool inside = false;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        const TLine& line = lines_[k];
        if (line.Kind == TLineKind::Section) inside = NameIs(line, foldedSection);
        else if (inside && line.Kind == TLineKind::Key && NameIs(line, foldedKey)) return k;
    }
    return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const auto found = FindKey(section, key);
    if (!found) return std::string(def);
    const std::string_view text = LineText(lines_[*found]);
    // The value is what follows the first '=', trimmed and then unquoted. For example, `Name = "a
    // b" ` reads as a b.
    return std::string(Unquote(Trim(text.substr(text.find('=') + 1))));
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    if (!ValueExists(section, key)) return def;
    // A value that is no whole number in the int32 range, or a hexadecimal 32-bit pattern, gives
    // def.
    return IniStrToInt(ReadString(section, key, "")).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any non-zero integer reads as true; a value that is no integer falls back to def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def, char16_t decimalSep) const {
    if (!ValueExists(section, key)) return def;
    return TryStrToFloat(ReadString(section, key, ""), decimalSep).value_or(def);
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    return ReadFloat(section, key, def, DecimalSep);
}

bool TIniFile::SectionExists(std::string_view section) const {
    const std::string folded = Fold(Trim(section));
    for (const TLine& line : lines_)
        if (line.Kind == TLineKind::Section && NameIs(line, folded)) return true;
    return false;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindKey(section, key).has_value();
}

// A name repeated in another letter case is listed once, in the spelling of its first occurrence.
std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names, folded;
    for (const TLine& line : lines_) {
        if (line.Kind != TLineKind::Section) continue;
        std::string f = Fold(LineName(line));
        bool seen = false;
        for (const std::string& other : folded) seen = seen || other == f;
        if (seen) continue;
        names.emplace_back(LineName(line));
        folded.push_back(std::move(f));
    }
    return names;
}

// Keys are gathered from every occurrence of the section, each name once, in the spelling first
// found.
std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    const std::string foldedSection = Fold(Trim(section));
    std::vector<std::string> names, folded;
    bool inside = false;
    for (const TLine& line : lines_) {
        if (line.Kind == TLineKind::Section) inside = NameIs(line, foldedSection);
        if (!inside || line.Kind != TLineKind::Key) continue;
        std::string f = Fold(LineName(line));
        bool seen = false;
        for (const std::string& other : folded) seen = seen || other == f;
        if (seen) continue;
        names.emplace_back(LineName(line));
        folded.push_back(std::move(f));
    }
    return names;
}

// ---- writing ----

TIniFile::TLineEnd TIniFile::NewLineEnd() const {
    // New lines take the first line end found in the file, or CR LF when no line has one.
    for (const TLine& line : lines_)
        if (line.End != TLineEnd::None) return line.End;
    return TLineEnd::CrLf;
}

void TIniFile::EndLine(TLine& line) {
    if (line.End != TLineEnd::None) return;
    line.End = NewLineEnd();
    // AddedEnd marks a line still copied from the raw bytes that now needs an end appended. For
    // example, the file's last line without a final newline gets one when a line is inserted after
    // it.
    if (line.Own < 0) line.AddedEnd = true;
}

// The kind and name length are taken again from the new text, and a line that already owns a slot
// reuses it.
void TIniFile::SetText(TLine& line, std::string text) {
    line.Kind = Classify(text, &line.NameLength);
    if (line.Own >= 0) {
        owned_[static_cast<std::size_t>(line.Own)] = std::move(text);
    } else {
        line.Own = static_cast<int32_t>(owned_.size());
        owned_.push_back(std::move(text));
    }
    // An owned line is encoded whole with its End by Bytes, so the appended-end flag no longer
    // applies.
    line.AddedEnd = false;
    modified_ = true;
}

void TIniFile::Insert(std::size_t at, std::string text) {
    // The line before gets an end first, so the inserted text never runs into it.
    if (at > 0) EndLine(lines_[at - 1]);
    TLine line;
    line.End = NewLineEnd();
    SetText(line, std::move(text));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    value = Trim(value);
    // The view of three characters includes the NUL, which a plain literal would stop at.
    auto holdsBreak = [](std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; };
    // A name that would break the file's structure is refused with false, and nothing changes.
    if (section.empty() || section.find(']') != section.npos || holdsBreak(section)) return false;
    if (key.empty() || key.front() == ';' || key.front() == '[' || key.find('=') != key.npos || holdsBreak(key))
        return false;
    if (holdsBreak(value)) return false;
    // Names and values are UTF-8 by contract; stray bytes become U+FFFD rather than break the file.
    const std::string sectionText = zport::clean_utf8(section), keyText = zport::clean_utf8(key),
                      valueText = zport::clean_utf8(value);

    if (const auto found = FindKey(sectionText, keyText)) {
        TLine& line = lines_[*found];
        const std::string_view text = LineText(line);
        const std::size_t valueStart = text.find('=') + 1;
        // An equal value leaves the line and modified_ untouched, so a later UpdateFile has
        // nothing to write.
        if (Unquote(Trim(text.substr(valueStart))) == valueText) return true;
        std::size_t keep = valueStart;
        while (keep < text.size() && (text[keep] == ' ' || text[keep] == '\t')) ++keep;
        // Only the value part is replaced: the key, the '=' and the blanks after it keep their
        // spelling. For example, "Gain =  5" set to 7 becomes "Gain =  7", and any quotes around
        // the old value are gone.
        SetText(line, std::string(text.substr(0, keep)) + valueText);
        return true;
    }
    // A new key goes after the last key of the section's first occurrence, or after its header.
    const std::string folded = Fold(sectionText);
    // Only the section's first occurrence is used. The new key goes right after its last key,
    // ahead of any comment or blank run that follows that key.
    std::optional<std::size_t> after;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        const TLine& line = lines_[k];
        if (!after) {
            if (line.Kind == TLineKind::Section && NameIs(line, folded)) after = k;
        } else if (line.Kind == TLineKind::Section) {
            break;
        } else if (line.Kind == TLineKind::Key) {
            after = k;
        }
    }
    const std::string entry = keyText + "=" + valueText;
    if (after) {
        Insert(*after + 1, entry);
    } else {
        // A section that is not in the file yet is appended at its end, header first.
        Insert(lines_.size(), "[" + sectionText + "]");
        Insert(lines_.size(), entry);
    }
    return true;
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    char text[16];
    // 16 characters hold any int32 in decimal, whose longest form, the minimum with its sign, has
    // 11.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    return WriteString(section, key, text);
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::WriteFloat(std::string_view section, std::string_view key, double value, char16_t decimalSep) {
    return WriteString(section, key, ShortestFloatToStr(value, decimalSep));
}

bool TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    return WriteFloat(section, key, value, DecimalSep);
}

bool TIniFile::WriteSingle(std::string_view section, std::string_view key, float value, char16_t decimalSep) {
    return WriteString(section, key, ShortestSingleToStr(value, decimalSep));
}

bool TIniFile::WriteSingle(std::string_view section, std::string_view key, float value) {
    return WriteSingle(section, key, value, DecimalSep);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    // The loop repeats until nothing matches, so every copy of the key, in every occurrence of the
    // section, is removed.
    while (const auto found = FindKey(section, key)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*found));
        modified_ = true;
    }
}

// Each occurrence of the section goes with all its lines up to the next other header. Lines before
// the first header never match, since inside starts false.
void TIniFile::EraseSection(std::string_view section) {
    const std::string folded = Fold(Trim(section));
    bool inside = false;
    std::vector<TLine> kept;
    kept.reserve(lines_.size());
    for (const TLine& line : lines_) {
        if (line.Kind == TLineKind::Section) inside = NameIs(line, folded);
        if (inside) {
            modified_ = true;
            continue;
        }
        kept.push_back(line);
    }
    lines_ = std::move(kept);
}

std::string TIniFile::Bytes(TIniEncoding encoding) const {
    std::string bytes = Bom(encoding);
    bytes.reserve(raw_.size() + 64);
    for (const TLine& line : lines_) {
        const char* end = line.End == TLineEnd::CrLf ? "\r\n" : line.End == TLineEnd::Lf ? "\n" : "";
        // Unchanged lines in the file's own encoding are copied as raw bytes, so bytes the decoder
        // could not read survive a save; every other line is encoded from its text.
        if (line.Own < 0 && encoding == encoding_) {
            bytes.append(raw_, line.RawStart, line.RawLength);
            if (line.AddedEnd) bytes += Encode(end, encoding);
        } else {
            bytes += Encode(std::string(LineText(line)) + end, encoding);
        }
    }
    return bytes;
}

bool TIniFile::UpdateFile(std::string* error) {
    // Nothing changed means nothing is written, and the call succeeds.
    if (!modified_) return true;
    // A file that could not be read is never overwritten, because its lines are not known.
    if (!readError_.empty()) {
        if (error) *error = readError_ + " (the file was not read, so it is not overwritten)";
        return false;
    }
    // Whichever encoding is taken, part of the file may mean something else: writing it anew
    // could fix a wrong reading for good.
    if (inDoubt_) {
        if (error) *error = fileName_ + ": " + kEncodingInDoubt;
        return false;
    }
    TIniEncoding encoding = encoding_;
    // A code page file whose changed lines hold a character the code page lacks is saved as UTF-8
    // instead.
    if (encoding == TIniEncoding::Cp1251) {
        for (const TLine& line : lines_)
            if (line.Own >= 0 && !FitsCp1251(LineText(line))) encoding = TIniEncoding::Utf8;
    }
    std::string bytes = Bytes(encoding);
    // Code page bytes that happen to be valid UTF-8 throughout would read as UTF-8 next time:
    // the text outside ASCII would change meaning. Written as UTF-8, it reads as it was meant.
    auto ascii = [](std::string_view b) {
        return std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (encoding == TIniEncoding::Cp1251 && !ascii(bytes) && zport::is_valid_utf8(bytes)) {
        encoding = TIniEncoding::Utf8;
        bytes = Bytes(encoding);
    }
    const std::string failure = zport::replace_file(fileName_, bytes);
    if (!failure.empty()) {
        if (error) *error = fileName_ + ": " + failure;
        return false;
    }
    // What was written is read again, as the next reader takes it; a code page file that became
    // plain ASCII keeps its code page for later saves.
    Take(std::move(bytes));
    // Set after Take, which would otherwise guess again: a code page file that became plain ASCII
    // would be taken as UTF-8.
    encoding_ = encoding;
    modified_ = false;
    return true;
}

// ---- values ----

namespace {

// An integer text: its value, and whether it was hexadecimal (a 32-bit pattern, taken unsigned).
struct TWholeText {
    int64_t Value;
    bool Hex;
};

// "0x", "0X" and "$" start a hexadecimal unsigned 32-bit value; for example, "$FFFFFFFF" gives
// 4294967295 with Hex set. A decimal value is accepted from -2147483648 to 4294967295.
std::optional<TWholeText> ParseWhole(std::string_view text) {
    text = Trim(text);
    std::string_view hex;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) hex = text.substr(2);
    else if (text.size() > 1 && text[0] == '$') hex = text.substr(1);
    if (!hex.empty()) {
        uint32_t value = 0;
        const char* const last = hex.data() + hex.size();
        // from_chars would take a sign; a hexadecimal value has none.
        if (hex.front() == '-' || hex.front() == '+') return std::nullopt;
        const auto [end, ec] = std::from_chars(hex.data(), last, value, 16);
        if (ec != std::errc{} || end != last) return std::nullopt;
        return TWholeText{value, true};
    }
    // One leading '+' is removed because from_chars rejects it; "+-5" and "++5" keep the plus and
    // fail.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    int64_t value = 0;
    const char* const last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data(), last, value, 10);
    if (text.empty() || ec != std::errc{} || end != last) return std::nullopt;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return TWholeText{value, false};
}

}  // namespace

std::optional<int32_t> IniStrToInt(std::string_view text) {
    const auto whole = ParseWhole(text);
    if (!whole) return std::nullopt;
    // Hexadecimal values wrap to the signed pattern, so "0xFFFFFFFF" gives -1. Decimal values
    // above the int32 maximum fail; for example, "4294967295" gives nothing.
    if (whole->Hex) return static_cast<int32_t>(static_cast<uint32_t>(whole->Value));
    if (whole->Value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(whole->Value);
}

// The value is returned as parsed: decimal up to the uint32 maximum, and hexadecimal as its
// unsigned value.
std::optional<int64_t> IniStrToWide(std::string_view text) {
    const auto whole = ParseWhole(text);
    if (!whole) return std::nullopt;
    return whole->Value;
}

}  // namespace prog
