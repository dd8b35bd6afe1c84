#pragma once
// What the entry point makes sure of before the application's create step: that there is game
// data to play, and that no other copy of the game plays on the same per-user folder.

#include <string>

#include "platform/files.h"

class Application;

// One line on stderr: "Vellumora: <why>".
void ReportStartupFailure(const std::string& why);
// A start-up message box where a display can show it; stderr has the text, with the reason (when
// given) behind it, either way.
void ShowStartupError(const std::string& text, const std::string& reason = {});

// Opens the main pack and looks for the game's start-up files in it and in the DATA folders,
// creating and writing nothing. A pack file that gives no entries is named on stderr with the
// reason. False, after a message box that says where the game looked, when none is found.
bool FindGameData(Application& app);

// The file in the per-user folder that a running game holds locked.
inline constexpr const char* kLockFileName = "running.lock";

// Takes `lock` on the lock file, so that a second copy of the game cannot play on the same
// per-user folder. False, after a message box, when another copy holds it; a lock file that
// cannot be made (a folder that cannot be written) is no hindrance.
bool LockUserFolder(platform::FileLock& lock);
