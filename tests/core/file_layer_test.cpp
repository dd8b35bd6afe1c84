/*
 * Drives the application's file layer against real folders laid out by fixtures: an executable
 * folder with its DATA folder, a per-user data folder and an optional data.grp pack. Reads look in
 * the pack, then beside the executable, then in the per-user folder, while writes and appends go
 * only to the per-user folder. Game names match files on disk in any letter case and with either
 * slash. The listing tests age the folders and count folder reads to show when a kept listing is
 * read again. Pack entries opened raw, as text or through ResolveFilePath are copied to temporary
 * files whose lifetime is checked.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/application.h"
#include "core/atomic_file.h"
#include "core/file_reader.h"
#include "core/folders.h"
#include "fixtures/game_folders.h"
#include "fixtures/pack_builder.h"
#include "fixtures/scoped_environment.h"
#include "fixtures/text_list_builder.h"

namespace fs = std::filesystem;

namespace {

// Reads until fread returns 0, so the result is everything from the stream's current position to
// its end or its first error.
std::string ReadStream(FILE* stream) {
    std::string bytes;
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, n);
    return bytes;
}

// Sizes the buffer from the application's BytesLeft, then shrinks it to what fread delivered, so a
// short read shows up as a shorter string. A failed open returns the marker "<missing>", which the
// tests compare against.
std::string ReadVia(Application& app, const char* name, const char* mode, uint32_t raw) {
    FILE* stream = app.OpenFile(name, mode, raw);
    if (stream == nullptr) return "<missing>";
    std::string bytes(app.BytesLeft(stream), '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), stream));
    app.CloseFile(stream);
    return bytes;
}

class FileLayerTest : public ::testing::Test {
  protected:
    // An ASSERT inside a helper returns only from the helper, so after a failed pack open the test
    // goes on and fails at its later checks.
    void WritePack(const PackBuilder& builder) {
        builder.Write(folders.ExeFolder() / "data.grp");
        ASSERT_EQ(app.OpenPack("data.grp"), kStatusOk);
    }

    // Declared before app, so the folders are made before the application is constructed and are
    // torn down after it is destroyed.
    GameFolders folders;
    Application app;
};

TEST_F(FileLayerTest, LookupOrderIsPackThenExecutableFolderThenPerUserFolder) {
    folders.WriteExe("DATA/a.txt", "exe a");
    folders.WriteUser("data/a.txt", "user a");
    folders.WriteUser("data/b.txt", "user b");
    folders.WriteExe("DATA/c.txt", "exe c");
    PackBuilder builder;
    builder.Add("DATA\\C.TXT", "pack c");
    WritePack(builder);

    struct Case {
        const char* name;
        const char* expected;
    };
    // a.txt is in both folders and the executable's copy wins. b.txt exists only per user. c.txt
    // is in the pack and beside the executable, and the pack wins. d.txt is nowhere. Each one is
    // read binary, raw and as text, and all three reads must give the same bytes.
    for (const Case& c : {Case{"a.txt", "exe a"}, Case{"b.txt", "user b"}, Case{"c.txt", "pack c"},
                          Case{"d.txt", "<missing>"}}) {
        EXPECT_EQ(ReadVia(app, c.name, "rb", 0), c.expected) << c.name << " rb";
        EXPECT_EQ(ReadVia(app, c.name, "rb", 1), c.expected) << c.name << " raw";
        EXPECT_EQ(ReadVia(app, c.name, "rt", 0), c.expected) << c.name << " rt";
        // Starts at 99 to show that LoadWholeFile overwrites it, with 0 for a missing file.
        uint32_t size = 99;
        std::vector<uint8_t> whole = app.LoadWholeFile(c.name, &size);
        EXPECT_EQ(std::string(whole.begin(), whole.end()),
                  std::string(c.expected) == "<missing>" ? "" : c.expected);
        EXPECT_EQ(size, whole.size());
        EXPECT_EQ(app.FileExists(c.name), std::string(c.expected) != "<missing>") << c.name;
    }
    EXPECT_EQ(app.ResolveFilePath("a.txt"), (folders.ExeFolder() / "DATA/a.txt").string());
    EXPECT_EQ(app.ResolveFilePath("b.txt"), (folders.UserDataFolder() / "b.txt").string());
    // A missing file still resolves, to the per-user DATA folder.
    EXPECT_EQ(app.ResolveFilePath("d.txt"), (folders.UserDataFolder() / "d.txt").string());
}

TEST_F(FileLayerTest, GameNamesMatchFilesInAnyCaseAndWithEitherSlash) {
    folders.WriteExe("Data/Levels/Book1/Scene.LVL", "level");
    // The file on disk is spelled Data/Levels/Book1/Scene.LVL. Each request differs from it in
    // letter case, in slash, or in whether it has the data prefix.
    for (const char* name : {"levels\\book1\\scene.lvl", "DATA\\LEVELS\\BOOK1\\SCENE.LVL",
                             "levels/Book1/scene.lvl", "data/levels\\book1/Scene.lvl"}) {
        EXPECT_EQ(ReadVia(app, name, "rb", 0), "level") << name;
        EXPECT_TRUE(app.FileExists(name)) << name;
    }
}

TEST_F(FileLayerTest, NameWithDataHasOneDataLevel) {
    // A name that already starts with data keeps its own spelling of that folder and gets no
    // second DATA level. PerUserDataPath drops the prefix altogether.
    EXPECT_EQ(app.ExeDataPath("data\\levels\\a.lvl"), (folders.ExeFolder() / "data/levels/a.lvl").string());
    EXPECT_EQ(app.ExeDataPath("levels\\a.lvl"), (folders.ExeFolder() / "DATA/levels/a.lvl").string());
    EXPECT_EQ(app.PerUserDataPath("DATA\\x.png"), (folders.UserDataFolder() / "x.png").string());
    EXPECT_EQ(app.PerUserDataPath("x.png"), (folders.UserDataFolder() / "x.png").string());
}

TEST_F(FileLayerTest, SettingsWrittenWithWbLandInThePerUserDataFolder) {
    FILE* out = app.OpenFile("settings.dat", "wb", 0);
    ASSERT_NE(out, nullptr);
    std::fputs("saved", out);
    app.CloseFile(out);
    EXPECT_EQ(ReadFileBytes(folders.UserDataFolder() / "settings.dat"), "saved");
    // Writing must not create a DATA folder beside the executable.
    EXPECT_FALSE(fs::exists(folders.ExeFolder() / "DATA"));

    FILE* in = app.OpenDiskFile("settings.dat", "rb", 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadStream(in), "saved");
    app.CloseFile(in);

    // Read back, a copy beside the executable comes before the per-user one, and one in the
    // pack (as DATA\SETTINGS.DAT) before both.
    folders.WriteExe("data/Settings.dat", "beside");
    in = app.OpenDiskFile("settings.dat", "rb", 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadStream(in), "beside");
    app.CloseFile(in);

    PackBuilder builder;
    builder.Add("DATA\\SETTINGS.DAT", "packed");
    WritePack(builder);
    in = app.OpenDiskFile("settings.dat", "rb", 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadStream(in), "packed");
    app.CloseFile(in);
}

// Folders last modified an hour ago, and the file system's clock moved on from their change
// times: their kept listings are trusted until they change.
void AgeFolders(std::initializer_list<fs::path> folders) {
    // Sets the access and modification times one hour back. utimensat also stamps the change time
    // with the current time, which is why the loop below waits.
    timespec old{};
    ::clock_gettime(CLOCK_REALTIME, &old);
    old.tv_sec -= 3600;
    const timespec times[2] = {old, old};
    for (const fs::path& folder : folders) {
        fs::create_directories(folder);
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    }
    // The file system's clock moves on from the folders' change times.
    for (const fs::path& folder : folders) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // Polls every 5 ms until the coarse real-time clock is more than 50 ms past the folder's
        // change time. The gap is measured in nanoseconds: the seconds difference times 1e9 plus
        // the nanosecond difference.
        for (;;) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if ((now.tv_sec - st.st_ctim.tv_sec) * 1'000'000'000LL + (now.tv_nsec - st.st_ctim.tv_nsec) > 50'000'000) break;
            ::usleep(5000);
        }
    }
}

// Names resolve from kept folder listings: what the game writes joins them at once, and what
// appears from outside is found on the next look-up that misses it. The files are written
// through the file layer and through AtomicFile, which tells the process's application.
void ExpectWrittenAndAddedFilesFound(Application& app, const GameFolders& folders) {
    // Old.txt exists before the folders are aged. It is read back at the end, after the folder
    // beside the executable has changed again.
    folders.WriteExe("DATA/Old.txt", "old");
    AgeFolders({folders.UserDataFolder(), folders.ExeFolder() / "DATA"});
    // These misses read the listings before the count is taken, so the count starts from listings
    // that are already kept.
    for (const char* name : {"Notes.txt", "Saved_Book1.tsf", "Later.TXT"}) EXPECT_FALSE(app.FileExists(name)) << name;
    const uint64_t reads = app.Listings().FolderReads();

    FILE* out = app.OpenFile("Notes.txt", "wb", 0);
    ASSERT_NE(out, nullptr);
    std::fputs("notes", out);
    app.CloseFile(out);
    {
        AtomicFile saved(app.PerUserDataPath("Saved_Book1.tsf"));
        ASSERT_TRUE(saved.IsOpen());
        std::fputs("progress", saved.Stream());
        ASSERT_TRUE(saved.Commit());
    }
    // The one look-up that missed after the folder changed read it again.
    EXPECT_LE(app.Listings().FolderReads(), reads + 1);
    const uint64_t readsAfterWriting = app.Listings().FolderReads();
    struct Case {
        const char* name;
        const char* expected;
        const char* file;
    };
    // Every name differs in case from the file on disk, and PerUserDataPath returns the spelling
    // the file was written with.
    for (const Case& c : {Case{"NOTES.TXT", "notes", "Notes.txt"}, Case{"notes.TXT", "notes", "Notes.txt"},
                          Case{"SAVED_BOOK1.TSF", "progress", "Saved_Book1.tsf"}}) {
        EXPECT_TRUE(app.FileExists(c.name)) << c.name;
        EXPECT_EQ(ReadVia(app, c.name, "rb", 0), c.expected) << c.name;
        EXPECT_EQ(app.PerUserDataPath(c.name), (folders.UserDataFolder() / c.file).string()) << c.name;
    }
    // Found in the kept listing: the folder was not read again.
    EXPECT_EQ(app.Listings().FolderReads(), readsAfterWriting);

    // Added beside the executable without going through the file layer, so only a look-up that
    // misses can find it.
    folders.WriteExe("DATA/Later.TXT", "later");
    EXPECT_TRUE(app.FileExists("later.txt"));
    EXPECT_EQ(ReadVia(app, "LATER.txt", "rb", 0), "later");
    EXPECT_EQ(ReadVia(app, "OLD.TXT", "rb", 0), "old");
}

TEST(FileLayerListings, FilesWrittenByTheGameOrAddedFromOutsideAreFoundInAnyCase) {
    // Uses the process's global application, because AtomicFile reports its commits to that one.
    // Its listings are cleared so that nothing kept by earlier tests carries over.
    ASSERT_NE(g_Application, nullptr);
    GameFolders folders;
    g_Application->Listings().Clear();
    ExpectWrittenAndAddedFilesFound(*g_Application, folders);
}

// A file or folder renamed from outside in another letter case (or deleted and written again
// so) while its folder's listing is kept is found under its new spelling, beside the executable
// and in the per-user folder, by every way of reading.
TEST_F(FileLayerTest, FilesRenamedFromOutsideInAnotherCaseAreFoundAgain) {
    struct Case {
        const char* what;
        const char* name;
        const char* before;  // below the DATA folder
        const char* after;
        std::function<void(const fs::path& data)> change;
    };
    // Each case gives the name as the game asks for it, its path below the data folder before and
    // after the change, and the change made from outside.
    const Case cases[] = {
        {"file renamed", "scene.lvl", "Scene.lvl", "SCENE.LVL",
         [](const fs::path& data) { fs::rename(data / "Scene.lvl", data / "SCENE.LVL"); }},
        {"folder renamed", "levels\\a.lvl", "Levels/a.lvl", "LEVELS/a.lvl",
         [](const fs::path& data) { fs::rename(data / "Levels", data / "LEVELS"); }},
        {"file deleted and written again", "save.dat", "Save.dat", "SAVE.dat",
         [](const fs::path& data) {
             fs::remove(data / "Save.dat");
             std::ofstream(data / "SAVE.dat") << "again";
         }},
    };
    // Runs once with the data folder beside the executable and once with the per-user data folder.
    for (const bool besideExecutable : {true, false}) {
        const fs::path data = besideExecutable ? folders.ExeFolder() / "DATA" : folders.UserDataFolder();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (besideExecutable ? " beside the executable" : " per user"));
            // Each case starts from empty listings and a freshly made data folder, so no listing
            // kept by an earlier case takes part.
            app.Listings().Clear();
            fs::remove_all(data);
            fs::create_directories(data / fs::path(c.before).parent_path());
            std::ofstream(data / c.before) << "again";
            // Ages the data folder and its parent so their listings are kept. The first read then
            // fills them with the old spelling.
            AgeFolders({data.parent_path(), data});
            ASSERT_EQ(ReadVia(app, c.name, "rb", 0), "again");

            c.change(data);
            const std::string moved = (data / c.after).string();
            EXPECT_TRUE(app.FileExists(c.name));
            EXPECT_EQ(ReadVia(app, c.name, "rb", 0), "again");
            EXPECT_EQ(ReadVia(app, c.name, "rt", 0), "again");
            // The file holds "again", which is five bytes.
            EXPECT_EQ(app.LoadWholeFile(c.name, nullptr).size(), 5u);
            EXPECT_EQ(app.ResolveFilePath(c.name), moved);
            FILE* disk = app.OpenDiskFile(c.name, "rb", 0);
            EXPECT_NE(disk, nullptr);
            if (disk != nullptr) app.CloseFile(disk);
        }
        fs::remove_all(data);
    }
}

// A picture missing from the data is looked for again on every draw: the look-ups create no
// folder. The first write makes the per-user folder and its data folder, and makes them again
// after they were removed from outside.
TEST_F(FileLayerTest, LookUpsOfMissingFilesCreateNothingAndWritesMakeThePerUserFolder) {
    folders.WriteExe("DATA/options.ini", "[Options]\nKey=1\n");
    // Each call must find nothing, or, for ReadIniString, read the options file beside the
    // executable, without creating any folder.
    const std::vector<std::pair<const char*, std::function<void()>>> lookUps = {
        {"OpenFile rb", [&] { EXPECT_EQ(app.OpenFile("menu\\glow.jpg", "rb", 0), nullptr); }},
        {"OpenFile raw", [&] { EXPECT_EQ(app.OpenFile("menu\\glow.jpg_fast", "rb", 1), nullptr); }},
        {"OpenFile rt", [&] { EXPECT_EQ(app.OpenFile("data\\menu\\glow.jpg", "rt", 0), nullptr); }},
        {"OpenDiskFile", [&] { EXPECT_EQ(app.OpenDiskFile("settings.dat", "rb", 0), nullptr); }},
        {"LoadWholeFile", [&] { EXPECT_TRUE(app.LoadWholeFile("MENU\\GLOW.JPG", nullptr).empty()); }},
        {"FileExists", [&] { EXPECT_FALSE(app.FileExists("menu/glow.jpg")); }},
        {"ResolveFilePath",
         [&] { EXPECT_EQ(app.ResolveFilePath("glow.jpg"), (folders.UserDataFolder() / "glow.jpg").string()); }},
        {"ReadIniString", [&] { EXPECT_STREQ(app.ReadIniString("options.ini", "Options", "Key"), "1"); }},
    };
    // The second round runs after the per-user folder has been removed from outside. The write
    // must make the folder again, and FileExists must notice that the file is gone.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [what, lookUp] : lookUps) {
            lookUp();
            // Any folder a look-up made would appear under Root()/xdg, which must stay empty.
            EXPECT_TRUE(fs::is_empty(folders.Root() / "xdg")) << what << " created " << folders.UserFolder();
        }
        FILE* out = app.OpenFile("settings.dat", "wb", 0);
        ASSERT_NE(out, nullptr) << "round " << round;
        app.CloseFile(out);
        EXPECT_TRUE(fs::is_regular_file(folders.UserDataFolder() / "settings.dat"));
        EXPECT_TRUE(app.FileExists("settings.dat"));
        fs::remove_all(folders.UserFolder());
        EXPECT_FALSE(app.FileExists("settings.dat")) << "round " << round;
    }
}

TEST_F(FileLayerTest, AppendAlsoWritesToThePerUserFolderAndMissingSubfoldersFail) {
    folders.WriteExe("DATA/log.txt", "beside");
    // Appending opens a file in the per-user folder even though a copy exists beside the
    // executable, and that copy keeps its contents.
    FILE* out = app.OpenFile("log.txt", "ab", 0);
    ASSERT_NE(out, nullptr);
    std::fputs("x", out);
    app.CloseFile(out);
    EXPECT_EQ(ReadFileBytes(folders.UserDataFolder() / "log.txt"), "x");
    EXPECT_EQ(ReadFileBytes(folders.ExeFolder() / "DATA/log.txt"), "beside");

    // The profiles subfolder does not exist and is not created, so the open fails.
    EXPECT_EQ(app.OpenFile("profiles\\p1.dat", "wb", 0), nullptr);
}

TEST_F(FileLayerTest, AbsolutePathIsUsedAsItIsAndNeverFoundInThePack) {
    const fs::path outside = folders.Root() / "Elsewhere" / "File.TXT";
    fs::create_directories(outside.parent_path());
    {
        FILE* out = app.OpenFile(outside.c_str(), "wb", 0);
        ASSERT_NE(out, nullptr);
        std::fputs("abs", out);
        app.CloseFile(out);
    }
    EXPECT_EQ(ReadFileBytes(outside), "abs");
    EXPECT_EQ(ReadVia(app, outside.c_str(), "rb", 0), "abs");
    FILE* disk = app.OpenDiskFile(outside.c_str(), "rb", 0);
    ASSERT_NE(disk, nullptr);
    app.CloseFile(disk);
    EXPECT_EQ(app.ResolveFilePath(outside.c_str()), outside.string());
    // The pack is never searched for an absolute path, so FindEntry reports -1.
    EXPECT_EQ(app.MainPack().FindEntry(outside.c_str()), -1);
}

TEST_F(FileLayerTest, RawAndTextReadsOfAPackEntryUseATemporaryCopyDeletedOnClose) {
    PackBuilder builder;
    builder.Add("DATA\\TEXT_LIST.DAT", "0123456789").Add("DATA\\NEXT", "next");
    WritePack(builder);

    // Opening raw (last argument 1) copies the pack entry out to a file, marks the entry extracted
    // and records the copy's path. The test takes that path before closing.
    FILE* raw = app.OpenFile("text_list.dat", "rb", 1);
    ASSERT_NE(raw, nullptr);
    const PackEntry* entry = app.MainPack().GetEntry(app.MainPack().FindEntry("text_list.dat"));
    ASSERT_EQ(entry->extracted, 1u);
    const std::string copy = entry->tempPath;
    EXPECT_EQ(app.BytesLeft(raw), 10u);
    // The free BytesLeft and BytesLeftInFile agree on the copy's stream.
    EXPECT_EQ(BytesLeft(raw), BytesLeftInFile(raw));
    EXPECT_EQ(ReadStream(raw), "0123456789");
    app.CloseFile(raw);
    // Closing deletes the copy and clears the extracted mark.
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(entry->extracted, 0u);
}

// The text tables are read from a standalone copy of the pack's entry: where the per-user
// folder cannot take it, the copy goes to the system's temporary folder and the texts load.
TEST_F(FileLayerTest, TextsLoadFromThePackWhenThePerUserFolderCannotTakeTheCopy) {
    TextListBuilder texts(1);
    texts.Add({"greeting", "Welcome", {}, 7, 0});
    PackBuilder builder;
    builder.Add("DATA\\TEXT_LIST.DAT", texts.Data());
    WritePack(builder);
    // A regular file at the per-user folder's path blocks the copy there. TMPDIR points the system
    // temporary folder into the test root so its contents can be checked.
    std::ofstream(folders.UserFolder()) << "a file where the per-user folder should be";
    const fs::path systemTemp = folders.Root() / "tmp";
    fs::create_directories(systemTemp);
    ScopedEnvironmentVariable tmpdir("TMPDIR", systemTemp.string());

    ASSERT_EQ(app.LoadTextList(), kStatusOk);
    ASSERT_NE(app.GetText(7), nullptr);
    EXPECT_STREQ(app.GetText(7), "Welcome");
    EXPECT_TRUE(fs::is_empty(systemTemp)) << "the copy is deleted when the stream closes";
}

TEST_F(FileLayerTest, ResolveFilePathExtractsAPackEntryUntilTheNextDeletionPass) {
    PackBuilder builder;
    builder.Add("DATA\\SOUND\\A.WAV", "wave");
    WritePack(builder);
    // Resolving a pack entry extracts it to a real file. Another spelling of the same name gives
    // the same path, and the file lasts until DeletePackTempFiles.
    const std::string path = app.ResolveFilePath("sound/a.wav");
    EXPECT_EQ(ReadFileBytes(path), "wave");
    EXPECT_EQ(app.ResolveFilePath("SOUND\\A.WAV"), path);
    app.DeletePackTempFiles();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FileLayerTest, LoadWholeFileOfEmptyOrMissingFileIsEmpty) {
    folders.WriteExe("DATA/empty.bin", "");
    PackBuilder builder;
    builder.Add("DATA\\EMPTYPACKED", "").Add("DATA\\FULL", std::string("\0\1\2", 3));
    WritePack(builder);
    for (const char* name : {"empty.bin", "emptypacked", "missing.bin"}) {
        // Starts at 77 so that a size left unreset would show. Empty files, beside the executable
        // or in the pack, behave like a missing one.
        uint32_t size = 77;
        EXPECT_TRUE(app.LoadWholeFile(name, &size).empty()) << name;
        EXPECT_EQ(size, 0u) << name;
    }
    uint32_t size = 0;
    std::vector<uint8_t> full = app.LoadWholeFile("full", &size);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(full, (std::vector<uint8_t>{0, 1, 2}));
    // A null size pointer is accepted.
    EXPECT_EQ(app.LoadWholeFile("full", nullptr).size(), 3u);
}

TEST_F(FileLayerTest, FoldersAndNullAndOverlongNamesAreNotFiles) {
    fs::create_directories(folders.ExeFolder() / "DATA" / "folder.png");
    EXPECT_FALSE(app.FileExists(nullptr));
    EXPECT_FALSE(app.FileExists("folder.png"));
    EXPECT_EQ(app.OpenFile("folder.png", "rb", 0), nullptr);
    EXPECT_EQ(app.OpenFile(nullptr, "rb", 0), nullptr);
    EXPECT_EQ(app.OpenFile("a", nullptr, 0), nullptr);
    EXPECT_EQ(app.ResolveFilePath(nullptr), "");

    // "DATA\" + 254 characters is a game name; one more character is not.
    const std::string fits(kMaxGameNameLength - 5, 'f');
    const std::string tooLong(kMaxGameNameLength - 4, 'f');
    FILE* out = app.OpenFile(fits.c_str(), "wb", 0);
    ASSERT_NE(out, nullptr);
    app.CloseFile(out);
    EXPECT_TRUE(app.FileExists(fits.c_str()));
    EXPECT_EQ(app.OpenFile(tooLong.c_str(), "wb", 0), nullptr);
    EXPECT_FALSE(app.FileExists(tooLong.c_str()));
    EXPECT_EQ(app.ResolveFilePath(tooLong.c_str()), "");
    EXPECT_EQ(app.LoadWholeFile(tooLong.c_str(), nullptr).size(), 0u);
}

TEST_F(FileLayerTest, HasDataPrefixInAnyCase) {
    // data matches as a whole path component anywhere in the name, in any case and with either
    // slash. A name that merely begins with those letters does not match.
    EXPECT_TRUE(Application::HasDataPrefix("data\\x"));
    EXPECT_TRUE(Application::HasDataPrefix("a\\Data\\x"));
    EXPECT_TRUE(Application::HasDataPrefix("data/x"));
    EXPECT_FALSE(Application::HasDataPrefix("database.txt"));
    EXPECT_FALSE(Application::HasDataPrefix(nullptr));
}

TEST_F(FileLayerTest, BytesLeftOfADiskStreamIsTheRestOfTheFile) {
    folders.WriteExe("DATA/f.bin", "abcdef");
    FILE* stream = app.OpenFile("f.bin", "rb", 0);
    ASSERT_NE(stream, nullptr);
    // BytesLeft counts from the current position, so it drops by one after fgetc. A null stream
    // gives 0.
    EXPECT_EQ(app.BytesLeft(stream), 6u);
    std::fgetc(stream);
    EXPECT_EQ(app.BytesLeft(stream), 5u);
    app.CloseFile(stream);
    EXPECT_EQ(app.BytesLeft(nullptr), 0u);
}

TEST(MakeDataRelativePath, Cases) {
    struct Case {
        const char* path;
        int flag;
        const char* expected;
    };
    for (const Case& c : {
             Case{"c:\\game\\data\\Komix\\a.jpg", 1, "DATA\\KOMIX\\A.JPG"},
             Case{"c:\\game\\Level1.lvl", 0, "Level1.lvl"},
             Case{"abc\\", 0, ""},
             Case{nullptr, 0, ""},
             Case{nullptr, 1, ""},
             Case{"plain.txt", 0, "plain.txt"},
             Case{"c:\\game\\Level1.lvl", 1, "Level1.lvl"},
             Case{"/opt/game/data/Komix/b.jpg", 1, "DATA\\KOMIX\\B.JPG"},
             Case{"/opt/game/Level2.lvl", 0, "Level2.lvl"},
             Case{"c:\\game\\data\\Komix\\a.jpg", 0, "a.jpg"},
         }) {
        EXPECT_EQ(MakeDataRelativePath(c.path, c.flag), c.expected)
            << (c.path ? c.path : "null") << " " << c.flag;
    }
}

}  // namespace
