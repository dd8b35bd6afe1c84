/*
 * Tests platform::ReadProfileString by writing each case's text to a fresh temporary file and
 * reading one key back. The table covers line endings, case-insensitive section and key names,
 * trimmed blanks, quotes, duplicate keys, keys outside the asked section, the 255-character cut
 * and null arguments. A missing file and a directory path both read as empty text.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/temp_dir.h"

namespace {

// Each call makes its own TempDir, so no case sees another case's file.
std::string Read(const std::string& content, const char* section, const char* key) {
    TempDir dir;
    const std::string path = dir.Write("t.ini", content).string();
    return platform::ReadProfileString(path, section, key);
}

TEST(ReadProfileString, Rules) {
    struct Case {
        const char* what;
        std::string content;
        const char* section;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "[S]\nk=v\n", "S", "k", "v"},
        {"crlf", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "w"},
        {"lone cr", "[S]\rk=v\rj=w", "S", "j", "w"},
        {"no final newline", "[S]\nk=last", "S", "k", "last"},
        {"bom", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        {"case of section and key", "[Options]\nMusic Delay Min=3\n", "OPTIONS", "music delay min", "3"},
        {"blanks around", "  [ S ]  \n\t k \t=\t v w \t\n", "S", "k", "v w"},
        {"double quotes", "[S]\nk=\" spaced \"\n", "S", "k", " spaced "},
        {"single quotes", "[S]\nk='q'\n", "S", "k", "q"},
        {"unmatched quote kept", "[S]\nk=\"q'\n", "S", "k", "\"q'"},
        {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
        {"empty value", "[S]\nk=\nj=1\n", "S", "k", ""},
        {"key without equals", "[S]\nk\nk=2\n", "S", "k", ""},
        {"first key wins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        {"other section", "[T]\nk=1\n[S]\nk=2\n", "S", "k", "2"},
        {"key before any section", "k=1\n[S]\nj=2\n", "S", "k", ""},
        {"comment", "[S]\n;k=1\n", "S", ";k", ""},
        {"equals in value", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"missing section", "[S]\nk=1\n", "X", "k", ""},
        {"cut at 255", "[S]\nk=" + std::string(300, 'z') + "\n", "S", "k", std::string(255, 'z')},
        {"null key", "[S]\nk=1\n", "S", nullptr, ""},
        {"null section", "[S]\nk=1\n", nullptr, "k", ""},
        {"windows-1251 bytes", "[S]\nk=\xCF\xF0\xE8\n", "S", "k", "\xCF\xF0\xE8"},
    };
    // The case's name follows the check, so a failure names the rule that broke. EXPECT_EQ keeps
    // the loop going, so one bad case does not hide the later ones.
    for (const Case& c : cases) EXPECT_EQ(Read(c.content, c.section, c.key), c.expected) << c.what;
}

TEST(ReadProfileString, MissingFileGivesEmptyText) {
    TempDir dir;
    EXPECT_EQ(platform::ReadProfileString((dir.Path() / "none.ini").string(), "S", "k"), "");
    // dir.Str() is the directory itself: the path exists but is no file, and it must read as empty
    // too.
    EXPECT_EQ(platform::ReadProfileString(dir.Str(), "S", "k"), "");
}

}  // namespace
