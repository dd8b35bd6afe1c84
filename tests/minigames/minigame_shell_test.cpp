// The shell that the board mini-games run around their boards, on a minimal board of the test's
// own: the HUD part of presses and moves, the fade and cooldown step, the win sequence, the hint
// gate, the rules texts and the hint sparkles.

#include <gtest/gtest.h>

#include "minigame_env.h"
#include "platform/cp1251.h"
#include "scene/sparkle_effect.h"

namespace {

// Both ids are registered in SetUp as "Rules" and "Won", so a balloon's text tells which of the
// two texts the shell showed.
constexpr int32_t kRulesText = 5;
constexpr int32_t kWinText = 6;

// A board that is solved by a press on it while `solvable`; its win runs at rate 2 up to 1.
class ShellBoard : public Minigame {
  public:
    // With rulesShown at 1 the opening ends with the rules text, as the first test checks.
    explicit ShellBoard(const char* title) : Minigame(title) {
        rulesShown = 1;
        rulesTextId = kRulesText;
        winTextId = kWinText;
    }

    // Counting restarts lets the tests tell whether Open built a fresh board.
    int32_t Restart() override {
        ++restarts;
        boardSolved = false;
        return 0;
    }
    int32_t Open() override {
        // BeginOpen decides whether a new board is built: Open on a board that is already open
        // leaves restarts unchanged, and Open after a win restarts it.
        if (BeginOpen()) Restart();
        return 0;
    }
    int32_t Reset() override {
        Minigame::Reset();
        // The base reset runs first, then the shell's own reset.
        ResetShell();
        return 0;
    }
    int32_t UseHint() override {
        // BeginHint is the gate; hints counts only the hints it lets through.
        if (BeginHint()) ++hints;
        return 0;
    }
    int32_t OnMouseMove(int32_t x, int32_t y) override { return ShellMouseMove(x, y); }
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t, SceneObject**, SceneObject**) override {
        // The shell sees every press first; when it returns non-zero the HUD took the press and
        // the board never counts it.
        if (ShellMouseDown(x, y) != 0) return 1;
        ++boardPresses;
        // A solve is taken only while no win sequence runs (effectTimer below 0), so a press
        // during the win is counted but changes nothing.
        if (effectTimer < 0.0f && solvable) boardSolved = true;
        return 1;
    }
    int32_t Update(float dt, SceneObject**, SceneObject**) override {
        // When ShellUpdate returns false the board is not stepped that frame.
        if (!ShellUpdate(dt)) return 0;
        // At rate 2 up to 1 the timer runs from 0 to 1 in 0.5 s after the starting frame, as the
        // win test traces.
        if (boardSolved) StepWinSequence(dt, 2.0f, 1.0f);
        return 0;
    }
    int32_t Draw(float alpha, gfx::Device* device) override {
        // A null device fails, and an invisible board succeeds without drawing.
        if (device == nullptr) return kStatusFail;
        if (visible == 0) return kStatusOk;
        // The caller's alpha is scaled by the board's own fade alpha; for example 1.0 × 0.5 draws
        // the HUD at half strength.
        const float a = alpha * this->alpha;
        DrawFadeOverlay(a, device);
        DrawShellTop(a, effectTimer, device);
        return kStatusOk;
    }
    // Sounds are recorded with their positions instead of played.
    void PlayAt(int32_t sound, float x, float y) override { sounds.push_back({sound, x, y}); }

    // Only the sound ids, in play order, for comparing whole sequences.
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const PlayedSound& s : sounds) ids.push_back(s.sound);
        return ids;
    }

    std::vector<PlayedSound> sounds;
    int32_t restarts = 0;
    int32_t hints = 0;
    int32_t boardPresses = 0;
    bool solvable = true;
    bool boardSolved = false;
};

// Reaches the shell's static helpers.
struct TestAccess : Minigame {
    // Deriving from Minigame gives access to its protected static helpers without building a
    // board.
    static int32_t Count(float area) { return HintSparkleCount(area); }
    static void Sparkle(float x, float y) { AddHintSparkle(x, y); }
};

class MinigameShellTest : public MinigameTest {
  protected:
    void SetUp() override {
        // The HUD, the skip label and both texts must exist before any board is built in a test.
        MinigameTest::SetUp();
        WriteHud();
        UseSkipLabel();
        AddText(kRulesText, "Rules");
        AddText(kWinText, "Won");
    }
    // Opened and run until input is on; the balloons and sounds of the opening dropped.
    static void Run(ShellBoard& board) {
        // The opening fade ends just past 0.5 s: the first step brings it to the edge and the
        // small second one crosses it.
        board.Open();
        board.Update(0.5f, nullptr, nullptr);
        board.Update(0.01f, nullptr, nullptr);
        ASSERT_EQ(board.inputEnabled, 1);
        board.sounds.clear();
    }
    std::vector<std::string> Balloons() const {
        std::vector<std::string> texts;
        // The world's balloons are the only place where the shell's texts show.
        for (const auto& balloon : world.textBalloons) texts.push_back(balloon->text);
        return texts;
    }
    // A point on the skip bar's left piece above the rules button, and the close button's
    // centre.
    static int32_t SkipX() { return LayoutX() + 34 + 5; }
    static int32_t SkipY() { return LayoutY() + 81 + 1; }
    // The close button's centre, used both for presses and for moves.
    static int32_t CloseX() { return LayoutX() + 752 + 20; }
    static int32_t CloseY() { return LayoutY() + 83 + 20; }
};

TEST_F(MinigameShellTest, TheOpeningFadeEndsWithTheRulesText) {
    ShellBoard board("b");
    // Open restarts the board once and leaves the win timer at -1 (no win running).
    board.Open();
    EXPECT_EQ(board.restarts, 1);
    EXPECT_FLOAT_EQ(board.effectTimer, -1.0f);
    // At 0.49 s the fade is still running and no text shows; 0.02 s more ends it, and the state
    // becomes 2.
    board.Update(0.49f, nullptr, nullptr);
    EXPECT_TRUE(Balloons().empty());
    board.Update(0.02f, nullptr, nullptr);
    EXPECT_EQ(board.state, 2);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Rules"});
}

TEST_F(MinigameShellTest, TheWinTextShowsAfterEndOverRateSecondsAndOneFrameThenTheWindowCloses) {
    PlayerProfile& profile = UseProfile();
    static constexpr const auto& title = "Гамлет. Очистить кресты"_cp1251;
    ShellBoard board(title);
    Run(board);
    world.ClearTextBalloons();
    // A board press while solvable marks the board solved; the win starts at the next update.
    board.OnMouseDown(400, 300, 0, nullptr, nullptr);
    board.Update(0.1f, nullptr, nullptr);  // the start: timer 0 and the flash sound
    EXPECT_FLOAT_EQ(board.effectTimer, 0.0f);
    ASSERT_EQ(board.sounds.size(), 1u);
    // The flash plays at the press point, 400,300.
    EXPECT_EQ(board.sounds[0].sound, kSoundMgFlash);
    EXPECT_FLOAT_EQ(board.sounds[0].x, 400.0f);
    EXPECT_FLOAT_EQ(board.sounds[0].y, 300.0f);
    // Each 0.1 s step adds 0.2 at rate 2, so four steps reach 0.8 and the game is neither solved
    // nor closed yet.
    for (int i = 0; i < 4; ++i) board.Update(0.1f, nullptr, nullptr);
    EXPECT_NEAR(board.effectTimer, 0.8f, 1e-5f);
    EXPECT_EQ(board.state, 2);
    EXPECT_EQ(board.solved, 0);
    EXPECT_TRUE(Balloons().empty());
    // The fifth step reaches 1.0: solved, state 3, the win text, and the profile's slot 9 set for
    // this title.
    board.Update(0.1f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(board.effectTimer, 1.0f);
    EXPECT_EQ(board.solved, 1);
    EXPECT_EQ(board.state, 3);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Won"});
    EXPECT_EQ(profile.MinigameSolved[9], 1);
}

TEST_F(MinigameShellTest, OnceSolvedTheHudTakesNoPresses) {
    ShellBoard board("b");
    Run(board);
    board.OnMouseDown(400, 300, 0, nullptr, nullptr);
    board.Update(0.01f, nullptr, nullptr);
    // The win has started, so the HUD is now closed to presses.
    ASSERT_GE(board.effectTimer, 0.0f);
    board.sounds.clear();
    board.OnMouseDown(CloseX(), CloseY(), 0, nullptr, nullptr);
    board.OnMouseDown(SkipX(), SkipY(), 0, nullptr, nullptr);
    EXPECT_EQ(board.state, 2);
    EXPECT_EQ(board.solved, 0);
    // The first press plus the close and skip presses: all three reach the board.
    EXPECT_EQ(board.boardPresses, 3);
    EXPECT_TRUE(board.sounds.empty());
    // Moves over the close button no longer activate it either.
    EXPECT_EQ(board.OnMouseMove(CloseX(), CloseY()), 0);
    EXPECT_EQ(board.closeActive, 0);
}

TEST_F(MinigameShellTest, APressOnTheSkipBarSkipsAndStillReachesTheBoard) {
    PlayerProfile& profile = UseProfile();
    static constexpr const auto& title = "Гамлет. Выбрать череп"_cp1251;
    ShellBoard board(title);
    // The board itself can never be solved, so any solve comes from the skip bar.
    board.solvable = false;
    Run(board);
    // The shell solves and closes the game, yet the press still reaches the board.
    EXPECT_EQ(board.OnMouseDown(SkipX(), SkipY(), 0, nullptr, nullptr), 1);
    EXPECT_EQ(board.boardPresses, 1);
    EXPECT_EQ(board.solved, 1);
    EXPECT_EQ(board.state, 3);
    EXPECT_EQ(board.skipBarActive, 1);
    EXPECT_EQ(profile.MinigameSolved[10], 1);
    // Only the click sound plays; no flash and no win sound.
    EXPECT_EQ(board.Ids(), std::vector<int32_t>{kSoundMenuClickMisc});
}

TEST_F(MinigameShellTest, InReplayModeTheSkipBarIsNotPressedAndTheCloseButtonStillCloses) {
    // In replay mode the skip bar ignores both presses and hover.
    world.minigameReplay = 1;
    ShellBoard board("b");
    board.solvable = false;
    Run(board);
    board.OnMouseDown(SkipX(), SkipY(), 0, nullptr, nullptr);
    EXPECT_EQ(board.solved, 0);
    EXPECT_EQ(board.OnMouseMove(SkipX(), SkipY()), 0);
    board.OnMouseDown(CloseX(), CloseY(), 0, nullptr, nullptr);
    // Close sets the state to 3 without marking the game solved.
    EXPECT_EQ(board.state, 3);
    EXPECT_EQ(board.solved, 0);
    // The flag is put back so the world is left as the other tests expect it.
    world.minigameReplay = 0;
}

TEST_F(MinigameShellTest, TheSkipBarsHoverSoundPlaysOnEnteringOnly) {
    ShellBoard board("b");
    Run(board);
    // A move over the bar returns 1; only entering it plays the toggle sound, and moving within it
    // is silent.
    EXPECT_EQ(board.OnMouseMove(SkipX(), SkipY()), 1);
    board.OnMouseMove(SkipX() + 1, SkipY());
    board.OnMouseMove(SkipX() + 2, SkipY());
    EXPECT_EQ(board.Ids(), std::vector<int32_t>{kSoundMenuToggleMisc});
    // Leaving returns 0, and entering again plays the sound once more.
    EXPECT_EQ(board.OnMouseMove(400, 300), 0);
    board.OnMouseMove(SkipX(), SkipY());
    EXPECT_EQ(board.Ids(), (std::vector<int32_t>{kSoundMenuToggleMisc, kSoundMenuToggleMisc}));
}

TEST_F(MinigameShellTest, TheRulesButtonShowsTheRulesText) {
    ShellBoard board("b");
    Run(board);
    world.ClearTextBalloons();
    // The press on the rules button is taken by the shell: the board sees no press, the button
    // does not stay active, and the rules text shows again.
    EXPECT_EQ(board.OnMouseDown(LayoutX() + 8 + 20, LayoutY() + 83 + 20, 0, nullptr, nullptr), 1);
    EXPECT_EQ(Balloons(), std::vector<std::string>{"Rules"});
    EXPECT_EQ(board.rulesActive, 0);
    EXPECT_EQ(board.boardPresses, 0);
    EXPECT_EQ(board.Ids(), std::vector<int32_t>{kSoundMenuClickMisc});
}

TEST_F(MinigameShellTest, TheHintIsRefusedWhileRechargingOpeningClosingAndWinning) {
    ShellBoard board("b");
    board.hintPeriod = 15.0f;
    board.Open();
    // Refused during the opening fade.
    board.UseHint();  // opening
    EXPECT_EQ(board.hints, 0);
    board.Update(0.5f, nullptr, nullptr);
    board.Update(0.01f, nullptr, nullptr);
    // A 0.5 s update drains this cooldown to exactly 0 before the next try.
    board.hintCooldown = 0.5f;
    board.UseHint();  // recharging
    EXPECT_EQ(board.hints, 0);
    board.Update(0.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(board.hintCooldown, 0.0f);
    // The granted hint restarts the cooldown at hintPeriod, 15 s here, and plays the activate
    // sound.
    EXPECT_EQ(board.UseHint(), 0);
    EXPECT_EQ(board.hints, 1);
    EXPECT_FLOAT_EQ(board.hintCooldown, 15.0f);
    EXPECT_EQ(board.Ids(), std::vector<int32_t>{kSoundMgHintActivate});
    board.hintCooldown = 0.0f;
    // Any effectTimer of 0 or more counts as winning.
    board.effectTimer = 0.0f;  // winning
    board.UseHint();
    EXPECT_EQ(board.hints, 1);
    board.effectTimer = -1.0f;
    board.Close();  // closing
    board.UseHint();
    EXPECT_EQ(board.hints, 1);
}

// With 0.15 s left, the first 0.1 s step leaves 0.05 and no flash; the next step clamps the
// cooldown to 0 and flashes once; later frames at 0 don't flash again.
TEST_F(MinigameShellTest, TheWorldsHintFlashesReadyOnceInTheFrameTheCooldownCrossesToZero) {
    ShellBoard board("b");
    Run(board);
    board.hintCooldown = 0.15f;
    world.hintFlashActive = 0;
    board.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(world.hintFlashActive, 0);
    board.Update(0.1f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(board.hintCooldown, 0.0f);
    EXPECT_EQ(world.hintFlashActive, 1);
    world.hintFlashActive = 0;
    board.Update(0.1f, nullptr, nullptr);
    board.Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(world.hintFlashActive, 0);
}

TEST_F(MinigameShellTest, TheCooldownIsMirroredIntoTheWorldsHintButtonEveryRunningFrame) {
    ShellBoard board("b");
    board.hintPeriod = 15.0f;
    world.hintRechargePeriod = 30.0f;
    Run(board);
    board.hintCooldown = 7.5f;
    // 7.5 - 1.5 leaves 6, and the world's button gets 6 / 15 × 30 = 12 s of its own 30 s period.
    board.Update(1.5f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(board.hintCooldown, 6.0f);
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 12.0f);
    board.hintPeriod = 0.0f;
    // With hintPeriod 0 the button shows the world's full period, 30, and a zero-length step still
    // updates it.
    board.Update(0.0f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(world.hintRechargeTime, 30.0f);
}

TEST_F(MinigameShellTest, OpenOnAnOpenBoardChangesNothingAndOpenAfterAWinBuildsAFreshBoard) {
    ShellBoard board("b");
    Run(board);
    // Open on a board that is already open changes nothing.
    board.Open();
    EXPECT_EQ(board.restarts, 1);
    board.OnMouseDown(400, 300, 0, nullptr, nullptr);
    // Two seconds are more than the 0.5 s win plus its closing, so the game ends closed and
    // solved.
    for (int i = 0; i < 20; ++i) board.Update(0.1f, nullptr, nullptr);
    ASSERT_EQ(board.state, 0);
    ASSERT_EQ(board.solved, 1);
    board.Open();
    // After a win, Open builds a fresh board and clears the win timer, but the solved flag stays.
    EXPECT_EQ(board.restarts, 2);
    EXPECT_FALSE(board.boardSolved);
    EXPECT_FLOAT_EQ(board.effectTimer, -1.0f);
    EXPECT_EQ(board.solved, 1);
}

TEST_F(MinigameShellTest, HintSparklesShrinkAdditivelyWithTheSparkleAnimation) {
    struct Case {
        float area;
        int32_t count;
    };
    // The cases fit a count of area / 270 rounded to nearest with a floor of 6: 2000 / 270 ≈ 7.4
    // gives 7, 8220 gives 30.4 and so 30, and 8235 gives 30.5 and so 31.
    for (const Case c : {Case{0.0f, 6}, Case{1620.0f, 6}, Case{2000.0f, 7}, Case{8100.0f, 30}, Case{8220.0f, 30}, Case{8235.0f, 31}}) {
        EXPECT_EQ(TestAccess::Count(c.area), c.count) << c.area;
    }
    // The sparkle takes the global animation id current when it is added; the global is set back
    // to -1 at the end.
    g_SparkleAnimation = 7;
    TestAccess::Sparkle(100.0f, 200.0f);
    ASSERT_EQ(world.Effects().size(), 1u);
    const auto* sparkle = dynamic_cast<const SparkleEffect*>(world.Effects()[0].get());
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->Animation, 7);
    EXPECT_EQ(sparkle->AlphaBlended, 0);
    EXPECT_FLOAT_EQ(sparkle->SpriteSize, 15.0f);
    EXPECT_FLOAT_EQ(sparkle->Position.x, 100.0f);
    EXPECT_FLOAT_EQ(sparkle->Position.y, 200.0f);
    EXPECT_GE(sparkle->LifeRate, 1.0f);
    EXPECT_LE(sparkle->LifeRate, 1.25f);
    // A negative size-scale rate makes the sparkle shrink over its life.
    EXPECT_LT(sparkle->SizeScaleRate, 0.0f);
    EXPECT_GE(sparkle->SizeScale, 0.55f);
    EXPECT_LE(sparkle->SizeScale, 1.25f);
    g_SparkleAnimation = -1;
}

}  // namespace
