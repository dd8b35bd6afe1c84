#pragma once
// The name of a player's copy of a game file in the per-user data folder: the profile name made
// safe, "_", and the file-name part of the game path. The safe form escapes only what a file
// name cannot hold, so no name leaves the folder and letters keep their case; since the file
// layer matches names in any letter case, profiles named alike but for letter case would share
// their copies, and the game refuses to make such a profile (ProgressCopiesCollide).

#include <string>

// Longest stem a copy name may have.
inline constexpr size_t kMaxProgressStemLength = 160;

// The stem of a profile name: "\", "/", ":", "%", the control bytes (below 0x20, and 0x7F) and
// the dots of a name "." or ".." become "%" and two upper-case hexadecimal digits; every other
// byte stands for itself. Null or empty gives "".
std::string ProgressStem(const char* profileName);
// Stem + "_" + the bytes of `path` after its last "\" or "/". "" (no copy) when that part is
// empty, "." or "..", or when the stem is longer than kMaxProgressStemLength.
std::string ProgressCopyName(const char* profileName, const char* path);
// The name earlier versions gave the copy, with every byte of the profile name outside "a"-"z",
// "0"-"9" and "-" escaped: such copies are still read, and deleted with the others.
std::string LegacyProgressCopyName(const char* profileName, const char* path);
// The profile's copy of the game file that the file layer finds, under its name or else its
// earlier one; "" when there is none.
std::string FindProgressCopy(const char* profileName, const char* path);
// True when the copies of the two profile names are one file to the file layer.
bool ProgressCopiesCollide(const char* profileName, const char* otherName);
