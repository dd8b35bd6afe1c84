#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/atomic_file.h"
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
