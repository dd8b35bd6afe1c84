/*
 * Tests AtomicFile, which writes to a temporary and replaces the target only on a successful
 * Commit, and ProbeFolderForSaving, which returns an errno value for a folder. The first group
 * checks file contents, and also checks that exactly one entry remains in the folder, so a
 * leftover temporary would show. The second group runs on an application fixture and captures
 * stderr. It checks that save failures reach the player once per application, with path and
 * reason. It also checks that the start-up folder check reports an unusable folder at once and
 * keeps later failures quiet.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/atomic_file.h"
#include "fixtures/app_fixture.h"
#include "fixtures/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Gives an empty string when the file cannot be opened.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t EntryCount(const fs::path& folder) {
    // Counts direct entries only, so a stray temporary raises the count.
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFileTest, CommitReplacesTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const fs::path target = dir.Write("copy.lvl", "old bytes");
    {
        AtomicFile file(target.string());
        ASSERT_TRUE(file.IsOpen());
        std::fputs("new", file.Stream());
        // Before Commit the target still holds the old bytes, so the writes went somewhere else.
        EXPECT_EQ(ReadAll(target), "old bytes");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadAll(target), "new");
    // One entry: the temporary became the target rather than staying beside it.
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(AtomicFileTest, AFailedWriteOrRefusedReplaceKeepsTheOldFile) {
    TempDir dir;
    const fs::path target = dir.Write("copy.lvl", "old bytes");
    {
        AtomicFile file(target.string());
        std::fputs("half", file.Stream());
        file.MarkFailed();
        EXPECT_FALSE(file.Commit());
    }
    {
        AtomicFile file(target.string());
        std::fputs("refused", file.Stream());
        // A callback that refuses the replacement makes Commit fail too.
        EXPECT_FALSE(file.Commit([](const std::string&) { return false; }));
    }
    {
        // Dropped without a commit.
        AtomicFile file(target.string());
        std::fputs("dropped", file.Stream());
    }
    EXPECT_EQ(ReadAll(target), "old bytes");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(AtomicFileTest, AFolderThatCannotHoldTheTemporaryGivesNoStream) {
    TempDir dir;
    // The parent folder is missing and is not created, so no temporary opens and Commit fails.
    AtomicFile file((dir.Path() / "missing" / "copy.lvl").string());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Commit());
}

TEST(AtomicFileTest, ARenameOntoAFolderFailsAndCleansUp) {
    TempDir dir;
    // A non-empty folder with the target's name makes the final rename fail.
    fs::create_directories(dir.Path() / "copy.lvl" / "inside");
    {
        AtomicFile file((dir.Path() / "copy.lvl").string());
        ASSERT_TRUE(file.IsOpen());
        std::fputs("x", file.Stream());
        EXPECT_FALSE(file.Commit());
    }
    // The temporary is gone and the folder is left in place.
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
    EXPECT_TRUE(fs::is_directory(dir.Path() / "copy.lvl"));
}

// The probe tells whether saves can be written in a folder, making it when missing, and leaves
// nothing behind.
TEST(AtomicFileTest, TheProbeSavesAFileOfTheGivenSizeWhereItCanAndSaysWhyWhereItCannot) {
    TempDir dir;
    dir.Write("a-file", "x");
    dir.Write("kept/settings.dat", "saved before");
    fs::create_directory_symlink(dir.Path() / "gone", dir.Path() / "dangling");
    const struct {
        const char* name;
        fs::path folder;
        int error;
    } cases[] = {
        {"a folder with a save", dir.Path() / "kept", 0},
        {"missing folders, made", dir.Path() / "new" / "data", 0},
        {"a folder below a file", dir.Path() / "a-file" / "data", ENOTDIR},
        // The box names what the look-up found: nothing at the link's end.
        {"a link to a folder that does not exist", dir.Path() / "dangling", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries before the probe, or 0 for a folder that does not exist yet, so a newly made
        // folder must end empty.
        const size_t before = fs::is_directory(c.folder) ? EntryCount(c.folder) : 0;
        EXPECT_EQ(ProbeFolderForSaving(c.folder.string(), 32 * 1024), c.error);
        if (c.error == 0) {
            EXPECT_EQ(EntryCount(c.folder), before) << "the probe file is removed";
        }
    }
    EXPECT_EQ(ReadAll(dir.Path() / "kept" / "settings.dat"), "saved before");
}

}  // namespace

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Searching again from at + 1 counts overlapping matches too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class AtomicFileReportTest : public AppTest {};

// A failed save is told to the player the first time only, with the path and the reason; the box
// goes to stderr without a display. Each application tells once.
TEST_F(AtomicFileReportTest, FailedSavesAreToldOnceWithWhereAndWhy) {
    TempDir dir;
    // A path in the letters of the game's players survives the box's Windows-1251 text.
    const fs::path inMissingFolder = dir.Path() / "Сохранения" / "settings.dat";
    fs::create_directories(dir.Path() / "copy.lvl" / "inside");
    const std::string caption = "Vellumora: Your progress and settings cannot be saved.";
    // Two fresh applications in turn: the tell-once rule holds per application, so the second must
    // tell again.
    for (int32_t application = 0; application < 2; ++application) {
        SCOPED_TRACE(application);
        MakeApp();
        testing::internal::CaptureStderr();
        {
            AtomicFile file(inMissingFolder.string());
            EXPECT_FALSE(file.IsOpen());
        }
        {
            AtomicFile file((dir.Path() / "copy.lvl").string());
            ASSERT_TRUE(file.IsOpen());
            std::fputs("x", file.Stream());
            EXPECT_FALSE(file.Commit());
        }
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Occurrences(told, caption), 1u) << told;
        EXPECT_NE(told.find(inMissingFolder.string() + "\ncould not be written: No such file or directory."),
                  std::string::npos)
            << told;
        // The failed rename comes after the first failure was already told, so its path must not
        // appear.
        EXPECT_EQ(told.find("copy.lvl"), std::string::npos) << "the second failure says nothing: " << told;
    }
}

// At start-up a per-user folder where nothing can be saved is told at once, naming the folder; the
// saves that fail later say nothing more. A folder that can be written is not mentioned.
TEST_F(AtomicFileReportTest, TheStartUpCheckTellsAFolderWhereNothingCanBeSavedAtOnceAndOnlyOnce) {
    MakeApp();
    testing::internal::CaptureStderr();
    app->CheckSaveFolder();
    // A writable folder produces no output, and the check leaves the data folder created but
    // empty.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_directory(folders.UserDataFolder()));
    EXPECT_EQ(EntryCount(folders.UserDataFolder()), 0u);

    MakeApp();
    fs::remove_all(folders.UserFolder());
    fs::create_directories(folders.UserFolder().parent_path());
    // A plain file where the user folder should be makes the data folder beneath it impossible to
    // create.
    std::ofstream(folders.UserFolder()) << "not a folder";
    testing::internal::CaptureStderr();
    app->CheckSaveFolder();
    {
        AtomicFile file((folders.UserDataFolder() / "settings.dat").string());
        EXPECT_FALSE(file.IsOpen());
    }
    const std::string told = testing::internal::GetCapturedStderr();
    // The whole output must equal one message, so the failed AtomicFile just before added nothing.
    // The folder is named with a trailing slash, and the reason given is Not a directory.
    EXPECT_EQ(told, "Vellumora: Your progress and settings cannot be saved.\n\n  " + folders.UserDataFolder().string() +
                        "/\ncould not be written: Not a directory.\n\nThe game goes on, but what you do from now on "
                        "is not kept.\nWhat was saved before stays as it was.\n");
}

}  // namespace
