// The paper pile: piles built over many seeds and cleared in reverse laying order, the cover and
// pick distances, the partner rule, the shuffle; the game's picks, sounds, flights, hint, win and
// caption.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "board_env.h"
#include "core/random.h"
#include "minigames/minigame_factory.h"
#include "minigames/paper_minigame.h"
#include "platform/cp1251.h"

namespace {

// The title by which CreateMinigame builds the paper game.
static constexpr const auto& kPaper = "Мушкетеры. Найти бумагу"_cp1251;

using Paper = Probe<PaperMinigame>;

constexpr float kPi = 3.14159265f;

// The angle is in radians, as the tests' kPi arithmetic assumes; the tests set each scrap's
// position and kind directly.
std::unique_ptr<PaperScrap> MakeScrap(int32_t kind, float x, float y, float angle = 0.0f) {
    auto scrap = std::make_unique<PaperScrap>();
    scrap->kind = kind;
    scrap->position = Vector3(x, y, 0.0f);
    scrap->angle = angle;
    return scrap;
}

int32_t Lying(const PaperMinigame& game) {
    int32_t count = 0;
    // Only lying scraps count; flying and gone ones don't.
    for (const auto& scrap : game.scraps) count += scrap->state == PaperScrap::kLying ? 1 : 0;
    return count;
}

class PaperTest : public BoardTest {
  protected:
    // A board of the given scraps (the paper first), covers computed as a pile's are.
    static void Lay(PaperMinigame& game, std::vector<std::unique_ptr<PaperScrap>> scraps) {
        game.scraps = std::move(scraps);
        game.LinkCovers(false);
    }
    // The paper alone at the centre, two free scraps of kind 0 and one of kind 1, and a kind 1
    // scrap under the first kind 0 scrap.
    static void LayFour(PaperMinigame& game) {
        std::vector<std::unique_ptr<PaperScrap>> list;
        list.push_back(MakeScrap(4, 400, 205));
        // Only 30 pixels from scrap 1, well inside the cover distance, so this later scrap lies on
        // it.
        list.push_back(MakeScrap(1, 150, 150));
        list.push_back(MakeScrap(0, 150, 180));
        list.push_back(MakeScrap(0, 600, 150));
        list.push_back(MakeScrap(1, 650, 300));
        Lay(game, std::move(list));
    }
    // The point is in board coordinates and is shifted by the board origin for both the cursor and
    // the press.
    static void PressBoard(Paper& game, float x, float y, int32_t button = 0) {
        PlaceCursor(x, y);
        game.OnMouseDown(static_cast<int32_t>(OriginX() + x), static_cast<int32_t>(OriginY() + y), button,
                         nullptr, nullptr);
    }
    static void PressScrap(Paper& game, int32_t index, int32_t button = 0) {
        // The press lands on the scrap's centre.
        const Vector3& at = game.scraps[static_cast<size_t>(index)]->position;
        PressBoard(game, at.x, at.y, button);
    }
};

TEST_F(PaperTest, TheFactoryMakesItWithASevenSecondHintAndFifteenImages) {
    auto game = CreateMinigame(kPaper);
    auto* paper = dynamic_cast<PaperMinigame*>(game.get());
    ASSERT_NE(paper, nullptr);
    // The factory gives the paper a 7 s hint period and the rules and win texts 187 and 189.
    EXPECT_FLOAT_EQ(paper->hintPeriod, 7.0f);
    EXPECT_EQ(paper->rulesShown, 1);
    EXPECT_EQ(paper->rulesTextId, 187);
    EXPECT_EQ(paper->winTextId, 189);
    // Texture ids 0 to 14 exist and 15 does not: fifteen images.
    EXPECT_GE(paper->GetTextureId(14), 0);
    EXPECT_EQ(paper->GetTextureId(15), -1);
}

TEST_F(PaperTest, EveryPileHas41ScrapsOverThePaperAndClearsInReverseLayingOrder) {
    PaperMinigame game(kPaper);
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        // Each seed gives a different pile; the shown seed in a failure message reproduces it.
        SeedRandom(seed);
        game.Restart();
        // 41 scraps: the paper and 20 pairs.
        ASSERT_EQ(game.scraps.size(), 41u) << seed;
        const PaperScrap& paper = *game.scraps[0];
        EXPECT_EQ(paper.kind, 4);
        EXPECT_FLOAT_EQ(paper.position.x, 400.0f);
        EXPECT_FLOAT_EQ(paper.position.y, 205.0f);
        // The paper is tilted by at most 5 degrees either way.
        EXPECT_LE(std::fabs(paper.angle), 5.0f * kPi / 180.0f + 1e-6f);
        for (size_t k = 1; k < 41; ++k) {
            const PaperScrap& scrap = *game.scraps[k];
            ASSERT_NE(scrap.kind, 4) << seed;
            ASSERT_GE(scrap.kind, 0);
            ASSERT_LT(scrap.kind, 12);
            // Pairs sit at indices (1,2), (3,4) and so on, so each even index matches the one
            // before it.
            if (k % 2 == 0) {
                ASSERT_EQ(scrap.kind, game.scraps[k - 1]->kind) << seed << " pair " << k / 2;
            }
            ASSERT_TRUE(scrap.position.x >= 90.0f && scrap.position.x < 710.0f && scrap.position.y >= 90.0f &&
                        scrap.position.y < 320.0f)
                << seed << " " << k;
        }
        for (size_t k = 0; k < 41; ++k) {
            // A scrap is covered only by scraps laid after it, so clearing from the top down never
            // meets a cover laid below.
            for (int32_t above : game.scraps[k]->coveredBy) ASSERT_GT(above, static_cast<int32_t>(k));
        }
        // Pairs taken from the top: one of the two is free, the other then free or under its partner.
        for (int32_t pair = 20; pair >= 1; --pair) {
            const int32_t s1 = 2 * pair - 1;
            const int32_t s2 = 2 * pair;
            const auto at = [&](int32_t k) { return game.scraps[static_cast<size_t>(k)]->position; };
            const auto hits = [&](int32_t k, int32_t partner) {
                return game.HitTestScrap(k, partner, static_cast<int32_t>(std::lround(at(k).x)),
                                         static_cast<int32_t>(std::lround(at(k).y)));
            };
            const bool firstFree = hits(s1, -1) != 0;
            const bool secondFree = hits(s2, -1) != 0;
            ASSERT_TRUE(firstFree || secondFree) << seed << " pair " << pair;
            if (firstFree) {
                ASSERT_EQ(hits(s2, s1), 1) << seed << " pair " << pair;
            } else {
                ASSERT_EQ(hits(s1, s2), 1) << seed << " pair " << pair;
            }
            // Each pair's covers are lifted and both scraps marked gone, as a matched pair would
            // leave them.
            game.RemoveCover(s2);
            game.RemoveCover(s1);
            game.scraps[static_cast<size_t>(s1)]->state = PaperScrap::kGone;
            game.scraps[static_cast<size_t>(s2)]->state = PaperScrap::kGone;
        }
        // Once all pairs are gone nothing covers the paper.
        EXPECT_TRUE(game.scraps[0]->coveredBy.empty()) << seed;
    }
}

TEST_F(PaperTest, CentresCloserThan88AlwaysCoverAndFrom126NeverAtAnyAngles) {
    PaperMinigame game(kPaper);
    struct Case {
        float distance;
        int32_t expected;
    };
    // Both scraps are turned by the same amount in opposite directions, at directions 0.4 rad
    // apart; 126 is past 2 × √(37² + 50²) ≈ 124.4, the largest centre distance at which two 74 ×
    // 100 rectangles can still touch.
    for (const Case c : {Case{87.0f, 1}, Case{20.0f, 1}, Case{126.0f, 0}, Case{200.0f, 0}}) {
        for (float direction = 0.0f; direction < 2.0f * kPi; direction += 0.4f) {
            for (float turn = 0.0f; turn < kPi; turn += 0.5f) {
                std::vector<std::unique_ptr<PaperScrap>> list;
                list.push_back(MakeScrap(4, 400, 205, turn));
                list.push_back(MakeScrap(0, 400 + c.distance * std::cos(direction),
                                         205 + c.distance * std::sin(direction), -turn));
                Lay(game, std::move(list));
                EXPECT_EQ(game.ScrapsOverlap(0, 1), c.expected)
                    << c.distance << " " << direction << " " << turn;
            }
        }
    }
    // Between the two, the 74 x 100 rectangles decide: side by side along x they meet at 74.
    std::vector<std::unique_ptr<PaperScrap>> list;
    list.push_back(MakeScrap(4, 100, 200));
    list.push_back(MakeScrap(0, 100, 300));  // 100 apart across: the 100-long sides overlap
    list.push_back(MakeScrap(0, 210, 200));  // 110 apart along: 74-long sides stay clear
    Lay(game, std::move(list));
    EXPECT_EQ(game.ScrapsOverlap(0, 1), 1);
    EXPECT_EQ(game.ScrapsOverlap(0, 2), 0);
    // Scraps that are not lying cover nothing; indices outside the list neither.
    game.scraps[1]->state = PaperScrap::kFlying;
    EXPECT_EQ(game.ScrapsOverlap(0, 1), 0);
    EXPECT_EQ(game.ScrapsOverlap(0, 7), 0);
    EXPECT_EQ(game.ScrapsOverlap(-1, 0), 0);
}

// Each centre distance is tried at several turns of the scrap, every 0.7 rad, and in all
// directions 0.3 rad apart.
TEST_F(PaperTest, APoint43PixelsFromAFreeCentreAlwaysHitsAnd76Never) {
    PaperMinigame game(kPaper);
    for (float angle = 0.0f; angle < 2.0f * kPi; angle += 0.7f) {
        std::vector<std::unique_ptr<PaperScrap>> list;
        list.push_back(MakeScrap(4, 400, 205));
        list.push_back(MakeScrap(0, 200, 200, angle));
        Lay(game, std::move(list));
        for (float direction = 0.0f; direction < 2.0f * kPi; direction += 0.3f) {
            // The point is rounded to whole pixels, as a press would be.
            const auto x43 = static_cast<int32_t>(std::lround(200 + 43 * std::cos(direction)));
            const auto y43 = static_cast<int32_t>(std::lround(200 + 43 * std::sin(direction)));
            const auto x76 = static_cast<int32_t>(std::lround(200 + 76.5f * std::cos(direction)));
            const auto y76 = static_cast<int32_t>(std::lround(200 + 76.5f * std::sin(direction)));
            EXPECT_EQ(game.HitTestScrap(1, -1, x43, y43), 1) << angle << " " << direction;
            EXPECT_EQ(game.HitTestScrap(1, -1, x76, y76), 0) << angle << " " << direction;
        }
    }
    // In between the 88 x 126 rectangle: 60 across hits, 60 along misses.
    std::vector<std::unique_ptr<PaperScrap>> list;
    list.push_back(MakeScrap(4, 400, 205));
    list.push_back(MakeScrap(0, 200, 200));
    Lay(game, std::move(list));
    // 60 across is within 63, half of 126, so it hits; 60 along is past 44, half of 88, so it
    // misses.
    EXPECT_EQ(game.HitTestScrap(1, -1, 200, 260), 1);
    EXPECT_EQ(game.HitTestScrap(1, -1, 260, 200), 0);
    // No pick during a shuffle, nor of a flying scrap.
    game.shuffleTime = 0.5f;
    EXPECT_EQ(game.HitTestScrap(1, -1, 200, 200), 0);
    game.shuffleTime = 0.0f;
    game.scraps[1]->state = PaperScrap::kFlying;
    EXPECT_EQ(game.HitTestScrap(1, -1, 200, 200), 0);
    // An index past the list's end is a miss.
    EXPECT_EQ(game.HitTestScrap(5, -1, 200, 200), 0);
}

// Scrap 1 (kind 0) is covered by scrap 2, also kind 0; scrap 3 (kind 1) is covered by scrap 4, of
// kind 2.
TEST_F(PaperTest, AScrapOnlyUnderThePickedScrapOfItsKindCanBePickedNotFirst) {
    PaperMinigame game(kPaper);
    std::vector<std::unique_ptr<PaperScrap>> list;
    list.push_back(MakeScrap(4, 400, 205));
    list.push_back(MakeScrap(0, 150, 150));  // under 2
    list.push_back(MakeScrap(0, 150, 190));
    list.push_back(MakeScrap(1, 600, 150));  // under 4
    list.push_back(MakeScrap(2, 600, 190));
    list.push_back(MakeScrap(0, 300, 300));
    Lay(game, std::move(list));
    ASSERT_EQ(game.scraps[1]->coveredBy, std::vector<int32_t>{2});
    ASSERT_EQ(game.scraps[3]->coveredBy, std::vector<int32_t>{4});
    struct Case {
        int32_t index;
        int32_t partner;
        int32_t expected;
    };
    for (const Case c : {Case{1, -1, 0}, Case{1, 2, 1}, Case{1, 5, 0}, Case{1, 99, 0}, Case{3, 4, 0},
                         Case{3, -1, 0}, Case{2, -1, 1}, Case{4, 2, 1}}) {
        const Vector3& at = game.scraps[static_cast<size_t>(c.index)]->position;
        EXPECT_EQ(
            game.HitTestScrap(c.index, c.partner, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)),
            c.expected)
            << c.index << " with " << c.partner;
    }
}

TEST_F(PaperTest, AShuffleKeepsThePaperFirstNearTheCentreAndTheLyingCount) {
    Paper game(kPaper);
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SeedRandom(seed);
        game.Restart();
        // A few pairs gone and one flying first.
        for (int32_t k = 35; k <= 40; ++k) game.scraps[static_cast<size_t>(k)]->state = PaperScrap::kGone;
        game.scraps[33]->state = PaperScrap::kFlying;
        game.scraps[34]->state = PaperScrap::kFlying;
        const int32_t lying = Lying(game);
        game.sounds.clear();
        ASSERT_EQ(game.Shuffle(), 0);
        EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgShuffle});
        EXPECT_FLOAT_EQ(game.shuffleTime, 1.0f);
        // Only the lying scraps are shuffled, the paper first among them.
        ASSERT_EQ(game.shuffledScraps.size(), static_cast<size_t>(lying));
        EXPECT_EQ(game.shuffledScraps[0]->kind, 4);
        game.FinishShuffle();
        // FinishShuffle writes the layout back and empties the shuffle list.
        EXPECT_TRUE(game.shuffledScraps.empty());
        ASSERT_EQ(game.scraps.size(), 41u);
        EXPECT_EQ(Lying(game), lying) << seed;
        const PaperScrap& paper = *game.scraps[0];
        EXPECT_EQ(paper.kind, 4);
        const float d = VectorLength(paper.position - Vector3(400, 205, 0));
        EXPECT_GE(d, 10.0f - 1e-3f);
        // The paper lands 10 to 30 pixels from the centre, not on it.
        EXPECT_LE(d, 30.0f + 1e-3f);
        // Flying scraps come right after the lying ones, so the first non-lying index holds a
        // flying scrap.
        EXPECT_EQ(game.scraps[static_cast<size_t>(lying)]->state, PaperScrap::kFlying);  // flying ones behind
        // The shuffled layout keeps the pile rules: pairs side by side, and covers only from
        // scraps later in the list.
        for (int32_t k = 1; k < lying; k += 2) {
            EXPECT_EQ(game.scraps[static_cast<size_t>(k)]->kind,
                      game.scraps[static_cast<size_t>(k + 1)]->kind);
            for (int32_t above : game.scraps[static_cast<size_t>(k)]->coveredBy) EXPECT_GT(above, k);
        }
    }
}

TEST_F(PaperTest, AShuffleWhileOneRunsOrAfterTheWinChangesNothingAndAScrapWithoutPartnerVanishes) {
    Paper game(kPaper);
    Run(game);
    game.Shuffle();
    const Vector3 planned = game.shuffledScraps[0]->shufflePosition;
    game.sounds.clear();
    game.Update(0.1f, nullptr, nullptr);
    // A second shuffle while one runs is ignored: no sound, and the planned positions stay the
    // same.
    game.Shuffle();
    EXPECT_TRUE(game.sounds.empty());
    EXPECT_FLOAT_EQ(game.shuffledScraps[0]->shufflePosition.x, planned.x);
    // It lasts two thirds of a second.
    game.Update(0.55f, nullptr, nullptr);
    EXPECT_GT(game.shuffleTime, 0.0f);
    game.Update(0.02f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.shuffleTime, 0.0f);
    EXPECT_TRUE(game.shuffledScraps.empty());

    // A shuffle during the win is refused and moves nothing.
    game.effectTimer = 0.5f;
    const Vector3 before = game.scraps[3]->position;
    game.Shuffle();
    EXPECT_TRUE(game.sounds.empty());
    EXPECT_FLOAT_EQ(game.scraps[3]->position.x, before.x);

    game.effectTimer = -1.0f;
    LayFour(game);
    // With index 4 gone, the kind 1 scrap at index 1 has no partner.
    game.scraps[4]->state = PaperScrap::kGone;  // kind 1 at index 1 has no partner now
    game.Shuffle();
    game.FinishShuffle();
    // The lone scrap is dropped, leaving the paper and the kind 0 pair at indices 1 and 2.
    EXPECT_EQ(Lying(game), 3);
    EXPECT_EQ(game.scraps[1]->kind, 0);
    EXPECT_EQ(game.scraps[2]->kind, 0);
}

TEST_F(PaperTest, PicksPlayTheirSoundsAndAMatchedPairFliesSpinning) {
    Paper game(kPaper);
    Run(game);
    LayFour(game);
    // Mismatch: "mg_cancel" only, nothing else but the selection changes.
    PressScrap(game, 2);
    // The first pick plays a click at the scrap's screen position.
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgClick});
    EXPECT_EQ(game.selectedIndex, 2);
    EXPECT_FLOAT_EQ(game.sounds[0].x, OriginX() + 150.0f);
    game.sounds.clear();
    PressScrap(game, 4);
    // A second pick of another kind plays cancel, clears the selection and removes nothing.
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgCancel});
    EXPECT_EQ(game.selectedIndex, -1);
    EXPECT_EQ(Lying(game), 5);
    // The picked scrap picked again is put back silently.
    PressScrap(game, 3);
    game.sounds.clear();
    PressScrap(game, 3);
    EXPECT_TRUE(game.sounds.empty());
    EXPECT_EQ(game.selectedIndex, -1);
    // A pair: both fly at 1000 px/s, spinning at 7.5 rad/s.
    PressScrap(game, 3);
    game.sounds.clear();
    PressScrap(game, 2);
    // A matching pick plays cancel and then the pickup sound.
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgCancel, kSoundPickupNotes}));
    EXPECT_EQ(game.scraps[2]->state, PaperScrap::kFlying);
    EXPECT_EQ(game.scraps[3]->state, PaperScrap::kFlying);
    // Once its coverer flies away, scrap 1 is free.
    EXPECT_TRUE(game.scraps[1]->coveredBy.empty());
    for (int32_t k : {2, 3}) {
        const PaperScrap& scrap = *game.scraps[static_cast<size_t>(k)];
        EXPECT_NEAR(VectorLength(scrap.velocity), 1000.0f, 0.1f);
        EXPECT_FLOAT_EQ(std::fabs(scrap.spin), 7.5f);
        const Vector3 from = scrap.position;
        const float angle = scrap.angle;
        game.Update(0.01f, nullptr, nullptr);
        // At 1000 px/s a 0.01 s step moves 10 pixels, and at 7.5 rad/s it turns 0.075 rad; the
        // remainder keeps the angle comparison free of wrap-around.
        EXPECT_NEAR(VectorLength(scrap.position - from), 10.0f, 0.01f);
        EXPECT_NEAR(std::fabs(std::remainder(scrap.angle - angle, 2.0f * kPi)), 0.075f, 1e-4f);
    }
}

TEST_F(PaperTest, ThePaperIsNeverPickedNorHoveredAndABesidePressClearsTheSelection) {
    Paper game(kPaper);
    Run(game);
    std::vector<std::unique_ptr<PaperScrap>> list;
    list.push_back(MakeScrap(4, 400, 205));
    list.push_back(MakeScrap(0, 150, 150));
    list.push_back(MakeScrap(0, 600, 150));
    Lay(game, std::move(list));
    const int32_t x = static_cast<int32_t>(OriginX()) + 400;
    const int32_t y = static_cast<int32_t>(OriginY()) + 205;
    game.OnMouseMove(x, y);
    // Moving over the paper hovers nothing.
    EXPECT_EQ(game.hoverIndex, -1);
    game.OnMouseMove(static_cast<int32_t>(OriginX()) + 150, static_cast<int32_t>(OriginY()) + 150);
    EXPECT_EQ(game.hoverIndex, 1);
    PressScrap(game, 1);
    ASSERT_EQ(game.selectedIndex, 1);
    game.sounds.clear();
    // A press on the paper hits no scrap: the selection clears silently and the paper stays lying.
    PressScrap(game, 0);
    EXPECT_TRUE(game.sounds.empty());
    EXPECT_EQ(game.selectedIndex, -1);
    EXPECT_EQ(game.scraps[0]->state, PaperScrap::kLying);
}

TEST_F(PaperTest, ARightPressShufflesAndClearsTheSelection) {
    Paper game(kPaper);
    Run(game);
    PressBoard(game, 10, 10);
    PressScrap(game, 40);
    game.sounds.clear();
    // Button 2 shuffles wherever it lands, and clears the selection.
    PressBoard(game, 10, 10, 2);
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMgShuffle});
    EXPECT_EQ(game.selectedIndex, -1);
    EXPECT_GT(game.shuffleTime, 0.0f);
    // The win refuses the press; moves hover nothing.
    game.Update(1.0f, nullptr, nullptr);
    game.effectTimer = 0.1f;
    game.sounds.clear();
    // During the win a right press does nothing, and moves hover nothing.
    PressBoard(game, 10, 10, 2);
    EXPECT_TRUE(game.sounds.empty());
    game.OnMouseMove(static_cast<int32_t>(OriginX() + game.scraps[40]->position.x),
                     static_cast<int32_t>(OriginY() + game.scraps[40]->position.y));
    EXPECT_EQ(game.hoverIndex, -1);
}

TEST_F(PaperTest, TheHintPulsesTheLowestFreePairOrShufflesWhenThereIsNone) {
    Paper game(kPaper);
    Run(game);
    LayFour(game);
    game.sounds.clear();
    const size_t before = EffectCount();
    game.UseHint();
    // The lowest free pair is the two kind 0 scraps at indices 2 and 3.
    EXPECT_EQ(game.hintFirst, 2);
    EXPECT_EQ(game.hintSecond, 3);
    // Each of the two scraps gets 41 sparkles, so 82 new effects.
    EXPECT_EQ(EffectCount() - before, 82u);  // 41 sparkles on each
    EXPECT_EQ(game.hintPulseCount, 5);
    EXPECT_FLOAT_EQ(game.hintCooldown, 7.0f);
    // Four more pulses a second apart, then the hint ends.
    game.sounds.clear();
    // 5 s in 0.25 s steps covers the four remaining pulses one second apart, after which the hint
    // ends.
    RunFor(game, 5.0f, 0.25f);
    EXPECT_EQ(Count(game, kSoundMgHintActivate), 4);
    EXPECT_EQ(game.hintFirst, -1);
    EXPECT_EQ(game.hintPulseCount, 0);

    // Both kind 0 scraps covered, the free ones of two kinds: no free pair.
    std::vector<std::unique_ptr<PaperScrap>> list;
    list.push_back(MakeScrap(4, 400, 205));
    list.push_back(MakeScrap(0, 150, 150));
    list.push_back(MakeScrap(1, 150, 190));
    list.push_back(MakeScrap(0, 600, 150));
    list.push_back(MakeScrap(2, 600, 190));
    Lay(game, std::move(list));
    game.hintCooldown = 0.0f;
    game.sounds.clear();
    game.UseHint();
    // With no free pair the hint plays activate and then shuffles, highlighting nothing.
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMgHintActivate, kSoundMgShuffle}));
    EXPECT_EQ(game.hintFirst, -1);
    EXPECT_EQ(game.hintPulseCount, 0);
    // During the shuffle the hint only restarts the cooldown and pulses.
    game.hintCooldown = 0.0f;
    // During the shuffle the hint only restarts the pulses (5) and the cooldown, with no pair
    // chosen.
    game.UseHint();
    EXPECT_EQ(game.hintFirst, -1);
    EXPECT_EQ(game.hintPulseCount, 5);
    // Any press ends a running hint.
    PressBoard(game, 5, 5);
    EXPECT_EQ(game.hintPulseCount, 0);
}

TEST_F(PaperTest, TheWinBeginsWhenTheLastFlyingScrapHasLeftTheEnlargedBoard) {
    AddText(189, "Found it");
    PlayerProfile& profile = UseProfile();
    Paper game(kPaper);
    Run(game);
    std::vector<std::unique_ptr<PaperScrap>> list;
    list.push_back(MakeScrap(4, 400, 205));
    list.push_back(MakeScrap(0, 150, 150));
    list.push_back(MakeScrap(0, 600, 150));
    Lay(game, std::move(list));
    for (int32_t k : {1, 2}) {
        // Both fly straight up at 1000 px/s.
        game.scraps[static_cast<size_t>(k)]->velocity = Vector3(0.0f, -1000.0f, 0.0f);
        game.scraps[static_cast<size_t>(k)]->state = PaperScrap::kFlying;
    }
    game.scraps[2]->position.y = 300.0f;
    // Scrap 1 leaves at y < -90 after 0.24 s, scrap 2 after 0.39 s.
    RunFor(game, 0.3f, 0.01f);
    EXPECT_EQ(game.scraps[1]->state, PaperScrap::kGone);
    EXPECT_FLOAT_EQ(game.effectTimer, -1.0f);
    RunFor(game, 0.1f, 0.01f);
    ASSERT_EQ(game.scraps[2]->state, PaperScrap::kGone);
    EXPECT_FLOAT_EQ(game.effectTimer, -1.0f);  // it still counted in the frame it left
    // The frame after the last scrap leaves starts the win: the timer goes to 0 and the flash
    // plays.
    game.Update(0.01f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);
    EXPECT_EQ(game.sounds.back().sound, kSoundMgFlash);
    // About 1.62 s, the 2.1 / 1.3 s of the win sequence, plus a margin brings the game to solved
    // and closed with the win text and the profile's slot 18 set.
    RunFor(game, 2.1f / 1.3f + 0.05f, 0.01f);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(game.state, 3);
    EXPECT_EQ(Balloons().back(), "Found it");
    EXPECT_EQ(profile.MinigameSolved[18], 1);
}

TEST_F(PaperTest, ArrangeSolutionLeavesNoScrapLyingAndTheNextFrameWins) {
    Paper game(kPaper);
    Run(game);
    // Every scrap leaves the lying state at once.
    EXPECT_EQ(game.ArrangeSolution(), 0);
    EXPECT_EQ(Lying(game), 0);
    game.Update(0.01f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(game.effectTimer, 0.0f);
}

TEST_F(PaperTest, CloneCopiesThePileAndResetEmptiesIt) {
    Paper game(kPaper);
    Run(game);
    game.scraps[5]->state = PaperScrap::kFlying;
    game.selectedIndex = 3;
    // The clone holds its own scraps (different pointers) with the same states, covers and
    // positions, but no selection.
    auto copy = game.Clone();
    auto* paper = dynamic_cast<PaperMinigame*>(copy.get());
    ASSERT_NE(paper, nullptr);
    ASSERT_EQ(paper->scraps.size(), 41u);
    EXPECT_NE(paper->scraps[5].get(), game.scraps[5].get());
    EXPECT_EQ(paper->scraps[5]->state, PaperScrap::kFlying);
    EXPECT_EQ(paper->scraps[0]->coveredBy, game.scraps[0]->coveredBy);
    EXPECT_FLOAT_EQ(paper->scraps[7]->position.x, game.scraps[7]->position.x);
    EXPECT_EQ(paper->selectedIndex, -1);
    EXPECT_EQ(paper->state, 2);
    // Reset empties the pile, keeps the rules button shown, and clears the win timer.
    game.Reset();
    EXPECT_TRUE(game.scraps.empty());
    EXPECT_EQ(game.rulesShown, 1);
    EXPECT_FLOAT_EQ(game.effectTimer, -1.0f);
}

TEST_F(PaperTest, TheCaptionIsShrunkTo40By570) {
    Paper game(kPaper);
    struct Case {
        int32_t advance;
        int32_t lineHeight;
        const char* text;
        float scale;
    };
    // Glyphs are advance pixels wide and lineHeight high, so the 38-letter caption is 760 wide at
    // advance 20 and 1520 at advance 40.
    const Case cases[] = {
        {10, 20, "Short", 1.0f},                                              // 50 x 20 as it stands
        {10, 80, "Short", 0.5f},                                              // 80 high: 40 / 80
        {20, 20, "A caption of forty letters, very long!", 570.0f / 760.0f},  // 760 wide
        // 1520 x 80: both limits apply, each against the size at scale 1
        {40, 80, "A caption of forty letters, very long!", 0.5f * 570.0f / 1520.0f},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the text table and all five font slots, so the caption is measured
        // with that case's size whichever slot it uses.
        g_Application->TextTable().clear();
        AddText(188, c.text);
        FontManager& fonts = g_Application->GetFontManager();
        fonts.DeleteAll();
        WriteData("cap_font.dat", FontFileBuilder::Uniform("cap_font.png", c.advance, c.lineHeight).Build());
        WritePng("cap_font_mm00.png", texfix::Picture(16 * c.advance, 14 * c.lineHeight, 0xFFFFFFFFu));
        for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(fonts.AddFontFile(nullptr, "cap_font.dat"), i);
        // The scale multiplies min(1, 40 / height) by min(1, 570 / width), both measured at scale
        // 1: for example 0.5 × 570 / 1520 ≈ 0.1875.
        EXPECT_NEAR(game.CaptionScale(c.text), c.scale, 1e-5f) << c.text << " " << c.lineHeight;
    }
}

}  // namespace
