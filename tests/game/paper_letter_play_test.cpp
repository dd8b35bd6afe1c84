// The paper and the letter played through window messages posted to a running Application in
// the game state, each started as the mini-game list starts a replay (the world makes it with the
// factory and drives it): the pile cleared pair by pair to its win, the letter's lines dragged
// out after one drag released a letter short, and a letter closed unsolved by its close button.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/game_options.h"
#include "core/random.h"
#include "core/text_list.h"
#include "fixtures/app_fixture.h"
#include "fixtures/font_file_builder.h"
#include "fixtures/texture_files.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "image/font_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "minigames/letter_minigame.h"
#include "minigames/paper_minigame.h"
#include "platform/cp1251.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "scene/game_world.h"

namespace {

using platform::MessageKind;

// These four are used only as cp1251 strings: the two titles go to StartMinigameReplay, and the
// other two become text-table entry 195 and the base of entries 196 to 202 in UseLetterTexts.
static constexpr const auto& kPaper = "Мушкетеры. Найти бумагу"_cp1251;
static constexpr const auto& kLetter = "Мушкетеры. Написать письмо"_cp1251;
static constexpr const auto& kFiller = "абвгдxyz"_cp1251;
static constexpr const auto& kLine = "Строка"_cp1251;

class PaperLetterPlayTest : public AppTest {
  protected:
    // The recording display with one 1024 x 768 adapter is set before MakeApp, and Create must
    // succeed before the switch to the game state. The profile is added and selected here so that
    // Flag reads the solved flags this test's play sets.
    void SetUp() override {
        AppTest::SetUp();
        UseRecordingDisplay({Adapter(1024, 768)});
        Application& application = MakeApp();
        ASSERT_EQ(application.Create(), kStatusOk);
        application.SwitchState(kStateGame);
        g_GameOptions.lowDetail = 1;  // no low-detail offer over the game
        ASSERT_NE(g_ScreenManager, nullptr);
        g_ScreenManager->CreateLayers();
        profile = application.AddProfile("player");
        application.SelectProfile(profile);
        // Each HUD texture id is reset here and again in TearDown, so assets registered by one
        // test are not seen by the next.
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        // A fixed seed puts the random generator in the same state before every mini-game is
        // started.
        SeedRandom(77);
    }
    void TearDown() override {
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        // The world's effects, balloons and replay are cleared only when a world exists, and
        // before the base teardown.
        if (g_GameWorld != nullptr) {
            g_GameWorld->ClearEffects();
            g_GameWorld->ClearTextBalloons();
            g_GameWorld->minigameReplay = 0;
            g_GameWorld->replayMinigame.reset();
        }
        AppTest::TearDown();
    }

    // The text table owns the moved entry; hasText must be set for the text to count, and entry
    // 189 is the paper's win balloon.
    void AddText(int32_t number, const std::string& text) {
        auto entry = std::make_unique<TextListEntry>();
        entry->number = number;
        entry->hasText = true;
        entry->text = text;
        app->TextTable().push_back(std::move(entry));
    }

    // Starts the mini-game of the title as a replay and lets its opening fade end.
    template <typename Game>
    Game& Start(const char* title) {
        // The world makes the game with the factory. Twenty 40 ms frames cover the opening fade,
        // after which state 2 is expected.
        EXPECT_EQ(g_GameWorld->StartMinigameReplay(title), kStatusOk);
        auto* game = dynamic_cast<Game*>(g_GameWorld->replayMinigame.get());
        EXPECT_NE(game, nullptr);
        Frames(20);
        EXPECT_EQ(game->state, 2);
        return *game;
    }

    // Runs frames as the run loop does: posted messages are dispatched first.
    void Frames(int32_t count) {
        // An ASSERT inside a void helper ends only the helper, so a failed RunFrame skips the
        // remaining frames but not the caller.
        for (int32_t i = 0; i < count; ++i) {
            platform::Message message;
            while (platform::PollMessage(&message)) platform::DispatchMessage(message);
            Advance(40);
            ASSERT_EQ(app->RunFrame(), kStatusOk);
        }
    }
    void Post(MessageKind kind, int32_t x, int32_t y, platform::WParam flags = 0) {
        // The message is only queued on the window; it reaches the application when Frames polls
        // and dispatches it.
        platform::PostMessage(app->GetWindow(), kind, flags, platform::MakePointParam(x, y));
    }
    // A left press and release at the board point, then a frame.
    void ClickBoard(float x, float y) {
        // Board coordinates are rounded and shifted by the board origin; for example, 12.6 becomes
        // BoardOriginX() + 13. The move comes first so the pointer is over the point, only the
        // press carries the left-button flag, and all three messages go out in one frame.
        const int32_t sx = Minigame::BoardOriginX() + static_cast<int32_t>(std::lround(x));
        const int32_t sy = Minigame::BoardOriginY() + static_cast<int32_t>(std::lround(y));
        Post(MessageKind::MouseMove, sx, sy);
        Post(MessageKind::LeftButtonDown, sx, sy, platform::kMouseFlagLeft);
        Post(MessageKind::LeftButtonUp, sx, sy);
        Frames(1);
    }
    // A press on one letter, a drag with the button held to another, the release there.
    void DragLetters(const LetterMinigame& game, int32_t row, int32_t from, int32_t to) {
        // Each point is the tile's horizontal centre and 5 pixels below its top, truncated to
        // whole pixels.
        const auto& tiles = game.rows[static_cast<size_t>(row)]->tiles;
        const auto point = [&](int32_t index) {
            const LetterTile& tile = *tiles[static_cast<size_t>(index)];
            return std::pair<int32_t, int32_t>{
                Minigame::BoardOriginX() + static_cast<int32_t>(tile.position.x + tile.width / 2.0f),
                Minigame::BoardOriginY() + static_cast<int32_t>(tile.position.y) + 5};
        };
        const auto [x0, y0] = point(from);
        const auto [x1, y1] = point(to);
        // The press gets a frame of its own. The moves carry the left flag so they count as a drag
        // with the button held, and the first passes 20 pixels below the row. The release comes in
        // a third frame.
        Post(MessageKind::MouseMove, x0, y0);
        Post(MessageKind::LeftButtonDown, x0, y0, platform::kMouseFlagLeft);
        Frames(1);
        Post(MessageKind::MouseMove, (x0 + x1) / 2, y0 + 20, platform::kMouseFlagLeft);
        Post(MessageKind::MouseMove, x1, y1, platform::kMouseFlagLeft);
        Frames(1);
        Post(MessageKind::LeftButtonUp, x1, y1);
        Frames(1);
    }
    void UseLetterTexts() {
        AddText(195, kFiller.str());
        for (int32_t id = 196; id <= 202; ++id) AddText(id, kLine.str() + " " + std::to_string(id));
        // The same font file is added five times after DeleteAll, and each add must return the
        // next id, from 0 to 4.
        folders.WriteExe("DATA/letter_font.dat", FontFileBuilder::Uniform("letter_font.png", 12, 24).Build());
        FontManager& fonts = app->GetFontManager();
        fonts.DeleteAll();
        for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(fonts.AddFontFile(nullptr, "letter_font.dat"), i);
    }
    // Index 18 is the flag the paper test sets and index 19 the one the letter test sets.
    int32_t Flag(int32_t index) const { return app->GetProfile(profile)->MinigameSolved[index]; }
    void FramesUntilClosed(const Minigame& game, int32_t limit) {
        // The loop stops as soon as visible drops to 0; the caller then checks visible, which
        // catches a game still open after the limit.
        for (int32_t i = 0; i < limit && game.visible != 0; ++i) Frames(1);
    }

    int32_t profile = -1;
};

TEST_F(PaperLetterPlayTest, ThePileIsClearedPairByPairToItsWin) {
    AddText(189, "The paper!");
    PaperMinigame& paper = Start<PaperMinigame>(kPaper);
    // Pair p is scraps 2p-1 and 2p, so pairs 1 to 20 use scraps 1 to 40 and scrap 0 is never
    // clicked.
    ASSERT_EQ(paper.scraps.size(), 41u);
    // A board pixel that picks the scrap, given the picked one: the centre, or where a pair's
    // top scrap leaves some of the one under it uncovered.
    const auto pickPoint = [&](int32_t index) {
        const Vector3 centre = paper.scraps[static_cast<size_t>(index)]->position;
        // The search runs over rings of radius 0, 3, ..., 75 at 24 angles 15 degrees apart. Radius
        // 0 tries the centre itself first, and the first pixel whose ScrapAt gives the index wins.
        for (int32_t reach = 0; reach < 76; reach += 3) {
            for (int32_t step = 0; step < 24; ++step) {
                const float angle = static_cast<float>(step) * 6.2831853f / 24.0f;
                const auto x =
                    static_cast<int32_t>(std::lround(centre.x + static_cast<float>(reach) * std::cos(angle)));
                const auto y =
                    static_cast<int32_t>(std::lround(centre.y + static_cast<float>(reach) * std::sin(angle)));
                if (paper.ScrapAt(x, y) == index)
                    return Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f);
            }
        }
        ADD_FAILURE() << "no pixel picks scrap " << index;
        return centre;
    };
    // Pairs are cleared from the top down, and the scrap with nothing covering it is clicked
    // first: s1 when its coveredBy is empty, otherwise s2.
    for (int32_t pair = 20; pair >= 1; --pair) {
        const int32_t s1 = 2 * pair - 1;
        const int32_t s2 = 2 * pair;
        const int32_t first = paper.scraps[static_cast<size_t>(s1)]->coveredBy.empty() ? s1 : s2;
        const Vector3 at = pickPoint(first);
        ClickBoard(at.x, at.y);
        ASSERT_EQ(paper.selectedIndex, first) << pair;
        const Vector3 next = pickPoint(first == s1 ? s2 : s1);
        ClickBoard(next.x, next.y);
        ASSERT_EQ(paper.scraps[static_cast<size_t>(s1)]->state, PaperScrap::kFlying) << pair;
        ASSERT_EQ(paper.scraps[static_cast<size_t>(s2)]->state, PaperScrap::kFlying) << pair;
    }
    // Scrap 0 belongs to no pair, so it is left lying.
    EXPECT_EQ(paper.scraps[0]->state, PaperScrap::kLying);
    // The win text balloon holds the replay until it is gone.
    for (int32_t i = 0; i < 200 && paper.solved == 0; ++i) Frames(1);
    EXPECT_EQ(paper.solved, 1);
    EXPECT_EQ(Flag(18), 1);
    ASSERT_FALSE(g_GameWorld->textBalloons.empty());
    EXPECT_EQ(g_GameWorld->textBalloons.back()->Text, "The paper!");
    g_GameWorld->ClearTextBalloons();
    FramesUntilClosed(paper, 50);
    EXPECT_EQ(paper.visible, 0);
}

TEST_F(PaperLetterPlayTest, TheLettersLinesAreDraggedOutAfterOneDragReleasedALetterShort) {
    UseLetterTexts();
    LetterMinigame& letter = Start<LetterMinigame>(kLetter);
    // Rows are scanned in order, then tiles, and the nth tile that starts a line (lineLength > 0)
    // is returned as (row, tile); {-1, -1} means there is no such line.
    const auto lineAt = [&](int32_t n) {
        int32_t seen = 0;
        for (size_t r = 0; r < letter.rows.size(); ++r) {
            const auto& tiles = letter.rows[r]->tiles;
            for (size_t t = 0; t < tiles.size(); ++t) {
                if (tiles[t]->lineLength > 0 && seen++ == n)
                    return std::pair<int32_t, int32_t>{static_cast<int32_t>(r), static_cast<int32_t>(t)};
            }
        }
        return std::pair<int32_t, int32_t>{-1, -1};
    };
    const auto [row0, start0] = lineAt(0);
    ASSERT_GE(row0, 0);
    // The first line's length serves for all seven lines. Each line is kLine, a space and a
    // three-digit id from 196 to 202, so all seven are equally long.
    const int32_t length =
        letter.rows[static_cast<size_t>(row0)]->tiles[static_cast<size_t>(start0)]->lineLength;
    // The drag ends at start + length - 2, one letter before the line's end, so no line is found
    // and its first tile is marked unfound.
    DragLetters(letter, row0, start0, start0 + length - 2);
    EXPECT_EQ(letter.FoundLines(), 0);
    EXPECT_EQ(letter.rows[static_cast<size_t>(row0)]->tiles[static_cast<size_t>(start0)]->unfound, 1);
    for (int32_t n = 0; n < 7; ++n) {
        const auto [row, start] = lineAt(n);
        // This time the drag ends on the line's last tile, start + length - 1, and each drag adds
        // one found line.
        DragLetters(letter, row, start, start + length - 1);
        EXPECT_EQ(letter.FoundLines(), n + 1) << n;
    }
    FramesUntilClosed(letter, 200);
    EXPECT_EQ(letter.visible, 0);
    EXPECT_EQ(letter.solved, 1);
    EXPECT_EQ(Flag(19), 1);
}

TEST_F(PaperLetterPlayTest, ALetterClosedUnsolvedSetsNoFlag) {
    UseLetterTexts();
    // A 40 x 40 back.png is written under DATA before RegisterMinigameHudAssets, so the registered
    // HUD has its texture file.
    ASSERT_TRUE(texfix::WriteAlphaTextureLevel(folders.ExeFolder() / "DATA",
                                               "data\\Interface_Test_1\\back.png",
                                               texfix::Picture(40, 40, 0xFFC0C0C0u)));
    RegisterMinigameHudAssets();
    LetterMinigame& letter = Start<LetterMinigame>(kLetter);
    // This is the close-button point used in the other tests, 752 + 20 by 83 + 20, with 77 taken
    // off y because ClickBoard adds the board origin.
    ClickBoard(752.0f + 20.0f, 83.0f + 20.0f - 77.0f);
    EXPECT_EQ(letter.state, 3);
    FramesUntilClosed(letter, 50);
    EXPECT_EQ(letter.visible, 0);
    EXPECT_EQ(letter.solved, 0);
    // Closing unsolved sets neither the letter's flag nor the paper's.
    EXPECT_EQ(Flag(19), 0);
    EXPECT_EQ(Flag(18), 0);
}

}  // namespace
