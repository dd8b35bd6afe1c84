#pragma once
// The name of a player's copy of a game file in the per-user data folder: the profile name made
// safe, "_", and the file-name part of the game path. The safe form escapes only what a file
// name cannot hold, so no name leaves the folder and letters keep their case. The file layer
// matches names in any letter case, so two profiles whose names differ only in letter case would
// share those copies: while another profile is alike but for letter case, a profile keeps its
// copies under the older names instead, which escape every capital and so never collide.

#include <string>
#include <vector>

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
// True when the copies of the two profile names are one file to the file layer.
bool ProgressCopiesCollide(const char* profileName, const char* otherName);

// True while another profile's name differs from this one only in letter case
// (WorldFlow::HasLookAlikeProfile): the profile then reads, writes and deletes its copies under
// the older names only.
bool UsesOlderCopyNames(const char* profileName);
// The name the profile writes its copy of the game file under; "" when it has none.
std::string ProfileCopyName(const char* profileName, const char* path);
// The names that may hold the profile's copy of the game file, in the order they are read: the
// older name alone while the profile uses older names, else its own name, then the older one.
std::vector<std::string> ProfileCopyNames(const char* profileName, const char* path);
// The profile's copy of the game file that the file layer finds under ProfileCopyNames; "" when
// there is none.
std::string FindProgressCopy(const char* profileName, const char* path);
