// The game executable before and around its play: without game data (or with a pack it cannot
// use) it says where it looked and writes nothing; a second copy on the same per-user folder is
// refused until the first has ended, however it ended; a per-user folder that cannot be written
// keeps the menus' texts (the pack's temporary copies go to the system's temporary folder), tells
// the player once, as soon as it is known, and leaves the saves as they were.

#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/fixture_book.h"
#include "fixtures/game_folders.h"
#include "fixtures/settings_writer.h"
#include "fixtures/temp_dir.h"
#include "game_executable.h"
#include "platform/little_endian.h"

namespace fs = std::filesystem;

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

const char kNoData[] = "Vellumora: No game data was found.\n\nThe game looked for its files in\n  the pack ";
const char kSaveFailure[] = "Your progress and settings cannot be saved.";

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A start as a new user's on the offscreen driver, the frame grabber writing `frame`.
Environment StartEnvironment(const fs::path& home, const fs::path& xdg, const fs::path& frame) {
    Environment env = {{"HOME", home.string()},
                       {"XDG_DATA_HOME", xdg.string()},
                       {"SDL_VIDEODRIVER", "offscreen"},
                       {"SDL_AUDIODRIVER", "dummy"}};
    for (auto& variable : FrameGrabberEnvironment(frame, 200)) env.push_back(std::move(variable));
    return env;
}

// True once the main menu has stayed on screen for three grabs in a row (its fade has ended);
// `last` keeps the latest picture.
std::function<bool()> WhenTheMainMenuStays(const fs::path& frame, texfix::Picture* last) {
    auto seen = std::make_shared<int32_t>(0);
    return [frame, last, seen] {
        *last = texfix::ReadPpm(frame);
        *seen = ShowsTheMainMenu(*last) ? *seen + 1 : 0;
        return *seen >= 3;
    };
}

// Light pixels in the band between the title and the buttons, where the main menu writes its
// welcome line and "Change player" from the text tables (1812 of them at 1024 x 768).
int32_t WelcomeLinePixels(const texfix::Picture& shot) {
    int32_t count = 0;
    for (int32_t y = shot.height * 19 / 100; y < shot.height * 31 / 100; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
            const uint32_t c = shot.At(x, y);
            if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200) ++count;
        }
    }
    return count;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path CopyGame(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy_file(GameExecutable(), folder / "vellumora");
    return folder / "vellumora";
}

// Every file below the folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& folder) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files[fs::relative(entry.path(), folder).string()] = {
            entry.is_regular_file() ? ReadFileBytes(entry.path()) : std::string(), entry.last_write_time()};
    }
    return files;
}

int RunCommand(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += "'" + word + "' ";
    return std::system((line + ">/dev/null 2>&1").c_str());
}

TEST(StartChecksExecutable, WithoutUsableGameDataItSaysWhereItLookedExitsWithOneAndWritesNothing) {
    if (!fs::exists(GameExecutable())) GTEST_SKIP() << "vellumora not built";
    TempDir book;
    ASSERT_TRUE(bookgen::WritePack(book.Path()));
    const std::string pack = ReadFileBytes(book.Path() / "data.grp");
    ASSERT_GT(pack.size(), 8u);
    const std::string half = pack.substr(0, pack.size() / 2);
    const uint32_t dataSize = LoadU32Le(reinterpret_cast<const uint8_t*>(pack.data()) + 4);

    const struct {
        const char* name;
        std::function<void(const fs::path&)> install;
        std::string packProblem;
    } cases[] = {
        {"only the executable", [](const fs::path&) {}, ""},
        {"the pack cut to half its size",
         [&](const fs::path& folder) { WriteBytes(folder / "data.grp", half); },
         "its data area (" + std::to_string(dataSize) + " bytes) passes the end of the file (" +
             std::to_string(half.size()) + " bytes)"},
        {"an empty pack file", [](const fs::path& folder) { WriteBytes(folder / "data.grp", ""); },
         "it is shorter than its 8-byte header (0 bytes)"},
        {"a DATA folder without the start-up files",
         [](const fs::path& folder) { WriteBytes(folder / "DATA" / "readme.txt", "x"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path game = CopyGame(dir.Path() / "game");
        c.install(game.parent_path());
        const auto installed = Snapshot(game.parent_path());

        GameLaunch launch;
        launch.executable = game;
        launch.env = StartEnvironment(dir.Path() / "home", dir.Path() / "xdg", dir.Path() / "frame.ppm");
        launch.signalAfterMs = 30000;
        const GameRun run = RunGame(launch);

        EXPECT_FALSE(run.signalled) << "still running after " << run.milliseconds << " ms: " << run.errors;
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        const std::string packPath = (game.parent_path() / "data.grp").string();
        std::string expected;
        if (!c.packProblem.empty())
            expected = "Vellumora: cannot use the pack " + packPath + ": " + c.packProblem + "\n";
        expected += kNoData + packPath;
        if (!c.packProblem.empty()) expected += "\n    (" + c.packProblem + ")";
        expected += "\n  the folder " + (game.parent_path() / "DATA").string() + "\n  the folder " +
                    (dir.Path() / "xdg" / "Vellumora" / "data").string() + "\n\n";
        EXPECT_EQ(run.errors.substr(0, expected.size()), expected) << run.errors;
        EXPECT_NE(run.errors.find("./tools/run-game.sh"), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(dir.Path() / "xdg")) << "nothing is written";
        EXPECT_FALSE(fs::exists(dir.Path() / "home"));
        EXPECT_FALSE(fs::exists(dir.Path() / "frame.ppm")) << "no frame was drawn";
        EXPECT_EQ(Snapshot(game.parent_path()), installed);
    }
}

TEST(StartChecksExecutable, APackItCannotUseIsNamedInOneLineAndTheGamePlaysFromItsDataFolder) {
    if (!fs::exists(GameExecutable())) GTEST_SKIP() << "vellumora not built";
    TempDir dir;
    const fs::path game = CopyGame(dir.Path() / "game");
    ASSERT_TRUE(bookgen::WriteDataFolder(game.parent_path()));
    ASSERT_TRUE(bookgen::WritePack(dir.Path()));
    const std::string pack = ReadFileBytes(dir.Path() / "data.grp");
    WriteBytes(game.parent_path() / "data.grp", pack.substr(0, pack.size() / 2));

    texfix::Picture shot;
    GameLaunch launch;
    launch.executable = game;
    launch.env = StartEnvironment(dir.Path() / "home", dir.Path() / "xdg", dir.Path() / "frame.ppm");
    launch.signalWhen = WhenTheMainMenuStays(dir.Path() / "frame.ppm", &shot);
    launch.limitMs = 180000;
    const GameRun run = RunGame(launch);

    EXPECT_TRUE(run.signalled) << "no main menu in " << run.milliseconds << " ms: " << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string line =
        "Vellumora: cannot use the pack " + (game.parent_path() / "data.grp").string() + ": its data area (";
    EXPECT_EQ(run.errors.rfind(line, 0), 0u) << run.errors;
    EXPECT_EQ(Occurrences(run.errors, "Vellumora: "), 1u) << run.errors;
    EXPECT_EQ(Occurrences(run.errors, "\n"), 1u) << run.errors;
}

TEST(StartChecksExecutable, ASecondCopyOnTheSamePerUserFolderIsRefusedUntilTheFirstHasEnded) {
    if (!fs::exists(GameExecutable())) GTEST_SKIP() << "vellumora not built";
    TempDir dir;
    const fs::path game = InstallGameWithBook(dir.Path() / "game");
    ASSERT_FALSE(game.empty());
    const fs::path xdg = dir.Path() / "xdg";

    // The first copy plays until the second has been refused, then it is killed: SIGKILL gives it
    // no chance to clean anything up.
    std::atomic<bool> firstAtTheMenu{false};
    std::atomic<bool> secondDone{false};
    std::atomic<bool> firstEnded{false};
    GameLaunch first;
    first.executable = game;
    first.env = StartEnvironment(dir.Path() / "home", xdg, dir.Path() / "first.ppm");
    first.signal = SIGKILL;
    texfix::Picture firstShot;
    const auto firstAtMenu = WhenTheMainMenuStays(dir.Path() / "first.ppm", &firstShot);
    first.signalWhen = [&] {
        if (!firstAtTheMenu && firstAtMenu()) firstAtTheMenu = true;
        return secondDone.load();
    };
    first.limitMs = 240000;
    GameRun firstRun;
    std::thread runner([&] {
        firstRun = RunGame(first);
        firstEnded = true;
    });
    while (!firstAtTheMenu && !firstEnded) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!firstAtTheMenu) {
        runner.join();
        FAIL() << "the first copy never showed the main menu: " << firstRun.errors;
    }

    const auto before = Snapshot(xdg);
    GameLaunch second;
    second.executable = game;
    second.env = StartEnvironment(dir.Path() / "home", xdg, dir.Path() / "second.ppm");
    second.signalAfterMs = 60000;
    const GameRun secondRun = RunGame(second);
    const auto after = Snapshot(xdg);
    secondDone = true;
    runner.join();

    EXPECT_FALSE(secondRun.signalled) << "the second copy ran on: " << secondRun.errors;
    EXPECT_EQ(secondRun.exitCode, 1) << secondRun.errors;
    EXPECT_EQ(
        secondRun.errors.rfind("Vellumora: The game is already running.\n\nAnother copy of the game plays "
                               "with the per-user folder\n  " +
                                   (xdg / "Vellumora").string() + "\n",
                               0),
        0u)
        << secondRun.errors;
    EXPECT_FALSE(fs::exists(dir.Path() / "second.ppm")) << "the second copy drew no frame";
    EXPECT_EQ(after, before) << "the second copy touches no file";
    EXPECT_EQ(firstRun.exitCode, 128 + SIGKILL) << firstRun.errors;

    // The killed copy left its lock file, but not its lock.
    ASSERT_TRUE(fs::exists(xdg / "Vellumora" / "running.lock"));
    texfix::Picture shot;
    GameLaunch third;
    third.executable = game;
    third.env = StartEnvironment(dir.Path() / "home", xdg, dir.Path() / "third.ppm");
    third.signalWhen = WhenTheMainMenuStays(dir.Path() / "third.ppm", &shot);
    third.limitMs = 180000;
    const GameRun thirdRun = RunGame(third);
    EXPECT_TRUE(thirdRun.signalled) << "no main menu in " << thirdRun.milliseconds
                                    << " ms: " << thirdRun.errors;
    EXPECT_EQ(thirdRun.exitCode, 0) << thirdRun.errors;
    EXPECT_TRUE(fs::exists(xdg / "Vellumora" / "data" / "settings.dat"));
}

// ---- A per-user folder that cannot be written ------------------------------------------------

// The end of a wrapper's script: the game ($0) in place of the shell, with the frame grabber.
const char kExecWithGrabber[] = "exec /usr/bin/env LD_PRELOAD=\"$GAME_PRELOAD\" \"$0\"";

// One way of giving the game its per-user folder (unwritable, or not, or not from the main menu
// on): where the test's folders lie, how the game is started, and where its per-user folder can be
// read after it has ended.
struct Unwritable {
    fs::path root;  // holds the game, the per-user folder, the frames and the temporary folder
    // Starts the game (its last argument) with the frame grabber $GAME_PRELOAD preloaded: the
    // wrapper's own programs are not to load it (a sanitizer build's grabber needs the game).
    std::vector<std::string> wrapper = {"/bin/sh", "-c", kExecWithGrabber};
    fs::path grabber = FrameGrabber();
    Environment extraEnv;
    fs::path savesAfter;  // the per-user data folder as the game left it
    std::string reason;   // the system's word for the failed write
    std::string skipped;  // why this machine cannot do it ("" when it can)
    std::function<void()> atTheMenu;  // done once the main menu shows, before the game is closed
};

const char kSettingsOwner[] = "Anna";

void WriteSaves(const fs::path& data) {
    settingsfix::SettingsFile settings;
    settingsfix::Profile profile;
    profile.name = kSettingsOwner;
    settings.profiles = {profile};
    settings.currentProfile = 0;
    WriteBytes(data / "settings.dat", settings.Build());
    WriteBytes(data / "progress.tsf", "progress saved before");
}

// The game runs as the per-user folder's owner: root, which writes regardless of permissions,
// runs it as nobody, whom the folder below `root` is opened to.
Unwritable AsTheFoldersOwner(const fs::path& root) {
    Unwritable how;
    how.root = root;
    how.savesAfter = root / "xdg" / "Vellumora" / "data";
    if (::geteuid() != 0) return how;
    how.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
                   kExecWithGrabber};
    // Nobody reads the frame grabber from the game's folder and writes below folders open to
    // everyone.
    how.grabber = root / "game" / FrameGrabber().filename();
    fs::copy_file(FrameGrabber(), how.grabber);
    how.extraEnv = {{"XDG_CACHE_HOME", (root / "tmp").string()}};
    // A sanitizer build's leak suppressions, read at exit, may lie in a folder closed to nobody (a
    // clone under /root): nobody reads a copy beside the game.
    if (const char* options = std::getenv("LSAN_OPTIONS")) {
        std::string lsan = options;
        const std::string key = "suppressions=";
        const size_t at = lsan.find(key);
        if (at != std::string::npos) {
            const size_t from = at + key.size();
            const size_t end = std::min(lsan.find(':', from), lsan.size());
            const fs::path copy = root / "game" / "lsan.supp";
            std::error_code error;
            fs::copy_file(lsan.substr(from, end - from), copy, error);
            if (!error) lsan.replace(from, end - from, copy.string());
            how.extraEnv.emplace_back("LSAN_OPTIONS", lsan);
        }
    }
    for (const char* folder : {"", "tmp", "home"}) fs::permissions(root / folder, fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(root / "xdg"))
        fs::permissions(entry.path(), fs::perms::all);
    fs::permissions(root / "xdg", fs::perms::all);
    if (RunCommand({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
                    "test -x \"$0\" && test -r \"$1\"", (root / "game" / "vellumora").string(),
                    how.grabber.string()}) != 0) {
        how.skipped = "nobody cannot run the game from " + root.string() + " (or setpriv is missing)";
    }
    return how;
}

void RemoveWritePermission(const fs::path& folder) {
    constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(), kWrite, fs::perm_options::remove);
    fs::permissions(folder, kWrite, fs::perm_options::remove);
}

// The per-user folder's owner may not write to it: the folders and files lose their write
// permission.
Unwritable WithoutWritePermission(const fs::path& root) {
    Unwritable how = AsTheFoldersOwner(root);
    how.reason = "Permission denied";
    RemoveWritePermission(root / "xdg");
    return how;
}

// The per-user folder can be written until the main menu shows; then it loses its write permission.
Unwritable WithoutWritePermissionFromTheMenuOn(const fs::path& root) {
    Unwritable how = AsTheFoldersOwner(root);
    how.reason = "Permission denied";
    how.atTheMenu = [root] { RemoveWritePermission(root / "xdg"); };
    return how;
}

Unwritable Writable(const fs::path& root) { return AsTheFoldersOwner(root); }

// A user namespace with its own mounts, where the test may mount; false when this machine does
// not give one.
bool CanMountInAUserNamespace(const fs::path& scratch) {
    fs::create_directories(scratch);
    return RunCommand({"/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c",
                       "mount -t tmpfs -o size=64k tmpfs \"$0\" && mount --bind \"$0\" \"$0\" && "
                       "mount -o remount,bind,ro \"$0\"",
                       scratch.string()}) == 0;
}

// The per-user folder is on a read-only mount (a bind mount of itself made read-only).
Unwritable OnAReadOnlyMount(const fs::path& root) {
    Unwritable how;
    how.root = root;
    how.savesAfter = root / "xdg" / "Vellumora" / "data";
    how.reason = "Read-only file system";
    how.wrapper = {"/usr/bin/unshare",
                   "--user",
                   "--map-root-user",
                   "--mount",
                   "/bin/sh",
                   "-c",
                   "mount --bind \"$XDG_DATA_HOME\" \"$XDG_DATA_HOME\" && "
                   "mount -o remount,bind,ro \"$XDG_DATA_HOME\" && " +
                       std::string(kExecWithGrabber)};
    if (!CanMountInAUserNamespace(root / "scratch")) how.skipped = "no user namespace with mounts here";
    return how;
}

// The per-user folder is on a small tmpfs filled up to the last byte. The tmpfs lives in the
// namespace the game runs in: the script waits for the game (passing SIGTERM on) and copies the
// per-user folder out before the namespace goes.
Unwritable OnAFullDisk(const fs::path& root) {
    Unwritable how;
    how.root = root;
    how.savesAfter = root / "after" / "Vellumora" / "data";
    how.reason = "No space left on device";
    fs::create_directories(root / "after");
    fs::rename(root / "xdg", root / "saves");
    fs::create_directories(root / "xdg");
    how.extraEnv = {{"SAVES", (root / "saves").string()}, {"AFTER", (root / "after").string()}};
    how.wrapper = {
        "/usr/bin/unshare",
        "--user",
        "--map-root-user",
        "--mount",
        "/bin/sh",
        "-c",
        "mount -t tmpfs -o size=1m tmpfs \"$XDG_DATA_HOME\" && cp -a \"$SAVES/.\" \"$XDG_DATA_HOME/\" || "
        "exit 90\n"
        "dd if=/dev/zero of=\"$XDG_DATA_HOME/filler\" bs=4096 2>/dev/null\n"
        "/usr/bin/setpriv --pdeathsig KILL /usr/bin/env LD_PRELOAD=\"$GAME_PRELOAD\" \"$0\" & game=$!\n"
        "trap 'kill -TERM $game' TERM\n"
        "while :; do wait $game; status=$?; kill -0 $game 2>/dev/null || break; done\n"
        "rm -f \"$XDG_DATA_HOME/filler\"\n"
        "cp -a \"$XDG_DATA_HOME/.\" \"$AFTER/\"\n"
        "exit $status"};
    if (!CanMountInAUserNamespace(root / "scratch")) how.skipped = "no user namespace with mounts here";
    return how;
}

// A folder for one case, open to every user (the game may run as nobody), removed afterwards.
class OpenFolder {
  public:
    OpenFolder() {
        std::string templ = "/tmp/vmXXXXXX";
        if (::mkdtemp(templ.data()) != nullptr) path = templ;
    }
    ~OpenFolder() {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(path, error))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(path, error);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    const fs::path& Path() const { return path; }

  private:
    fs::path path;
};

// The per-user folder is checked at start-up: where nothing can be saved the player is told at
// once, before the main menu, and not again at the end; a folder that can no longer be written at
// the end is told then, as this session's loss. Either way the texts show, and the saves made
// before stay as they were.
TEST(StartChecksExecutable, AnUnwritablePerUserFolderKeepsTheTextsAndTheSavesAndTellsThePlayerOnceAsSoonAsKnown) {
    if (!fs::exists(GameExecutable())) GTEST_SKIP() << "vellumora not built";
    enum class Told { Never, AtStart, AtTheEnd };
    const struct {
        const char* name;
        Unwritable (*make)(const fs::path& root);
        Told told;
    } cases[] = {
        {"a folder without write permission", WithoutWritePermission, Told::AtStart},
        {"a read-only mount", OnAReadOnlyMount, Told::AtStart},
        {"a full disk, where files can be made but not written", OnAFullDisk, Told::AtStart},
        {"a writable folder", Writable, Told::Never},
        {"a folder made read-only during play", WithoutWritePermissionFromTheMenuOn, Told::AtTheEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFolder folder;
        ASSERT_FALSE(folder.Path().empty());
        const fs::path root = folder.Path();
        ASSERT_FALSE(InstallGameWithBook(root / "game").empty());
        const fs::path data = root / "xdg" / "Vellumora" / "data";
        WriteSaves(data);
        const std::string settings = ReadFileBytes(data / "settings.dat");
        const auto settingsWritten = fs::last_write_time(data / "settings.dat");
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "home");
        const Unwritable how = c.make(root);
        if (!how.skipped.empty()) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.name, how.skipped.c_str());
            continue;
        }

        texfix::Picture shot;
        GameLaunch launch;
        launch.executable = root / "game" / "vellumora";
        launch.wrapper = how.wrapper;
        launch.env = StartEnvironment(root / "home", root / "xdg", root / "tmp" / "frame.ppm");
        launch.env.emplace_back("TMPDIR", (root / "tmp").string());
        launch.env.emplace_back("LD_PRELOAD", "");
        launch.env.emplace_back("GAME_PRELOAD", how.grabber.string());
        for (const auto& variable : how.extraEnv) launch.env.push_back(variable);
        const auto menuStays = WhenTheMainMenuStays(root / "tmp" / "frame.ppm", &shot);
        launch.signalWhen = [&] {
            if (!menuStays()) return false;
            if (how.atTheMenu) how.atTheMenu();
            return true;
        };
        launch.limitMs = 180000;
        const GameRun run = RunGame(launch);

        EXPECT_TRUE(run.signalled) << "no main menu in " << run.milliseconds << " ms: " << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_GE(WelcomeLinePixels(shot), 1000) << "the main menu's welcome line is missing";
        for (const std::string& name : FilesBelow(root / "tmp")) {
            EXPECT_NE(name.rfind("ru", 0), 0u) << "the pack's temporary copies are deleted: " << name;
        }
        if (c.told == Told::Never) {
            EXPECT_EQ(Occurrences(run.errors, kSaveFailure), 0u) << run.errors;
            EXPECT_NE(fs::last_write_time(data / "settings.dat"), settingsWritten) << "saved at the end";
            for (const std::string& name : FilesBelow(data))
                EXPECT_NE(name[0], '.') << "no probe or temporary file is left: " << name;
            continue;
        }
        EXPECT_EQ(Occurrences(run.errorsAtSignal, kSaveFailure), c.told == Told::AtStart ? 1u : 0u)
            << "told before the main menu: " << run.errorsAtSignal;
        EXPECT_EQ(Occurrences(run.errors, kSaveFailure), 1u) << run.errors;
        // The probe names the data folder; a failed save at the end names its file there.
        const std::string where = "\n\n  " + data.string() + "/";
        const size_t named = run.errors.find(where);
        ASSERT_NE(named, std::string::npos) << run.errors;
        const size_t why = run.errors.find("\ncould not be written: " + how.reason + ".\n\n", named);
        ASSERT_NE(why, std::string::npos) << run.errors;
        if (c.told == Told::AtStart) {
            EXPECT_EQ(why, named + where.size()) << "the folder itself";
        }
        const std::string consequence =
            c.told == Told::AtStart
                ? "\n\nThe game goes on, but what you do from now on is not kept.\nWhat was saved before stays as it was.\n"
                : "\n\nWhat you did in this session is lost.\nWhat was saved before stays as it was.\n";
        EXPECT_NE(run.errors.find(consequence, why), std::string::npos) << run.errors;
        EXPECT_EQ(ReadFileBytes(how.savesAfter / "settings.dat"), settings);
        EXPECT_EQ(ReadFileBytes(how.savesAfter / "progress.tsf"), "progress saved before");
        EXPECT_EQ(FilesBelow(how.savesAfter), (std::set<std::string>{"settings.dat", "progress.tsf"}))
            << "no probe or temporary file is left";
    }
}

}  // namespace
