// Parser of Windows registry export files (.reg): the registry view libzport offers is the
// content of one such file.
#ifndef ZPORT_SRC_REG_FILE_H
#define ZPORT_SRC_REG_FILE_H

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zport::reg {

struct Value {
    uint32_t type = 0;
    std::vector<unsigned char> data;
};

// The keys and values of one export file. Key paths and value names are kept ASCII-lower-cased,
// so lookups ignore letter case; later lines override earlier ones, as an import would.
class Hive {
public:
    // Parses file bytes: UTF-16LE (BOM FF FE), UTF-16BE (BOM FE FF), or 8-bit text (UTF-8 with or
    // without BOM). Malformed lines are skipped.
    static Hive parse(std::span<const unsigned char> bytes);

    const Value* find(std::string_view key, std::string_view name) const;
    // True when the key or any key below it appears (importing a key creates its parents).
    bool key_exists(std::string_view key) const;

private:
    void parse_text(std::string_view text);
    void parse_value_line(std::string_view line, std::map<std::string, Value>& values);

    std::map<std::string, std::map<std::string, Value>> keys_;
};

// "HKEY_...\\A\\B\\" -> "hkey_...\\a\\b": trimmed, lower-cased, without trailing separators.
std::string normalize_key(std::string_view key);

// Text of the file as UTF-8 (or the original 8-bit bytes), without any byte-order mark.
std::string decode_text(std::span<const unsigned char> bytes);

}  // namespace zport::reg

#endif
