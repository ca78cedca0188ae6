// What a text setting may hold so that a settings file keeps it as it is: the rule the
// configuration store checks texts read from a file against, and that texts typed or chosen in a
// window are brought to before they are kept.
#ifndef PROGRAM_CORE_STOREDTEXT_H
#define PROGRAM_CORE_STOREDTEXT_H

#include <string>
#include <string_view>

namespace prog {

// True for valid UTF-8 without a control character (U+0000..U+001F, U+007F..U+009F: a line
// break or a NUL cannot be written into a settings line, and a tab is no part of a path), without
// U+FFFD (what a decoder puts for bytes it could not read) and without blanks at either end
// (a settings file does not keep them).
bool IsStorableText(std::string_view text);

// The text without what IsStorableText refuses: malformed bytes, control characters and U+FFFD
// are removed, then the blanks at either end. IsStorableText holds for the result.
std::string StorableText(std::string_view text);

// The text for a message line: each control character and each malformed byte written as its
// code (a carriage return as \x0D), the rest as it is.
std::string ShownText(std::string_view text);

}  // namespace prog

#endif
