// Replacing a whole file so that a reader, a crash or a failed write never finds it half written.
#ifndef ZPORT_FILE_REPLACE_HPP
#define ZPORT_FILE_REPLACE_HPP

#include <filesystem>
#include <string>
#include <string_view>

#include "zport/zport.h"

namespace zport {

// Replaces `file` with `bytes`: they go to a new temporary file in the same folder, are flushed to
// the disk, and the temporary file is renamed over `file`; then the folder is synced so that the
// rename itself lasts (a folder that cannot be synced is no failure). A link is followed: the file
// it names is replaced and the link stays.
//
// An existing file's permissions pass to the new one, and its owner and group where the process
// may give them; a new file gets 0666 less the umask. An existing file that is write-protected
// for the caller is not replaced, nor is a folder.
//
// Returns "" on success, else the reason as the system words it ("Permission denied", "No such
// file or directory", "File too large", "Is a directory"); on failure `file` is as it was and no
// temporary file is left. The folder must exist. Never throws for the file system's answers.
// Safe from any thread; two threads replacing one file at once leave one of the two contents.
ZP_API std::string replace_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace zport

#endif
