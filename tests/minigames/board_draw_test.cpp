// What the four boards draw, in order, on the recording device: backgrounds, pieces, the
// highlights of hovered, selected and hinted things and the win glows.

#include <gtest/gtest.h>

#include "board_env.h"
#include "minigames/course_minigame.h"
#include "minigames/crosses_minigame.h"
#include "minigames/lock_minigame.h"
#include "minigames/skulls_minigame.h"
#include "platform/cp1251.h"

namespace {

static constexpr const auto& kCrosses = "Гамлет. Очистить кресты"_cp1251;
static constexpr const auto& kSkulls = "Гамлет. Выбрать череп"_cp1251;
static constexpr const auto& kLock = "Остров. Открыть сундук"_cp1251;
static constexpr const auto& kCourse = "Остров. Проложить курс"_cp1251;

using BoardDrawTest = BoardTest;

// Each board picture is a 16 x 16 opaque grey image from WriteImages, so the draw list only
// records which images are drawn and in what order. The expected names are the file names in lower
// case without their extension.
TEST_F(BoardDrawTest, TheCrossesDrawPictureBarDirtySpotsTheGlowingGraveAndTheBrush) {
    WriteImages({"data\\hamlet_minigame\\MiniGame_01.jpg", "data\\hamlet_minigame\\Bar.png",
                 "data\\hamlet_minigame\\Bar_01.png", "data\\hamlet_minigame\\Pattern.png",
                 "data\\hamlet_minigame\\mogila.png", "data\\hamlet_minigame\\brush.png"});
    CrossesMinigame game(kCrosses);
    Run(game);
    // All spots are zeroed and then two are set, so exactly two "pattern" entries are expected. A
    // zero spot draws nothing, while 0.5 and 1.0 both draw. Index 70 needs spotLevels to hold at
    // least 71 entries after Run.
    game.spotLevels.assign(game.spotLevels.size(), 0.0f);
    game.spotLevels[3] = 0.5f;
    game.spotLevels[70] = 1.0f;
    EXPECT_EQ(DrawOnce(game),
              (std::vector<std::string>{"minigame_01", "bar", "bar_01", "pattern", "pattern", "brush"}));
    // An effect timer of 0.25 puts a "+" marked grave entry between the last pattern and the
    // brush. Every other entry keeps its place.
    game.effectTimer = 0.25f;
    EXPECT_EQ(DrawOnce(game), (std::vector<std::string>{"minigame_01", "bar", "bar_01", "pattern", "pattern",
                                                        "mogila+", "brush"}));
    game.effectTimer = 1.0f;  // the grave is gone again
    // Six entries is the count of the first list, without the grave.
    EXPECT_EQ(DrawOnce(game).size(), 6u);
    // With visible cleared nothing is drawn, yet DrawOnce still expects Draw to return 0.
    game.visible = 0;
    EXPECT_TRUE(DrawOnce(game).empty());
    // A null device makes Draw report a nonzero result instead of drawing.
    EXPECT_NE(game.Draw(1.0f, nullptr), 0);
}

TEST_F(BoardDrawTest, TheSkullsHighlightTheSelectedTheHoveredAndTheHintedCell) {
    WriteImage("data\\hamlet_minigame\\MiniGame_02_Back.jpg", texfix::Picture(16, 16, 0xFF808080u));
    WriteImages({"data\\hamlet_minigame\\Frame_01.png", "data\\hamlet_minigame\\Frame_02.png"});
    // There are eight skull kinds, Skull_01 to Skull_08, one opaque image each. The lambda below
    // turns a cell's zero-based kind into one of these names.
    for (int32_t kind = 1; kind <= 8; ++kind) {
        WriteImage("data\\hamlet_minigame\\Skull_0" + std::to_string(kind) + ".png",
                   texfix::Picture(16, 16, 0xFF808080u));
    }
    SkullsMinigame game(kSkulls);
    Run(game);
    // cellKinds is zero-based and the image names are one-based, so kind 0 maps to "skull_01" and
    // kind 7 to "skull_08".
    const auto skull = [&](int32_t cell) { return "skull_0" + std::to_string(game.cellKinds[static_cast<size_t>(cell)] + 1); };
    game.selectedCell = 1;
    game.hoveredCell = 2;
    game.hintCellA = 4;
    // The hint flash timer is set to 0.5 so that the hinted cell's extra draw is expected in this
    // frame.
    game.flashTimer = 0.5f;
    std::vector<std::string> expected = {"minigame_02_back"};
    // The 15 cells draw in index order. The selected cell 1 draws again "+" marked, then frame_01.
    // The hovered cell 2 draws again, then frame_02. The hinted cell 4 only draws again. Cell 4 is
    // a separate if, so a hint could also fall on a selected or hovered cell.
    for (int32_t cell = 0; cell < 15; ++cell) {
        expected.push_back(skull(cell));
        if (cell == 1) {
            expected.push_back(skull(cell) + "+");
            expected.emplace_back("frame_01");
        } else if (cell == 2) {
            expected.push_back(skull(cell) + "+");
            expected.emplace_back("frame_02");
        }
        if (cell == 4) expected.push_back(skull(cell) + "+");
    }
    EXPECT_EQ(DrawOnce(game), expected);
}

TEST_F(BoardDrawTest, TheLockDrawsItsPartsPinsWithTheHoveredOneAgainAndThePick) {
    WriteImage("data\\treasure_minigame\\mg_lock05.jpg", texfix::Picture(16, 16, 0xFF808080u));
    WriteImages({"data\\treasure_minigame\\mg_lock01.png", "data\\treasure_minigame\\mg_lock02.png",
                 "data\\treasure_minigame\\mg_lock03.png", "data\\treasure_minigame\\mg_lock04.png",
                 "data\\treasure_minigame\\mg_lock06.png"});
    LockMinigame game(kLock);
    Run(game);
    game.hoveredPin = 5;
    // The order is background mg_lock05, then 04, 03 and 06. Next come the seven pins as
    // mg_lock02, with the hovered pin 5 drawn a second time "+" marked straight after itself. The
    // pick mg_lock01 is drawn last.
    std::vector<std::string> expected = {"mg_lock05", "mg_lock04", "mg_lock03", "mg_lock06"};
    for (int32_t pin = 0; pin < 7; ++pin) {
        expected.emplace_back("mg_lock02");
        if (pin == 5) expected.emplace_back("mg_lock02+");
    }
    expected.emplace_back("mg_lock01");
    EXPECT_EQ(DrawOnce(game), expected);
}

TEST_F(BoardDrawTest, TheCourseDrawsMapShipCompassAndWindWithTheirPulses) {
    WriteImage("data\\treasure_minigame\\ship_back01.jpg", texfix::Picture(16, 16, 0xFF808080u));
    WriteImages({"data\\treasure_minigame\\ship01.png", "data\\treasure_minigame\\ship02.png",
                 "data\\treasure_minigame\\ship_roza01.png", "data\\treasure_minigame\\ship_black01.png"});
    CourseMinigame game(kCourse);
    Run(game);
    struct Case {
        const char* what;
        int32_t phase;
        float timer;
        std::vector<std::string> expected;
    };
    // The phase timer decides the countdown's look. At 0.25 the map and ship pulse with no
    // compass, and at 2.5 the compass is added as well. Sailing draws the three plain images. The
    // wreck swaps ship01 for ship02 and pulses like the countdown.
    const Case cases[] = {
        {"countdown, first half: pulse, no wind", CourseMinigame::kCountdown, 0.25f,
         {"ship_back01", "ship_back01+", "ship01", "ship01+"}},
        {"countdown, second half: the compass fades in", CourseMinigame::kCountdown, 2.5f,
         {"ship_back01", "ship_back01+", "ship01", "ship01+", "ship_roza01"}},
        {"sailing", CourseMinigame::kSailing, 0.0f, {"ship_back01", "ship01", "ship_roza01"}},
        {"wrecked: the wreck, red pulse", CourseMinigame::kWrecked, 0.25f,
         {"ship_back01", "ship_back01+", "ship02", "ship02+", "ship_roza01"}},
    };
    // Phase and timer are written straight into the game with no Update between the cases, so each
    // expectation covers Draw alone.
    for (const Case& c : cases) {
        game.phase = c.phase;
        game.phaseTimer = c.timer;
        EXPECT_EQ(DrawOnce(game), c.expected) << c.what;
    }
}

}  // namespace
