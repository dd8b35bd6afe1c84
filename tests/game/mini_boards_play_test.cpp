// The shield, crossbow, chess and swords mini-games played to their wins through window
// messages handed to a running application, with clicks computed from each board: the solved
// flag of the profile is set and the level's condition fires. The chess and swords games closed
// unsolved leave the flag unset.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <map>

#include "fixtures/mini_boards.h"
#include "leveldata/texture_ids.h"
#include "minigame_play_env.h"
#include "minigames/arrows_minigame.h"
#include "minigames/chess_minigame.h"
#include "minigames/shield_minigame.h"
#include "minigames/swords_minigame.h"

namespace {

// The titles are cp1251 strings because LoadLevel writes them into the level file, whose trigger
// opens the mini-game of that title and shows "Done!" once it is solved.
static constexpr const auto& kShieldTitle = "Айвенго. Раскраска щита"_cp1251;
static constexpr const auto& kArrowsTitle = "Айвенго. Стрелы Робин Гуда"_cp1251;
static constexpr const auto& kChessTitle = "Мушкетеры. Шахматы"_cp1251;
static constexpr const auto& kSwordsTitle = "Мушкетеры. Найти шпаги"_cp1251;

class MiniBoardsPlayTest : public MinigamePlayEnv {
  protected:
    void SetUp() override {
        MinigamePlayEnv::SetUp();
        // Each game's board and images are written under the executable's DATA folder before any
        // test loads a level. The archery images are also registered here and forgotten again in
        // TearDown.
        const std::filesystem::path data = folders.ExeFolder() / "DATA";
        mgfix::WriteShieldBoard(data);
        mgfix::WriteArcheryImages(data);
        mgfix::WriteChessImages(data);
        mgfix::WriteSwordsImages(data);
        mgfix::RegisterArcheryImages();
        // TearDown puts TexWhite01 back to -1, so later tests never see an id that belongs to a
        // deleted texture manager.
        g_TextureIds.TexWhite01 = FindOrAddPlainTexture("white01.png");
    }
    void TearDown() override {
        mgfix::ForgetArcheryImages();
        g_TextureIds.TexWhite01 = -1;
        MinigamePlayEnv::TearDown();
    }

    // The level's mini-game of the class, opened by the script and running.
    template <typename T>
    T* OpenRunning(const std::string& title) {
        Level& level = LoadLevel(title);
        EXPECT_EQ(level.Minigames.size(), 1u);
        // The cast gives null when the level's only mini-game is of another class; the caller's
        // ASSERT_NE then stops the test.
        auto* game = level.Minigames.empty() ? nullptr : dynamic_cast<T*>(level.Minigames[0].get());
        if (game == nullptr) return nullptr;
        // Twenty frames of 40 ms (0.8 s) let the level's trigger open the game; state 2 is what
        // these tests take as running.
        RunFrames(20);
        EXPECT_EQ(game->state, 2);
        return game;
    }
    void ClickBoard(float bx, float by) {
        // Board points are offsets from the board origin; the float is cut toward zero, so 45.7
        // lands on pixel 45.
        Click(Minigame::BoardOriginX() + static_cast<int32_t>(bx), Minigame::BoardOriginY() + static_cast<int32_t>(by));
    }
    int32_t SolvedFlag(int32_t index) const {
        return app->GetProfile(app->GetCurrentProfileIndex())->MinigameSolved[static_cast<size_t>(index)];
    }
    // Frames until the window has closed; the level's condition then shows its text.
    void ExpectClosedSolved(const Minigame& game, int32_t flag) {
        // At most 150 frames (6 s at 40 ms each), stopping as soon as the window reports state 0.
        for (int32_t i = 0; i < 150 && game.state != 0; ++i) RunFrames(1);
        EXPECT_EQ(game.state, 0);
        EXPECT_EQ(game.solved, 1);
        EXPECT_EQ(SolvedFlag(flag), 1);
        // Exactly one "Done!" balloon shows that the level's solved condition fired once.
        EXPECT_EQ(Balloons(), std::vector<std::string>{"Done!"});
    }
    void CloseUnsolved(const Minigame& game, int32_t flag) {
        // Centre of the 40 by 40 close button at (752, 83) from the layout origin. State 3 right
        // after the click is the closing phase, and 20 frames later the window is shut.
        Click(Minigame::LayoutX() + 752 + 20, Minigame::LayoutY() + 83 + 20);
        EXPECT_EQ(game.state, 3);
        RunFrames(20);
        EXPECT_EQ(game.state, 0);
        EXPECT_EQ(game.solved, 0);
        EXPECT_EQ(SolvedFlag(flag), 0);
        EXPECT_TRUE(Balloons().empty());
    }
};

TEST_F(MiniBoardsPlayTest, TheShieldPaintedRegionByRegionIsSolved) {
    auto* game = OpenRunning<ShieldMinigame>(kShieldTitle.str());
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->regions.size(), 3u);
    // Each region: its target pot, then a point of its opaque third.
    const auto& pots = mgfix::ShieldLayout::kPot0;
    for (size_t i = 0; i < game->regions.size(); ++i) {
        const int32_t target = game->regions[i]->targetColour;
        // A target colour of 0 selects pot 0, and any other value selects kPot1. Clicking the pot
        // picks the colour, and the next click paints the region.
        const auto& pot = target == 0 ? pots : mgfix::ShieldLayout::kPot1;
        ClickBoard(static_cast<float>(pot[0]), static_cast<float>(pot[1]));
        ClickBoard(static_cast<float>(mgfix::ShieldLayout::kRegion[i][0]),
                   static_cast<float>(mgfix::ShieldLayout::kRegion[i][1]));
    }
    EXPECT_EQ(game->WrongRegionCount(), 0);
    ExpectClosedSolved(*game, 13);
}

TEST_F(MiniBoardsPlayTest, TheCrossbowShootsEveryTargetAtItsHitLine) {
    auto* game = OpenRunning<ArrowsMinigame>(kArrowsTitle.str());
    ASSERT_NE(game, nullptr);
    // Counts the targets not yet hit. The shot loop ends when none are left or after 80 shots.
    auto standing = [&] {
        int32_t count = 0;
        for (const auto& target : game->targets) count += target->isHit == 0 ? 1 : 0;
        return count;
    };
    for (int32_t shot = 0; shot < 80 && standing() > 0; ++shot) {
        // Waits up to 30 frames for crossbowState 1 before aiming, so that a click fires an arrow.
        for (int32_t i = 0; i < 30 && game->crossbowState != 1; ++i) RunFrames(1);
        ASSERT_EQ(game->crossbowState, 1);
        // Aim at a standing target's hit line where it will be when the arrow arrives, checked
        // on a copy of the board; skip points where the HUD buttons stand.
        bool fired = false;
        for (size_t t = 0; t < game->targets.size() && !fired; ++t) {
            if (game->targets[t]->isHit != 0) continue;
            // Lead times from 0 to 0.6 in steps of 0.05 move a copy of the target along its
            // rotation to where it will be when the arrow arrives.
            for (float lead = 0.0f; lead <= 0.6f && !fired; lead += 0.05f) {
                ArrowItem ahead = *game->targets[t];
                ahead.angle += ahead.angularSpeed * lead;
                const Vector3 c = ahead.HitLineCentre();
                // Points with x outside 60..740 are skipped, because the HUD buttons stand there.
                if (c.x < 60.0f || c.x > 740.0f) continue;
                // The shot is first tried on a clone, run for up to 25 steps of 0.04 while its
                // arrow is in flight (state 2). Only a lead that hits target t on the clone is
                // clicked on the real game.
                auto copy = game->Clone();
                auto& trial = static_cast<ArrowsMinigame&>(*copy);
                const int32_t x = Minigame::BoardOriginX() + static_cast<int32_t>(c.x);
                const int32_t y = Minigame::BoardOriginY() + static_cast<int32_t>(c.y);
                trial.OnMouseDown(x, y, 0, nullptr, nullptr);
                for (int32_t k = 0; k < 25 && trial.arrowState == 2; ++k) trial.Update(0.04f, nullptr, nullptr);
                if (trial.targets[t]->isHit == 0) continue;
                Click(x, y);
                fired = true;
            }
        }
        // When no lead hits, five frames let the targets turn before the next try.
        RunFrames(fired ? 1 : 5);
        for (int32_t i = 0; i < 30 && game->arrowState == 2; ++i) RunFrames(1);
    }
    EXPECT_EQ(standing(), 0);
    ExpectClosedSolved(*game, 11);
}

// The shortest route of knight's jumps over the allowed squares from the knight to square 0.
std::vector<int32_t> KnightRoute(const ChessMinigame& game) {
    // Breadth-first search: -2 marks an unvisited square and -1 the start. A jump is a move of (1,
    // 2) or (2, 1) onto a square whose allowed value is 1.
    std::array<int32_t, 64> from{};
    from.fill(-2);
    std::deque<int32_t> queue{game.knightSquare};
    from[static_cast<size_t>(game.knightSquare)] = -1;
    while (!queue.empty()) {
        const int32_t square = queue.front();
        queue.pop_front();
        for (int32_t next = 0; next < 64; ++next) {
            const int32_t dc = std::abs(next % 8 - square % 8);
            const int32_t dr = std::abs(next / 8 - square / 8);
            if (dc + dr != 3 || dc == 0 || dr == 0 || game.allowedSquares[static_cast<size_t>(next)] != 1 ||
                from[static_cast<size_t>(next)] != -2)
                continue;
            from[static_cast<size_t>(next)] = square;
            queue.push_back(next);
        }
    }
    std::vector<int32_t> route;
    // Walks back from square 0, putting each square at the front of the route, and stops before
    // the knight's own square. The route is empty when square 0 was never reached or the knight is
    // already on it. Example: a knight on 17 (column 1, row 2) gives {0}.
    for (int32_t s = 0; s >= 0 && from[static_cast<size_t>(s)] != -2 && s != game.knightSquare;
         s = from[static_cast<size_t>(s)])
        route.insert(route.begin(), s);
    return route;
}

TEST_F(MiniBoardsPlayTest, TheKnightLedAlongTheAllowedSquaresIsSolved) {
    auto* game = OpenRunning<ChessMinigame>(kChessTitle.str());
    ASSERT_NE(game, nullptr);
    const std::vector<int32_t> route = KnightRoute(*game);
    // The fixture board needs six jumps.
    ASSERT_EQ(route.size(), 6u);
    for (int32_t square : route) {
        const Vector3 centre = game->SquareCentre(square);
        ClickBoard(centre.x, centre.y);
        // A click sets the knight's target, and 16 frames (0.64 s) let it land there.
        EXPECT_EQ(game->targetSquare, square);
        RunFrames(16);
        EXPECT_EQ(game->knightSquare, square);
    }
    ExpectClosedSolved(*game, 20);
}

TEST_F(MiniBoardsPlayTest, TheKnightClosedUnsolvedLeavesNoFlag) {
    auto* game = OpenRunning<ChessMinigame>(kChessTitle.str());
    ASSERT_NE(game, nullptr);
    CloseUnsolved(*game, 20);
}

TEST_F(MiniBoardsPlayTest, FourDealsOfSwordsMatchedInPairsAreSolved) {
    auto* game = OpenRunning<SwordsMinigame>(kSwordsTitle.str());
    ASSERT_NE(game, nullptr);
    for (int32_t deal = 0; deal < 4; ++deal) {
        // Card indices are grouped by kind. Only kinds with exactly two cards are clicked, one
        // card after the other, 45 pixels into each card from its corner.
        std::map<int32_t, std::vector<int32_t>> kinds;
        for (size_t i = 0; i < game->cardKinds.size(); ++i) kinds[game->cardKinds[i]].push_back(static_cast<int32_t>(i));
        for (const auto& [kind, cards] : kinds) {
            if (cards.size() != 2) continue;
            for (int32_t card : cards) {
                const Vector3 corner = game->CardCorner(card);
                ClickBoard(corner.x + 45.0f, corner.y + 45.0f);
            }
        }
        // One frame after the last pair, dealsDone counts the deal. The next 55 frames (2.2 s) let
        // the next deal appear, except after the fourth.
        RunFrames(1);
        EXPECT_EQ(game->dealsDone, deal + 1);
        if (deal < 3) RunFrames(55);
    }
    ExpectClosedSolved(*game, 17);
}

TEST_F(MiniBoardsPlayTest, TheSwordsClosedUnsolvedLeaveNoFlag) {
    auto* game = OpenRunning<SwordsMinigame>(kSwordsTitle.str());
    ASSERT_NE(game, nullptr);
    CloseUnsolved(*game, 17);
}

}  // namespace
