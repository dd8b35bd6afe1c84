#pragma once
// The name of a player's copy of a game file in the per-user data folder: the profile name made
// safe, "_", and the file-name part of the game path. Profile names that differ give names that
// differ even without regard to letter case, and no name leaves the folder.

#include <string>

// Longest stem a copy name may have.
inline constexpr size_t kMaxProgressStemLength = 160;

// The stem of a profile name: "a"-"z", "0"-"9" and "-" stand for themselves, every other byte
// becomes "%" and two upper-case hexadecimal digits. Null or empty gives "".
std::string ProgressStem(const char* profileName);
// Stem + "_" + the bytes of `path` after its last "\" or "/". "" (no copy) when that part is
// empty, "." or "..", or when the stem is longer than kMaxProgressStemLength.
std::string ProgressCopyName(const char* profileName, const char* path);
