#include "game/startup_checks.h"

#include <cstdio>

#include "core/application.h"
#include "core/folders.h"
#include "platform/cp1251.h"
#include "platform/sdl_init.h"
#include "platform/window.h"

namespace {

// The files the start-up reads first: where none of them is found, there is no game to play.
constexpr const char* kStartupFiles[] = {"text_list.dat", "localization.xml"};

}  // namespace

void ReportStartupFailure(const std::string& why) {
    std::fprintf(stderr, "Vellumora: %s\n", why.c_str());
    std::fflush(stderr);
}

void ShowStartupError(const std::string& text, const std::string& reason) {
    ReportStartupFailure(reason.empty() ? text : text + " (" + reason + ")");
    if (platform::HasVisibleDisplay()) {
        // Message boxes take Windows-1251 text; paths on this system are UTF-8.
        platform::ShowMessageBox(nullptr, cp1251::FromUtf8(text).c_str(), "Vellumora",
                                 platform::MessageBoxIcon::Error);
    }
}

bool FindGameData(Application& app) {
    app.OpenPack("data.grp");
    PackArchive& pack = app.MainPack();
    const std::string packPath = pack.GetPath().empty() ? std::string("data.grp") : pack.GetPath();
    if (!pack.Problem().empty())
        ReportStartupFailure("cannot use the pack " + packPath + ": " + pack.Problem());

    // The per-user folder is not made here: a start without data writes nothing.
    const std::string userData = platform::UserDataFolderPath();
    for (const char* name : kStartupFiles) {
        if (pack.FindEntry(name) >= 0 || platform::IsReadableFile(app.ExeDataPath(name)) ||
            platform::IsReadableFile(platform::ResolveCaseInsensitive(userData, name))) {
            return true;
        }
    }

    // Message boxes do not wrap their lines: the texts come in short lines, paths on their own.
    std::string text = "No game data was found.\n\nThe game looked for its files in\n  the pack " + packPath;
    if (!pack.Problem().empty()) text += "\n    (" + pack.Problem() + ")";
    text += "\n  the folder " + GetExeFolder() + "/DATA\n  the folder " + userData +
            "\n\nPut the game's data.grp or its DATA folder beside the executable.\n"
            "To play a small generated book instead, start the game with the\n"
            "README's run command, ./tools/run-game.sh, which writes one.";
    ShowStartupError(text);
    return false;
}

bool LockUserFolder(platform::FileLock& lock) {
    const std::string folder = GetUserFolder();
    if (lock.Acquire(folder + "/" + kLockFileName) != platform::FileLock::Result::HeldElsewhere) return true;
    ShowStartupError(
        "The game is already running.\n\nAnother copy of the game plays with the per-user folder\n  " +
        folder +
        "\nOnly one copy can play at a time, so that neither overwrites\n"
        "the other's progress: go on in the copy that runs, or close it first.");
    return false;
}
