/*
 * Finds the built game and the frame-grabber library beside the test binaries' folder, installs a
 * copy of the game with the generated book, and runs the game as a forked child whose stderr flows
 * into a non-blocking pipe. GameProcess owns the child and the pipe's read end: Running drains
 * stderr and reaps with WNOHANG, Wait polls Running every 20 ms and kills the child on timeout,
 * and the destructor kills and reaps a child that is still running. RunGame drives one
 * GameProcess, sends the launch's signal after a delay or once a polled condition holds, and
 * records the stderr seen at that moment.
 */
#include "game_executable.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "fixtures/fixture_book.h"
#include "fixtures/game_folders.h"

namespace {

// Takes the running binary's path from /proc/self/exe and goes two folders up, so a binary at
// build/tests/game_tests gives build. The result is empty when the link cannot be read, and
// callers pass that empty path on.
std::filesystem::path BuildFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path().parent_path();
}

// Reads until read returns 0 (end of file) or -1. On the non-blocking pipe, -1 means nothing more
// for now, so this never waits.
void DrainInto(int fd, std::string* out) {
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<size_t>(n));
}

}  // namespace

std::filesystem::path GameExecutable() {
    const auto folder = BuildFolder();
    // An empty folder stays empty rather than turning into a bare relative "vellumora".
    return folder.empty() ? folder : folder / "vellumora";
}

std::filesystem::path FrameGrabber() {
    const auto folder = BuildFolder();
    return folder.empty() ? folder : folder / "libframe_grab.so";
}

std::vector<std::pair<std::string, std::string>> FrameGrabberEnvironment(const std::filesystem::path& frame,
                                                                         int32_t intervalMs) {
    // The child sets each pair with setenv; LD_PRELOAD loads the grabber library into the game's
    // process.
    return {{"LD_PRELOAD", FrameGrabber().string()},
            {"FRAME_GRAB_FILE", frame.string()},
            {"FRAME_GRAB_INTERVAL_MS", std::to_string(intervalMs)},
            {"FRAME_GRAB_MAX_SAMPLES", "0"}};
}

std::filesystem::path InstallGameWithBook(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto executable = folder / "vellumora";
    // The error_code overload of copy_file reports failure by returning false instead of throwing,
    // for example when the target already exists, so a second install into the same folder gives
    // "".
    if (!std::filesystem::copy_file(GameExecutable(), executable, error) || !bookgen::WritePack(folder)) return {};
    return executable;
}

GameProcess::GameProcess(const GameLaunch& launch) {
    int pipeFds[2];
    // Without a pipe, child stays -1, so Started is false and every other method does nothing.
    if (::pipe(pipeFds) != 0) return;
    const std::string path = launch.executable.string();
    child = ::fork();
    // Fork failed: both pipe ends are closed and the negative child keeps Started false.
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return;
    }
    if (child == 0) {
        // The signals as a desktop starts a program: a test runner in the background ignores SIGINT.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        // An empty mask unblocks every signal the child inherited, so a signal the test sends
        // reaches the game.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // Changes are applied in order, so a later pair for the same name wins.
        for (const auto& [name, value] : launch.env) {
            if (value.empty()) {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        // argv[0] is the wrapper's first word when there is one, otherwise the game's path. execv
        // does no PATH search, so that word must be a path.
        std::vector<char*> argv;
        for (const std::string& word : launch.wrapper) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(const_cast<char*>(path.c_str()));
        // If execv fails, the child exits with 127, and Wait and RunGame report that as the exit
        // code.
        argv.push_back(nullptr);
        ::execv(argv.front(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent keeps only the read end; with its write end closed, reads see end of file once
    // the child side closes stderr.
    errorPipe = pipeFds[0];
    ::fcntl(errorPipe, F_SETFL, O_NONBLOCK);
}

GameProcess::~GameProcess() {
    // SIGKILL followed by a blocking waitpid, so no zombie remains.
    if (Started() && !ended) {
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    if (errorPipe >= 0) ::close(errorPipe);
}

void GameProcess::Drain() {
    if (errorPipe >= 0) DrainInto(errorPipe, &errors);
}

void GameProcess::Reap(int status) {
    ended = true;
    // Worked values: exit(3) gives 3, a game ended by SIGTERM (15) gives 143, and one ended by
    // SIGKILL (9) gives 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Draining after the reap picks up the last bytes written before the exit.
    Drain();
}

bool GameProcess::Running() {
    Drain();
    if (!Started() || ended) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, so this never blocks.
    if (::waitpid(child, &status, WNOHANG) == child) Reap(status);
    return !ended;
}

void GameProcess::Signal(int signal) {
    if (Started() && !ended) ::kill(child, signal);
}

int GameProcess::Wait(int32_t limitMs) {
    using Clock = std::chrono::steady_clock;
    // RunGame calls this with limitMs 0, so a game still running is killed at the first check.
    const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Running()) {
        if (Clock::now() > limit) {
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            Reap(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode;
}

GameRun RunGame(const GameLaunch& launch) {
    GameRun run;
    GameProcess game(launch);
    if (!game.Started()) return run;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto nextPoll = start;
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    while (game.Running()) {
        const auto now = Clock::now();
        if (!run.signalled) {
            // Either trigger can send the signal. The delay is checked on each 20 ms pass and
            // signalWhen at most every 200 ms, and both stop after the first signal.
            bool send = launch.signalAfterMs >= 0 && elapsedMs() >= launch.signalAfterMs;
            if (!send && launch.signalWhen && now >= nextPoll) {
                send = launch.signalWhen();
                nextPoll = now + std::chrono::milliseconds(200);
            }
            if (send) {
                // Draining just before the signal makes errorsAtSignal hold exactly what came
                // before it.
                game.Running();  // collects stderr so far
                run.errorsAtSignal = game.Errors();
                game.Signal(launch.signal);
                run.signalled = true;
            }
        }
        // Past limitMs the loop stops, and Wait(0) below kills the game.
        if (elapsedMs() > launch.limitMs) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exitCode = game.Wait(0);
    run.errors = game.Errors();
    run.milliseconds = elapsedMs();
    return run;
}

namespace {

bool NearColour(uint32_t got, uint32_t expected) {
    // Compares the blue, green and red bytes and ignores alpha; each may differ by at most 12. For
    // example, 0x102030 against 0x1C2030 passes, while 0x1D2030 fails.
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 12)
            return false;
    }
    return true;
}

}  // namespace

bool ShowsTheMainMenu(const texfix::Picture& shot) {
    // Below 16 pixels a side, the sample points 8 pixels in would overlap or fall outside the
    // picture.
    if (shot.width < 16 || shot.height < 16) return false;
    // Samples the top-left, top-right and bottom-left corners 8 pixels in; a 1024x768 shot is
    // checked at (8,8), (1016,8) and (8,760).
    for (const auto& [x, y] : {std::pair{8, 8}, std::pair{shot.width - 8, 8}, std::pair{8, shot.height - 8}}) {
        if (!NearColour(shot.At(x, y) & 0xFFFFFFu, bookgen::kMenuColour)) return false;
    }
    return true;
}

std::set<std::string> FilesBelow(const std::filesystem::path& folder) {
    std::set<std::string> names;
    // Without an error_code, the iterator throws when the folder cannot be read. Folders are
    // listed as well as files, e.g. "a" and "a/b.txt".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}
