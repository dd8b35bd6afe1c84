// The letter: pages laid out over many seeds (rows, order, widths, centring, filler sides), drags
// that find a line or fail, the row kept under vertical moves, found lines that stop a drag, the
// hint, the counter and the win.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board_env.h"
#include "core/random.h"
#include "minigames/letter_minigame.h"
#include "minigames/minigame_factory.h"
#include "platform/cp1251.h"

namespace {

// The name given both to CreateMinigame and to the LetterMinigame constructor. The factory test
// shows that this name yields a LetterMinigame.
static constexpr const auto& kLetter = "Мушкетеры. Написать письмо"_cp1251;
// The seven lines become texts 196 to 202 in SetUp. They mix ASCII and Windows-1251 letters so
// that both glyph widths appear on the page. kLine3 mixes the two alphabets within one line, which
// lets the case test check that only the ASCII part is upper-cased.
static constexpr const auto& kLine0 = "Dear friend,"_cp1251;
static constexpr const auto& kLine1 = "мой друг"_cp1251;
static constexpr const auto& kLine2 = "ab cd"_cp1251;
static constexpr const auto& kLine3 = "письмо Tebe"_cp1251;
static constexpr const auto& kLine4 = "x y z"_cp1251;
static constexpr const auto& kLine5 = "Атос"_cp1251;
static constexpr const auto& kLine6 = "the end."_cp1251;
// kFiller is loaded as text 195. kFillerUpper is the form its letters take on the page, because
// only ASCII letters are upper-cased, and the layout test checks every filler tile against it.
static constexpr const auto& kFiller = "qwertyйцукен"_cp1251;
static constexpr const auto& kFillerUpper = "QWERTYйцукен"_cp1251;

using Letter = Probe<LetterMinigame>;

// Letters of the fixture font: ASCII 10 pixels wide, Windows-1251 letters (from 0xC0) 14.
constexpr float kAsciiWidth = 10.0f;
// Matches UseLetterFonts, which gives every glyph from 0xC0 to 255 a width and advance of 14 and
// leaves the rest at the uniform 10.
constexpr float kCyrillicWidth = 14.0f;

// Upper-cases only the bytes 'a' to 'z' and leaves Windows-1251 letters untouched, so "письмо
// Tebe" becomes "письмо TEBE", the form the game is expected to show.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

class LetterTest : public BoardTest {
  protected:
    // Fonts come first, then the texts. Text 194 is the counter format, 195 is the filler and 196
    // onward are the lines, matching the lineTextIds the factory test expects.
    void SetUp() override {
        BoardTest::SetUp();
        UseLetterFonts(20);
        AddText(194, "%i / %i");
        AddText(195, kFiller.str());
        const std::string lines[] = {kLine0.str(), kLine1.str(), kLine2.str(), kLine3.str(),
                                     kLine4.str(), kLine5.str(), kLine6.str()};
        // The order is significant: LineAt numbers the lines in page order, and the layout test
        // expects line n to be the n-th line found from the top.
        for (int32_t i = 0; i < 7; ++i) AddText(196 + i, lines[i]);
    }

    // Fonts 0 to 4 of the fixture widths and the line height.
    void UseLetterFonts(int32_t lineHeight) {
        // DeleteAll runs first so the fonts are again numbered 0 to 4, which the ASSERT below
        // checks; the wide-line test calls this helper a second time.
        FontManager& fonts = g_Application->GetFontManager();
        fonts.DeleteAll();
        // The uniform width of 10 serves ASCII; lineHeight sets the glyph height, and the
        // wide-line test passes 70 to halve the letters.
        FontFileBuilder font = FontFileBuilder::Uniform("letter_font.png", 10, lineHeight);
        for (int code = 0xC0; code < 256; ++code) font.Glyph(code).b = font.Glyph(code).advance = 14;
        WriteData("letter_font.dat", font.Build());
        // The texture holds 16 columns of 14-pixel cells and 14 rows of lineHeight, all white.
        WritePng("letter_font_mm00.png", texfix::Picture(16 * 14, 14 * lineHeight, 0xFFFFFFFFu));
        // A failing ASSERT here returns only from this helper, not from the test that called it.
        for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(fonts.AddFontFile(nullptr, "letter_font.dat"), i);
    }

    // The row of the n-th line and the index of its first tile.
    static std::pair<int32_t, int32_t> LineAt(const LetterMinigame& game, int32_t n) {
        // Only a line's first tile carries a positive lineLength (the layout test asserts at most
        // one such tile per row), so counting those tiles numbers the lines in page order. If
        // there are fewer than n+1 lines, the result is {-1, -1}.
        int32_t seen = 0;
        for (size_t r = 0; r < game.rows.size(); ++r) {
            const auto& tiles = game.rows[r]->tiles;
            for (size_t t = 0; t < tiles.size(); ++t) {
                if (tiles[t]->lineLength <= 0) continue;
                if (seen++ == n) return {static_cast<int32_t>(r), static_cast<int32_t>(t)};
            }
        }
        return {-1, -1};
    }
    static const LetterTile& Tile(const LetterMinigame& game, int32_t row, int32_t index) {
        return *game.rows[static_cast<size_t>(row)]->tiles[static_cast<size_t>(index)];
    }
    // The screen point in the middle of a tile (`rowShift` rows lower).
    static std::pair<int32_t, int32_t> At(const LetterMinigame& game, int32_t row, int32_t index,
                                          int32_t rowShift = 0) {
        // Aims at the horizontal middle of the tile and 10 pixels below its top. Rows are 35 apart
        // (the layout test checks y = 52 + 35r), so each step of rowShift lands one row lower. For
        // example, a tile in row 2 has its top at 122, so the point is OriginY()+132, and a
        // rowShift of 2 makes it +202.
        const LetterTile& tile = Tile(game, row, index);
        return {
            static_cast<int32_t>(OriginX() + tile.position.x + tile.width / 2.0f),
            static_cast<int32_t>(OriginY() + tile.position.y + 10.0f + 35.0f * static_cast<float>(rowShift))};
    }
    // Press on one tile, move to another (in a row `rowShift` lower), release there.
    static void Drag(Letter& game, int32_t row, int32_t from, int32_t to, int32_t rowShift = 0,
                     int32_t button = 0) {
        // The press always uses button 0, and only the release uses the given button, so the
        // right-release test sends 2 there alone.
        const auto [x0, y0] = At(game, row, from);
        // PlaceCursor takes coordinates relative to the board origin, hence the subtraction.
        PlaceCursor(static_cast<float>(x0) - OriginX(), static_cast<float>(y0) - OriginY());
        game.OnMouseDown(x0, y0, 0, nullptr, nullptr);
        const auto [x1, y1] = At(game, row, to, rowShift);
        game.OnMouseMove(x1, y1);
        game.OnMouseUp(x1, y1, button);
    }
    // The n-th line counts as found when each of its lineLength tiles, starting at its first tile,
    // has unfound equal to 0.
    static bool LineFound(const LetterMinigame& game, int32_t n) {
        const auto [row, start] = LineAt(game, n);
        const int32_t length = Tile(game, row, start).lineLength;
        for (int32_t k = start; k < start + length; ++k) {
            if (Tile(game, row, k).unfound != 0) return false;
        }
        return true;
    }
};

TEST_F(LetterTest, TheFactoryMakesItWithSevenLineTextsAndFourImages) {
    auto game = CreateMinigame(kLetter);
    auto* letter = dynamic_cast<LetterMinigame*>(game.get());
    ASSERT_NE(letter, nullptr);
    EXPECT_FLOAT_EQ(letter->hintPeriod, 30.0f);
    EXPECT_EQ(letter->rulesShown, 1);
    EXPECT_EQ(letter->rulesTextId, 192);
    EXPECT_EQ(letter->winTextId, 193);
    EXPECT_EQ(letter->lineTextIds, (std::vector<int32_t>{196, 197, 198, 199, 200, 201, 202}));
    // Four images are expected: index 3 has a texture and index 4 does not.
    EXPECT_GE(letter->GetTextureId(3), 0);
    EXPECT_EQ(letter->GetTextureId(4), -1);
}

TEST_F(LetterTest, EveryPageHasTheSevenLinesInOrderAndThreeFillerRowsAllCentredAndNarrow) {
    const std::string lines[] = {kLine0.str(), kLine1.str(), kLine2.str(), kLine3.str(),
                                 kLine4.str(), kLine5.str(), kLine6.str()};
    const std::string filler = kFillerUpper.str();
    LetterMinigame game(kLetter);
    // Filler amounts and sides are random, so 200 seeds are needed to cover many layouts.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SeedRandom(seed);
        game.Restart();
        // Ten rows are expected: the seven lines plus three rows of filler only.
        ASSERT_EQ(game.rows.size(), 10u);
        int32_t line = 0;
        int32_t fillerRows = 0;
        for (size_t r = 0; r < 10; ++r) {
            const auto& tiles = game.rows[r]->tiles;
            ASSERT_FALSE(tiles.empty());
            std::string text;
            float width = 0.0f;
            int32_t start = -1;
            for (size_t t = 0; t < tiles.size(); ++t) {
                // Each tile holds one character followed by a terminator, which the next check
                // confirms.
                text += tiles[t]->text[0];
                EXPECT_EQ(tiles[t]->text[1], '\0');
                // The row width is the tile widths plus an 8-pixel gap between neighbours, so "ab"
                // measures 10 + 8 + 10 = 28.
                width += tiles[t]->width + (t > 0 ? 8.0f : 0.0f);
                EXPECT_FLOAT_EQ(tiles[t]->position.y, 52.0f + 35.0f * static_cast<float>(r));
                // The cast to unsigned char is needed because char may be signed, and a byte of
                // 0xC0 or above would otherwise compare as negative.
                EXPECT_FLOAT_EQ(tiles[t]->width, static_cast<unsigned char>(tiles[t]->text[0]) >= 0xC0
                                                     ? kCyrillicWidth
                                                     : kAsciiWidth);
                if (tiles[t]->lineLength > 0) {
                    ASSERT_EQ(start, -1);
                    start = static_cast<int32_t>(t);
                }
            }
            // The page spans x from 120 to 637, which is 517 wide.
            EXPECT_LT(width, 517.0f) << seed << " row " << r;
            const LetterTile& last = *tiles.back();
            // Centring means the gap from 120 to the first tile equals the gap from the last
            // tile's right edge to 637.
            EXPECT_NEAR(tiles.front()->position.x - 120.0f, 637.0f - (last.position.x + last.width), 1e-3f);
            // The row's filler letters follow the filler text (wrapping).
            std::string rest = text;
            if (start >= 0) {
                ASSERT_LT(line, 7);
                const std::string expected = Upper(lines[line]);
                ASSERT_EQ(tiles[static_cast<size_t>(start)]->lineLength,
                          static_cast<int32_t>(expected.size()));
                EXPECT_EQ(text.substr(static_cast<size_t>(start), expected.size()), expected) << seed;
                // Once the line is removed, only filler letters remain to be checked.
                rest.erase(static_cast<size_t>(start), expected.size());
                ++line;
            } else {
                ++fillerRows;
            }
            // Only membership in the upper-cased filler is checked here, not the order of the
            // letters.
            for (char c : rest) EXPECT_NE(filler.find(c), std::string::npos) << seed;
            // One more filler letter would not fit.
            EXPECT_GE(width + 8.0f + kCyrillicWidth, 517.0f - 4.0f) << seed << " row " << r;
        }
        // Each line appears exactly once and in text order, and the filler-only rows make up the
        // remaining three.
        EXPECT_EQ(line, 7);
        EXPECT_EQ(fillerRows, 3);
    }
}

TEST_F(LetterTest, FillerGoesToTheFrontTwoInThreeOnOddRowsAndToTheBackOnEvenRows) {
    LetterMinigame game(kLetter);
    int32_t front[2] = {0, 0};
    int32_t total[2] = {0, 0};
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SeedRandom(seed);
        game.Restart();
        for (size_t r = 0; r < 10; ++r) {
            const auto& tiles = game.rows[r]->tiles;
            for (size_t t = 0; t < tiles.size(); ++t) {
                if (tiles[t]->lineLength <= 0) continue;
                // t is the number of filler tiles in front of the line, and the row size minus
                // lineLength is all of the row's filler. A row of 12 tiles with a 5-letter line at
                // index 4 adds 4 to front and 7 to total. Rows of filler only contribute nothing.
                front[r % 2] += static_cast<int32_t>(t);
                total[r % 2] += static_cast<int32_t>(tiles.size()) - tiles[t]->lineLength;
            }
        }
    }
    // Index 0 collects rows with an even zero-based index and index 1 those with an odd one, so it
    // is rows 1, 3, 5 and so on that should have two thirds of their filler in front.
    const double evenFront = static_cast<double>(front[0]) / total[0];
    const double oddFront = static_cast<double>(front[1]) / total[1];
    EXPECT_NEAR(oddFront, 2.0 / 3.0, 0.05);
    EXPECT_NEAR(evenFront, 1.0 / 3.0, 0.05);
}

TEST_F(LetterTest, ReleasingOnTheLastLetterFindsTheLineAndOneShortOrBeyondFails) {
    struct Case {
        const char* what;
        int32_t from;  // offset from the line's first letter
        int32_t to;    // offset of the release from the first letter, past the line's length
        bool found;
    };
    // A "to" of 0 releases on the line's last letter. Starting on the second letter fails even
    // when the release lands on the last letter.
    const Case cases[] = {
        {"first to last", 0, 0, true},   {"one short", 0, -1, false},           {"one beyond", 0, 1, false},
        {"second to last", 1, 0, false}, {"second to one beyond", 1, 1, false},
    };
    for (const Case& c : cases) {
        // Reseeding before each case rebuilds the same page, so every case picks the same line.
        SeedRandom(7);
        Letter game(kLetter);
        Run(game);
        // A line with a filler letter after it.
        int32_t n = 0;
        // This picks a line with a tile after it in the same row, so that "one beyond" releases
        // over a real letter.
        for (; n < 7; ++n) {
            const auto [row, start] = LineAt(game, n);
            if (start + Tile(game, row, start).lineLength <
                static_cast<int32_t>(game.rows[static_cast<size_t>(row)]->tiles.size()))
                break;
        }
        ASSERT_LT(n, 7);
        const auto [row, start] = LineAt(game, n);
        const int32_t length = Tile(game, row, start).lineLength;
        // Clearing the sounds here makes the front entry the click of the press.
        game.sounds.clear();
        Drag(game, row, start + c.from, start + length - 1 + c.to);
        EXPECT_EQ(LineFound(game, n), c.found) << c.what;
        EXPECT_EQ(game.sounds.front().sound, kSoundMgClick) << c.what;
        EXPECT_EQ(game.sounds.back().sound, c.found ? kSoundMgMisc : kSoundMgSoupFail) << c.what;
        // The selection is cleared after every release, whether or not a line was found.
        EXPECT_EQ(game.selectionStart, -1);
        EXPECT_EQ(game.selectionLength, 0);
        EXPECT_EQ(EffectCount() > 0, c.found) << c.what;
        // The world outlives each game, so the effects are cleared to keep the next case's count
        // honest.
        world.ClearEffects();
    }
}

TEST_F(LetterTest, VerticalMovesKeepTheRowAndLeftOfTheStartKeepsOneLetter) {
    SeedRandom(11);
    Letter game(kLetter);
    Run(game);
    const auto [row, start] = LineAt(game, 4);
    const int32_t length = Tile(game, row, start).lineLength;
    const auto [x0, y0] = At(game, row, start);
    game.OnMouseDown(x0, y0, 0, nullptr, nullptr);
    ASSERT_EQ(game.selectionRow, row);
    // Shifts of -3, 2 and 6 move the pointer off the row, some of them even off the page, yet the
    // selection stays on the pressed row. Pointing at start+2 covers start, start+1 and start+2, a
    // length of 3.
    for (int32_t shift : {-3, 2, 6}) {
        const auto [x, y] = At(game, row, start + 2, shift);
        game.OnMouseMove(x, y);
        EXPECT_EQ(game.selectionRow, row);
        EXPECT_EQ(game.selectionLength, 3) << shift;
    }
    // Left of the start, the selection does not extend leftward; it shrinks to the pressed letter
    // alone.
    game.OnMouseMove(static_cast<int32_t>(OriginX()) + 5, y0);
    EXPECT_EQ(game.selectionLength, 1);
    // Beyond the row's end: to its last letter.
    game.OnMouseMove(static_cast<int32_t>(OriginX()) + 790, y0);
    // Past the row's end, the selection runs to the last tile, so a 12-tile row with start 3 gives
    // 9.
    EXPECT_EQ(game.selectionLength,
              static_cast<int32_t>(game.rows[static_cast<size_t>(row)]->tiles.size()) - start);
    // Released over the last letter but a row lower: the line is found all the same.
    const auto [x1, y1] = At(game, row, start + length - 1, 2);
    game.OnMouseMove(x1, y1);
    game.OnMouseUp(x1, y1, 0);
    EXPECT_TRUE(LineFound(game, 4));
}

TEST_F(LetterTest, ADragStopsBeforeAFoundLineAndItsLettersStartNothing) {
    SeedRandom(5);
    Letter game(kLetter);
    Run(game);
    // A line with filler in front of it.
    int32_t n = 0;
    // The loop has an empty body; it stops at the first line that does not begin at tile 0.
    for (; n < 7 && LineAt(game, n).second == 0; ++n) {
    }
    ASSERT_LT(n, 7);
    const auto [row, start] = LineAt(game, n);
    const int32_t length = Tile(game, row, start).lineLength;
    Drag(game, row, start, start + length - 1);
    ASSERT_TRUE(LineFound(game, n));
    game.sounds.clear();
    // The press lands on filler tile 0 and the drag runs into the found line, which stops the
    // selection at start, covering tiles 0 to start-1. Those tiles do not form a line, so the
    // release fails.
    const auto [x0, y0] = At(game, row, 0);
    game.OnMouseDown(x0, y0, 0, nullptr, nullptr);
    const auto [x1, y1] = At(game, row, start + length - 1);
    game.OnMouseMove(x1, y1);
    EXPECT_EQ(game.selectionLength, start);
    game.OnMouseUp(x1, y1, 0);
    EXPECT_EQ(game.sounds.back().sound, kSoundMgSoupFail);
    game.sounds.clear();
    // Pressing on a letter of a found line starts no selection and makes no click.
    const auto [x2, y2] = At(game, row, start + 1);
    game.OnMouseDown(x2, y2, 0, nullptr, nullptr);
    EXPECT_EQ(game.selectionStart, -1);
    EXPECT_TRUE(game.sounds.empty());
}

TEST_F(LetterTest, ARightReleaseCancelsSilentlyAndAPressBesideTheLettersStartsNothing) {
    SeedRandom(3);
    Letter game(kLetter);
    Run(game);
    const auto [row, start] = LineAt(game, 0);
    const int32_t length = Tile(game, row, start).lineLength;
    game.sounds.clear();
    // The release uses button 2, after a press that used button 0.
    Drag(game, row, start, start + length - 1, 0, 2);
    EXPECT_FALSE(LineFound(game, 0));
    // Only the fail and success sounds are counted, because the press click may still play.
    EXPECT_EQ(Count(game, kSoundMgSoupFail) + Count(game, kSoundMgMisc), 0);
    EXPECT_EQ(game.selectionStart, -1);
    game.sounds.clear();
    // Above the page, below it, left of every row.
    game.OnMouseDown(static_cast<int32_t>(OriginX()) + 300, static_cast<int32_t>(OriginY()) + 40, 0, nullptr,
                     nullptr);
    // Row 9 spans 367 to 402, so y 403 is just below the page. y 40, above, lies over row 0's top
    // at 52, and x 20 lies left of the page edge at 120.
    game.OnMouseDown(static_cast<int32_t>(OriginX()) + 300, static_cast<int32_t>(OriginY()) + 403, 0, nullptr,
                     nullptr);
    game.OnMouseDown(static_cast<int32_t>(OriginX()) + 20, static_cast<int32_t>(OriginY()) + 60, 0, nullptr,
                     nullptr);
    EXPECT_EQ(game.selectionStart, -1);
    EXPECT_TRUE(game.sounds.empty());
}

TEST_F(LetterTest, TheHintFindsTheTopmostLineAndNothingOnceAllAreFound) {
    SeedRandom(9);
    Letter game(kLetter);
    Run(game);
    const auto [row, start] = LineAt(game, 1);
    Drag(game, row, start, start + Tile(game, row, start).lineLength - 1);
    ASSERT_TRUE(LineFound(game, 1));
    // Each hint finds the topmost line not yet found (0, then 2, then 3). The cooldown is zeroed
    // before each hint so that none is refused.
    for (int32_t n : {0, 2, 3}) {
        game.hintCooldown = 0.0f;
        game.sounds.clear();
        game.UseHint();
        EXPECT_TRUE(LineFound(game, n)) << n;
        EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgHintActivate});
        // The recharge equals hintPeriod from the factory test.
        EXPECT_FLOAT_EQ(game.hintCooldown, 30.0f);
    }
    EXPECT_FALSE(LineFound(game, 4));
    // Refused while recharging.
    game.UseHint();
    // The cooldown still stands at 30 after the last hint, so this one does nothing.
    EXPECT_FALSE(LineFound(game, 4));
    game.ArrangeSolution();
    game.hintCooldown = 0.0f;
    game.sounds.clear();
    // The effect count is taken before the hint to show that the hint adds none.
    const size_t effects = EffectCount();
    // All first letters are found: the hint neither sounds nor recharges.
    game.UseHint();
    EXPECT_TRUE(game.sounds.empty());
    EXPECT_FLOAT_EQ(game.hintCooldown, 0.0f);
    EXPECT_EQ(EffectCount(), effects);
}

TEST_F(LetterTest, TheCounterReadsNoneOfSevenAtTheStartAndSevenWhenSolved) {
    // Text 193 is the winTextId the factory test expects, and it later appears as the balloon.
    AddText(193, "Written");
    PlayerProfile& profile = UseProfile();
    Letter game(kLetter);
    Run(game);
    EXPECT_EQ(game.CounterText(), "0 / 7");
    for (int32_t n = 0; n < 7; ++n) {
        const auto [row, start] = LineAt(game, n);
        Drag(game, row, start, start + Tile(game, row, start).lineLength - 1);
        game.Update(0.01f, nullptr, nullptr);
        EXPECT_EQ(game.CounterText(), std::to_string(n + 1) + " / 7");
    }
    // Right after the seventh line, the effect timer still reads 0 and the last sound is the
    // flash.
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);
    EXPECT_EQ(game.sounds.back().sound, kSoundMgFlash);
    // Presses do nothing any more.
    const auto [row, start] = LineAt(game, 0);
    const auto [x, y] = At(game, row, start);
    game.OnMouseDown(x, y, 0, nullptr, nullptr);
    EXPECT_EQ(game.selectionStart, -1);
    // That is 2.1 / 1.3 + 0.05, about 1.665 s, run in steps of 0.01.
    RunFor(game, 2.1f / 1.3f + 0.05f, 0.01f);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(Balloons().back(), "Written");
    // Slot 19 of MinigameSolved is the one this game sets.
    EXPECT_EQ(profile.MinigameSolved[19], 1);
}

TEST_F(LetterTest, ACounterTextWithOtherConversionsIsShownAsItStands) {
    g_Application->TextTable().clear();
    // Only the two %i are filled; %s and %n stay as they stand. The total still reads 7 even
    // though the line texts were cleared.
    AddText(194, "%s found %i of %i %n");
    Letter game(kLetter);
    Run(game);
    EXPECT_EQ(game.CounterText(), "%s found 0 of 7 %n");
}

TEST_F(LetterTest, OnlyAsciiLettersAreUpperCased) {
    SeedRandom(1);
    LetterMinigame game(kLetter);
    game.Restart();
    const auto [row, start] = LineAt(game, 1);
    std::string text;
    for (int32_t k = 0; k < Tile(game, row, start).lineLength; ++k)
        text += Tile(game, row, start + k).text[0];
    EXPECT_EQ(text, kLine1.str());  // "мой друг": lower-case Cyrillic stays
    const auto [row3, start3] = LineAt(game, 3);
    text.clear();
    for (int32_t k = 0; k < Tile(game, row3, start3).lineLength; ++k)
        text += Tile(game, row3, start3 + k).text[0];
    EXPECT_EQ(text, "письмо TEBE"_cp1251.str());
}

TEST_F(LetterTest, ALineWiderThanThePageGetsNoFillerAndSticksOutOnBothSides) {
    // The new text is added at the end of the table, which leaves two entries numbered 196.
    AddText(196, std::string(60, 'w'));                                        // 60 x 10 + 59 x 8 = 1072
    // SetUp added 194, 195 and 196 in that order, so index 2 is the 196 from SetUp.
    g_Application->TextTable().erase(g_Application->TextTable().begin() + 2);  // the first 196
    // A line height of 70 against 35-pixel rows halves the letters: widths of 10 become 5 and the
    // height becomes 35.
    UseLetterFonts(70);                                                        // letters at half size
    LetterMinigame game(kLetter);
    game.Restart();
    const auto [row, start] = LineAt(game, 0);
    ASSERT_EQ(start, 0);
    const auto& tiles = game.rows[static_cast<size_t>(row)]->tiles;
    // Sixty tiles means the row holds the line alone, with no filler.
    ASSERT_EQ(tiles.size(), 60u);
    EXPECT_FLOAT_EQ(tiles[0]->width, 5.0f);
    EXPECT_FLOAT_EQ(tiles[0]->height, 35.0f);
    // 300 + 472 = 772, so x = (517 - 772) / 2 + 120 = -7.5, which lies left of the page's left
    // edge at 120.
    const float total = 60 * 5.0f + 59 * 8.0f;
    EXPECT_FLOAT_EQ(tiles[0]->position.x, (517.0f - total) / 2.0f + 120.0f);
    EXPECT_LT(tiles[0]->position.x, 120.0f);
}

TEST_F(LetterTest, WithoutFillerTheLinesStandAloneAndAMissingLineLeavesAnEmptyRow) {
    g_Application->TextTable().clear();
    AddText(196, "abc");
    LetterMinigame game(kLetter);
    game.Restart();
    ASSERT_EQ(game.rows.size(), 10u);
    size_t letters = 0;
    // Only the three letters of "abc" appear across all ten rows.
    for (const auto& row : game.rows) letters += row->tiles.size();
    EXPECT_EQ(letters, 3u);
    game.ArrangeSolution();
    EXPECT_EQ(game.FoundLines(), 1);  // six lines can never be found
}

TEST_F(LetterTest, CloneCopiesThePageAndResetEmptiesIt) {
    Letter game(kLetter);
    Run(game);
    game.ArrangeSolution();
    auto copy = game.Clone();
    auto* letter = dynamic_cast<LetterMinigame*>(copy.get());
    ASSERT_NE(letter, nullptr);
    ASSERT_EQ(letter->rows.size(), 10u);
    // The copy has its own row objects, not shared pointers.
    EXPECT_NE(letter->rows[0].get(), game.rows[0].get());
    EXPECT_EQ(letter->FoundLines(), 7);
    EXPECT_FLOAT_EQ(letter->rows[3]->tiles[0]->position.x, game.rows[3]->tiles[0]->position.x);
    // Reset empties the rows but leaves rulesShown as it was.
    game.Reset();
    EXPECT_TRUE(game.rows.empty());
    EXPECT_EQ(game.rulesShown, 1);
}

}  // namespace
