#pragma once
// Profile-string reading from ".ini" files, with the rules the game's tuning files were written
// for: "[section]" headers and "key=value" lines, section and key compared without regard to
// ASCII letter case, key and value trimmed of blanks and tabs, one pair of surrounding quotes
// (' or ") removed from the value, CR LF or LF line ends, lines starting with ';' ignored.

#include <cstddef>
#include <string>

namespace platform {

// Longest value handed back; longer values are cut.
inline constexpr size_t kProfileValueMax = 255;

// The value of `key` in the first `section` that holds it; "" when the file, the section or
// the key is missing, or the value is empty.
std::string ReadProfileString(const std::string& path, const char* section, const char* key);

}  // namespace platform
