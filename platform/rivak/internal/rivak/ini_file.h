// A small read-only ini reader for the board description file: [sections], key=value lines,
// section and key names in any case of their Latin letters (zport::ascii_iequal), whole-line comments (';' or '#'), CRLF line ends.
// Comments are whole lines only, because device paths hold '#'.
#ifndef RIVAK_INI_FILE_H
#define RIVAK_INI_FILE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rivak/export.h"

namespace rivak {

class RIVAK_EXPORT IniSection {
public:
    struct Entry {
        std::string key;
        std::string value;
    };

    IniSection() = default;
    explicit IniSection(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // The value of key (letter case ignored); the first one when the key repeats, as the
    // Windows profile reads that wrote these files behave.
    std::optional<std::string_view> get(std::string_view key) const;
    std::string_view get_or(std::string_view key, std::string_view fallback) const {
        return get(key).value_or(fallback);
    }
    const std::vector<Entry>& entries() const { return entries_; }
    void add(std::string key, std::string value);

private:
    std::string name_;
    std::vector<Entry> entries_;
};

class RIVAK_EXPORT IniFile {
public:
    // Parses a whole file's text. nullopt with "line N: reason" in *error on a line that is
    // neither blank, comment, [section] nor key=value. Keys before the first section go to a
    // section named "". A repeated section continues the first one.
    static std::optional<IniFile> parse(std::string_view text, std::string* error = nullptr);
    // Reads and parses the file; nullopt with the reason in *error. Only a regular file is read
    // (a FIFO, a device or a folder is refused at once: "cannot be read (is no regular file)").
    static std::optional<IniFile> load(const std::string& path, std::string* error = nullptr);

    // The section of that name (letter case ignored); nullptr when absent.
    const IniSection* section(std::string_view name) const;
    const std::vector<IniSection>& sections() const { return sections_; }

private:
    IniSection& section_for(std::string_view name);
    std::vector<IniSection> sections_;
};

}  // namespace rivak

#endif
