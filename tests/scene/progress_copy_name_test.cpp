/*
 * Checks how a progress copy's file name is built from a profile name and a level path.
 * ProgressCopyName keeps the path's last component and puts the profile before it with an
 * underscore. It percent-escapes only the profile bytes a file name cannot hold, plus '%', and
 * gives an empty name when there is no usable component or the stem is too long.
 * ProgressCopiesCollide is checked against ASCII case folding, and a seeded random sweep shows
 * that two profiles share a copy file exactly when they fold alike.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "core/random.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "scene/progress_copy_name.h"

namespace {

// Each row gives the name ProgressCopyName must return and the one LegacyProgressCopyName must
// return; an empty expected name means no copy. The rows show the legacy form also escaping
// capitals, spaces, Cyrillic bytes and leading dots.
TEST(ProgressCopyNameTest, Examples) {
    struct Case {
        std::string profile;
        const char* path;
        std::string expected;
        std::string legacy;  // the name earlier versions gave the copy
    };
    // The _cp1251 literal gives the Cyrillic text as single-byte code-page bytes, the form the
    // builders take and return, so the comparisons are byte for byte.
    const std::string unnamed = "Без названия.lvl"_cp1251.str();
    const std::string unnamedPath = "data\\" + unnamed;
    const std::string ivan = "Иван"_cp1251.str();
    // Either separator ends a directory, so "data/sub\\hall.lvl" keeps only "hall.lvl". The
    // profiles "." and ".." are escaped whole while "..." is not, and a path ending in a
    // separator, ".", ".." or nothing gives no copy.
    const Case cases[] = {
        {"P", "nemo.tsf", "P_nemo.tsf", "%50_nemo.tsf"},
        {"Anna", "nemo.tsf", "Anna_nemo.tsf", "%41nna_nemo.tsf"},
        {ivan, "nemo.tsf", ivan + "_nemo.tsf", "%C8%E2%E0%ED_nemo.tsf"},
        {"a b", "hall.lvl", "a b_hall.lvl", "a%20b_hall.lvl"},
        {"anna-2", "data/sub\\hall.lvl", "anna-2_hall.lvl", "anna-2_hall.lvl"},
        {"P", unnamedPath.c_str(), "P_" + unnamed, "%50_" + unnamed},
        // Only what a file name cannot hold, and the escape sign itself, is escaped.
        {"../x", "nemo.tsf", "..%2Fx_nemo.tsf", "%2E%2E%2Fx_nemo.tsf"},
        {"a\\b:c%d", "nemo.tsf", "a%5Cb%3Ac%25d_nemo.tsf", "a%5Cb%3Ac%25d_nemo.tsf"},
        {"tab\t\x7F", "nemo.tsf", "tab%09%7F_nemo.tsf", "tab%09%7F_nemo.tsf"},
        {".", "nemo.tsf", "%2E_nemo.tsf", "%2E_nemo.tsf"},
        {"..", "nemo.tsf", "%2E%2E_nemo.tsf", "%2E%2E_nemo.tsf"},
        {"...", "nemo.tsf", "..._nemo.tsf", "%2E%2E%2E_nemo.tsf"},
        {"", "nemo.tsf", "_nemo.tsf", "_nemo.tsf"},
        {"P", "data\\", "", ""},
        {"P", "data\\.", "", ""},
        {"P", "data/..", "", ""},
        {"P", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressCopyName(c.profile.c_str(), c.path), c.expected) << c.profile << " " << c.path;
        EXPECT_EQ(LegacyProgressCopyName(c.profile.c_str(), c.path), c.legacy) << c.profile << " " << c.path;
    }
    // A null profile acts as the empty one; a null path gives no copy, as an empty path does.
    EXPECT_EQ(ProgressCopyName(nullptr, "nemo.tsf"), "_nemo.tsf");
    EXPECT_EQ(ProgressCopyName("P", nullptr), "");
}

// The limit counts the escaped stem: 160 plain bytes pass and 161 fail, while each escaped byte
// costs three characters.
TEST(ProgressCopyNameTest, AStemLongerThan160CharactersGivesNoCopy) {
    struct Case {
        std::string profile;
        bool copy;
    };
    const Case cases[] = {
        {std::string(160, 'a'), true},
        {std::string(161, 'a'), false},
        // Capitals, spaces and Cyrillic letters stand for themselves.
        {std::string(160, 'A'), true},
        {std::string(160, ' '), true},
        {std::string(160, '\xC0'), true},
        // 53 escaped bytes make 159 characters, 54 make 162.
        {std::string(53, ':'), true},
        {std::string(54, ':'), false},
    };
    for (const Case& c : cases) {
        const std::string copy = ProgressCopyName(c.profile.c_str(), "x.tsf");
        EXPECT_EQ(!copy.empty(), c.copy) << c.profile.size() << " x " << static_cast<int>(c.profile[0]);
        if (c.copy) {
            // Whenever a copy is made, it is ProgressStem's result, an underscore and the file
            // name.
            EXPECT_EQ(copy, ProgressStem(c.profile.c_str()) + "_x.tsf");
        }
    }
}

// Worked case: "a:b" gives the stem "a%3Ab", but the profile "a%3Ab" has its own '%' escaped,
// giving "a%253Ab", so the two never share a file; "a%3ab" works the same way.
TEST(ProgressCopyNameTest, CopiesCollideForNamesAlikeButForAsciiLetterCase) {
    struct Case {
        std::string a;
        std::string b;
        bool collide;
    };
    const Case cases[] = {
        {"Anna", "anna", true},
        {"Anna", "ANNA", true},
        {"a:b", "A:B", true},
        {"Anna", "Anna", true},
        {"Anna", "Anna ", false},
        {"a:b", "a%3Ab", false},
        {"a:b", "a%3ab", false},
        // The file layer folds ASCII letters only.
        {"Иван"_cp1251.str(), "иван"_cp1251.str(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressCopiesCollide(c.a.c_str(), c.b.c_str()), c.collide) << c.a << " " << c.b;
        EXPECT_EQ(ProgressCopiesCollide(c.b.c_str(), c.a.c_str()), c.collide) << c.b << " " << c.a;
    }
}

std::string Folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) c = platform::AsciiLower(c);
    return out;
}

// Random names and their letter-case variants: two names share a file on the case-insensitive
// file layer exactly when they are alike but for ASCII letter case, and no copy name holds a
// path separator, a colon or a control byte.
TEST(ProgressCopyNameTest, OnlyNamesAlikeButForLetterCaseShareAFile) {
    SeedRandom(1234);
    std::map<std::string, std::string> byFolded;
    // The alphabet has both letter cases, separators, '%' (twice, so it is drawn more often), ':',
    // space, DEL and high bytes. Half the bytes come from it and the rest from 1 to 255, never 0,
    // so c_str never cuts a name short.
    const std::string alphabet = "aAbBzZ09-_./\\%%: \x7F\xC0\xE0\xFF";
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
            for (const char c : copy) {
                ASSERT_TRUE(c != '/' && c != '\\' && c != ':' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
                    << copy;
            }
            // emplace keeps the first profile seen for a folded copy name. Any later profile that
            // reaches the same folded name must fold to that same profile, or two different
            // profiles would share one file on the case-insensitive layer.
            const auto it = byFolded.emplace(Folded(copy), Folded(variant)).first;
            ASSERT_EQ(it->second, Folded(variant)) << "\"" << variant << "\" and \"" << it->second << "\"";
            ASSERT_TRUE(ProgressCopiesCollide(variant.c_str(), name.c_str()));
        }
    }
}

}  // namespace
