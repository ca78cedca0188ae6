/*
 * Parses the text of a registry export into an in-memory map from keys to named values, and
 * answers lookups on it. parse decodes the bytes into text; parse_text joins continued lines and
 * tracks the current section; parse_value_line turns each name=data line into a Value through
 * parse_data. Key paths and value names are lower-cased when stored and when looked up, so find
 * and key_exists ignore ASCII case.
 */
#include "reg_file.h"

#include <optional>

#include "zport/text.hpp"
#include "zport/utf8.hpp"

namespace zport::reg {
namespace {

using zport::ascii_istarts_with;
using zport::ascii_lowered;
using zport::trim_line;

int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1..max_digits hex digits, the whole of `text`.
std::optional<uint32_t> parse_hex(std::string_view text, std::size_t max_digits) {
    // The eight-digit limit keeps the value within 32 bits, so the shifts cannot overflow; "ff"
    // with a limit of 2 gives 255.
    if (text.empty() || text.size() > max_digits) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return value;
}

// A quoted text at the start of `s` with the escapes \\ and \" ; returns the text and moves `s`
// past the closing quote. Other backslashes are kept as they are.
std::optional<std::string> take_quoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[++i];
        } else if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        } else {
            out += c;
        }
    }
    // s is moved only on success, so on failure the caller still sees the whole text.
    return std::nullopt;  // unterminated
}

// "01,02,ff" (spaces allowed, an empty list and a trailing comma accepted).
std::optional<std::vector<unsigned char>> parse_hex_list(std::string_view s) {
    std::vector<unsigned char> out;
    s = trim_line(s);
    if (s.empty()) return out;
    while (true) {
        const std::size_t comma = s.find(',');
        const std::string_view item = trim_line(s.substr(0, comma));
        const auto byte = parse_hex(item, 2);
        if (!byte) return std::nullopt;
        out.push_back(static_cast<unsigned char>(*byte));
        if (comma == std::string_view::npos) return out;
        s.remove_prefix(comma + 1);
        // "01,02," stops here as [1,2]. "01,,02" fails instead, because the empty item is rejected
        // by parse_hex.
        if (trim_line(s).empty()) return out;
    }
}

std::optional<Value> parse_data(std::string_view data) {
    data = trim_line(data);
    Value value;
    if (!data.empty() && data.front() == '"') {
        auto text = take_quoted(data);
        if (!text || !trim_line(data).empty()) return std::nullopt;
        // "abc" becomes type 1 with the bytes 61 62 63 00.
        value.type = 1;  // REG_SZ, kept with its terminating NUL as the registry stores it
        value.data.assign(text->begin(), text->end());
        value.data.push_back(0);
        return value;
    }
    if (ascii_istarts_with(data, "dword:")) {
        // "dword:0000000a" becomes 0a 00 00 00. More than 8 digits, or none, is rejected.
        const auto number = parse_hex(trim_line(data.substr(6)), 8);
        if (!number) return std::nullopt;
        value.type = 4;  // REG_DWORD, little-endian
        for (int i = 0; i < 4; ++i)
            value.data.push_back(static_cast<unsigned char>(*number >> (8 * i)));
        return value;
    }
    if (ascii_istarts_with(data, "hex:")) {
        auto bytes = parse_hex_list(data.substr(4));
        if (!bytes) return std::nullopt;
        value.type = 3;  // REG_BINARY
        value.data = std::move(*bytes);
        return value;
    }
    if (ascii_istarts_with(data, "hex(")) {
        const std::size_t close = data.find("):");
        if (close == std::string_view::npos) return std::nullopt;
        // "hex(b):" gives type 0xb. "hex():" fails, because parse_hex rejects an empty text.
        const auto type = parse_hex(data.substr(4, close - 4), 8);
        auto bytes = parse_hex_list(data.substr(close + 2));
        if (!type || !bytes) return std::nullopt;
        value.type = *type;  // hex(b): REG_QWORD, hex(2): REG_EXPAND_SZ, ...
        value.data = std::move(*bytes);
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::string normalize_key(std::string_view key) {
    key = trim_line(key);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return ascii_lowered(key);
}

std::string decode_text(std::span<const unsigned char> bytes) {
    const auto wide = [&](bool big_endian) {
        // The data starts after the two byte-order-mark bytes.
        const std::string_view units(reinterpret_cast<const char*>(bytes.data()) + 2, bytes.size() - 2);
        return zport::utf16_to_utf8(units, big_endian);
    };
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return wide(false);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return wide(true);
    // A UTF-8 byte order mark is dropped. Any other bytes are passed through as text, unchecked.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes = bytes.subspan(3);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Hive Hive::parse(std::span<const unsigned char> bytes) {
    Hive hive;
    hive.parse_text(decode_text(bytes));
    return hive;
}

void Hive::parse_text(std::string_view text) {
    std::map<std::string, Value>* values = nullptr;  // the current section, none before the first
    std::string logical;
    while (!text.empty()) {
        // One logical line: physical lines joined while they end in a backslash (hex lists).
        logical.clear();
        bool more = true;
        while (more && !text.empty()) {
            const std::size_t end = text.find('\n');
            std::string_view physical = trim_line(text.substr(0, end));
            // A last line without a newline consumes the rest of the text, which ends both loops.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            const char first =
                !logical.empty() ? logical.front() : (physical.empty() ? '\0' : physical.front());
            // Only value lines continue. The first character is taken from the joined line so far,
            // because later pieces of a hex list start with digits. A header or comment that ends
            // in a backslash is never joined.
            more = !physical.empty() && physical.back() == '\\' && (first == '"' || first == '@');
            if (more) physical.remove_suffix(1);
            logical += physical;
        }
        const std::string_view line = trim_line(logical);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // rfind keeps any ']' inside the key name as part of the path.
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos) {
                values = nullptr;  // a broken header: its values would land in the wrong key
                continue;
            }
            const std::string_view path = line.substr(1, close - 1);
            if (!path.empty() && path.front() == '-') {
                values = nullptr;  // deletion sections have no meaning for a read-only view
                continue;
            }
            const std::string key = normalize_key(path);
            if (key.empty()) {
                values = nullptr;
                continue;
            }
            // A key whose header appears twice merges its values into one map.
            auto found = keys_.find(key);
            if (found == keys_.end())
                found = keys_.emplace(key, std::map<std::string, Value>{}).first;
            values = &found->second;
            continue;
        }
        // Value lines before the first valid header, or after a skipped one, are dropped.
        if (values != nullptr && (line.front() == '"' || line.front() == '@')) {
            parse_value_line(line, *values);
        }
        // Anything else (the version header included) says nothing about keys.
    }
}

void Hive::parse_value_line(std::string_view line, std::map<std::string, Value>& values) {
    std::string name;
    if (line.front() == '@') {
        line.remove_prefix(1);  // the key's default value has the empty name
    } else {
        auto quoted = take_quoted(line);
        if (!quoted) return;
        name = ascii_lowered(*quoted);
    }
    line = trim_line(line);
    if (line.empty() || line.front() != '=') return;
    line.remove_prefix(1);
    // "name"=- removes the value, and erasing a value that is absent does nothing.
    if (trim_line(line) == "-") {
        values.erase(name);  // "name"=- removes the value
        return;
    }
    auto value = parse_data(line);
    // Data that cannot be parsed leaves any earlier value of that name in place.
    if (!value) return;
    if (const auto found = values.find(name); found != values.end()) {
        found->second = std::move(*value);  // a later line overrides, as an import would
    } else {
        values.emplace(std::move(name), std::move(*value));
    }
}

const Value* Hive::find(std::string_view key, std::string_view name) const {
    const auto k = keys_.find(normalize_key(key));
    if (k == keys_.end()) return nullptr;
    const auto v = k->second.find(ascii_lowered(name));
    return v == k->second.end() ? nullptr : &v->second;
}

bool Hive::key_exists(std::string_view key) const {
    const std::string wanted = normalize_key(key);
    if (wanted.empty()) return false;
    if (keys_.contains(wanted)) return true;
    // A key that is implied only by a deeper section also exists. With only "a\b\c" stored, "a\b"
    // is found because the lower bound of "a\b\" is "a\b\c". A stored "a\bc" does not count, since
    // the prefix includes the backslash.
    const std::string below = wanted + '\\';
    const auto next = keys_.lower_bound(below);
    return next != keys_.end() && next->first.compare(0, below.size(), below) == 0;
}

}  // namespace zport::reg
