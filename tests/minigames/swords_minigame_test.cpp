// The sword cards: the deals' kinds, picking pairs (the same card, a wrong pair, matched cards,
// transparent corners, other buttons), the change between deals with its sound, pause and
// counter, the fourth deal's win, the hint's five flashes, and the clone.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "core/random.h"
#include "fixtures/mini_boards.h"
#include "gui/mouse_cursor.h"
#include "minigame_env.h"
#include "minigames/minigame_factory.h"
#include "minigames/swords_minigame.h"
#include "platform/cp1251.h"

namespace {

using Swords = Probe<SwordsMinigame>;

// Plays the sword-card minigame through its probe: Running opens a game and steps it into play,
// Click presses a card at a point of its image and also moves the cursor there, and ByKind groups
// card indexes by kind so PlayDeal and WrongPair can find pairs. PlayDeal matches every two-card
// kind of the current deal and returns the lone card, which the deal-change and win tests use. The
// tests cover dealing, every way a pick can end, the pause between deals, the fourth-deal win, the
// hint flashes and cloning.
class SwordsTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        // The card pictures are written under the test data path before any game loads them.
        mgfix::WriteSwordsImages(DataPath(""));
    }

    std::unique_ptr<Swords> Running() {
        auto game = std::make_unique<Swords>("swords");
        game->Open();
        // 0.6 s carries the game past its opening into state 2; sounds from the opening are
        // dropped.
        game->Update(0.6f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        game->sounds.clear();
        return game;
    }
    // A press on the card at (dx, dy) of its image.
    static void Click(SwordsMinigame& game, int32_t card, int32_t button = 0, int32_t dx = 45, int32_t dy = 45) {
        // The default (45, 45) lands inside the card image; the corner test passes (2, 2) to reach
        // its transparent corner.
        const Vector3 corner = game.CardCorner(card);
        const int32_t x = Minigame::BoardOriginX() + static_cast<int32_t>(corner.x) + dx;
        const int32_t y = Minigame::BoardOriginY() + static_cast<int32_t>(corner.y) + dy;
        g_Application->GetMouseCursor().SetPosition(x, y);
        game.OnMouseDown(x, y, button, nullptr, nullptr);
    }
    // The cards of each kind.
    static std::map<int32_t, std::vector<int32_t>> ByKind(const SwordsMinigame& game) {
        std::map<int32_t, std::vector<int32_t>> kinds;
        // std::map keeps kinds in ascending order and each kind's cards are pushed by ascending
        // index, so PlayDeal matches pairs in kind order.
        for (size_t i = 0; i < game.cardKinds.size(); ++i) kinds[game.cardKinds[i]].push_back(static_cast<int32_t>(i));
        return kinds;
    }
    // Matches every pair of the deal; the single card's index.
    static int32_t PlayDeal(SwordsMinigame& game) {
        int32_t single = -1;
        for (const auto& [kind, cards] : ByKind(game)) {
            // The lone card is remembered but not clicked; kinds with any count other than two are
            // skipped as well.
            if (cards.size() == 1) single = cards[0];
            if (cards.size() != 2) continue;
            Click(game, cards[0]);
            Click(game, cards[1]);
        }
        return single;
    }
    // A wrong pair: two unmatched cards of different kinds.
    static std::pair<int32_t, int32_t> WrongPair(const SwordsMinigame& game) {
        for (size_t j = 1; j < game.cardKinds.size(); ++j) {
            if (game.cardKinds[j] != game.cardKinds[0]) return {0, static_cast<int32_t>(j)};
        }
        // Falls back to card 0 twice when every card shares card 0's kind.
        return {0, 0};
    }
};

TEST_F(SwordsTest, EveryDealHasSevenPairsAndTheSingleKindIsTheBasePlusSeven) {
    SwordsMinigame game("swords");
    // Four seeds of 25 deals each check the shape of every deal.
    for (uint32_t seed : {1u, 7u, 99u, 2024u}) {
        SeedRandom(seed);
        for (int32_t deal = 0; deal < 25; ++deal) {
            game.DealBoard();
            ASSERT_EQ(game.cardKinds.size(), 15u);
            EXPECT_EQ(game.cardMatched, std::vector<int32_t>(15, 0));
            const auto kinds = ByKind(game);
            ASSERT_EQ(kinds.size(), 8u);
            int32_t single = -1;
            for (const auto& [kind, cards] : kinds) {
                if (cards.size() == 1) single = kind;
            }
            ASSERT_GE(single, 0);
            // The seven pairs are the seven kinds before the single one, modulo 10.
            for (int32_t back = 1; back <= 7; ++back) {
                const auto found = kinds.find((single - back + 10) % 10);
                ASSERT_NE(found, kinds.end()) << seed << " " << deal;
                EXPECT_EQ(found->second.size(), 2u);
            }
        }
    }
    // The places: the 15 cells once each.
    std::vector<std::pair<float, float>> places;
    // Each card's corner is collected, sorted and checked for repeats, so no two of the 15 cards
    // share a cell; card 6 is pinned at (249, 72).
    for (int32_t i = 0; i < 15; ++i) places.emplace_back(game.CardCorner(i).x, game.CardCorner(i).y);
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::unique(places.begin(), places.end()), places.end());
    EXPECT_EQ(game.CardCorner(6).x, 249.0f);
    EXPECT_EQ(game.CardCorner(6).y, 72.0f);
}

TEST_F(SwordsTest, PickingSameCardWrongPairRightPairMatchedCardsCornersAndOtherButtons) {
    auto game = Running();
    Click(*game, 0);
    EXPECT_EQ(game->selectedCard, 0);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgClick});
    // The same card again: deselected silently.
    game->sounds.clear();
    // Pressing the selected card again undoes the pick without a sound.
    Click(*game, 0);
    EXPECT_EQ(game->selectedCard, -1);
    EXPECT_TRUE(game->sounds.empty());
    // A wrong pair: the cancel sound, nothing selected.
    const auto [a, b] = WrongPair(*game);
    Click(*game, a);
    game->sounds.clear();
    Click(*game, b);
    EXPECT_EQ(game->selectedCard, -1);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgCancel});
    // A right pair greys both.
    const auto pair = ByKind(*game).at(game->cardKinds[0]);
    ASSERT_EQ(pair.size(), 2u);
    Click(*game, pair[0]);
    game->sounds.clear();
    Click(*game, pair[1]);
    EXPECT_EQ(game->cardMatched[static_cast<size_t>(pair[0])], 1);
    EXPECT_EQ(game->cardMatched[static_cast<size_t>(pair[1])], 1);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgPuzzleSuccess});
    // A matched card, a transparent corner and another button drop the selection silently.
    const int32_t other = pair[0] == 1 || pair[1] == 1 ? (pair[0] == 2 || pair[1] == 2 ? 3 : 2) : 1;
    // Step 0 presses a matched card, step 1 presses card 4 (or 5) at (2, 2), a transparent corner,
    // and step 2 right-clicks (button 2) on the selected card itself.
    for (int32_t step = 0; step < 3; ++step) {
        Click(*game, other);
        ASSERT_EQ(game->selectedCard, other);
        game->sounds.clear();
        if (step == 0) Click(*game, pair[0]);
        if (step == 1) Click(*game, 4 == other ? 5 : 4, 0, 2, 2);
        if (step == 2) Click(*game, other, 2);
        EXPECT_EQ(game->selectedCard, -1) << step;
        EXPECT_TRUE(game->sounds.empty()) << step;
    }
}

TEST_F(SwordsTest, AfterADealTheSingleCardSoundsClicksWaitTwoSecondsAndTheCounterReadsOneOfFour) {
    static constexpr const auto& format = "%i из %i"_cp1251;
    static constexpr const auto& oneOfFour = "1 из 4"_cp1251;
    // Text 208 is the counter's format; its two %i take the finished deals and the total of 4.
    AddText(208, format.str());
    auto game = Running();
    EXPECT_EQ(game->CounterText(), ("0 из 4"_cp1251).str());
    const int32_t single = PlayDeal(*game);
    game->sounds.clear();
    // One short frame after the last match counts the deal, starts the change timer at 0 and plays
    // the misc sound at the single card's centre, its corner plus 50 in each axis.
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->dealsDone, 1);
    EXPECT_EQ(game->dealChange, 0.0f);
    ASSERT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgMisc});
    const Vector3 corner = game->CardCorner(single);
    EXPECT_EQ(game->sounds[0].x, static_cast<float>(Minigame::BoardOriginX()) + corner.x + 50.0f);
    EXPECT_EQ(game->sounds[0].y, static_cast<float>(Minigame::BoardOriginY()) + corner.y + 50.0f);
    EXPECT_EQ(game->CounterText(), oneOfFour.str());
    // Clicks and the hint wait; the new deal comes at 3.0 (1.5 s) and play resumes at 2 s.
    const std::vector<int32_t> oldKinds = game->cardKinds;
    // The cooldown is cleared so that only the deal change, not a waiting cooldown, can be what
    // stops UseHint.
    game->hintCooldown = 0.0f;
    game->sounds.clear();
    game->UseHint();
    EXPECT_EQ(game->hintCooldown, 0.0f);
    EXPECT_EQ(game->hintFlashCount, 0);
    Click(*game, single);
    EXPECT_EQ(game->selectedCard, -1);
    EXPECT_TRUE(game->sounds.empty());
    // After 1.45 s of change the old deal stands; 0.1 s more passes 1.5 s and a fresh, unmatched
    // deal appears, yet clicks still do nothing.
    game->Update(1.45f, nullptr, nullptr);
    EXPECT_EQ(game->cardKinds, oldKinds);
    game->Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game->cardMatched, std::vector<int32_t>(15, 0));
    Click(*game, 0);
    EXPECT_EQ(game->selectedCard, -1);
    // 1.45 + 0.1 + 0.44 = 1.99 s after the change began it still runs; 0.02 s more reaches 2.01 s,
    // the timer reads -1 and picks work again.
    game->Update(0.44f, nullptr, nullptr);
    EXPECT_GE(game->dealChange, 0.0f);
    game->Update(0.02f, nullptr, nullptr);
    EXPECT_EQ(game->dealChange, -1.0f);
    Click(*game, 0);
    EXPECT_EQ(game->selectedCard, 0);
}

TEST_F(SwordsTest, TheFourthDealFlashesAtOnceAndTheWindowClosesSolvedAbout22SecondsLater) {
    AddText(207, "Found them");
    auto game = Running();
    for (int32_t deal = 1; deal <= 4; ++deal) {
        PlayDeal(*game);
        game->sounds.clear();
        // The frame after each deal's last match counts it; the first three deals play the misc
        // sound, and 21 frames of 0.1 s carry them past the 2 s change.
        game->Update(0.01f, nullptr, nullptr);
        EXPECT_EQ(game->dealsDone, deal);
        if (deal < 4) {
            EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgMisc});
            for (int32_t i = 0; i < 21; ++i) game->Update(0.1f, nullptr, nullptr);
            ASSERT_EQ(game->dealChange, -1.0f);
        }
    }
    // The fourth deal plays the flash sound instead and starts the win timer at 0.
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgFlash});
    EXPECT_EQ(game->effectTimer, 0.0f);
    // 2.1 s later the window is still open; by 2.2 s it has closed with state 3, solved set and
    // text 207 shown.
    game->Update(2.1f, nullptr, nullptr);
    EXPECT_EQ(game->state, 2);
    game->Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game->state, 3);
    EXPECT_EQ(game->solved, 1);
    ASSERT_EQ(world.textBalloons.size(), 1u);
    EXPECT_EQ(world.textBalloons[0]->Text, "Found them");
}

TEST_F(SwordsTest, TheHintShowsTheFirstPairFiveTimesASecondApartAndAPressStopsIt) {
    auto game = Running();
    // Card 0 is marked matched, so the hint has to look past it and past its partner, whose kind
    // is left out below.
    game->cardMatched[0] = 1;
    game->UseHint();
    ASSERT_GE(game->hintCardA, 0);
    EXPECT_NE(game->hintCardA, 0);
    EXPECT_EQ(game->cardKinds[static_cast<size_t>(game->hintCardA)],
              game->cardKinds[static_cast<size_t>(game->hintCardB)]);
    // The first card after card 0 that is neither card 0's partner nor the single card.
    int32_t expected = -1;
    for (const auto& [kind, cards] : ByKind(*game)) {
        // The smallest first index over the two-card kinds other than card 0's is the pair the
        // hint should choose.
        if (cards.size() == 2 && kind != game->cardKinds[0] && (expected < 0 || cards[0] < expected)) expected = cards[0];
    }
    EXPECT_EQ(game->hintCardA, expected);
    EXPECT_EQ(game->cardMatched[static_cast<size_t>(game->hintCardA)], 0);
    for (int32_t i = 0; i < 50; ++i) game->Update(0.1f, nullptr, nullptr);
    EXPECT_EQ(game->sounds.size(), 5u);  // the first at the hint, then four more a second apart
    EXPECT_EQ(game->hintCardA, -1);
    // A new hint, then a press: the flashes stop.
    game->hintCooldown = 0.0f;
    game->UseHint();
    ASSERT_GE(game->hintCardA, 0);
    // A press at (1, 1) ends the flashes whatever it hits.
    game->OnMouseDown(1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(game->hintCardA, -1);
    EXPECT_EQ(game->hintFlashCount, 0);
}

TEST_F(SwordsTest, TheCloneCarriesTheDealAndTheFactoryMakesTheGame) {
    auto game = Running();
    Click(*game, 0);
    // dealsDone is set directly to show the clone copies progress, not only the deal.
    game->dealsDone = 2;
    auto copy = game->Clone();
    auto& swords = dynamic_cast<SwordsMinigame&>(*copy);
    EXPECT_EQ(swords.cardKinds, game->cardKinds);
    EXPECT_EQ(swords.selectedCard, 0);
    EXPECT_EQ(swords.dealsDone, 2);
    EXPECT_EQ(swords.hintPeriod, 15.0f);
    static constexpr const auto& title = "Мушкетеры. Найти шпаги"_cp1251;
    // The factory is asked by the cp1251 title and must return a SwordsMinigame.
    EXPECT_NE(dynamic_cast<SwordsMinigame*>(CreateMinigame(title).get()), nullptr);
}

}  // namespace
