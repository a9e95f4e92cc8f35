// Hand-off files: a file that one program writes for another to read once, such as the link list
// that the browser add-on and the page download hand to the downloader ("TomeCaskTmp.index").
// Each lives alone in a private folder (mode 0700) in the temporary folder, is created exclusively
// without following links, and its exact path is passed on as one argument. The reader deletes
// only files that pass IsHandoffFile, so a path from elsewhere is never deleted.
// Plain C++ without Qt: the browser add-on links it too.
#pragma once

#include <string>
#include <string_view>

namespace plat::handoff {

// The name prefix of hand-off folders in the temporary folder ($TMPDIR, else /tmp).
inline constexpr std::string_view kFolderPrefix = "quillo-handoff";

// Writes bytes to a new hand-off file named `name` (GBK, no folder part) in a new private folder.
// Returns its exact GBK path; empty, with *error set when given, on failure (nothing is left):
// the reason in the user's words (GBK), naming the folder or file.
std::string Write(std::string_view name, std::string_view bytes, std::string* error = nullptr);

// True when path names a regular file (not a link) directly inside a folder of the temporary
// folder named kFolderPrefix-XXXXXX that this user owns, with mode 0700 and not a link.
bool IsHandoffFile(std::string_view path);

// Removes a hand-off file and its folder; false, touching nothing, when !IsHandoffFile(path).
bool Remove(std::string_view path);

}  // namespace plat::handoff
