// The mini-game base: fades and their edge cases, closing and the world's hint pointers, the
// hint cooldown taken over from the scene, solving, skipping, Reset and Clone; the test
// mini-game's clicks.

#include <gtest/gtest.h>

#include "flow/minigame_titles.h"
#include "gui/mouse_cursor.h"
#include "minigame_env.h"
#include "minigames/test_minigame.h"
#include "platform/cp1251.h"

namespace {

using TestProbe = Probe<TestMinigame>;

// Used wherever a test needs a title whose solve is written to the player profile.
static constexpr const auto& kGlass = "Ромео. Склеить стекло"_cp1251;  // replay index 1
// A title that builds a chest and has no replay index, so solving a game with it sets no profile
// flag.
static constexpr const auto& kHolmesChest = "Холмс. Сундук Холмса"_cp1251;

class MinigameBaseTest : public MinigameTest {
  protected:
    // Opened and run until fully open.
    static void Run(Minigame& game) {
        game.Open();
        // The opening fade runs at 2 per second (0.15 s gives 0.3 below), so half a second takes
        // it from 0 to 1 and the game is running, state 2.
        game.Update(0.5f, nullptr, nullptr);
        ASSERT_EQ(game.state, 2);
    }
};

TEST_F(MinigameBaseTest, ConstructedClosedWithTheHudDefaultsAndANonEmptyTitleCopied) {
    TestMinigame game(kGlass);
    EXPECT_EQ(game.title, kGlass.view());
    EXPECT_EQ(game.state, 0);
    EXPECT_EQ(game.visible, 0);
    // The HUD starts with the skip bar, close and hint buttons shown and the rules hidden; 37 is
    // Minigame::kSkipBarText, the label text of the skip bar.
    EXPECT_EQ(game.skipBarShown, 1);
    EXPECT_EQ(game.closeShown, 1);
    EXPECT_EQ(game.hintShown, 1);
    EXPECT_EQ(game.rulesShown, 0);
    EXPECT_EQ(game.skipBarTextId, 37);
    EXPECT_FLOAT_EQ(game.hintPeriod, 30.0f);
    // A null title and an empty one both leave the title empty instead of failing.
    EXPECT_TRUE(TestMinigame(nullptr).title.empty());
    EXPECT_TRUE(TestMinigame("").title.empty());
}

TEST_F(MinigameBaseTest, OpenWhileClosingIsIgnoredUntilTheFadeHasEnded) {
    TestMinigame game("g");
    Run(game);
    // Closing from the running state starts the fade back from full, so progress and alpha are
    // both 1.
    game.Close();
    EXPECT_FLOAT_EQ(game.fadeProgress, 1.0f);
    EXPECT_FLOAT_EQ(game.alpha, 1.0f);
    // Open is ignored while the closing fade runs.
    game.Open();
    EXPECT_EQ(game.state, 3);
    game.Update(0.25f, nullptr, nullptr);
    EXPECT_EQ(game.state, 3);
    EXPECT_EQ(game.visible, 1);
    // Alpha follows the fade: 1 - 0.25 s x 2 = 0.5.
    EXPECT_NEAR(game.alpha, 0.5f, 1e-6f);
    game.Update(0.25f, nullptr, nullptr);
    // The second quarter second brings the fade to 0, which ends closing and hides the game.
    EXPECT_EQ(game.state, 0);
    EXPECT_EQ(game.visible, 0);
    // Once fully closed, Open works again and starts its fade from 0.
    game.Open();
    EXPECT_EQ(game.state, 1);
    EXPECT_EQ(game.visible, 1);
    EXPECT_FLOAT_EQ(game.fadeProgress, 0.0f);
}

TEST_F(MinigameBaseTest, CloseWhileOpeningRunsTheFadeBackFromWhereItStood) {
    TestMinigame game("g");
    game.Open();
    game.Update(0.15f, nullptr, nullptr);
    ASSERT_NEAR(game.fadeProgress, 0.3f, 1e-6f);
    // Closing mid-fade keeps the progress reached instead of jumping to 1.
    game.Close();
    EXPECT_EQ(game.state, 3);
    EXPECT_NEAR(game.fadeProgress, 0.3f, 1e-6f);
    // 0.3 - 0.14 x 2 = 0.02, still above 0, so the game is still closing.
    game.Update(0.14f, nullptr, nullptr);
    EXPECT_EQ(game.state, 3);
    // 0.02 - 0.011 x 2 = -0.002 reaches 0, and the game closes and hides.
    game.Update(0.011f, nullptr, nullptr);
    EXPECT_EQ(game.state, 0);
    EXPECT_EQ(game.visible, 0);
}

TEST_F(MinigameBaseTest, InputIsOnOnlyWhileRunningAndVisibleLastsUntilTheClosingFadeEnds) {
    TestMinigame game("g");
    game.Open();
    game.Update(0.1f, nullptr, nullptr);
    // No input during the opening fade.
    EXPECT_EQ(game.inputEnabled, 0);
    game.Update(0.4f, nullptr, nullptr);
    EXPECT_EQ(game.state, 2);
    EXPECT_EQ(game.inputEnabled, 0);  // the opening frame ends the fade; the next one runs
    // Only a frame that begins in state 2 enables input.
    game.Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game.inputEnabled, 1);
    game.Close();
    // The first closing frame turns input off, while the game stays visible for the rest of the
    // fade.
    game.Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game.inputEnabled, 0);
    EXPECT_EQ(game.visible, 1);
}

TEST_F(MinigameBaseTest, CloseClearsTheWorldsHintPointersOnlyWhenItStartsClosing) {
    TestMinigame game("g");
    world.hintOn2DObject = world.hintOn3DObject = world.hintOnItem = 1;
    // Closing a game that is already closed, state 0, leaves the world's hint pointers set.
    game.Close();
    EXPECT_EQ(world.hintOn2DObject + world.hintOn3DObject + world.hintOnItem, 3);
    Run(game);
    // Closing from the running state clears all three pointers.
    game.Close();
    EXPECT_EQ(world.hintOn2DObject + world.hintOn3DObject + world.hintOnItem, 0);
    world.hintOn2DObject = 1;
    game.Close();  // already closing
    EXPECT_EQ(world.hintOn2DObject, 1);
}

TEST_F(MinigameBaseTest, SyncHintCooldownContinuesTheScenesRechargeAtTheSameShare) {
    struct Case {
        float remaining;
        float period;
        float ownPeriod;
        float expected;
    };
    // The expected cooldown is remaining / period x ownPeriod: 10 of 30 is a third, and a third of
    // 15 is 5. A scene period of 0, or one at or below a small threshold, gives the full own
    // period. 0 remaining gives 0, and a full 30 of 30 gives all 7.
    const Case cases[] = {
        {10.0f, 30.0f, 15.0f, 5.0f},
        {10.0f, 0.0f, 15.0f, 15.0f},
        {10.0f, 0.00001f, 15.0f, 15.0f},  // not above the threshold
        {0.0f, 30.0f, 45.0f, 0.0f},
        {30.0f, 30.0f, 7.0f, 7.0f},
    };
    for (const Case& c : cases) {
        TestMinigame game("g");
        game.hintPeriod = c.ownPeriod;
        game.SyncHintCooldown(c.remaining, c.period);
        EXPECT_FLOAT_EQ(game.hintCooldown, c.expected) << c.remaining << " of " << c.period;
    }
}

TEST_F(MinigameBaseTest, SkipOnAnUntouchedBoardSolvesRecordsAndCloses) {
    PlayerProfile& profile = UseProfile();
    // The skip sound is placed at the cursor, so the cursor is first set to a known position.
    g_Application->GetMouseCursor().SetPosition(123, 456);
    TestProbe game(kGlass);
    Run(game);
    // One call solves the game, records the solve in the profile, starts closing and plays a
    // single click sound.
    game.Skip();
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(game.state, 3);
    EXPECT_EQ(profile.MinigameSolved[MinigameIndex(kGlass)], 1);
    ASSERT_EQ(game.sounds.size(), 1u);
    EXPECT_EQ(game.sounds[0].sound, kSoundMenuClickMisc);
    EXPECT_FLOAT_EQ(game.sounds[0].x, 123.0f);
    EXPECT_FLOAT_EQ(game.sounds[0].y, 456.0f);
}

TEST_F(MinigameBaseTest, RecordSolvedNeedsTheSolvedFlagAProfileAndAReplayableTitle) {
    struct Case {
        const char* title;
        int32_t solved;
        bool profile;
        int32_t flagged;  // the profile flag set, -1 none
    };
    const Case cases[] = {
        {kGlass, 1, true, 1},
        {kGlass, 0, true, -1},
        {kGlass, 1, false, -1},
        {kHolmesChest, 1, true, -1},
        {"TestMinigame", 1, true, -1},
        {"", 1, true, -1},
    };
    // Each case starts with no profiles and no selection, then adds a profile only when the case
    // asks for one.
    for (const Case& c : cases) {
        g_Application->Profiles().clear();
        g_Application->SelectProfile(-1);
        PlayerProfile* profile = c.profile ? &UseProfile() : nullptr;
        TestMinigame game(c.title);
        game.solved = c.solved;
        // RecordSolved returns 0 in every case; its effect shows only in the profile's flags.
        EXPECT_EQ(game.RecordSolved(), 0);
        if (profile == nullptr) continue;
        // Only the flag at the title's replay index is set, and only for a solved game whose title
        // has an index; the chest title, the test title and the empty title have none.
        for (int32_t i = 0; i < kMinigameCount; ++i)
            EXPECT_EQ(profile->MinigameSolved[i], i == c.flagged ? 1 : 0) << c.title << " flag " << i;
    }
}

TEST_F(MinigameBaseTest, ResetReturnsToTheConstructedStateButKeepsTheLabelAndThePeriod) {
    TestMinigame game("title");
    Run(game);
    game.solved = 1;
    game.skipBarShown = game.closeShown = game.hintShown = 0;
    game.rulesShown = game.rulesActive = game.closeActive = game.hintActive = game.skipBarActive = 1;
    game.hintCooldown = 4.0f;
    game.hintPeriod = 7.0f;
    game.skipBarTextId = 99;
    // Reset brings back the constructor's values except hintPeriod and skipBarTextId, which keep 7
    // and 99; the title is cleared, not restored.
    EXPECT_EQ(game.Reset(), 0);
    EXPECT_TRUE(game.title.empty());
    EXPECT_EQ(game.state + game.visible + game.inputEnabled + game.solved, 0);
    EXPECT_EQ(game.skipBarShown + game.closeShown + game.hintShown, 3);
    EXPECT_EQ(game.rulesShown + game.rulesActive + game.closeActive + game.hintActive + game.skipBarActive, 0);
    EXPECT_FLOAT_EQ(game.alpha + game.fadeProgress + game.hintCooldown, 0.0f);
    EXPECT_FLOAT_EQ(game.hintPeriod, 7.0f);
    EXPECT_EQ(game.skipBarTextId, 99);
}

TEST_F(MinigameBaseTest, CloneCopiesTheBaseFieldsIntoAnObjectOfTheSameClass) {
    TestMinigame game(kGlass);
    Run(game);
    game.Close();
    // One closing frame leaves the fade at 0.8, so alpha and fadeProgress hold values between 0
    // and 1 to compare.
    game.Update(0.1f, nullptr, nullptr);
    game.solved = 1;
    game.hintCooldown = 3.0f;
    game.hintPeriod = 23.0f;
    game.rulesShown = game.rulesActive = game.closeActive = 1;
    game.skipBarShown = 0;
    game.hintActive = game.skipBarActive = 1;
    game.skipBarTextId = 12;
    const auto copy = game.Clone();
    // Clone returns a base pointer; the cast checks that the dynamic class is kept.
    auto* same = dynamic_cast<TestMinigame*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->title, game.title);
    EXPECT_EQ(same->state, 3);
    EXPECT_FLOAT_EQ(same->alpha, game.alpha);
    EXPECT_FLOAT_EQ(same->fadeProgress, game.fadeProgress);
    EXPECT_EQ(same->solved, 1);
    EXPECT_FLOAT_EQ(same->hintCooldown, 3.0f);
    EXPECT_FLOAT_EQ(same->hintPeriod, 23.0f);
    EXPECT_EQ(same->visible, 1);
    EXPECT_EQ(same->rulesShown + same->rulesActive + same->closeActive + same->hintActive + same->skipBarActive, 5);
    EXPECT_EQ(same->skipBarShown, 0);
    // skipBarTextId is not carried over: the copy has the constructor's 37, not 12.
    EXPECT_EQ(same->skipBarTextId, 37);
}

TEST_F(MinigameBaseTest, AClickInsideTheFrameWhileOpeningSolvesAndStartsClosing) {
    PlayerProfile& profile = UseProfile();
    TestProbe game(kGlass);
    game.Open();
    // 0.1 s leaves the game opening, at progress 0.2, with input still off; the click is handled
    // all the same.
    game.Update(0.1f, nullptr, nullptr);
    // 400, 300 is the centre of the 800 x 600 device and lies inside the frame; the call returns
    // 1.
    EXPECT_EQ(game.OnMouseDown(400, 300, 0, nullptr, nullptr), 1);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(game.state, 3);
    // Flag 1 is the replay index of kGlass.
    EXPECT_EQ(profile.MinigameSolved[1], 1);
    // Unlike Skip, solving by a click plays no sound.
    EXPECT_TRUE(game.sounds.empty());
}

TEST_F(MinigameBaseTest, ATestMinigameLeavesTheLevelsOutputsAlone) {
    // Non-null markers that are only compared and never dereferenced, so any write by the game
    // would show.
    SceneObject* hover = reinterpret_cast<SceneObject*>(this);
    SceneObject* highlight = reinterpret_cast<SceneObject*>(this);
    TestMinigame game("g");
    game.Open();
    game.Update(0.5f, &hover, &highlight);
    game.OnMouseDown(400, 300, 2, &hover, &highlight);
    EXPECT_EQ(hover, reinterpret_cast<SceneObject*>(this));
    EXPECT_EQ(highlight, reinterpret_cast<SceneObject*>(this));
}

TEST_F(MinigameBaseTest, ATestMinigameNeverRunsItsHintCooldown) {
    TestMinigame game("g");
    Run(game);
    game.hintCooldown = 2.0f;
    world.hintRechargeTime = 9.0f;
    // A running test mini-game's update leaves both its own cooldown and the world's recharge time
    // as they were set.
    game.Update(1.0f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.hintCooldown, 2.0f);
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 9.0f);
}

TEST_F(MinigameBaseTest, DrawingWithoutADeviceFails) {
    TestMinigame game("g");
    Run(game);
    // With a null device every drawing call returns kStatusFail, even though the game is running.
    EXPECT_EQ(game.Draw(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(game.DrawFrame(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(game.DrawHud(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(game.DrawFadeOverlay(0.5f, nullptr), kStatusFail);
    EXPECT_EQ(game.DrawSolvedEffect(0.5f, 1.0f, nullptr), kStatusFail);
}

}  // namespace
