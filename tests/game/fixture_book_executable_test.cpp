// The generated book installed as "data.grp" beside a copy of the real executable, started as a
// new user starts it (a fresh home folder, no XDG_DATA_HOME) on the offscreen driver and disk
// audio: the picture it shows, grabbed by the preloaded frame grabber, reaches the main menu;
// SIGTERM then closes it with exit code 0, its settings are in the per-user folder and nothing
// but the pack lies beside the executable.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/game_folders.h"
#include "fixtures/temp_dir.h"
#include "game_executable.h"

namespace {

TEST(FixtureBookExecutable, ANewUserReachesTheMainMenuAndSigtermClosesTheGameCleanly) {
    if (!std::filesystem::exists(GameExecutable())) GTEST_SKIP() << "vellumora not built";
    ASSERT_TRUE(std::filesystem::exists(FrameGrabber())) << FrameGrabber();
    TempDir dir;
    // The game finds shipped data beside its own file: a copy in a folder of the test's.
    const auto exeFolder = dir.Path() / "game";
    const auto executable = InstallGameWithBook(exeFolder);
    ASSERT_FALSE(executable.empty());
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
                  {"SDL_DISKAUDIOFILE", (dir.Path() / "audio.raw").string()}};
    for (auto& variable : FrameGrabberEnvironment(frame, 200)) launch.env.push_back(std::move(variable));
    launch.signalWhen = [&] {
        lastShot = texfix::ReadPpm(frame);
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
