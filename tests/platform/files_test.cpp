#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "fixtures/game_folders.h"
#include "fixtures/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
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
    EXPECT_EQ(platform::ResolveCaseInsensitive(base + "/", "data"), base + "/Data");
}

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

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgramUnlessATestSetsIt) {
    const std::string real = platform::ExecutableFolder();
    EXPECT_EQ(fs::path(platform::ExecutablePath()).parent_path().string(), real);
    EXPECT_TRUE(fs::exists(fs::path(real) / "platform_tests"));
    platform::SetExecutableFolderForTesting("/some/where");
    EXPECT_EQ(platform::ExecutableFolder(), "/some/where");
    platform::SetExecutableFolderForTesting("");
    EXPECT_EQ(platform::ExecutableFolder(), real);
}

TEST(IsReadableFile, OnlyRegularFiles) {
    TempDir dir;
    dir.Write("f", "x");
    fs::create_directories(dir.Path() / "d");
    EXPECT_TRUE(platform::IsReadableFile((dir.Path() / "f").string()));
    EXPECT_FALSE(platform::IsReadableFile((dir.Path() / "d").string()));
    EXPECT_FALSE(platform::IsReadableFile((dir.Path() / "none").string()));
    EXPECT_FALSE(platform::IsReadableFile(""));
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(platform::AsciiUpper('a'), 'A');
    EXPECT_EQ(platform::AsciiUpper('\xE0'), '\xE0');  // Windows-1251 small a stays
    EXPECT_TRUE(platform::EqualsIgnoreAsciiCase("Data\\X", "dATA\\x"));
    EXPECT_FALSE(platform::EqualsIgnoreAsciiCase("\xC0", "\xE0"));
    EXPECT_FALSE(platform::EqualsIgnoreAsciiCase("ab", "abc"));
}

}  // namespace
