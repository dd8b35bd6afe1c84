// The mini-game data-file reader (a word, then "a;b;" pairs read as the C "%i;%i;" conversion
// reads them, with words of at most 99 bytes and numbers that saturate) and the counter text
// formatter.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/random.h"
#include "fixtures/minigame_data_file.h"
#include "minigame_env.h"
#include "minigames/minigame_data_file.h"
#include "platform/cp1251.h"

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// The word and the pairs after it.
struct Read {
    // False when the text holds no word of at most 99 bytes.
    bool wordRead = false;
    std::string word;
    Pairs pairs;
};

// Pairs are read only after a word has been read.
Read ReadAll(const std::string& text) {
    MinigameDataFile file(text.data(), text.size());
    Read out;
    out.wordRead = file.ReadWord(out.word);
    if (out.wordRead) out.pairs = file.ReadPairs();
    return out;
}

TEST(MinigameDataFileTest, TheReaderTable) {
    struct Case {
        const char* name;
        std::string text;
        bool wordRead;
        Pairs pairs;
    };
    // 99 bytes is the longest word accepted; a word of 100 bytes fails.
    const std::string word99(99, 'w');
    const std::string word100(100, 'w');
    // The fourth pair of this description has a non-numeric first item, so only the first three
    // pairs are read.
    mgfix::DataFileDesc three;
    three.word = "prefix";
    three.Pair(1, 1).Pair(2, 2).Pair(3, 3);
    three.pairs.emplace_back("x", "4");
    three.Pair(5, 5);
    mgfix::DataFileDesc lf;
    lf.word = "w";
    lf.lineEnd = "\n";
    lf.Pair(-1, 2).Pair(3, -4);
    // %i reads 0x as hex and a leading 0 as octal, and it skips blanks and line ends before a
    // number, so a pair may span lines. Reading stops at the first pair that converts nothing. A
    // pair that converts only its first number gives (a, 0): 08 reads 0 and then stops at 8, and
    // the next pair starts at 8. In 12;;5;6; the second ; fails both the second number and the
    // next pair. Out-of-range values clamp to INT32_MAX or INT32_MIN.
    const Case cases[] = {
        {"hex and octal", "img 0x1F;017;\n0X10;-010;", true, {{31, 15}, {16, -8}}},
        {"a pair split by a line end", "w 12;\r\n34;\r\n", true, {{12, 34}}},
        {"missing second number", "w 12;;5;6;", true, {{12, 0}}},
        {"missing second number at the end", "w 12;", true, {{12, 0}}},
        {"blank before a semicolon", "w 1;2;\n3 ;4;\n5;6;", true, {{1, 2}, {3, 0}}},
        {"malformed pair 3 gives pairs 0 to 2", three.Build(), true, {{1, 1}, {2, 2}, {3, 3}}},
        {"CR LF line ends", "w\r\n1;2;\r\n3;4;\r\n", true, {{1, 2}, {3, 4}}},
        {"LF line ends", lf.Build(), true, {{-1, 2}, {3, -4}}},
        {"a 99-byte word", word99 + " 1;2;", true, {{1, 2}}},
        {"a 100-byte word", word100 + " 1;2;", false, {}},
        {"huge numbers saturate", "w 99999999999;-99999999999;0xFFFFFFFF;2147483648;", true,
         {{INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}}},
        {"the int32 limits", "w 2147483647;-2147483648;", true, {{INT32_MAX, INT32_MIN}}},
        {"0x without digits is 0", "w 0x;5;", true, {{0, 5}}},
        {"signs", "w +7;-0x10;", true, {{7, -16}}},
        {"octal stops at 8", "w 08;3;", true, {{0, 0}, {8, 3}}},
        {"a sign alone stops", "w -;5;", true, {}},
        {"no number", "w ;1;2;", true, {}},
        {"an empty file", "", false, {}},
        {"blanks only", " \r\n\t ", false, {}},
        {"a word alone", "word", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadAll(c.text);
        EXPECT_EQ(read.wordRead, c.wordRead);
        EXPECT_EQ(read.pairs, c.pairs);
    }
    // A 99-byte word with nothing after it comes back whole.
    EXPECT_EQ(ReadAll(word99).word, word99);
}

TEST(MinigameDataFileTest, AWordPastTheLimitIsPassedOverAndTheReadingGoesOn) {
    const std::string text = std::string(150, 'a') + " next 1;2;";
    MinigameDataFile file(text.data(), text.size());
    std::string word = "old";
    // The 150-byte word fails and clears the output, but it is consumed, so the next read starts
    // at the following word.
    EXPECT_FALSE(file.ReadWord(word));
    EXPECT_TRUE(word.empty());
    EXPECT_TRUE(file.ReadWord(word));
    EXPECT_EQ(word, "next");
}

TEST(MinigameDataFileTest, APairReadCanKeepThePreviousNumbers) {
    const std::string text = "7; 8;9;";
    MinigameDataFile file(text.data(), text.size());
    int32_t a = 5;
    int32_t b = 6;
    EXPECT_EQ(file.ReadPair(a, b), 2);  // the blank before 8 is skipped
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    // At 9; the next %i meets the end of the text, so there is one conversion: a becomes 9 and b
    // keeps 8.
    EXPECT_EQ(file.ReadPair(a, b), 1);
    EXPECT_EQ(a, 9);
    EXPECT_EQ(b, 8);
    // ReadPairZeroed zeroes both outputs first, so a failed read leaves 0, 0.
    EXPECT_EQ(file.ReadPairZeroed(a, b), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// The reader against the C library's own "%i;%i;" on random texts of numbers, signs, prefixes,
// separators and blanks (short digit runs, so that no number overflows).
TEST(MinigameDataFileTest, PairsAgreeWithTheCConversion) {
    // Three semicolons and several blanks make separators common next to the number characters.
    static constexpr char kAlphabet[] = "0123456789xX+-;; ;\n\r\tab";
    SeedRandom(77);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int32_t length = RandomInt(40);
        int32_t run = 0;
        for (int32_t i = 0; i < length; ++i) {
            const char c = kAlphabet[RandomInt(static_cast<int32_t>(sizeof kAlphabet - 1))];
            // a, b, x and X count with the digits, so no run of up to 7 such characters can
            // overflow an int; characters past 7 in a run are dropped.
            const bool digit = std::strchr("0123456789abxX", c) != nullptr;
            run = digit ? run + 1 : 0;
            if (run > 7) continue;
            text.push_back(c);
        }
        MinigameDataFile file(text.data(), text.size());
        FILE* stream = fmemopen(text.data(), text.size(), "r");
        ASSERT_NE(stream, nullptr);
        for (int pair = 0; pair < 20; ++pair) {
            int a = 0;
            int b = 0;
            // An empty text is not passed to fscanf and counts as a failure; EOF (-1) from fscanf
            // also counts as no conversion.
            int expected = text.empty() ? -1 : std::fscanf(stream, "%i;%i;", &a, &b);
            if (expected < 0) expected = 0;
            int32_t ra = 0;
            int32_t rb = 0;
            const int32_t got = file.ReadPairZeroed(ra, rb);
            ASSERT_EQ(got, expected) << "text \"" << text << "\" pair " << pair;
            if (got > 0) {
                EXPECT_EQ(ra, a) << text;
                // With one conversion the zeroed reader leaves b at 0, the value b was given
                // before fscanf.
                EXPECT_EQ(rb, got == 2 ? b : 0) << text;
            }
            // A pair that converts nothing ends the comparison for this text, as it ends
            // ReadPairs.
            if (got == 0) break;
        }
        std::fclose(stream);
    }
}

class MinigameDataFileOnDiskTest : public MinigameTest {};

TEST_F(MinigameDataFileOnDiskTest, AFileIsReadThroughTheFileLayerAndAMissingOneReadsNothing) {
    mgfix::DataFileDesc desc;
    // Backslashes are part of a word.
    desc.word = "data\\puzzle\\piece";
    desc.Pair(3, 1).Pair(0x10, 8);
    // The file is written under a relative path and then opened under data with backslash
    // separators.
    WriteData("mg/puzzle.txt", desc.Build());
    MinigameDataFile file("data\\mg\\puzzle.txt");
    ASSERT_TRUE(file.IsOpen());
    std::string word;
    ASSERT_TRUE(file.ReadWord(word));
    EXPECT_EQ(word, desc.word);
    // 0x10 comes back as 16.
    EXPECT_EQ(file.ReadPairs(), (Pairs{{3, 1}, {16, 8}}));

    MinigameDataFile missing("data\\mg\\missing.txt");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.ReadWord(word));
    int32_t a = 4;
    int32_t b = 4;
    // A file that did not open reads no pair and leaves the outputs untouched.
    EXPECT_EQ(missing.ReadPair(a, b), 0);
    EXPECT_EQ(a, 4);
    MinigameDataFile none(nullptr);
    EXPECT_FALSE(none.IsOpen());
}

TEST(CounterTextTest, TheFormatterTable) {
    struct Case {
        const char* text;
        std::string expected;
    };
    // Only %i and %d take a value, in order, with flags 0, -, + and space and widths up to 99. %%
    // gives %, and # is accepted but has no effect. A third conversion and any unsupported one
    // (%s, %n, %f, %ld, a width of 200, a lone % at the end) are copied as written without using a
    // value; %5.2f %i shows this by giving 3.
    const Case cases[] = {
        {"%i of %i", "3 of 10"},
        {"%d/%d", "3/10"},
        {"%02d:%03i", "03:010"},
        {"[%-3i|%+d]", "[3  |+10]"},
        {"% i", " 3"},
        {"100%% %i", "100% 3"},
        {"%i %i %i", "3 10 %i"},
        {"%s%n%200i", "%s%n%200i"},
        {"%5.2f %i", "%5.2f 3"},
        {"%ld %i", "%ld 3"},
        {"%", "%"},
        {"end %", "end %"},
        {"%99i", std::string(98, ' ') + "3"},
        {"%#d", "3"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCounterText(c.text, 3, 10), c.expected) << c.text;
    EXPECT_EQ(FormatCounterText(nullptr, 1, 2), "");
    // The int32 limits print in full, with nothing between them.
    EXPECT_EQ(FormatCounterText("%i%i", INT32_MIN, INT32_MAX), "-21474836482147483647");
    static constexpr const auto& cyrillic = "Найдено %i из %i"_cp1251;
    static constexpr const auto& expected = "Найдено 3 из 10"_cp1251;
    // CP1251 bytes outside the conversions pass through unchanged.
    EXPECT_EQ(FormatCounterText(cyrillic, 3, 10), expected.str());
}

}  // namespace
