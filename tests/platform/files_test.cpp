/*
 * Exercises the file helpers against real temporary folders. Case-insensitive path lookup comes in
 * two forms: a direct one and FolderListings, which keeps each folder's listing and must notice
 * outside changes through folder times or after a miss, while NoteCreated and NoteRemoved let the
 * owner update it without rereading. Tests also cover the user and temp folders chosen from
 * environment variables, and a file lock exclusive across processes and within one. The remaining
 * helpers are unique file creation, an executable-folder override and ASCII-only case comparison.
 * The helpers at the top set environment variables and folder times for one scope.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "fixtures/game_folders.h"
#include "fixtures/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    // The old value, or its absence, is saved first and restored in the destructor; a null value
    // unsets the variable. Only the name pointer is stored, so it must outlive the scope, as the
    // literals used here do.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) saved = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (saved) {
            ::setenv(name, saved->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

  private:
    const char* name;
    std::optional<std::string> saved;
};

// Backslashes and slashes both separate components, and repeated separators and "." are skipped.
// An exact-case entry wins; otherwise the first match in byte order is taken, so "Exact.Txt" finds
// "EXACT.TXT" because 'E' sorts before 'e'. From the first component that is missing onward, the
// spelling given is kept.
TEST(ResolveCaseInsensitive, MatchesEachComponentWithoutRegardToCase) {
    TempDir dir;
    dir.Write("Data/Levels/Scene.LVL", "x");
    dir.Write("Data/exact.txt", "lower");
    dir.Write("Data/EXACT.TXT", "upper");
    dir.Write("Data/Twin.txt", "T");
    dir.Write("Data/twin.TXT", "t");
    const std::string base = dir.Str();
    struct Case {
        const char* relative;
        const char* expected;
    };
    for (const Case& c : {
             Case{"data\\levels\\scene.lvl", "/Data/Levels/Scene.LVL"},
             Case{"DATA/LEVELS/SCENE.LVL", "/Data/Levels/Scene.LVL"},
             Case{"\\data\\\\Levels/./scene.lvl", "/Data/Levels/Scene.LVL"},
             Case{"data\\exact.txt", "/Data/exact.txt"},
             Case{"data\\EXACT.TXT", "/Data/EXACT.TXT"},
             Case{"data\\Exact.Txt", "/Data/EXACT.TXT"},  // first in byte order
             Case{"data\\TWIN.txt", "/Data/Twin.txt"},
             Case{"data\\missing\\Sub\\File.bin", "/Data/missing/Sub/File.bin"},
             Case{"other\\levels", "/other/levels"},
         }) {
        EXPECT_EQ(platform::ResolveCaseInsensitive(base, c.relative), base + c.expected) << c.relative;
    }
    // A trailing slash on the base does not produce a doubled separator.
    EXPECT_EQ(platform::ResolveCaseInsensitive(base + "/", "data"), base + "/Data");
}

// Sets a folder's modification time (its change time moves to now whatever one does).
void SetModified(const fs::path& folder, timespec when) {
    // Sets both access and modification times. The kernel still moves the change time to now.
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
}

// Waits in 5 ms steps until the coarse real-time clock is more than 50 ms past each folder's
// change time. Only then do the aged times of the folders count as settled.
void WaitPastChangeTimes(std::initializer_list<fs::path> folders) {
    for (const fs::path& folder : folders) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        for (;;) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            const int64_t past = (static_cast<int64_t>(now.tv_sec) - st.st_ctim.tv_sec) * 1'000'000'000 +
                                 (now.tv_nsec - st.st_ctim.tv_nsec);
            if (past > 50'000'000) break;
            ::usleep(5000);
        }
    }
}

timespec Modified(const fs::path& folder) {
    struct stat st {};
    EXPECT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    return st.st_mtim;
}

// Folders last modified an hour ago, and the file system's clock moved on from their change
// times: their kept listings are trusted until they change.
void AgeFolders(std::initializer_list<fs::path> folders) {
    // Moves modification times back an hour and then waits past the change times that this very
    // step moved to now.
    timespec old{};
    ::clock_gettime(CLOCK_REALTIME, &old);
    old.tv_sec -= 3600;
    for (const fs::path& folder : folders) SetModified(folder, old);
    WaitPastChangeTimes(folders);
}

// Each case runs twice, once filling the listings and once served from them. Both passes must
// match the direct lookup, including a path through a file, "..", and an empty path.
TEST(FolderListings, ResolveAsTheLookupWithoutListingsDoes) {
    TempDir dir;
    dir.Write("Data/Levels/Scene.LVL", "x");
    dir.Write("Data/exact.txt", "lower");
    dir.Write("Data/EXACT.TXT", "upper");
    dir.Write("Data/Twin.txt", "T");
    dir.Write("Data/twin.TXT", "t");
    dir.Write("Data/file.txt", "f");
    const std::string base = dir.Str();
    platform::FolderListings listings;
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* relative :
             {"data\\levels\\scene.lvl", "DATA/LEVELS/SCENE.LVL", "\\data\\\\Levels/./scene.lvl", "data\\exact.txt",
              "data\\EXACT.TXT", "data\\Exact.Txt", "data\\TWIN.txt", "data\\twin.TXT", "data\\missing\\Sub\\File.bin",
              "other\\levels", "data\\file.txt\\below", "data\\..\\DATA\\FILE.TXT", ""}) {
            EXPECT_EQ(listings.Resolve(base, relative), platform::ResolveCaseInsensitive(base, relative))
                << relative << " pass " << pass;
        }
        EXPECT_EQ(listings.Resolve(base + "/", "data"), base + "/Data");
    }
}

// Only the base folder and Data are ever read, so three passes of 200 hits and 200 misses cost 2
// folder reads.
TEST(FolderListings, ReadEachFolderOnceWhileNothingInItChanges) {
    TempDir dir;
    for (int i = 0; i < 200; ++i) dir.Write("Data/File" + std::to_string(i) + ".Bin", "x");
    AgeFolders({dir.Path(), dir.Path() / "Data"});
    platform::FolderListings listings;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 200; ++i) {
            const std::string name = "DATA\\FILE" + std::to_string(i) + ".BIN";
            ASSERT_EQ(listings.Resolve(dir.Str(), name), dir.Str() + "/Data/File" + std::to_string(i) + ".Bin");
            // Misses in a folder that has not changed do not read it again either.
            ASSERT_EQ(listings.Resolve(dir.Str(), name + ".missing"), dir.Str() + "/Data/" + name.substr(5) + ".missing");
        }
    }
    EXPECT_EQ(listings.FolderReads(), 2u);
}

// A file put into a folder by someone else after its listing was read is found on the next
// look-up that misses, however the folder's times came out.
TEST(FolderListings, FindFilesAddedFromOutsideAfterTheListingWasRead) {
    // before shapes the folder's times before its listing is first read; after changes them once
    // the new file is in. Together they cover aged folders, fresh changes, a modification time put
    // back to its earlier value, and whole-second times.
    struct Case {
        const char* what;
        // Before the listing is read.
        std::function<void(const fs::path&)> before;
        // After the file was added.
        std::function<void(const fs::path&, timespec readAt)> after;
    };
    const auto nothing = [](const fs::path&) {};
    const auto keep = [](const fs::path&, timespec) {};
    const Case cases[] = {
        {"folder unchanged for an hour", [](const fs::path& f) { AgeFolders({f}); }, keep},
        {"added right after the folder's last change", nothing, keep},
        {"modification time put back, as copies keeping times do", nothing,
         [](const fs::path& f, timespec readAt) { SetModified(f, readAt); }},
        {"whole-second times, added within the same second",
         [](const fs::path& f) {
             timespec now{};
             ::clock_gettime(CLOCK_REALTIME, &now);
             SetModified(f, {now.tv_sec, 0});
         },
         [](const fs::path& f, timespec readAt) { SetModified(f, readAt); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("Data/Old.txt", "old");
        const fs::path data = dir.Path() / "Data";
        c.before(data);
        platform::FolderListings listings;
        // The first miss reads the listing, and readAt records the modification time it saw, which
        // two cases later restore.
        ASSERT_EQ(listings.Resolve(dir.Str(), "data\\new.txt"), dir.Str() + "/Data/new.txt") << c.what;
        const timespec readAt = Modified(data);
        dir.Write("Data/New.TXT", "new");
        c.after(data, readAt);
        // New.TXT must be found on this next look-up, and the earlier entry must still resolve.
        EXPECT_EQ(listings.Resolve(dir.Str(), "data\\new.txt"), dir.Str() + "/Data/New.TXT") << c.what;
        EXPECT_EQ(listings.Resolve(dir.Str(), "data\\OLD.TXT"), dir.Str() + "/Data/Old.txt") << c.what;
    }
}

// The owner reports its own creations and removals, so the kept listings change without a reread
// and FolderReads stays put. With Twin.txt gone, its other-case twin twin.TXT is the only match
// left.
TEST(FolderListings, FilesTheOwnerCreatesAndRemovesUpdateTheKeptListing) {
    TempDir dir;
    dir.Write("Data/Twin.txt", "T");
    dir.Write("Data/twin.TXT", "t");
    AgeFolders({dir.Path(), dir.Path() / "Data"});
    platform::FolderListings listings;
    const std::string data = dir.Str() + "/Data";
    ASSERT_EQ(listings.Resolve(dir.Str(), "data\\saved.dat"), data + "/saved.dat");
    ASSERT_EQ(listings.Resolve(dir.Str(), "data\\TWIN.TXT"), data + "/Twin.txt");
    const uint64_t reads = listings.FolderReads();

    dir.Write("Data/Saved.dat", "s");
    listings.NoteCreated(data + "/Saved.dat");
    fs::remove(data + "/Twin.txt");
    listings.NoteRemoved(data + "/Twin.txt");
    // Notes about folders never read change nothing.
    listings.NoteCreated(dir.Str() + "/Other/x");
    listings.NoteRemoved("no-slash");

    EXPECT_EQ(listings.Resolve(dir.Str(), "DATA\\SAVED.DAT"), data + "/Saved.dat");
    EXPECT_EQ(listings.Resolve(dir.Str(), "data\\Twin.txt"), data + "/twin.TXT");
    EXPECT_EQ(listings.FolderReads(), reads);
}

// Entries renamed from outside in another letter case stay in a kept listing under their old
// spelling; once the path resolved from it proved missing, the name is found again.
TEST(FolderListings, FindEntriesRenamedFromOutsideInAnotherCaseAfterAMiss) {
    // The listings are aged, so Resolve trusts them and returns the old spelling. Only
    // ResolveAfterMiss, called once that path proved missing, rereads them and finds the renamed
    // entry.
    struct Case {
        const char* what;
        const char* name;
        const char* before;  // written before the listings are read
        const char* after;   // where the file is once the change is done
        std::function<void(const fs::path& data)> change;
    };
    const Case cases[] = {
        {"file renamed", "data\\scene.lvl", "Data/Scene.lvl", "Data/SCENE.LVL",
         [](const fs::path& data) { fs::rename(data / "Scene.lvl", data / "SCENE.LVL"); }},
        {"folder renamed", "data\\levels\\a.lvl", "Data/Levels/a.lvl", "Data/LEVELS/a.lvl",
         [](const fs::path& data) { fs::rename(data / "Levels", data / "LEVELS"); }},
        {"file deleted and written again", "data\\save.dat", "Data/Save.dat", "Data/SAVE.dat",
         [](const fs::path& data) {
             fs::remove(data / "Save.dat");
             std::ofstream(data / "SAVE.dat") << "x";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write(c.before, "x");
        dir.Write("Data/Other.txt", "o");
        AgeFolders({dir.Path(), dir.Path() / "Data"});
        platform::FolderListings listings;
        ASSERT_EQ(listings.Resolve(dir.Str(), c.name), dir.Str() + "/" + c.before);
        c.change(dir.Path() / "Data");
        const std::string found = listings.ResolveAfterMiss(dir.Str(), c.name);
        EXPECT_EQ(found, dir.Str() + "/" + c.after);
        EXPECT_TRUE(fs::exists(found));
        // The listings read again serve the look-ups that follow.
        EXPECT_EQ(listings.Resolve(dir.Str(), c.name), found);
        EXPECT_EQ(listings.Resolve(dir.Str(), "DATA\\OTHER.TXT"), dir.Str() + "/Data/Other.txt");
    }
}

// An absolute XDG_DATA_HOME is used as the parent, with any missing folders created, including the
// data folder inside. If it is unset, empty or relative, the parent is $HOME/.local/share instead.
TEST(UserFolder, FollowsXdgDataHomeAndCreatesTheDataFolder) {
    TempDir dir;
    {
        ScopedEnv xdg("XDG_DATA_HOME", (dir.Path() / "xdg" / "deeper").c_str());
        const std::string folder = platform::UserFolder();
        EXPECT_EQ(folder, (dir.Path() / "xdg" / "deeper" / "Vellumora").string());
        EXPECT_TRUE(fs::is_directory(fs::path(folder) / "data"));
    }
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        ScopedEnv xdg("XDG_DATA_HOME", ignored);
        ScopedEnv home("HOME", dir.Str().c_str());
        const std::string folder = platform::UserFolder();
        EXPECT_EQ(folder, (dir.Path() / ".local" / "share" / "Vellumora").string())
            << (ignored ? ignored : "unset");
        EXPECT_TRUE(fs::is_directory(fs::path(folder) / "data"));
    }
}

// UserFolderPath only computes the path, so the temporary folder stays empty until UserFolder
// creates it at that same path.
TEST(UserFolder, ItsPathAloneCreatesNothing) {
    TempDir dir;
    ScopedEnv xdg("XDG_DATA_HOME", (dir.Path() / "xdg").c_str());
    EXPECT_EQ(platform::UserFolderPath(), (dir.Path() / "xdg" / "Vellumora").string());
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_EQ(platform::UserFolder(), platform::UserFolderPath());
}

// An absolute TMPDIR is used with trailing slashes removed; otherwise the result is /tmp.
TEST(SystemTempFolder, IsTmpdirWhenItIsAnAbsolutePathElseTmp) {
    const struct {
        const char* tmpdir;
        const char* folder;
    } cases[] = {
        {"/var/spool/tmp", "/var/spool/tmp"},
        {"/var/spool/tmp//", "/var/spool/tmp"},
        {nullptr, "/tmp"},
        {"", "/tmp"},
        {"relative/tmp", "/tmp"},
    };
    for (const auto& c : cases) {
        ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(platform::SystemTempFolder(), c.folder) << (c.tmpdir ? c.tmpdir : "unset");
    }
}

// The lock keeps every other holder out, in this process and in others, and goes with its holder
// however that ends; taking it neither writes nor truncates the file.
TEST(FileLock, OneHolderAtATimeUntilItReleasesOrIsKilled) {
    // The child takes the lock and reports over the pipe, then waits forever. The parent must be
    // refused with EWOULDBLOCK until the child is killed and reaped, and a second object in one
    // process is refused too. The file's contents stay as written.
    TempDir dir;
    const std::string path = dir.Write("running.lock", "kept as it is").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::FileLock lock;
        const char held = lock.Acquire(path) == platform::FileLock::Result::Held ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &held, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    // This read blocks until the child has reported, so the parent's attempt comes only after the
    // child holds the lock.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, 'y');

    platform::FileLock second;
    int error = 0;
    EXPECT_EQ(second.Acquire(path, &error), platform::FileLock::Result::HeldElsewhere);
    EXPECT_EQ(error, EWOULDBLOCK);
    EXPECT_FALSE(second.IsHeld());
    ::kill(child, SIGKILL);
    int status = 0;
    // The lock is taken again only once the killed child has been reaped.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(second.Acquire(path), platform::FileLock::Result::Held);
    EXPECT_TRUE(second.IsHeld());

    platform::FileLock third;
    EXPECT_EQ(third.Acquire(path), platform::FileLock::Result::HeldElsewhere) << "another holder in this process";
    second.Release();
    EXPECT_EQ(third.Acquire(path), platform::FileLock::Result::Held);
    EXPECT_EQ(ReadFileBytes(path), "kept as it is");
}

// Acquire does not create missing folders, so it reports Unavailable with ENOENT. A lock file that
// already exists can still be locked even though the file and its folder are read-only.
TEST(FileLock, ALockFileThatCannotBeMadeIsUnavailableButOneThatIsThereServesReadOnly) {
    TempDir dir;
    platform::FileLock lock;
    int error = 0;
    EXPECT_EQ(lock.Acquire((dir.Path() / "missing" / "running.lock").string(), &error),
              platform::FileLock::Result::Unavailable);
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));

    // A folder that can no longer be written, with the lock file of an earlier start in it.
    const fs::path kept = dir.Write("ro/running.lock", "");
    fs::permissions(kept, fs::perms::owner_read);
    fs::permissions(dir.Path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(lock.Acquire(kept.string()), platform::FileLock::Result::Held);
    platform::FileLock other;
    EXPECT_EQ(other.Acquire(kept.string()), platform::FileLock::Result::HeldElsewhere);
    // Gives the folder back full owner permissions so it can be removed afterwards.
    fs::permissions(dir.Path() / "ro", fs::perms::owner_all);
}

// Each call creates a new empty file named by the prefix plus 6 more characters, 8 in all. A
// missing folder yields an empty string.
TEST(CreateUniqueFile, MakesNewEmptyFilesWithThePrefix) {
    TempDir dir;
    const std::string a = platform::CreateUniqueFile(dir.Str(), "ru");
    const std::string b = platform::CreateUniqueFile(dir.Str(), "ru");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const std::string& p : {a, b}) {
        EXPECT_EQ(fs::path(p).parent_path(), dir.Path());
        EXPECT_EQ(fs::path(p).filename().string().substr(0, 2), "ru");
        EXPECT_EQ(fs::path(p).filename().string().size(), 8u);
        EXPECT_EQ(fs::file_size(p), 0u);
    }
    EXPECT_EQ(platform::CreateUniqueFile((dir.Path() / "missing").string(), "ru"), "");
}

// A non-empty override replaces the folder, and an empty one restores the real folder.
TEST(ExecutableFolder, IsTheFolderOfTheRunningProgramUnlessATestSetsIt) {
    const std::string real = platform::ExecutableFolder();
    EXPECT_EQ(fs::path(platform::ExecutablePath()).parent_path().string(), real);
    EXPECT_TRUE(fs::exists(fs::path(real) / "platform_tests"));
    platform::SetExecutableFolderForTesting("/some/where");
    EXPECT_EQ(platform::ExecutableFolder(), "/some/where");
    platform::SetExecutableFolderForTesting("");
    EXPECT_EQ(platform::ExecutableFolder(), real);
}

// Only regular files count; a directory, a missing path and an empty path all give false.
TEST(IsReadableFile, OnlyRegularFiles) {
    TempDir dir;
    dir.Write("f", "x");
    fs::create_directories(dir.Path() / "d");
    EXPECT_TRUE(platform::IsReadableFile((dir.Path() / "f").string()));
    EXPECT_FALSE(platform::IsReadableFile((dir.Path() / "d").string()));
    EXPECT_FALSE(platform::IsReadableFile((dir.Path() / "none").string()));
    EXPECT_FALSE(platform::IsReadableFile(""));
}

// Bytes above 0x7F never change case, so the two Windows-1251 forms of a, 0xC0 and 0xE0, stay
// unequal.
TEST(AsciiCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(platform::AsciiUpper('a'), 'A');
    EXPECT_EQ(platform::AsciiUpper('\xE0'), '\xE0');  // Windows-1251 small a stays
    EXPECT_TRUE(platform::EqualsIgnoreAsciiCase("Data\\X", "dATA\\x"));
    EXPECT_FALSE(platform::EqualsIgnoreAsciiCase("\xC0", "\xE0"));
    EXPECT_FALSE(platform::EqualsIgnoreAsciiCase("ab", "abc"));
}

}  // namespace
