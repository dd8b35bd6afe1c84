#include <gtest/gtest.h>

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
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t EntryCount(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFileTest, CommitReplacesTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const fs::path target = dir.Write("copy.lvl", "old bytes");
    {
        AtomicFile file(target.string());
        ASSERT_TRUE(file.IsOpen());
        std::fputs("new", file.Stream());
        EXPECT_EQ(ReadAll(target), "old bytes");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadAll(target), "new");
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
    AtomicFile file((dir.Path() / "missing" / "copy.lvl").string());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Commit());
}

TEST(AtomicFileTest, ARenameOntoAFolderFailsAndCleansUp) {
    TempDir dir;
    fs::create_directories(dir.Path() / "copy.lvl" / "inside");
    {
        AtomicFile file((dir.Path() / "copy.lvl").string());
        ASSERT_TRUE(file.IsOpen());
        std::fputs("x", file.Stream());
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
    EXPECT_TRUE(fs::is_directory(dir.Path() / "copy.lvl"));
}

}  // namespace

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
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
        EXPECT_EQ(told.find("copy.lvl"), std::string::npos) << "the second failure says nothing: " << told;
    }
}

}  // namespace
