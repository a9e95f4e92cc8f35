// Where the programs find each other: the registry key and values under which each program
// records its path when it starts.
#pragma once

#include <string>

namespace plat::registry {

// The key of the maker and the downloader, the value with the downloader's path and the
// value with the maker's path.
inline constexpr const char* kQuilloJarKey = "HKLM\\Software\\QuilloJar";
inline constexpr const char* kExePathNameValue = "ExePathName";
inline constexpr const char* kExeCreateBookNameValue = "ExeCreateBookName";

// The downloader's program path (GBK) from the registry store, or empty when it never ran
// or the value is not a text.
std::string ReadDownloaderPath();

// Records the running program's full path (plat::fs::ProgramPath) as the text value named
// value (kExePathNameValue or kExeCreateBookNameValue) under kQuilloJarKey. False when the
// path cannot be read or the store not written: start-up goes on without it.
bool RecordProgramPath(const char* value);

}  // namespace plat::registry
