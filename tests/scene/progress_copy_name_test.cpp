#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "core/random.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "scene/progress_copy_name.h"

namespace {

TEST(ProgressCopyNameTest, Examples) {
    struct Case {
        std::string profile;
        const char* path;
        std::string expected;
    };
    const std::string unnamed = "Без названия.lvl"_cp1251.str();
    const std::string unnamedPath = "data\\" + unnamed;
    const Case cases[] = {
        {"P", "nemo.tsf", "%50_nemo.tsf"},
        {"Иван"_cp1251.str(), "nemo.tsf", "%C8%E2%E0%ED_nemo.tsf"},
        {"../x", "nemo.tsf", "%2E%2E%2Fx_nemo.tsf"},
        {"", "nemo.tsf", "_nemo.tsf"},
        {"P", unnamedPath.c_str(), "%50_" + unnamed},
        {"anna-2", "data/sub\\hall.lvl", "anna-2_hall.lvl"},
        {"a b", "hall.lvl", "a%20b_hall.lvl"},
        {"P", "data\\", ""},
        {"P", "data\\.", ""},
        {"P", "data/..", ""},
        {"P", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressCopyName(c.profile.c_str(), c.path), c.expected) << c.profile << " " << c.path;
    }
    EXPECT_EQ(ProgressCopyName(nullptr, "nemo.tsf"), "_nemo.tsf");
    EXPECT_EQ(ProgressCopyName("P", nullptr), "");
}

TEST(ProgressCopyNameTest, AStemLongerThan160CharactersGivesNoCopy) {
    EXPECT_EQ(ProgressCopyName(std::string(160, 'a').c_str(), "x.tsf"), std::string(160, 'a') + "_x.tsf");
    EXPECT_EQ(ProgressCopyName(std::string(161, 'a').c_str(), "x.tsf"), "");
    // 53 upper-case letters make 159 characters, 54 make 162.
    EXPECT_NE(ProgressCopyName(std::string(53, 'A').c_str(), "x.tsf"), "");
    EXPECT_EQ(ProgressCopyName(std::string(54, 'A').c_str(), "x.tsf"), "");
}

std::string Folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = platform::AsciiLower(c);
    return out;
}

// Random names and their letter-case variants: two different names never share a file on the
// case-insensitive file layer, and no name holds a path separator.
TEST(ProgressCopyNameTest, DifferentNamesNeverCollideAfterCaseFolding) {
    SeedRandom(1234);
    std::map<std::string, std::string> byFolded;
    const std::string alphabet = "aAbBzZ09-_./\\%% \x7F\xC0\xE0\xFF";
    for (int round = 0; round < 3000; ++round) {
        std::string name;
        const int length = NextRandom() % 6;
        for (int i = 0; i < length; ++i) {
            if (NextRandom() % 2 == 0) {
                name += alphabet[static_cast<size_t>(NextRandom()) % alphabet.size()];
            } else {
                name += static_cast<char>(1 + NextRandom() % 255);
            }
        }
        std::string upper = name;
        for (char& c : upper) c = platform::AsciiUpper(c);
        for (const std::string& variant : {name, upper, Folded(name)}) {
            const std::string copy = ProgressCopyName(variant.c_str(), "nemo.tsf");
            ASSERT_FALSE(copy.empty());
            ASSERT_EQ(copy.find_first_of("/\\"), std::string::npos) << copy;
            const auto [it, inserted] = byFolded.emplace(Folded(copy), variant);
            ASSERT_TRUE(inserted || it->second == variant) << "\"" << variant << "\" and \"" << it->second << "\"";
        }
    }
}

}  // namespace
