// The lock: the pin order, failures that drop every raised pin and keep the numbers, clicks
// while pins move, the hint's steps, the opening and ArrangeSolution.

#include <gtest/gtest.h>

#include <algorithm>

#include "board_env.h"
#include "minigames/lock_minigame.h"
#include "minigames/minigame_factory.h"
#include "platform/cp1251.h"

namespace {

// The name given to CreateMinigame and to the LockMinigame constructor.
static constexpr const auto& kLock = "Остров. Открыть сундук"_cp1251;

using Lock = Probe<LockMinigame>;
using Pins = std::array<int32_t, LockMinigame::kPins>;

// Pin pictures are 40 x 40.
constexpr int32_t kPinSize = 40;

class LockTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        // The pin picture is 40 x 40. The last-but-one test shows that without it a press on a pin
        // does nothing.
        WriteImage("data\\treasure_minigame\\mg_lock02.png", texfix::Picture(kPinSize, kPinSize, 0xFFA0A0A0u));
    }

    // The screen point over a pin at rest.
    static std::pair<int32_t, int32_t> AtPin(const LockMinigame& game, int32_t pin) {
        // The point is 10 pixels inside the top-left corner of the pin picture at its rest
        // position.
        const Vector3& rest = game.restPositions[static_cast<size_t>(pin)];
        return {static_cast<int32_t>(OriginX() + rest.x) + 10, static_cast<int32_t>(OriginY() + rest.y) + 10};
    }
    static void Push(Lock& game, int32_t pin) {
        const auto [x, y] = AtPin(game, pin);
        // The move comes before the press so the pin is hovered when the press lands.
        game.OnMouseMove(x, y);
        game.OnMouseDown(x, y, 0, nullptr, nullptr);
    }
    // Frames until no pin moves.
    static void Settle(Lock& game) {
        // The limit of 100 frames of 0.05 s (5 s) keeps a stuck animation from looping forever.
        for (int32_t i = 0; i < 100 && game.animationRunning != 0; ++i) game.Update(0.05f, nullptr, nullptr);
    }
    static Pins States(const LockMinigame& game) { return game.pinStates; }
};

TEST_F(LockTest, TheFactoryMakesItWithA45SecondHintAndTheOrder6451203) {
    auto game = CreateMinigame(kLock);
    auto* lock = dynamic_cast<LockMinigame*>(game.get());
    ASSERT_NE(lock, nullptr);
    EXPECT_FLOAT_EQ(lock->hintPeriod, 45.0f);
    EXPECT_EQ(lock->rulesShown, 1);
    // order[k] is the pin for place k: pin 6 comes first and pin 1 is fourth.
    EXPECT_EQ(lock->order, (Pins{6, 4, 5, 1, 2, 0, 3}));
}

TEST_F(LockTest, TheFirstPushOfPin6ShowsOneAndAnyOtherPinFallsBack) {
    for (int32_t pin = 0; pin < LockMinigame::kPins; ++pin) {
        Lock game(kLock);
        Run(game);
        Push(game, pin);
        ASSERT_EQ(game.pinStates[static_cast<size_t>(pin)], LockMinigame::kRising) << pin;
        EXPECT_EQ(game.sounds.back().sound, kSoundMgLockPush);
        // The sound is placed at the pushed pin's rest x on screen.
        EXPECT_FLOAT_EQ(game.sounds.back().x, OriginX() + game.restPositions[static_cast<size_t>(pin)].x);
        game.sounds.clear();
        game.Update(0.5f, nullptr, nullptr);  // the rise takes 0.5 s
        // Pin 6 is order[0], so it alone stays up and shows its number.
        if (pin == 6) {
            EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgLockFix});
            EXPECT_EQ(game.pinStates[6], LockMinigame::kUp);
            EXPECT_EQ(game.numberShown[6], 1);
            EXPECT_EQ(game.ShownPlaces(), 1);
            EXPECT_EQ(game.animationRunning, 0);
        } else {
            EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgLockHit, kSoundMgLockDrop})) << pin;
            EXPECT_EQ(game.pinStates[static_cast<size_t>(pin)], LockMinigame::kFalling);
            EXPECT_EQ(game.ShownPlaces(), 0);
            game.Update(0.25f, nullptr, nullptr);  // the fall takes 0.25 s
            // All pins are back at state 0, the same values as Pins{}.
            EXPECT_EQ(States(game), Pins{});
            EXPECT_EQ(game.animationRunning, 0);
        }
    }
}

TEST_F(LockTest, AWrongFourthPinDropsAllFourAndTheNumbersStay) {
    Lock game(kLock);
    Run(game);
    for (int32_t pin : {6, 4, 5}) {
        Push(game, pin);
        Settle(game);
    }
    EXPECT_EQ(game.ShownPlaces(), 3);
    game.sounds.clear();
    Push(game, 0);  // place 4 is pin 1
    game.Update(0.5f, nullptr, nullptr);
    EXPECT_EQ(Count(game, kSoundMgLockHit), 1);
    // There is one hit, and four drops: the three raised pins plus the pushed one.
    EXPECT_EQ(Count(game, kSoundMgLockDrop), 4);
    for (int32_t pin : {6, 4, 5, 0}) EXPECT_EQ(game.pinStates[static_cast<size_t>(pin)], LockMinigame::kFalling);
    Settle(game);
    EXPECT_EQ(States(game), Pins{});
    EXPECT_EQ(game.ShownPlaces(), 3);
    // The three numbers already shown stay shown after the fall.
    EXPECT_EQ(game.numberShown[6] + game.numberShown[4] + game.numberShown[5], 3);
}

TEST_F(LockTest, ClicksDuringARiseOrFallOnlyMoveThePickAndRaisedPinsCannotBeTaken) {
    Lock game(kLock);
    Run(game);
    Push(game, 2);  // a wrong first pin
    // This is halfway through the 0.5 s rise.
    game.Update(0.25f, nullptr, nullptr);
    game.sounds.clear();
    // A press during the rise plays nothing and leaves pin 6 down.
    Push(game, 6);
    EXPECT_TRUE(game.sounds.empty());
    EXPECT_EQ(game.pinStates[6], LockMinigame::kDown);
    // The pick sits below pin 6: its left + half the pin width - 584.
    EXPECT_FLOAT_EQ(game.pickPosition.x, game.restPositions[6].x + kPinSize / 2 - 584.0f);
    // The two 0.25 s frames together complete the 0.5 s rise.
    game.Update(0.25f, nullptr, nullptr);  // rise ends, the fall starts
    ASSERT_EQ(game.pinStates[2], LockMinigame::kFalling);
    game.sounds.clear();
    Push(game, 6);
    EXPECT_TRUE(game.sounds.empty());
    Settle(game);

    Push(game, 6);
    Settle(game);
    ASSERT_EQ(game.pinStates[6], LockMinigame::kUp);
    const auto [x, y] = AtPin(game, 6);
    game.OnMouseMove(x, y);
    // A pin that is up cannot be hovered, so the press below makes no sound.
    EXPECT_EQ(game.hoveredPin, -1);
    game.sounds.clear();
    game.OnMouseDown(x, y, 0, nullptr, nullptr);
    EXPECT_TRUE(game.sounds.empty());
    // Away from the pins the pick follows the pointer within its range.
    game.OnMouseMove(0, 300);
    // At the far left the pick stops at -460, at the far right at 70, and its y stays 235.
    EXPECT_FLOAT_EQ(game.pickPosition.x, -460.0f);
    game.OnMouseMove(799, 300);
    EXPECT_FLOAT_EQ(game.pickPosition.x, 70.0f);
    EXPECT_FLOAT_EQ(game.pickPosition.y, 235.0f);
}

TEST_F(LockTest, HintsShowOneToThreeThenFourToSixThenSevenThenPushEveryPinAndOpen) {
    Lock game(kLock);
    Run(game);
    Push(game, 2);  // a pin falling when the last hint comes
    struct Step {
        int32_t shown;
        size_t sparkles;
    };
    // Each step reveals places: three, then three more, then the seventh. Every place shown adds
    // 20 sparkles.
    for (const Step step : {Step{3, 60}, Step{6, 60}, Step{7, 20}}) {
        game.hintCooldown = 0.0f;
        const size_t before = EffectCount();
        game.UseHint();
        EXPECT_EQ(game.ShownPlaces(), step.shown);
        EXPECT_EQ(EffectCount() - before, step.sparkles);
        EXPECT_FLOAT_EQ(game.hintCooldown, 45.0f);
    }
    game.Update(0.5f, nullptr, nullptr);
    ASSERT_EQ(game.pinStates[2], LockMinigame::kFalling);
    game.hintCooldown = 0.0f;
    game.sounds.clear();
    // The fourth hint pushes every pin: the falling pin 2 drops straight down and rises with the
    // rest, all in state 1, then all reach state 2 after 0.5 s.
    game.UseHint();
    EXPECT_EQ(States(game), (Pins{1, 1, 1, 1, 1, 1, 1}));  // the falling pin went down and rises again
    game.Update(0.5f, nullptr, nullptr);
    EXPECT_EQ(States(game), (Pins{2, 2, 2, 2, 2, 2, 2}));
    EXPECT_FLOAT_EQ(game.effectTimer, 0.3f);  // started and grown in the frame the rise ends
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgHintActivate, kSoundMgLockFix, kSoundMgLockOpen, kSoundMgFlash}));
}

TEST_F(LockTest, TheSeventhPinOpensTheLockAndThePickStillFollowsDuringTheOpening) {
    AddText(25, "The chest is open");
    PlayerProfile& profile = UseProfile();
    Lock game(kLock);
    Run(game);
    for (int32_t pin : game.order) {
        Push(game, pin);
        Settle(game);
    }
    // The opening effect grows by 0.6 per second of frame time, starting in the frame the last pin
    // rises: 0.6 × 0.05 = 0.03, just as 0.6 × 0.5 = 0.3 in the hint test.
    EXPECT_FLOAT_EQ(game.effectTimer, 0.6f * 0.05f);
    EXPECT_EQ(game.sounds[game.sounds.size() - 2].sound, kSoundMgLockOpen);
    EXPECT_EQ(game.sounds.back().sound, kSoundMgFlash);
    // The pick still follows the pointer during the opening.
    game.OnMouseMove(static_cast<int32_t>(OriginX()) + 600, 300);
    EXPECT_FLOAT_EQ(game.pickPosition.x, 16.0f);
    game.hintCooldown = 0.0f;
    const size_t sounds = game.sounds.size();
    // A hint during the opening adds no sound.
    game.UseHint();
    EXPECT_EQ(game.sounds.size(), sounds);
    RunFor(game, 2.2f, 0.05f);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(game.state, 3);
    EXPECT_EQ(Balloons().back(), "The chest is open");
    // Slot 7 of MinigameSolved is the one this game sets.
    EXPECT_EQ(profile.MinigameSolved[7], 1);
}

TEST_F(LockTest, ArrangeSolutionOpensTheLockWithNoPinMoving) {
    Lock game(kLock);
    Run(game);
    // ArrangeSolution returns 0, starts no effect and plays no sound, and the pins never leave
    // state 0.
    EXPECT_EQ(game.ArrangeSolution(), 0);
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);
    EXPECT_TRUE(game.sounds.empty());
    RunFor(game, 2.2f, 0.05f);
    EXPECT_EQ(States(game), Pins{});
    EXPECT_EQ(game.animationRunning, 0);
    EXPECT_EQ(game.solved, 1);
}

TEST_F(LockTest, WithoutThePinPictureOnlyTheHintOpensTheLock) {
    struct NoPinPicture : Lock {
        // The subclass clears the pin picture in its constructor, before Run.
        NoPinPicture() : Lock(kLock) { imageIds[kPin] = -1; }
    };
    NoPinPicture game;
    Run(game);
    Push(game, 6);
    EXPECT_EQ(game.pinStates[6], LockMinigame::kDown);
    // Three hints reveal all seven places and the fourth pushes every pin, which opens the lock
    // without a single press.
    for (int32_t i = 0; i < 4; ++i) {
        game.hintCooldown = 0.0f;
        game.UseHint();
    }
    Settle(game);
    EXPECT_FLOAT_EQ(game.effectTimer, 0.6f * 0.05f);
}

TEST_F(LockTest, NumbersFadeInAtTwoPerSecondAndCloneKeepsThem) {
    Lock game(kLock);
    Run(game);
    game.UseHint();
    game.Update(0.25f, nullptr, nullptr);
    // Numbers fade in at 2 per second, so 0.25 s gives 0.5. Pin 6 fills the first place, while pin
    // 3 fills the seventh and is not yet shown.
    EXPECT_FLOAT_EQ(game.numberFade[6], 0.5f);
    EXPECT_FLOAT_EQ(game.numberFade[3], 0.0f);
    auto copy = game.Clone();
    auto* lock = dynamic_cast<LockMinigame*>(copy.get());
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->numberShown, game.numberShown);
    EXPECT_EQ(lock->numberFade, game.numberFade);
    // Closing, running 0.5 s and opening again starts a new lock with no numbers shown.
    game.Close();
    RunFor(game, 0.5f, 0.25f);
    game.Open();
    EXPECT_EQ(game.ShownPlaces(), 0);  // every opening starts a fresh lock
}

}  // namespace
