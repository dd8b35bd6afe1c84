// The round puzzle: the dealt board, clicks that turn a circle's three pieces either way, the
// circle under the pointer, clicks and hints refused during a turn, the hint's new deals and the
// turn that completes the picture.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/random.h"
#include "minigame_env.h"
#include "minigames/round_puzzle_minigame.h"

namespace {

using Round = Probe<RoundPuzzleMinigame>;

// Seeding 21 before every test makes each dealt board the same from run to run, so that fixed
// board points and piece pointers can be checked.
class RoundPuzzleTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        SeedRandom(21);
    }

    // Opens the game and steps it 0.5 s and then 0.01 s until state is 2, the state the turn tests
    // need. It then empties the recorded sounds so that later Ids() checks see only the sounds a
    // test causes itself.
    std::unique_ptr<Round> Running() {
        auto game = std::make_unique<Round>("Round");
        game->Open();
        game->Update(0.5f, nullptr, nullptr);
        game->Update(0.01f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        game->sounds.clear();
        return game;
    }

    // Adds the board origin to the board coordinates to get a screen point, truncating the floats
    // toward zero, and presses the given button there.
    static void Click(Round& game, float boardX, float boardY, int32_t button) {
        game.OnMouseDown(Minigame::BoardOriginX() + static_cast<int32_t>(boardX),
                         Minigame::BoardOriginY() + static_cast<int32_t>(boardY), button, nullptr, nullptr);
    }

    // Runs the turn to its end.
    static void FinishTurn(Round& game) {
        // Stops once turnProgress goes negative, which is the idle value Restart leaves. The cap
        // of 10 steps of 0.1 s bounds the loop to 1 s of game time if a turn never ends.
        for (int i = 0; i < 10 && game.turnProgress >= 0.0f; ++i) game.Update(0.1f, nullptr, nullptr);
    }

    // Every piece home but the first k slots, whose homes are shifted by one among them.
    static void HomeAllBut(Round& game, int32_t k) {
        game.ArrangeSolution();
        // For k = 3, slot 0's home becomes 1, slot 1's becomes 2 and slot 2's becomes 0. Exactly k
        // pieces are then away, so HomeCount() is 9 - k for the cases used here.
        for (int32_t s = 0; s < k; ++s) game.pieces[static_cast<size_t>(s)]->home = (s + 1) % k;
    }

    // Checks that each piece's slot equals its index in the vector and that the images, once
    // sorted, are exactly 0 to 8, so no image is lost or doubled.
    static void ExpectOnePiecePerSlot(const Round& game) {
        ASSERT_EQ(game.pieces.size(), 9u);
        std::vector<int32_t> images;
        for (size_t s = 0; s < 9; ++s) {
            EXPECT_EQ(game.pieces[s]->slot, static_cast<int32_t>(s));
            images.push_back(game.pieces[s]->image);
        }
        std::sort(images.begin(), images.end());
        for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(images[static_cast<size_t>(i)], i);
    }
};

TEST_F(RoundPuzzleTest, NoPieceIsHomeAfterRestart) {
    // Over 30 seeds, Restart must deal a board with no piece home, one piece in each slot and no
    // turn pending.
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SeedRandom(seed);
        Round game("Round");
        game.Restart();
        EXPECT_EQ(game.HomeCount(), 0) << "seed " << seed;
        ExpectOnePiecePerSlot(game);
        EXPECT_FLOAT_EQ(game.turnProgress, -1.0f);
    }
}

TEST_F(RoundPuzzleTest, ALeftClickNearTheCentralCircleTurnsSlotsEightThreeOneClockwise) {
    auto game = Running();
    const RoundPiece* at8 = game->pieces[8].get();
    const RoundPiece* at3 = game->pieces[3].get();
    const RoundPiece* at1 = game->pieces[1].get();
    // (389, 230) lies 2 px below circle 3's centre at (389, 228), as the CircleAt table shows, so
    // circle 3 turns.
    Click(*game, 389.0f, 230.0f, 0);
    EXPECT_EQ(game->turningCircle, 3);
    ASSERT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgRoundlock1});
    EXPECT_FLOAT_EQ(game->sounds[0].x, 389.0f);
    EXPECT_FLOAT_EQ(game->sounds[0].y, 228.0f + 77.0f);
    // The turn advances about 1.5 progress per second, as the glow test's steps show, so 0.3 s
    // puts progress near 0.45.
    game->Update(0.3f, nullptr, nullptr);
    // Half-way along the circle, still 57 pixels from its centre.
    EXPECT_NEAR(VectorLength(at8->position - game->circleCentres[3]), 57.0f, 1e-3f);
    FinishTurn(*game);
    // Clockwise on circle 3, the piece from slot 8 goes to 3, the one from 3 goes to 1 and the one
    // from 1 goes to 8.
    EXPECT_EQ(game->pieces[3].get(), at8);
    EXPECT_EQ(game->pieces[1].get(), at3);
    EXPECT_EQ(game->pieces[8].get(), at1);
    // The piece now in slot 8 rests 57 px straight above circle 3's centre, the same radius it
    // kept during the turn.
    EXPECT_NEAR(at1->position.x, 389.0f, 1e-3f);
    EXPECT_NEAR(at1->position.y, 228.0f - 57.0f, 1e-3f);
    ExpectOnePiecePerSlot(*game);

    // The right button turns the other way, back where they were.
    game->sounds.clear();
    // Button 2 is the right button, which turns the circle the other way and plays the second lock
    // sound.
    Click(*game, 389.0f, 230.0f, 2);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgRoundlock2});
    FinishTurn(*game);
    EXPECT_EQ(game->pieces[8].get(), at8);
    EXPECT_EQ(game->pieces[3].get(), at3);
    EXPECT_EQ(game->pieces[1].get(), at1);
}

TEST_F(RoundPuzzleTest, TheCircleUnderThePointer) {
    RoundPuzzleMinigame game("Round");
    const int32_t ox = Minigame::BoardOriginX();
    const int32_t oy = Minigame::BoardOriginY();
    struct Case {
        int32_t x;
        int32_t y;
        int32_t circle;
    };
    // The centres are circle 0 at (292, 283), circle 1 at (488, 283), circle 2 at (389, 114) and
    // circle 3 at (389, 228). x = 192 is exactly 100 from circle 0 and misses, while 193 at 99
    // hits, so the reach is strictly under 100.
    const Case cases[] = {
        {292, 283, 0}, {488, 283, 1}, {389, 114, 2}, {389, 228, 3},
        {389, 171, 2},  // 57 from circles 2 and 3: the lower number
        {192, 283, -1}, {193, 283, 0},  // exactly 100 is too far
        {700, 500, -1},
    };
    // CircleAt works on screen coordinates, so the board origin is added to each case.
    for (const Case& c : cases) EXPECT_EQ(game.CircleAt(ox + c.x, oy + c.y), c.circle) << c.x << ", " << c.y;
}

TEST_F(RoundPuzzleTest, ClicksAndHintsDuringATurnAreRefused) {
    auto game = Running();
    Click(*game, 292.0f, 283.0f, 0);
    ASSERT_EQ(game->turningCircle, 0);
    // 0.1 s in, the turn on circle 0 is underway, and its progress is saved to show the refused
    // click leaves it alone.
    game->Update(0.1f, nullptr, nullptr);
    const float progress = game->turnProgress;
    game->sounds.clear();
    Click(*game, 488.0f, 283.0f, 0);
    EXPECT_TRUE(game->sounds.empty());
    EXPECT_EQ(game->turningCircle, 0);
    EXPECT_FLOAT_EQ(game->turnProgress, progress);
    // The cooldown is zero here, so refusing the hint below can only come from the turn in
    // progress.
    ASSERT_FLOAT_EQ(game->hintCooldown, 0.0f);
    // Effects are cleared so that an empty list after UseHint shows the hint added none.
    world.ClearEffects();
    game->UseHint();
    EXPECT_TRUE(game->sounds.empty());
    EXPECT_FLOAT_EQ(game->hintCooldown, 0.0f);
    EXPECT_TRUE(world.Effects().empty());
    // A click far from every circle does nothing either.
    FinishTurn(*game);
    game->sounds.clear();
    Click(*game, 700.0f, 20.0f, 0);
    EXPECT_TRUE(game->sounds.empty());
    // No turn was started by the far click, so progress stays at its negative idle value.
    EXPECT_LT(game->turnProgress, 0.0f);
}

TEST_F(RoundPuzzleTest, HintsDealBoardsWithMorePiecesHome) {
    struct Case {
        int32_t shifted;
        int32_t homeAfter;
    };
    // 0, 3, 4, 5 and 6 pieces home before.
    for (const Case& c : {Case{9, 4}, Case{6, 4}, Case{5, 6}, Case{4, 6}, Case{3, 9}}) {
        auto game = Running();
        HomeAllBut(*game, c.shifted);
        ASSERT_EQ(game->HomeCount(), 9 - c.shifted);
        world.ClearEffects();
        game->UseHint();
        EXPECT_EQ(game->HomeCount(), c.homeAfter) << 9 - c.shifted << " home";
        ExpectOnePiecePerSlot(*game);
        // Each hint adds between 200 and 250 effects, sets a 45 s cooldown and plays one
        // activation sound.
        EXPECT_GE(world.Effects().size(), 200u);
        EXPECT_LT(world.Effects().size(), 250u);
        EXPECT_FLOAT_EQ(game->hintCooldown, 45.0f);
        EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgHintActivate});
    }
}

TEST_F(RoundPuzzleTest, TheTurnThatBringsTheNinthPieceHomeStartsTheWinInTheSameFrame) {
    // Registers text 245 so the win's balloon can be checked for its text.
    AddText(245, "Solved");
    UseProfile();
    auto game = Running();
    game->ArrangeSolution();
    // Starting from the solved board, turning circle 0 back one step moves its three pieces off
    // home, leaving 6 home.
    game->MoveCircle(0, -1);
    ASSERT_EQ(game->HomeCount(), 6);
    // Place 1 of circle 0 holds the piece of place 2 turned back by 120 degrees.
    EXPECT_NEAR(game->pieces[1]->angle, -2.0943952f, 1e-5f);
    // A left click turns circle 0 clockwise, undoing the MoveCircle above.
    Click(*game, 292.0f, 283.0f, 0);
    // At about 1.5 progress per second, 0.5 s leaves the turn at 0.75 and the next 0.2 s passes
    // 1.0. Sounds are cleared between the two updates so only the completing frame's sounds are
    // checked.
    game->Update(0.5f, nullptr, nullptr);
    game->sounds.clear();
    game->Update(0.2f, nullptr, nullptr);
    EXPECT_EQ(game->HomeCount(), 9);
    // The flash sound comes in the same Update that ends the turn, and the three turned pieces end
    // with their angles back at zero.
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgFlash});
    for (size_t s = 0; s < 3; ++s) EXPECT_NEAR(game->pieces[s]->angle, 0.0f, 1e-4f);
    float elapsed = 0.0f;
    // Counts 0.01 s steps while state stays 2, capped at 4 s, to time the win.
    while (game->state == 2 && elapsed < 4.0f) {
        game->Update(0.01f, nullptr, nullptr);
        elapsed += 0.01f;
    }
    EXPECT_NEAR(elapsed, 1.3f / 0.6f, 0.03f);
    EXPECT_EQ(game->solved, 1);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons[0]->Text, "Solved");
}

TEST_F(RoundPuzzleTest, APieceAtItsHomePlaceOnAnotherCircleIsUnturned) {
    // RestAngle takes a slot and a circle. Slot 2 on circle 0 rests at 4π/3, about 4.18879.
    EXPECT_FLOAT_EQ(RoundPuzzleMinigame::RestAngle(4, 1), 0.0f);
    EXPECT_FLOAT_EQ(RoundPuzzleMinigame::RestAngle(8, 2), 0.0f);
    EXPECT_NEAR(RoundPuzzleMinigame::RestAngle(2, 0), 4.1887902f, 1e-5f);
    RoundPuzzleMinigame game("Round");
    // The central circle's places of slots 1 and 3 lie within 3 pixels of the outer ones.
    EXPECT_LT(VectorLength(game.SlotPlace(1, 3) - game.SlotPlace(1, 0)), 3.0f);
    EXPECT_LT(VectorLength(game.SlotPlace(3, 3) - game.SlotPlace(3, 1)), 3.0f);
    // Slot 8's places on circles 3 and 2 coincide within 1e-3 px.
    EXPECT_LT(VectorLength(game.SlotPlace(8, 3) - game.SlotPlace(8, 2)), 1e-3f);
}

TEST_F(RoundPuzzleTest, DrawnAreTheBackgroundEachPieceWithItsShadowAndTheGlowOverTheHoveredCircle) {
    // Writes grey 8×8 textures h_round01 to h_round11, zero-padded to two digits, so Draw finds
    // every image it asks for.
    for (int32_t i = 1; i <= 11; ++i) {
        WritePng("holmes_minigame/h_round" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "_mm00.png",
                 texfix::Picture(8, 8, 0xFF808080u));
    }
    auto game = Running();
    // Hovering over circle 0's centre makes it the glowing circle.
    game->OnMouseMove(Minigame::BoardOriginX() + 292, Minigame::BoardOriginY() + 283);
    ASSERT_EQ(game->hoverCircle, 0);
    device->ClearCallLog();
    ASSERT_EQ(game->Draw(1.0f, device.get()), 0);
    // Expected order: the background h_round01 first, then each piece in slot order drawn twice
    // from image + 2 (image 0 gives h_round02, listed twice), and the glow last.
    std::vector<std::string> expected = {"h_round01"};
    for (const auto& piece : game->pieces) {
        const std::string stem = "h_round" + std::string(piece->image + 2 < 10 ? "0" : "") + std::to_string(piece->image + 2);
        expected.push_back(stem);
        expected.push_back(stem);
    }
    expected.push_back("h_round11+");
    EXPECT_EQ(DrawList(), expected);
}

TEST_F(RoundPuzzleTest, TheCircleGlowFadesOverTheFirstTenthOfATurnAndStaysOutUntilItEnds) {
    for (int32_t i = 1; i <= 11; ++i) {
        WritePng("holmes_minigame/h_round" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "_mm00.png",
                 texfix::Picture(8, 8, 0xFF808080u));
    }
    auto game = Running();
    Click(*game, 292.0f, 283.0f, 0);
    ASSERT_EQ(game->hoverCircle, 0);
    // The glow is the last quad drawn; its opacity is the vertex colour's alpha.
    auto glowAlpha = [&]() {
        device->ClearCallLog();
        game->Draw(1.0f, device.get());
        const auto quad = ReadQuadBuffer<VertexScreen>(GetScreenRenderer()->GetScreenQuadBuffer());
        // The top byte of the packed ARGB diffuse colour is the alpha.
        return static_cast<int32_t>(quad[0].diffuse >> 24);
    };
    struct Step {
        float dt;
        int32_t alpha;
    };
    // Progress 0, 0.06, 0.15, 0.6, 0.96, then the turn has ended.
    for (const Step& step : {Step{0.0f, 127}, Step{0.04f, 51}, Step{0.06f, 0}, Step{0.3f, 0}, Step{0.24f, 0},
                             Step{0.04f, 127}}) {
        if (step.dt > 0.0f) game->Update(step.dt, nullptr, nullptr);
        // A tolerance of 1 allows for rounding the alpha to an integer.
        EXPECT_NEAR(glowAlpha(), step.alpha, 1) << "progress " << game->turnProgress;
    }
}

TEST_F(RoundPuzzleTest, ACloneCarriesThePiecesAndTheTurn) {
    auto game = Running();
    // Circle 1's centre is at (488, 283).
    Click(*game, 488.0f, 283.0f, 0);
    game->Update(0.1f, nullptr, nullptr);
    auto copy = game->Clone();
    auto* round = dynamic_cast<RoundPuzzleMinigame*>(copy.get());
    ASSERT_NE(round, nullptr);
    ASSERT_EQ(round->pieces.size(), 9u);
    EXPECT_EQ(round->turningCircle, 1);
    EXPECT_FLOAT_EQ(round->turnProgress, game->turnProgress);
    for (size_t s = 0; s < 9; ++s) {
        // The pieces are separate objects in the clone, yet hold the same home and position.
        EXPECT_NE(round->pieces[s].get(), game->pieces[s].get());
        EXPECT_EQ(round->pieces[s]->home, game->pieces[s]->home);
        EXPECT_FLOAT_EQ(round->pieces[s]->position.x, game->pieces[s]->position.x);
    }
    device->ClearCallLog();
    // With a device Draw returns 0, and with a null device it returns 0x80004005, the HRESULT
    // E_FAIL.
    EXPECT_EQ(game->Draw(1.0f, device.get()), 0);
    EXPECT_EQ(game->Draw(1.0f, nullptr), static_cast<int32_t>(0x80004005));
}

}  // namespace
