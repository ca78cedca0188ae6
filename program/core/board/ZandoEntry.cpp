/*
 * Binds or clears one named entry and records which build was asked; the recorded file decides
 * which of two messages an unbound call raises.
 */
#include "board/ZandoEntry.h"

#include <cstdio>

#include "zport/zport.h"

namespace prog {

bool TEntryBase::Bind(void* library, const char* file) {
    file_ = file;
    // A null library leaves the entry unbound but still records the file, so the message names
    // that build.
    address_ = library ? zp_get_proc(library, name_) : nullptr;
    return address_ != nullptr;
}

void TEntryBase::Unbind(const char* file) {
    file_ = file;
    address_ = nullptr;
}

void TEntryBase::Unbound() const {
    char text[256];
    // A null file_ means nothing was ever bound or Unbind(nullptr) ran; the text is cut at 255
    // characters.
    if (file_)
        std::snprintf(text, sizeof text, "The board library %s has no function %s", file_, name_);
    else
        std::snprintf(text, sizeof text, "No board library is loaded: function %s is not bound", name_);
    throw EUnboundEntry(text);
}

}  // namespace prog
