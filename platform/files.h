#pragma once
// Folders and files of the desktop: the executable's folder, the per-user folder, unique
// temporary files, and the resolution of game-style names (backslashes, any letter case)
// to paths that exist on a case-sensitive file system.

#include <string>
#include <string_view>

namespace platform {

// The folder of the running executable, without a trailing slash; "" when it cannot be read.
std::string ExecutableFolder();
// The full file name of the running executable; "" when it cannot be read.
std::string ExecutablePath();
// Tests point the executable folder elsewhere; "" goes back to the real one.
void SetExecutableFolderForTesting(const std::string& folder);

// The per-user folder: $XDG_DATA_HOME/Vellumora (default ~/.local/share/Vellumora). The folder
// and its "data" subfolder are created when missing.
std::string UserFolder();
// Name of the per-user folder's data subfolder.
inline constexpr const char* kUserDataFolderName = "data";

// Creates a new empty file "<folder>/<prefix>XXXXXX" with a unique name and returns its path;
// "" when it cannot be created.
std::string CreateUniqueFile(const std::string& folder, const char* prefix);

// Turns `relative` (components split at '\' or '/') into a path below `base`, matching each
// component to an existing entry without regard to ASCII letter case. An exact match wins;
// otherwise the first match in byte order. From the first component that matches nothing, the
// rest is appended as given.
std::string ResolveCaseInsensitive(const std::string& base, std::string_view relative);

// True for an absolute path of this platform.
bool IsAbsolutePath(std::string_view path);

// Regular file (not a folder) that opens for reading.
bool IsReadableFile(const std::string& path);

// ASCII-only case folding, as used for every comparison of game names.
char AsciiUpper(char c);
char AsciiLower(char c);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace platform
