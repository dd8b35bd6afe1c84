// The real game on an X server with a window manager (Xvfb and openbox, started by the test on a
// free display), played from outside as a player plays it: xdotool points and clicks where the
// buttons are drawn in the pictures the preloaded frame grabber writes. On a 16:10 desktop the
// full-screen game shows its 16:9 picture between black bars and takes the name dialog's OK and
// the menu's Exit where they are drawn; so it does after Options switched low detail on (a 4:3
// picture, still full screen) and off again, and in a window the desktop resized. A second copy
// started on the same per-user folder is refused with a box that no window of the game hides,
// with a window manager or without, and without one the keyboard comes back to the game.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/fixture_book.h"
#include "fixtures/fixture_book_interface.h"
#include "fixtures/game_folders.h"
#include "fixtures/picture_files.h"
#include "fixtures/temp_dir.h"
#include "game_executable.h"
#include "platform/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;

bool OnPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with DISPLAY set, its output to the log; the process id, -1 when it cannot.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, const std::filesystem::path& log,
            int keepFd = -1) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
    }
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    for (int fd = 3; fd < 256; ++fd) {
        if (fd != keepFd) ::close(fd);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Ends the process with the signal (SIGKILL after two seconds if it is still there) and reaps it.
void Stop(pid_t* pid, int signal = SIGTERM) {
    if (*pid <= 0) return;
    ::kill(*pid, signal);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(*pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(*pid, &status, WNOHANG) == 0) {
        ::kill(*pid, SIGKILL);
        ::waitpid(*pid, &status, 0);
    }
    *pid = -1;
}

// An X server of its own (the display it picks is free) with openbox managing it, or bare.
class Desktop {
public:
    Desktop(const std::filesystem::path& folder, int32_t width, int32_t height, bool managed = true)
        : log(folder / "desktop.log"), managed(managed) {
        // Now and then a server started beside another one's start is not reachable on the
        // display it names: a fresh server is started then.
        for (int attempt = 0; attempt < 3 && !Ready(); ++attempt) {
            Stop(&manager);
            Stop(&server);
            Start(width, height);
        }
    }
    ~Desktop() {
        Stop(&manager);
        Stop(&server);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Ready() const {
        if (display.empty()) return false;
        // The server answers; with a manager, once openbox has announced itself.
        const std::string check = Run("xprop -root _NET_SUPPORTING_WM_CHECK");
        const bool announced = check.find("window id") != std::string::npos;
        return managed ? announced : !check.empty() && !announced;
    }
    const std::string& Display() const { return display; }
    // A command's output, run on this display.
    std::string Run(const std::string& command) const {
        std::string out;
        std::FILE* pipe = ::popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr) return out;
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
        return out;
    }
    std::string Log() const { return ReadFileBytes(log); }
    // The X server fails (SIGKILL), and its window manager goes with it.
    void Fail() {
        Stop(&server, SIGKILL);
        Stop(&manager);
    }

private:
    // An X server on a display it picks itself, with openbox when managed, ready or given up on.
    void Start(int32_t width, int32_t height) {
        display.clear();
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        server = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                       "", log, pipeFds[1]);
        ::close(pipeFds[1]);
        std::string number;
        pollfd wait = {pipeFds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 20000) > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(pipeFds[0]);
        if (number.empty()) return;
        display = ":" + number;
        if (managed) manager = Spawn({"openbox", "--sm-disable"}, display, log);
        // Ready once openbox has announced itself on the root window.
        for (int i = 0; i < 200 && !Ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    std::filesystem::path log;
    bool managed = true;
    std::string display;
    pid_t server = -1;
    pid_t manager = -1;
};

// ---- Reading the pictures --------------------------------------------------------------------

bool Near(uint32_t got, uint32_t expected, int tolerance = 12) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}
bool Black(uint32_t rgb) { return Near(rgb, 0x000000u, 6); }
bool Button(uint32_t rgb) { return Near(rgb, bookgen::kMenuButtonColour) || Near(rgb, bookgen::kMenuButtonHoverColour); }
bool Plate(uint32_t rgb) { return Near(rgb, bookgen::kMenuItemPaintColour, 6); }
bool Letter(uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) > 200 && (rgb & 0xFF) > 200; }

struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int32_t X() const { return (left + right) / 2; }
    int32_t Y() const { return (top + bottom) / 2; }
};

// The boxes around the connected areas of matching pixels at least minSize wide and high, top to
// bottom, then left to right (looked at every second pixel).
std::vector<Box> Boxes(const texfix::Picture& shot, const std::function<bool(uint32_t)>& match, int32_t minSize) {
    const int32_t w = shot.width / 2;
    const int32_t h = shot.height / 2;
    std::vector<uint8_t> seen(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), 0);
    const auto matches = [&](int32_t x, int32_t y) { return match(shot.At(2 * x, 2 * y) & 0xFFFFFFu); };
    std::vector<Box> boxes;
    std::vector<std::pair<int32_t, int32_t>> stack;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (seen[static_cast<size_t>(y) * w + x] != 0 || !matches(x, y)) continue;
            Box box{x, y, x + 1, y + 1};
            stack.assign(1, {x, y});
            seen[static_cast<size_t>(y) * w + x] = 1;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                box = {std::min(box.left, cx), std::min(box.top, cy), std::max(box.right, cx + 1), std::max(box.bottom, cy + 1)};
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int32_t nx = cx + dx;
                    const int32_t ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[static_cast<size_t>(ny) * w + nx] != 0) continue;
                    if (!matches(nx, ny)) continue;
                    seen[static_cast<size_t>(ny) * w + nx] = 1;
                    stack.push_back({nx, ny});
                }
            }
            const Box full{2 * box.left, 2 * box.top, 2 * box.right, 2 * box.bottom};
            if (full.right - full.left >= minSize && full.bottom - full.top >= minSize) boxes.push_back(full);
        }
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        return a.top / 8 != b.top / 8 ? a.top < b.top : a.left < b.left;
    });
    return boxes;
}

// The menu buttons shown (two for the name dialog and the quit question, one for Options' Apply,
// four for the player list).
std::vector<Box> Buttons(const texfix::Picture& shot) { return Boxes(shot, Button, 24); }
// The name dialog's field.
std::vector<Box> NameFields(const texfix::Picture& shot) {
    return Boxes(shot, [](uint32_t rgb) { return Near(rgb, bookgen::kNameFieldColour, 6); }, 24);
}
// The name dialog's OK: the left one of the buttons right below the field.
Box NameOk(const texfix::Picture& shot) {
    const std::vector<Box> fields = NameFields(shot);
    if (fields.size() != 1) return {};
    const Box& field = fields[0];
    for (const Box& button : Buttons(shot)) {
        if (button.top >= field.bottom && button.top < field.bottom + field.bottom - field.top) return button;
    }
    return {};
}
// Letters typed into the field.
bool NameTyped(const texfix::Picture& shot) {
    const std::vector<Box> fields = NameFields(shot);
    if (fields.size() != 1) return false;
    int32_t light = 0;
    for (int32_t y = fields[0].top; y < fields[0].bottom; ++y) {
        for (int32_t x = fields[0].left; x < fields[0].right; ++x) light += Letter(shot.At(x, y) & 0xFFFFFFu) ? 1 : 0;
    }
    return light > 40;  // more than the caret
}
// The main menu's four item plates (Play, Mini-games, Options, Exit), when no panel covers them.
std::vector<Box> Plates(const texfix::Picture& shot) { return Boxes(shot, Plate, 24); }

// The lines of letters in the band of rows [top, bottom) and columns [left, right), top to bottom.
std::vector<Box> TextLines(const texfix::Picture& shot, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<Box> lines;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, shot.width);
    bottom = std::min(bottom, shot.height);
    for (int32_t y = top; y < bottom; ++y) {
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t x = left; x < right; ++x) {
            if (!Letter(shot.At(x, y) & 0xFFFFFFu)) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        if (!lines.empty() && lines.back().bottom >= y - 1) {
            Box& line = lines.back();
            line = {std::min(line.left, first), line.top, std::max(line.right, last + 1), y + 1};
        } else {
            lines.push_back({first, y, last + 1, y + 1});
        }
    }
    std::erase_if(lines, [](const Box& line) { return line.bottom - line.top < 8; });
    return lines;
}

struct Area {
    int32_t x, y, width, height;
};

// The picture fills the area with the menu's backdrop at its corners, and every pixel outside it
// is black.
bool ShowsPictureIn(const texfix::Picture& shot, int32_t width, int32_t height, const Area& area) {
    if (shot.width != width || shot.height != height) return false;
    for (const auto& [x, y] : {std::pair{area.x + 6, area.y + 6}, std::pair{area.x + area.width - 7, area.y + 6},
                               std::pair{area.x + 6, area.y + area.height - 7},
                               std::pair{area.x + area.width - 7, area.y + area.height - 7}}) {
        if (!Near(shot.At(x, y) & 0xFFFFFFu, bookgen::kMenuColour)) return false;
    }
    for (int32_t y = 0; y < height; y += 3) {
        for (int32_t x = 0; x < width; x += 3) {
            const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
            if (!inside && !Black(shot.At(x, y) & 0xFFFFFFu)) return false;
        }
    }
    return true;
}

// A 16:10 desktop's full-screen picture: 1280 x 720 between bars above and below.
constexpr Area kWideOn1280x800{0, 40, 1280, 720};
// The main menu there, no panel over it.
bool ShowsTheWideMenu(const texfix::Picture& shot) {
    return ShowsPictureIn(shot, 1280, 800, kWideOn1280x800) && Buttons(shot).empty() && Plates(shot).size() == 4;
}

// Where the X server has a window: its client area's corner on the screen and its size, from
// xwininfo; all -1 when it cannot be read.
struct Geometry {
    int32_t x = -1, y = -1, width = -1, height = -1;
    bool operator==(const Geometry&) const = default;
};
Geometry WindowGeometry(const Desktop& desktop, const std::string& window) {
    const std::string info = desktop.Run("xwininfo -id " + window);
    const auto field = [&](const char* name) {
        const size_t at = info.find(name);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(name));
    };
    return {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:")};
}

// The options' ticked boxes and the sliders' knobs shown.
size_t Ticks(const texfix::Picture& shot) {
    return Boxes(shot, [](uint32_t rgb) { return Near(rgb, bookgen::kCheckTickColour, 6); }, 6).size();
}
size_t Knobs(const texfix::Picture& shot) {
    return Boxes(shot, [](uint32_t rgb) { return Near(rgb, bookgen::kSliderColour, 6); }, 12).size();
}

// The root window's picture, as the X server shows it (boxes and all). Read from the screen in one
// piece: taken window by window, ImageMagick pastes the game's window (a visual of its own) over
// the window manager's frames above it.
texfix::Picture ScreenShot(const Desktop& desktop, const std::filesystem::path& file) {
    desktop.Run("/usr/bin/import -depth 8 -window root -screen ppm:" + file.string());
    return texfix::ReadPpm(file);
}

// A box of the game's, drawn: its icon in the colour given and the frame of its OK button.
bool ShowsABox(const texfix::Picture& shot, uint32_t iconColour) {
    int32_t icon = 0;
    int32_t button = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
            const uint32_t rgb = shot.At(x, y) & 0xFFFFFFu;
            icon += rgb == iconColour ? 1 : 0;
            button += rgb == 0x0078D7u ? 1 : 0;
        }
    }
    return icon >= 200 && button >= 150;
}
// The warning that nothing can be saved.
bool ShowsTheWarningBox(const texfix::Picture& shot) {
    return ShowsABox(shot, platform::MessageBoxPicture::kWarningIcon);
}
// A refused copy's "The game is already running." box.
bool ShowsTheRefusal(const texfix::Picture& shot) { return ShowsABox(shot, platform::MessageBoxPicture::kErrorIcon); }
// The refusal over the full-screen game on the 1280 x 800 screen: the bars above and below the
// game's wide picture are black (the X server's own background is not).
bool ShowsTheRefusalOverTheGame(const texfix::Picture& shot) {
    if (shot.width != 1280 || shot.height != 800 || !ShowsTheRefusal(shot)) return false;
    for (int32_t y = 0; y < 800; y += 3) {
        if (y >= kWideOn1280x800.y && y < kWideOn1280x800.y + kWideOn1280x800.height) continue;
        for (int32_t x = 0; x < 1280; x += 3) {
            if (!Black(shot.At(x, y) & 0xFFFFFFu)) return false;
        }
    }
    return true;
}

// A box's OK button: the box around its frame's pixels (empty when none shows).
Box BoxButton(const texfix::Picture& shot) {
    Box button{shot.width, shot.height, 0, 0};
    for (int32_t y = 0; y < shot.height; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
            if ((shot.At(x, y) & 0xFFFFFFu) != 0x0078D7u) continue;
            button = {std::min(button.left, x), std::min(button.top, y), std::max(button.right, x + 1),
                      std::max(button.bottom, y + 1)};
        }
    }
    return button.right > button.left ? button : Box{};
}

// The processes whose environment holds the variable `marker` ("NAME=value"), which the game's
// launch set and every process the game starts inherits: "pid command" for each.
std::vector<std::string> ProcessesMarked(const std::string& marker) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream environment(ReadFileBytes(entry.path() / "environ"));
        std::string variable;
        while (std::getline(environment, variable, '\0')) {
            if (variable != marker) continue;
            std::string command = ReadFileBytes(entry.path() / "cmdline");
            std::replace(command.begin(), command.end(), '\0', ' ');
            found.push_back(pid + " " + command);
            break;
        }
    }
    return found;
}

class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop"}) {
            ASSERT_TRUE(OnPath(program)) << program << " is missing: tools/install-deps.sh installs it";
        }
        ASSERT_TRUE(std::filesystem::exists(GameExecutable())) << GameExecutable();
        ASSERT_TRUE(std::filesystem::exists(FrameGrabber())) << FrameGrabber();
    }

    // The game, started as a new user on the desktop with the generated book beside it, with
    // `env`'s changes.
    void StartGame(const Desktop& desktop, const std::vector<std::pair<std::string, std::string>>& env = {}) {
        std::filesystem::remove(frame);  // no picture of an earlier start
        game = Launch(desktop, env);
        ASSERT_TRUE(game->Started());
    }
    // One more copy of the game, on the same per-user folder.
    std::unique_ptr<GameProcess> Launch(const Desktop& desktop,
                                        const std::vector<std::pair<std::string, std::string>>& env = {}) {
        const auto exeFolder = dir.Path() / "game";
        executable = exeFolder / "vellumora";
        if (!std::filesystem::exists(executable)) {
            std::filesystem::create_directories(exeFolder);
            std::filesystem::copy_file(GameExecutable(), executable);
            EXPECT_TRUE(bookgen::WritePack(exeFolder));
        }
        GameLaunch launch;
        launch.executable = executable;
        launch.env = {{"HOME", (dir.Path() / "home").string()},
                      {"XDG_DATA_HOME", ""},
                      {"DISPLAY", desktop.Display()},
                      {"SDL_VIDEODRIVER", "x11"},
                      {"SDL_AUDIODRIVER", "dummy"}};
        for (auto& variable : FrameGrabberEnvironment(frame, 150)) launch.env.push_back(std::move(variable));
        for (const auto& variable : env) launch.env.push_back(variable);
        return std::make_unique<GameProcess>(launch);
    }

    // The whole screen until it has shown the condition for holdMs on end, while `alive` holds;
    // that picture, or an empty one (a failure said) when it did not within two minutes.
    texfix::Picture WaitForScreen(const Desktop& desktop, const char* what,
                                  const std::function<bool(const texfix::Picture&)>& condition, int32_t holdMs,
                                  const std::function<bool()>& alive) {
        const auto limit = Clock::now() + std::chrono::seconds(120);
        auto heldSince = Clock::time_point::max();
        texfix::Picture shot;
        while (Clock::now() < limit && alive()) {
            shot = ScreenShot(desktop, dir.Path() / "screen.ppm");
            if (!condition(shot)) {
                heldSince = Clock::time_point::max();
            } else if (heldSince == Clock::time_point::max()) {
                heldSince = Clock::now();
            }
            if (heldSince != Clock::time_point::max() && Clock::now() - heldSince >= std::chrono::milliseconds(holdMs))
                return shot;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        ADD_FAILURE() << "waiting for " << what << " on the screen"
                      << (alive() ? "" : ", a copy of the game ended: ") << game->Errors();
        if (shot.width > 0)
            texfix::WritePicture(std::filesystem::current_path() / "desktop_window_screen.png", shot, false);
        return {};
    }

    // Two copies started at once on one per-user folder, as a launcher clicked twice starts them:
    // one plays, the other is refused. The refused copy's box comes on top of the full-screen game
    // and stays there; Return ends that copy with 1, and the other plays on as `game`.
    void StartTwoCopiesAtOnce(const Desktop& desktop) {
        std::filesystem::remove(frame);
        std::unique_ptr<GameProcess> copies[2] = {Launch(desktop), Launch(desktop)};
        ASSERT_TRUE(copies[0]->Started() && copies[1]->Started());
        game = std::move(copies[0]);
        const auto bothRun = [&] { return game->Running() && copies[1]->Running(); };
        const texfix::Picture boxed = WaitForScreen(desktop, "the refused copy's box over the full-screen game",
                                                    ShowsTheRefusalOverTheGame, 2000, bothRun);
        ASSERT_GT(boxed.width, 0);
        desktop.Run("xdotool key Return");
        for (int i = 0; i < 300 && bothRun(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!game->Running()) std::swap(game, copies[1]);
        const std::unique_ptr<GameProcess> refused = std::move(copies[1]);
        EXPECT_EQ(refused->Wait(30000), 1) << refused->Errors();
        EXPECT_NE(refused->Errors().find("The game is already running."), std::string::npos) << refused->Errors();
        ASSERT_TRUE(game->Running()) << "the copy that plays ended: " << game->Errors();
    }

    // The game's pictures until one has shown the condition for holdMs on end; that one, or an
    // empty picture when none did within limitMs.
    texfix::Picture Poll(const std::function<bool(const texfix::Picture&)>& condition, int32_t limitMs,
                         int32_t holdMs = 600) {
        const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
        auto heldSince = Clock::time_point::max();
        while (Clock::now() < limit && game->Running()) {
            last = texfix::ReadPpm(frame);
            if (!condition(last)) {
                heldSince = Clock::time_point::max();
            } else if (heldSince == Clock::time_point::max()) {
                heldSince = Clock::now();
            } else if (Clock::now() - heldSince >= std::chrono::milliseconds(holdMs)) {
                return last;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return {};
    }
    void Failed(const char* what) {
        ADD_FAILURE() << "waiting for " << what << "; last picture " << last.width << "x" << last.height
                      << (game->Running() ? "" : ", the game ended: ") << game->Errors();
        if (last.width > 0) texfix::WritePicture(std::filesystem::current_path() / "desktop_window_last.png", last, false);
    }
    texfix::Picture WaitFor(const char* what, const std::function<bool(const texfix::Picture&)>& condition,
                            int32_t limitMs = 60000) {
        texfix::Picture shot = Poll(condition, limitMs);
        if (shot.width == 0) Failed(what);
        return shot;
    }

    // Types a name into the name dialog shown and clicks its OK until the dialog is gone.
    texfix::Picture EnterName(const Desktop& desktop, const char* name, const char* what,
                              const std::function<bool(const texfix::Picture&)>& after) {
        texfix::Picture typed;
        for (int attempt = 0; attempt < 3 && typed.width == 0; ++attempt) {
            desktop.Run(std::string("xdotool type --delay 60 ") + name);
            typed = Poll(NameTyped, 8000);
        }
        if (typed.width == 0) {
            Failed("the typed name");
            return {};
        }
        return ClickFor(desktop, NameOk(typed), what, after);
    }

    // A new player's first start, full screen with the wide picture in `wide` between bars: the
    // name dialog, a name typed and OK; the main menu as `menu` expects it, or an empty picture.
    texfix::Picture NameANewPlayer(const Desktop& desktop, const Area& wide,
                                   const std::function<bool(const texfix::Picture&)>& menu) {
        if (NameAsked(desktop, wide).width == 0) return {};
        return EnterName(desktop, "Annika", "the main menu after OK", menu);
    }
    // A new player's first start up to the name dialog, full screen with the wide picture in
    // `wide` between bars; the game's window found. The picture, or an empty one.
    texfix::Picture NameAsked(const Desktop& desktop, const Area& wide) {
        const texfix::Picture asked = WaitFor("the name dialog, full screen between bars", [&](const texfix::Picture& s) {
            return ShowsPictureIn(s, 1280, 800, wide) && NameOk(s).right > 0;
        }, 180000);
        if (asked.width == 0) return {};
        window = GameWindow(desktop);
        if (window.empty()) {
            ADD_FAILURE() << "no window named Vellumora";
            return {};
        }
        return asked;
    }

    // The screen once the X server has the game's window and a box, both named as the game, and
    // shows the box drawn; the last screen taken when it did not within two minutes.
    texfix::Picture WaitForTheBox(const Desktop& desktop) {
        texfix::Picture shot;
        const auto limit = Clock::now() + std::chrono::seconds(120);
        while (Clock::now() < limit && game->Running()) {
            const std::string named = desktop.Run("xdotool search --name '^Vellumora$'");
            if (std::count(named.begin(), named.end(), '\n') >= 2) {
                shot = ScreenShot(desktop, dir.Path() / "screen.ppm");
                if (ShowsTheWarningBox(shot)) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return shot;
    }

    std::string GameWindow(const Desktop& desktop) {
        for (int i = 0; i < 100; ++i) {
            const std::string found = desktop.Run("xdotool search --name '^Vellumora$'");
            if (!found.empty()) return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // A click as a player makes it: the pointer moves there, rests, and the left button clicks;
    // then the pointer moves off to the middle of the window's bottom edge, where it lights no
    // button and the game's drawn pointer covers no corner of the picture.
    void Click(const Desktop& desktop, const Box& target) {
        const int32_t offX = last.width > 0 ? last.width / 2 : 2;
        const int32_t offY = last.height > 0 ? last.height - 2 : 2;
        desktop.Run("xdotool mousemove --window " + window + " " + std::to_string(target.X()) + " " +
                    std::to_string(target.Y()) + " sleep 0.3 click 1 sleep 0.2 mousemove --window " + window + " " +
                    std::to_string(offX) + " " + std::to_string(offY));
    }

    // Clicks the target until the condition shows. A panel that closes is drawn no more for a
    // moment before it lets go of the input (its fade goes on unseen), and a click then is lost;
    // a player clicks again.
    texfix::Picture ClickFor(const Desktop& desktop, const Box& target, const char* what,
                             const std::function<bool(const texfix::Picture&)>& condition) {
        for (int attempt = 0; attempt < 3 && game->Running(); ++attempt) {
            Click(desktop, target);
            const texfix::Picture shot = Poll(condition, 15000);
            if (shot.width > 0) return shot;
        }
        Failed(what);
        return {};
    }

    // The game's settings in the fresh home StartGame gives it.
    std::filesystem::path SettingsFile() const {
        return dir.Path() / "home" / ".local" / "share" / "Vellumora" / "data" / "settings.dat";
    }

    TempDir dir;
    std::filesystem::path frame = dir.Path() / "frame.ppm";
    texfix::Picture last;
    std::filesystem::path executable;
    std::unique_ptr<GameProcess> game;
    std::string window;
};

TEST_F(DesktopWindowTest, ClicksLandWhereButtonsAreDrawnInFullScreenAfterLowDetailAndInAResizedWindow) {
    Desktop desktop(dir.Path(), 1280, 800);
    ASSERT_TRUE(desktop.Ready()) << desktop.Log();
    ASSERT_NO_FATAL_FAILURE(StartTwoCopiesAtOnce(desktop));

    const Area wide = kWideOn1280x800;
    const Area lowDetail{106, 0, 1067, 800};
    const auto menuIn = [&](int32_t width, int32_t height, const Area& area) {
        return [=](const texfix::Picture& shot) {
            return ShowsPictureIn(shot, width, height, area) && Buttons(shot).empty() && Plates(shot).size() == 4;
        };
    };
    const auto buttonsIn = [&](size_t count) {
        return [=](const texfix::Picture& shot) { return Buttons(shot).size() == count; };
    };

    // A new player starts full screen: the 1280 x 720 picture between bars above and below, the
    // name dialog asking for a name.
    texfix::Picture shot = NameANewPlayer(desktop, wide, menuIn(1280, 800, wide));
    ASSERT_GT(shot.width, 0);

    // Exit opens the quit question; No closes it.
    const auto exitAndStay = [&](const texfix::Picture& menu, int32_t width, int32_t height, const Area& area) {
        const texfix::Picture asked = ClickFor(desktop, Plates(menu)[3], "the quit question", buttonsIn(2));
        ASSERT_EQ(Buttons(asked).size(), 2u);
        ASSERT_GT(ClickFor(desktop, Buttons(asked)[1], "the menu after No", menuIn(width, height, area)).width, 0);
    };
    // Options: the option's label clicked (the last line of letters above Apply for low detail,
    // the one above it for full screen), then Apply, until the menu shows as expected.
    const auto applyOption = [&](const texfix::Picture& menu, size_t fromLast, const char* what,
                                 const std::function<bool(const texfix::Picture&)>& expected) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const texfix::Picture options = ClickFor(desktop, Plates(menu)[2], "the options", buttonsIn(1));
            if (options.width == 0) return texfix::Picture{};
            const Box apply = Buttons(options)[0];
            const int32_t span = apply.right - apply.left;
            const std::vector<Box> lines = TextLines(options, apply.left - span / 2,
                                                     apply.top - 3 * (apply.bottom - apply.top), apply.right, apply.top);
            if (lines.size() < 2) {
                last = options;
                Failed("the options' labels");
                return texfix::Picture{};
            }
            Click(desktop, lines[lines.size() - 1 - fromLast]);
            for (int press = 0; press < 3; ++press) {
                Click(desktop, apply);
                const texfix::Picture shown = Poll(expected, 30000);
                if (shown.width > 0) return shown;
                if (Buttons(last).size() != 1) break;  // Apply closed the options, the label's click was lost
            }
        }
        Failed(what);
        return texfix::Picture{};
    };
    ASSERT_NO_FATAL_FAILURE(exitAndStay(shot, 1280, 800, wide));

    // Low detail: an 800 x 600 picture, still full screen, between bars left and right.
    shot = applyOption(shot, 0, "the low-detail menu, full screen", menuIn(1280, 800, lowDetail));
    ASSERT_GT(shot.width, 0);
    ASSERT_NO_FATAL_FAILURE(exitAndStay(shot, 1280, 800, lowDetail));
    shot = applyOption(shot, 0, "the wide menu again", menuIn(1280, 800, wide));
    ASSERT_GT(shot.width, 0);
    ASSERT_NO_FATAL_FAILURE(exitAndStay(shot, 1280, 800, wide));

    // A window, which the desktop then resizes to another shape.
    shot = applyOption(shot, 1, "the menu in a window", menuIn(1024, 768, {0, 0, 1024, 768}));
    ASSERT_GT(shot.width, 0);
    desktop.Run("xdotool windowsize " + window + " 1100 700");
    const Area resized{83, 0, 933, 700};
    shot = WaitFor("the menu in the resized window", menuIn(1100, 700, resized));
    ASSERT_GT(shot.width, 0);

    // A second player named there: Change player (the line of letters above Play, right of the
    // candle's flame), New player, the name dialog's OK.
    const Box play = Plates(shot)[0];
    const std::vector<Box> above = TextLines(shot, play.left, play.top - 80, resized.x + resized.width, play.top);
    ASSERT_FALSE(above.empty());
    const texfix::Picture players = ClickFor(desktop, above.back(), "the player list", buttonsIn(4));
    ASSERT_EQ(Buttons(players).size(), 4u);
    const texfix::Picture named = ClickFor(desktop, Buttons(players)[0], "the name dialog in the resized window",
                                           [](const texfix::Picture& s) { return NameOk(s).right > 0; });
    ASSERT_GT(named.width, 0);
    shot = EnterName(desktop, "Bertil", "the menu after the second name", menuIn(1100, 700, resized));
    ASSERT_GT(shot.width, 0);

    // Exit, and Yes: the game closes.
    const texfix::Picture asked = ClickFor(desktop, Plates(shot)[3], "the quit question in the resized window", buttonsIn(2));
    ASSERT_EQ(Buttons(asked).size(), 2u);
    Click(desktop, Buttons(asked)[0]);
    EXPECT_EQ(game->Wait(30000), 0) << game->Errors();
    const std::string settings = ReadFileBytes(SettingsFile());
    EXPECT_NE(settings.find("Annika"), std::string::npos) << "the first player is kept";
    EXPECT_NE(settings.find("Bertil"), std::string::npos) << "the second player is kept";
}

// Without a window manager nothing answers the game's full-screen request: the game's window
// makes itself full screen, undecorated at the screen's corner with its size, the wide picture
// between bars. Options says so (the Full screen box ticked beside the drawn cursor's, and a
// third knob: the brightness slider's), at a new player's first start and at the next. The first
// start is two copies started at once: the refused one's box stays over the full-screen game, and
// once it is answered the game has the keyboard for the name.
TEST_F(DesktopWindowTest, WithoutAWindowManagerTheFirstStartAndTheNextAreFullScreen) {
    Desktop desktop(dir.Path(), 1280, 800, false);
    ASSERT_TRUE(desktop.Ready()) << desktop.Log();
    const auto optionsShown = [&](const texfix::Picture& shot) {
        return ShowsPictureIn(shot, 1280, 800, kWideOn1280x800) && Buttons(shot).size() == 1;
    };
    // The window over the whole screen, Options as it should be, then Exit and Yes.
    const auto checkAndQuit = [&](const texfix::Picture& shown, const char* start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(WindowGeometry(desktop, window), (Geometry{0, 0, 1280, 800}));
        const texfix::Picture options = ClickFor(desktop, Plates(shown)[2], "the options", optionsShown);
        ASSERT_GT(options.width, 0);
        EXPECT_EQ(Ticks(options), 2u) << "the drawn cursor's box and Full screen's ticked";
        EXPECT_EQ(Knobs(options), 3u) << "sound, music and brightness";
        const texfix::Picture back = ClickFor(desktop, Buttons(options)[0], "the menu after Apply", ShowsTheWideMenu);
        ASSERT_GT(back.width, 0);
        EXPECT_EQ(WindowGeometry(desktop, window), (Geometry{0, 0, 1280, 800})) << "Apply keeps the full screen";
        const texfix::Picture asked = ClickFor(desktop, Plates(back)[3], "the quit question",
                                               [](const texfix::Picture& s) { return Buttons(s).size() == 2; });
        ASSERT_EQ(Buttons(asked).size(), 2u);
        Click(desktop, Buttons(asked)[0]);
        EXPECT_EQ(game->Wait(30000), 0) << game->Errors();
    };

    ASSERT_NO_FATAL_FAILURE(StartTwoCopiesAtOnce(desktop));
    texfix::Picture shot = NameANewPlayer(desktop, kWideOn1280x800, ShowsTheWideMenu);
    ASSERT_GT(shot.width, 0);
    ASSERT_NO_FATAL_FAILURE(checkAndQuit(shot, "first start"));

    ASSERT_NO_FATAL_FAILURE(StartGame(desktop));
    shot = WaitFor("the menu, full screen, no name asked", ShowsTheWideMenu, 180000);
    ASSERT_GT(shot.width, 0);
    window = GameWindow(desktop);
    ASSERT_FALSE(window.empty());
    ASSERT_NO_FATAL_FAILURE(checkAndQuit(shot, "next start"));
}

// A box over the game's window (a per-user folder where nothing can be saved is told as soon as
// the window shows) holds the game neither against SIGTERM and SIGINT, which end it as they do
// without a box, nor past a SIGKILL: no process of the game is left either way.
TEST_F(DesktopWindowTest, ABoxOverTheWindowEndsWithTheGameOnSigtermSigintOrSigkill) {
    Desktop desktop(dir.Path(), 1280, 800);
    ASSERT_TRUE(desktop.Ready()) << desktop.Log();
    // The per-user folder would lie below a file: it cannot be made.
    dir.Write("not-a-folder", "x");
    const struct {
        const char* name;
        int signal;
        int exitCode;
    } cases[] = {
        {"SIGTERM", SIGTERM, 0},
        {"SIGINT", SIGINT, 0},
        {"SIGKILL", SIGKILL, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string marker = std::string("VELLUMORA_BOX_RUN=") + c.name + "-" + std::to_string(::getpid());
        const auto eq = marker.find('=');
        ASSERT_NO_FATAL_FAILURE(StartGame(desktop, {{"XDG_DATA_HOME", (dir.Path() / "not-a-folder" / "xdg").string()},
                                                    {marker.substr(0, eq), marker.substr(eq + 1)}}));
        const texfix::Picture shot = WaitForTheBox(desktop);
        ASSERT_TRUE(ShowsTheWarningBox(shot)) << "no box over the window: " << game->Errors();
        EXPECT_FALSE(ProcessesMarked(marker).empty()) << "the game is found by its marker";

        game->Signal(c.signal);
        EXPECT_EQ(game->Wait(120000), c.exitCode) << game->Errors();
        std::vector<std::string> left = ProcessesMarked(marker);
        for (int i = 0; i < 100 && !left.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            left = ProcessesMarked(marker);
        }
        EXPECT_TRUE(left.empty()) << "left running: " << testing::PrintToString(left);
        game.reset();
    }
}

// The box that tells at start-up that nothing can be saved is closed with its OK; the game then
// goes on with the keyboard back in its window, with a window manager to hand it back or without:
// the name is asked, typed and taken, and the game quits from its menu.
TEST_F(DesktopWindowTest, AfterTheBoxAtStartTheGameGoesOnWithTheKeyboardWithAndWithoutAWindowManager) {
    // The per-user folder would lie below a file: it cannot be made.
    dir.Write("not-a-folder", "x");
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "openbox" : "no window manager");
        Desktop desktop(dir.Path(), 1280, 800, managed);
        ASSERT_TRUE(desktop.Ready()) << desktop.Log();
        ASSERT_NO_FATAL_FAILURE(StartGame(desktop, {{"XDG_DATA_HOME", (dir.Path() / "not-a-folder" / "xdg").string()}}));
        const texfix::Picture boxed = WaitForTheBox(desktop);
        ASSERT_TRUE(ShowsTheWarningBox(boxed)) << "no box over the window: " << game->Errors();
        const Box ok = BoxButton(boxed);
        desktop.Run("xdotool mousemove " + std::to_string(ok.X()) + " " + std::to_string(ok.Y()) +
                    " sleep 0.3 click 1 sleep 0.2 mousemove 640 798");
        texfix::Picture shot = NameANewPlayer(desktop, kWideOn1280x800, ShowsTheWideMenu);
        ASSERT_GT(shot.width, 0) << "the name typed and taken after the box";
        EXPECT_FALSE(ShowsTheWarningBox(ScreenShot(desktop, dir.Path() / "screen.ppm"))) << "the box is gone";
        const texfix::Picture asked = ClickFor(desktop, Plates(shot)[3], "the quit question",
                                               [](const texfix::Picture& s) { return Buttons(s).size() == 2; });
        ASSERT_EQ(Buttons(asked).size(), 2u);
        Click(desktop, Buttons(asked)[0]);
        EXPECT_EQ(game->Wait(30000), 0) << game->Errors();
        game.reset();
    }
}

// Without a window manager, with the game asking a new player's name: a second copy is refused,
// its box comes over the game with the keyboard, and its OK ends it. The game has the keyboard
// back and draws again (the box's picture is gone from the screen); and when another program
// leaves the keyboard elsewhere, a click on the game's window takes it back, and the name typed
// fills the field.
// Then the X server ends under the running game (the session ends, or the server fails): the game
// keeps what a close would keep, the new player it has not saved yet, and ends at once with
// status 1 and a word on stderr, rather than waiting on the dead connection for ever.
TEST_F(DesktopWindowTest, WithoutAWindowManagerASecondCopysBoxLeavesTheKeyboardAndTheXServerEndingSavesThePlayer) {
    Desktop desktop(dir.Path(), 1280, 800, false);
    ASSERT_TRUE(desktop.Ready()) << desktop.Log();
    ASSERT_NO_FATAL_FAILURE(StartGame(desktop));
    const texfix::Picture asked = NameAsked(desktop, kWideOn1280x800);
    ASSERT_GT(asked.width, 0);

    const std::unique_ptr<GameProcess> second = Launch(desktop);
    const texfix::Picture boxed =
        WaitForScreen(desktop, "the second copy's box over the game", ShowsTheRefusalOverTheGame, 0,
                      [&] { return game->Running() && second->Running(); });
    ASSERT_GT(boxed.width, 0);
    const Box ok = BoxButton(boxed);
    desktop.Run("xdotool mousemove " + std::to_string(ok.X()) + " " + std::to_string(ok.Y()) +
                " sleep 0.3 click 1 sleep 0.2 mousemove 640 798");
    EXPECT_EQ(second->Wait(30000), 1) << second->Errors();
    EXPECT_GT(WaitForScreen(desktop, "the game drawn again without the box",
                            [](const texfix::Picture& s) { return !ShowsTheRefusal(s); }, 600,
                            [&] { return game->Running(); }).width, 0);

    // Another program gives the keyboard to the desktop's root window.
    const std::string rootInfo = desktop.Run("xwininfo -root");
    const size_t id = rootInfo.find("Window id: ");
    ASSERT_NE(id, std::string::npos) << rootInfo;
    const std::string root = rootInfo.substr(id + 11, rootInfo.find(' ', id + 11) - id - 11);
    desktop.Run("xdotool windowfocus " + root);
    ASSERT_NE(desktop.Run("xdotool getwindowfocus"), desktop.Run("xdotool search --name '^Vellumora$'"));
    Click(desktop, NameFields(asked)[0]);
    ASSERT_GT(EnterName(desktop, "Annika", "the main menu after OK", ShowsTheWideMenu).width, 0);
    ASSERT_EQ(ReadFileBytes(SettingsFile()).find("Annika"), std::string::npos) << "the new player is not saved before a close";

    desktop.Fail();
    EXPECT_EQ(game->Wait(60000), 1) << game->Errors();
    EXPECT_NE(game->Errors().find("connection to the X display was lost"), std::string::npos) << game->Errors();
    EXPECT_NE(ReadFileBytes(SettingsFile()).find("Annika"), std::string::npos) << "the new player is kept";
}

}  // namespace
