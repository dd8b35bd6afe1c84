// The generated book installed as "data.grp" beside a copy of the real executable, started as a
// new user starts it (a fresh home folder, no XDG_DATA_HOME) on the offscreen driver and disk
// audio: the picture it shows, grabbed by the preloaded frame grabber, reaches the main menu;
// SIGTERM then closes it with exit code 0, its settings are in the per-user folder and nothing
// but the pack lies beside the executable.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "fixtures/fixture_book.h"
#include "fixtures/game_folders.h"
#include "fixtures/temp_dir.h"
#include "game_executable.h"

namespace {

bool NearColour(uint32_t got, uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 12)
            return false;
    }
    return true;
}

// The main menu's backdrop fills the corners (a fade or the logos do not).
bool ShowsTheMainMenu(const texfix::Picture& shot) {
    if (shot.width < 16 || shot.height < 16) return false;
    for (const auto& [x, y] : {std::pair{8, 8}, std::pair{shot.width - 8, 8}, std::pair{8, shot.height - 8}}) {
        if (!NearColour(shot.At(x, y) & 0xFFFFFFu, bookgen::kMenuColour)) return false;
    }
    return true;
}

std::set<std::string> FilesBelow(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

TEST(FixtureBookExecutable, ANewUserReachesTheMainMenuAndSigtermClosesTheGameCleanly) {
    if (!std::filesystem::exists(GameExecutable())) GTEST_SKIP() << "vellumora not built";
    ASSERT_TRUE(std::filesystem::exists(FrameGrabber())) << FrameGrabber();
    TempDir dir;
    // The game finds shipped data beside its own file: a copy in a folder of the test's.
    const auto exeFolder = dir.Path() / "game";
    std::filesystem::create_directories(exeFolder);
    const auto executable = exeFolder / "vellumora";
    std::filesystem::copy_file(GameExecutable(), executable);
    ASSERT_TRUE(bookgen::WritePack(exeFolder));
    const std::string pack = ReadFileBytes(exeFolder / "data.grp");
    ASSERT_FALSE(pack.empty());

    const auto frame = dir.Path() / "frame.ppm";
    texfix::Picture lastShot;
    GameLaunch launch;
    launch.executable = executable;
    launch.env = {{"HOME", (dir.Path() / "home").string()},
                  {"XDG_DATA_HOME", ""},
                  {"SDL_VIDEODRIVER", "offscreen"},
                  {"SDL_AUDIODRIVER", "disk"},
                  {"SDL_DISKAUDIOFILE", (dir.Path() / "audio.raw").string()},
                  {"LD_PRELOAD", FrameGrabber().string()},
                  {"FRAME_GRAB_FILE", frame.string()},
                  {"FRAME_GRAB_INTERVAL_MS", "200"}};
    launch.signalWhen = [&] {
        lastShot = ReadPpm(frame);
        return ShowsTheMainMenu(lastShot);
    };
    launch.limitMs = 180000;
    const GameRun run = RunGame(launch);

    EXPECT_TRUE(run.signalled) << "no main menu in " << run.milliseconds << " ms; last picture "
                               << lastShot.width << "x" << lastShot.height << " " << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_GT(std::filesystem::file_size(dir.Path() / "home" / ".local" / "share" / "Vellumora" / "data" /
                                         "settings.dat"),
              0u)
        << run.errors;
    EXPECT_EQ(FilesBelow(exeFolder), (std::set<std::string>{"data.grp", "vellumora"}));
    EXPECT_TRUE(ReadFileBytes(exeFolder / "data.grp") == pack) << "the pack is only read";
}

}  // namespace
