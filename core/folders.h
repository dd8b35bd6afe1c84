#pragma once
// The program's folders and the path-tail helper used by level saving and the comic reader.

#include <string>

// The folder of the running executable, without a trailing separator; "" when unknown.
std::string GetExeFolder();
// The per-user folder (without its "data" subfolder), creating it and "data" when missing.
std::string GetUserFolder();
// With `flag` nonzero and a path holding "DATA\" (either slash, any case): the upper-cased tail
// from that "DATA\" on, with backslashes. Otherwise the part after the last separator in its own
// letter case. "" for a null path or an empty tail.
std::string MakeDataRelativePath(const char* path, int flag);
