// Text fitting with a font of fixed-width characters: 10 pixels a character, 20 pixels high.

#include "flow/text_fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "flow/menu_panels.h"
#include "flow/screen_manager.h"
#include "scene/world_draw_services.h"

namespace {

// Every character measures 10 px, so a text's width is ten times its byte count. The height is the
// same for any text and can be set to zero, negative or NaN.
TextMeasure FixedFont(float height = 20.0f) {
    TextMeasure measure;
    measure.width = [](const char* text) { return 10.0f * static_cast<float>(std::strlen(text)); };
    measure.height = [height](const char*) { return height; };
    return measure;
}

using Lines = std::vector<std::string>;

// Worked rows: "abcdefghij" is 100 px, so a 50-px box gives 0.5, below the maximum 5. "   " is 30
// px in 100, giving 100/30 while the 20-px line allows 5. "  " puts a 20-px line in a 10-px box,
// giving 0.5. For " " the bounds 100 and 5 both exceed the maximum, so 2 wins.
TEST(TextFittingTest, LinesAndScaleFillTheBox) {
    struct Case {
        const char* text;
        float width, height, maxScale;
        Lines lines;
        float scale;
        const char* what;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"", 100, 100, 2.0f, {}, 2.0f, "an empty text"},
        {"a b", 0, 100, 2.0f, {}, 2.0f, "a zero width"},
        {"a b", 100, 0.00001f, 2.0f, {}, 2.0f, "a zero height"},
        {"a b", nan, 100, 2.0f, {}, 2.0f, "a width that is not a number"},
        {"abcdefghij", 50, 100, 5.0f, {"abcdefghij"}, 0.5f, "one long word shrinks to the width"},
        {"ab  cd", 1000, 20, 1.0f, {"ab cd"}, 1.0f, "two spaces give two words"},
        // No words: one line is counted for the scale, none is made.
        {"   ", 100, 100, 5.0f, {}, 100.0f / 30.0f, "spaces only: the width of the spaces"},
        {"  ", 1000, 10, 2.0f, {}, 0.5f, "spaces only: the line height"},
        {" ", 1000, 100, 2.0f, {}, 2.0f, "spaces only: the maximum scale"},
        {"aaaa bbbb cccc dddd",
         100,
         80,
         1.0f,
         {"aaaa ", "bbbb ", "cccc dddd"},
         1.0f,
         "three lines: sqrt(190 x 80 / (20 x 100)) rounds to 3"},
        {"aaaa bbbb cccc dddd",
         100,
         80,
         0.5f,
         {"aaaa ", "bbbb ", "cccc dddd"},
         0.5f,
         "a lower maximum scale"},
    };
    for (const Case& c : cases) {
        // The outputs start as a stale line and a negative scale. A row that expects no lines and
        // the maximum scale therefore shows that the call cleared the lines and wrote the scale.
        Lines lines = {"stale"};
        float scale = -1.0f;
        FitTextLines(c.text, &lines, &scale, FixedFont(), c.width, c.height, c.maxScale);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_NEAR(scale, c.scale, 1e-5) << c.what;
    }
}

TEST(TextFittingTest, AZeroLineHeightGivesTheWholeTextOnOneLineAtTheMaximumScale) {
    // Zero, negative and NaN line heights all take the same path. Worked spaces case: four spaces
    // are 40 px in a 20-px box, so 20/40 = 0.5, below the maximum 1.5.
    for (float height : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Lines lines;
        float scale = 0.0f;
        FitTextLines("one two three", &lines, &scale, FixedFont(height), 100, 100, 1.5f);
        EXPECT_EQ(lines, (Lines{"one two three"})) << height;
        EXPECT_FLOAT_EQ(scale, 1.5f) << height;
        // Spaces only: no line, and the width of the spaces still bounds the scale.
        FitTextLines("    ", &lines, &scale, FixedFont(height), 20, 100, 1.5f);
        EXPECT_TRUE(lines.empty()) << height;
        EXPECT_FLOAT_EQ(scale, 0.5f) << height;
    }
}

TEST(TextFittingTest, AWordWiderThanTwiceTheTargetOnAnEmptyLineGivesNoLine) {
    Lines lines;
    float scale = 0.0f;
    // Total 270 px: three lines of 90 px; the 190-px word cannot start the first line.
    FitTextLines("aaaaaaaaaaaaaaaaaa b c d e f", &lines, &scale, FixedFont(), 90, 60, 1.0f);
    // The long word is wider than twice the 90-px line, so no empty line is made ahead of it. The
    // first line starts with the word, and fewer than three lines come out.
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("aaaa", 0), 0u) << "the long word goes to the next line";
    // At the fitted scale each produced line, at 10 px per byte, stays within the 90-px box width.
    for (const std::string& line : lines)
        EXPECT_LE(10.0f * static_cast<float>(line.size()) * scale, 90.0f + 1e-3f);
}

// Each call has one of text, lines or scale null. Since none may touch the outputs, the seeded
// line and the scale 7 must survive all three calls.
TEST(TextFittingTest, NullArgumentsReturnAtOnce) {
    float scale = 7.0f;
    Lines lines = {"kept"};
    FitTextLines(nullptr, &lines, &scale, FixedFont(), 10, 10, 1.0f);
    FitTextLines("a", nullptr, &scale, FixedFont(), 10, 10, 1.0f);
    FitTextLines("a", &lines, nullptr, FixedFont(), 10, 10, 1.0f);
    EXPECT_EQ(lines, (Lines{"kept"}));
    EXPECT_FLOAT_EQ(scale, 7.0f);
}

// The manager measures through its font manager rather than a given TextMeasure. The outcome
// matches the zero-line-height rule: the whole text on one line at the maximum scale 3.
TEST(TextFittingTest, TheManagerMeasuresWithTheFontManager) {
    ScreenManager manager;
    Lines lines;
    float scale = 0.0f;
    // A font index without a font measures 0: the zero line height rule.
    EXPECT_EQ(manager.FitTextToBox("a b", &lines, &scale, 99, 100, 100, 3.0f), 0);
    EXPECT_EQ(lines, (Lines{"a b"}));
    EXPECT_FLOAT_EQ(scale, 3.0f);
}

TEST(TextFittingTest, TheWorldsBalloonsFitThroughTheManagerWhileItLives) {
    // The pointer is cleared first. The assertion inside then proves that constructing the manager
    // registers it, and the check after the block proves that destroying the manager clears it.
    // The saved value is restored for later tests.
    WorldDrawServices* const saved = g_WorldDrawServices;
    g_WorldDrawServices = nullptr;
    {
        ScreenManager manager;
        ASSERT_EQ(g_WorldDrawServices, &manager);
        Lines lines;
        float scale = 0.0f;
        // The manager's zero line height rule, not the neutral answer.
        EXPECT_EQ(FitWorldText("", &lines, &scale, 99, 100, 100, 3.0f), 0);
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(WorldProcessCount(), 0);
    }
    EXPECT_EQ(g_WorldDrawServices, nullptr);
    g_WorldDrawServices = saved;
}

}  // namespace

namespace {

// Worked rows with 24-px lines: three lines in 60 px get 20 px each, giving 20/24. A 260-px line
// in 200 px gives 200/260, which is smaller, so width wins. One 20-px line allows 10 and 2.5, yet
// the expected scale is 1.
TEST(CaptionScaleTest, LinesShareTheLabelHeightAndTheWidestLineFitsItsWidth) {
    TextMeasure measure;
    measure.width = [](const char* text) { return 10.0f * static_cast<float>(std::strlen(text)); };
    measure.height = [](const char*) { return 24.0f; };
    struct Case {
        std::vector<std::string> lines;
        float width;
        float height;
        float scale;
    };
    const Case cases[] = {
        {{"ab", "cd", "ef"}, 200, 60, 20.0f / 24.0f},
        {{"ab", "abcdefghijklmnopqrstuvwxyz", "ef"}, 200, 60, 200.0f / 260.0f},
        {{"ab"}, 200, 60, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FitCaptionScale(c.lines, c.width, c.height, measure), c.scale, 1e-5);
}

}  // namespace
