#pragma once
// The real game executable started as a child process, and the pictures the frame grabber
// (build/libframe_grab.so, preloaded into it) writes of what it shows.

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/picture_files.h"
#include "fixtures/texture_files.h"

// build/vellumora and build/libframe_grab.so, beside the test binaries' folder.
std::filesystem::path GameExecutable();
std::filesystem::path FrameGrabber();
// The variables that preload the frame grabber into the game: a picture to `frame` at most every
// `intervalMs`, on a GL that reports no multisampling (the game's back buffer drawn once, not four
// times over, on the software rasteriser).
std::vector<std::pair<std::string, std::string>> FrameGrabberEnvironment(const std::filesystem::path& frame,
                                                                         int32_t intervalMs);

struct GameLaunch {
    std::filesystem::path executable = GameExecutable();
    // A command that starts the game for us (setpriv, unshare, ...): its words, then the game's
    // path as the last argument. It is to exec the game in the same process, or to pass the
    // signal on.
    std::vector<std::string> wrapper;
    // Environment changes; an empty value removes the variable.
    std::vector<std::pair<std::string, std::string>> env;
    int signal = SIGTERM;
    // The signal goes after this delay (none for -1), or as soon as `signalWhen` holds (polled
    // every 200 ms).
    int32_t signalAfterMs = -1;
    std::function<bool()> signalWhen;
    // Killed after this long.
    int32_t limitMs = 60000;
};

struct GameRun {
    int exitCode = -1;
    bool signalled = false;
    std::string errors;
    std::string errorsAtSignal;  // what the game had written to stderr when the signal went
    int64_t milliseconds = 0;
};

// A game started as a child process, with its stderr collected; killed (SIGKILL) and reaped when
// it is still running at destruction.
class GameProcess {
public:
    // Starts the executable with the launch's environment changes (its signal settings are the
    // caller's to act on).
    explicit GameProcess(const GameLaunch& launch);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool Started() const { return child > 0; }
    pid_t Pid() const { return child; }
    // Collects what the game wrote to stderr; true while it runs.
    bool Running();
    void Signal(int signal);
    // Waits for the end, killing the game after limitMs; the exit code, 128 + the signal for a
    // game that a signal ended.
    int Wait(int32_t limitMs);
    const std::string& Errors() const { return errors; }

private:
    void Drain();
    void Reap(int status);

    pid_t child = -1;
    int errorPipe = -1;
    bool ended = false;
    int exitCode = -1;
    std::string errors;
};

// Starts the game and waits for it to end; its stderr is collected.
GameRun RunGame(const GameLaunch& launch);
// A copy of the game executable in `folder` (created), with the generated book beside it as
// "data.grp"; the copy's path, or "" when it cannot be made.
std::filesystem::path InstallGameWithBook(const std::filesystem::path& folder);

// The generated book's main menu: its backdrop fills the corners (a fade or the logos do not).
bool ShowsTheMainMenu(const texfix::Picture& shot);
// Every file and folder below the folder, relative to it.
std::set<std::string> FilesBelow(const std::filesystem::path& folder);
