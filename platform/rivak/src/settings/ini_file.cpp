// The small ini reader of the board description file.
#include "rivak/ini_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "zport/file.hpp"
#include "zport/text.hpp"

namespace rivak {

namespace {

// Formats the parse error with its 1-based line number; snprintf cuts longer text to fit the
// 160-byte buffer.
std::string line_error(size_t line, const char* reason) {
    char text[160];
    std::snprintf(text, sizeof text, "line %zu: %s", line, reason);
    return text;
}

}  // namespace

// This is a linear, ASCII case-insensitive search; when a key is repeated, the earliest entry
// wins.
std::optional<std::string_view> IniSection::get(std::string_view key) const {
    for (const Entry& e : entries_) {
        if (zport::ascii_iequal(e.key, key)) return std::string_view(e.value);
    }
    return std::nullopt;
}

// Appends even when the key already exists, so a later duplicate is stored but never found by
// get().
void IniSection::add(std::string key, std::string value) {
    entries_.push_back(Entry{std::move(key), std::move(value)});
}

const IniSection* IniFile::section(std::string_view name) const {
    for (const IniSection& s : sections_) {
        if (zport::ascii_iequal(s.name(), name)) return &s;
    }
    return nullptr;
}

// Names match case-insensitively, so a header repeating an earlier name adds to that section; only
// an unseen name appends a new one.
IniSection& IniFile::section_for(std::string_view name) {
    for (IniSection& s : sections_) {
        if (zport::ascii_iequal(s.name(), name)) return s;
    }
    return sections_.emplace_back(std::string(name));
}

std::optional<IniFile> IniFile::parse(std::string_view text, std::string* error) {
    // A UTF-8 byte-order mark at the very start is skipped.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());

    IniFile file;
    IniSection* current = nullptr;  // only section_for() moves sections, and it resets this
    size_t line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // Without a newline the rest is the last line; a trailing newline ends the loop without
        // counting another line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const std::string_view line = zport::trim_line(raw);
        // Comment markers count only at the start of a trimmed line; a ';' after a value stays
        // part of it.
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                if (error) *error = line_error(line_number, "section header without ']'");
                return std::nullopt;
            }
            // The name between the brackets is trimmed, so '[ ]' is rejected as empty.
            const std::string_view name = zport::trim_line(line.substr(1, line.size() - 2));
            if (name.empty()) {
                if (error) *error = line_error(line_number, "empty section name");
                return std::nullopt;
            }
            current = &file.section_for(name);
            continue;
        }
        // Splits at the first '=', so a value may itself contain '='.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            if (error) *error = line_error(line_number, "neither [section] nor key=value");
            return std::nullopt;
        }
        const std::string_view key = zport::trim_line(line.substr(0, eq));
        if (key.empty()) {
            if (error) *error = line_error(line_number, "empty key");
            return std::nullopt;
        }
        std::string_view value = zport::trim_line(line.substr(eq + 1));
        // One pair of enclosing quotes is stripped; '""' becomes an empty value, while a lone '"'
        // is kept.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // Keys before any header land in a section with an empty name.
        if (current == nullptr) current = &file.section_for("");
        current->add(std::string(key), std::string(value));
    }
    return file;
}

std::optional<IniFile> IniFile::load(const std::string& path, std::string* error) {
    // Only a regular file is read: a FIFO or a device named here never blocks the driver's load.
    int err = 0;
    const auto content = zport::read_regular_file(path.c_str(), SIZE_MAX, &err);
    if (!content) {
        if (error) {
            char text[200];
            std::snprintf(text, sizeof text, "cannot be read (%s)", zport::file_error_text(err).c_str());
            *error = text;
        }
        return std::nullopt;
    }
    return parse(*content, error);
}

}  // namespace rivak
