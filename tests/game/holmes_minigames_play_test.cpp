// The swap-tile pictures, the picture rubbing and the chemistry experiment played through window
// messages posted to a running Application in the game state, each started as a replay from the
// mini-game list would start it. Both swap-tile titles are put in order, the picture is rubbed
// by single move events through both passes, the experiment fails once and then runs all five
// recipes; each win sets its profile flag. A picture closed half rubbed stays unsolved.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/app_fixture.h"
#include "fixtures/minigame_data_file.h"
#include "fixtures/texture_files.h"
#include "fixtures/tray_pictures.h"
#include "flow/game_flow.h"
#include "flow/minigame_titles.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "minigames/chemistry_minigame.h"
#include "minigames/picture_minigame.h"
#include "minigames/swap_tiles_minigame.h"
#include "platform/cp1251.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "scene/game_world.h"

namespace {

using platform::MessageKind;

// Titles as cp1251 byte strings, passed both as the replay title and to MinigameIndex.
static constexpr const auto& kChest = "Холмс. Открыть сундук Холмса"_cp1251;
static constexpr const auto& kConsole = "Немо. Собрать пульт"_cp1251;
static constexpr const auto& kPicture = "Холмс. Картина"_cp1251;
static constexpr const auto& kChemistry = "Холмс. Химический опыт"_cp1251;

// Runs an Application in the game state with one selected profile, and drives the mini-games by
// posting window messages that Frames dispatches before each frame, as the run loop does.
class HolmesPlayTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // One recorded 1024x768 adapter, so the board points the tests click come out the same on
        // every run.
        UseRecordingDisplay({Adapter(1024, 768)});
        Application& application = MakeApp();
        ASSERT_EQ(application.Create(), kStatusOk);
        application.SwitchState(kStateGame);
        g_GameOptions.lowDetail = 1;  // no low-detail offer over the game
        ASSERT_NE(g_ScreenManager, nullptr);
        g_ScreenManager->CreateLayers();
        application.SelectProfile(application.AddProfile("player"));
        // The HUD texture ids are reset to -1 in both SetUp and TearDown, so each test starts from
        // the same ids whatever ran before it.
        for (int32_t& id : g_MinigameHudTextures) id = -1;
    }
    void TearDown() override {
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        // The world may already be gone. If not, the replay flag and the replay game are dropped
        // before the app fixture tears down.
        if (g_GameWorld != nullptr) {
            g_GameWorld->minigameReplay = 0;
            g_GameWorld->replayMinigame.reset();
        }
        AppTest::TearDown();
    }

    // A game file named as the game names it ("data\\a\\b.txt").
    void WriteGameFile(const std::string& gamePath, const std::string& bytes) {
        // The backslash game name goes through trayfix::ExeRelative before WriteExe stores the
        // bytes.
        folders.WriteExe(trayfix::ExeRelative(gamePath), bytes);
    }

    // Starts the title as a replay and casts the replay game to the expected type. After 20 frames
    // (0.8 s of game time) it expects state 2.
    template <typename Game>
    Game& Start(const char* title) {
        EXPECT_EQ(g_GameWorld->StartMinigameReplay(title), kStatusOk);
        auto* game = dynamic_cast<Game*>(g_GameWorld->replayMinigame.get());
        EXPECT_NE(game, nullptr);
        Frames(20);
        EXPECT_EQ(game->state, 2);
        return *game;
    }
    // Runs frames as the run loop does: posted messages are dispatched first.
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            platform::Message message;
            while (platform::PollMessage(&message)) platform::DispatchMessage(message);
            // 40 ms per frame, so 25 frames make one second of game time.
            Advance(40);
            ASSERT_EQ(app->RunFrame(), kStatusOk);
        }
    }
    void Post(MessageKind kind, int32_t x, int32_t y, platform::WParam buttons = 0) {
        // x and y are packed into the point parameter, and the buttons go in the WParam.
        platform::PostMessage(app->GetWindow(), kind, buttons, platform::MakePointParam(x, y));
    }
    // A move and a press and release of the left button at the screen point, then two frames.
    void Click(int32_t x, int32_t y) {
        Post(MessageKind::MouseMove, x, y);
        // Only the press carries the left-button flag; the release carries none.
        Post(MessageKind::LeftButtonDown, x, y, platform::kMouseFlagLeft);
        Post(MessageKind::LeftButtonUp, x, y);
        Frames(2);
    }
    void ClickBoard(float bx, float by) {
        // Board points are offsets from the board origin, and fractions are truncated, so 45.5
        // becomes 45.
        Click(Minigame::BoardOriginX() + static_cast<int32_t>(bx), Minigame::BoardOriginY() + static_cast<int32_t>(by));
    }
    void UntilClosed(const Minigame& game) {
        // Waits at most 250 frames (10 s) for visible to drop to 0. The test goes on either way,
        // and its later checks show a game that never closed.
        for (int i = 0; i < 250 && game.visible != 0; ++i) Frames(1);
    }
    int32_t SolvedFlag(const char* title) const {
        const PlayerProfile* player = app->GetProfile(app->GetCurrentProfileIndex());
        // Gives -1 when no profile is selected; otherwise it reads the flag at the title's index.
        return player != nullptr ? player->MinigameSolved[MinigameIndex(title)] : -1;
    }
};

TEST_F(HolmesPlayTest, BothSwapTilePicturesArePutInOrderByClicks) {
    // Each title has its own data file and its own solved-flag index (21 and 0), checked directly
    // as well as through the title.
    struct Title {
        const char* title;
        const char* dataFile;
        int32_t flag;
    };
    for (const Title& t : {Title{kChest.c_str(), "data\\holmes_minigame\\holmes_15.txt", 21},
                           Title{kConsole.c_str(), "data\\nemo_minigame\\nemo.txt", 0}}) {
        mgfix::DataFileDesc desc;
        desc.word = "data\\holmes_minigame\\tile";
        // With the first pair 3, 2, the board is expected to hold 6 cells.
        desc.Pair(3, 2).Pair(-1, -1).Pair(-1, 0).Pair(90, 80).Pair(200, 100);
        WriteGameFile(t.dataFile, desc.Build());
        auto& game = Start<SwapTilesMinigame>(t.title);
        ASSERT_EQ(game.CellCount(), 6);
        EXPECT_EQ(SolvedFlag(t.title), 0);
        // Each swap brings at least one tile home, so 6 cells need at most 6 steps. The loop ends
        // early once every cell is home.
        for (int step = 0; step < 12; ++step) {
            int32_t cell = 0;
            while (cell < game.CellCount() && game.IsHome(cell)) ++cell;
            if (cell == game.CellCount()) break;
            // The misplaced tile of the cell goes home: its cell and the tile's home swap.
            const int32_t home = game.tileAt[static_cast<size_t>(cell)];
            // Clicks 45, 40 past the cell's position; the first click must select the cell.
            ClickBoard(game.GetCellPosition(cell).x + 45.0f, game.GetCellPosition(cell).y + 40.0f);
            EXPECT_EQ(game.selectedCell, cell);
            ClickBoard(game.GetCellPosition(home).x + 45.0f, game.GetCellPosition(home).y + 40.0f);
            // Gives the swap 8 frames (320 ms) to settle before IsHome is checked.
            Frames(8);
            EXPECT_TRUE(game.IsHome(home)) << t.flag << " step " << step;
        }
        UntilClosed(game);
        EXPECT_EQ(game.solved, 1);
        EXPECT_EQ(SolvedFlag(t.title), 1) << t.flag;
        EXPECT_EQ(app->GetProfile(app->GetCurrentProfileIndex())->MinigameSolved[t.flag], 1);
        // Drops the replay and resets the screens, so the second title starts with no mini-game
        // running.
        g_GameWorld->minigameReplay = 0;
        g_GameWorld->replayMinigame.reset();
        if (g_ScreenManager != nullptr) g_ScreenManager->Reset();
    }
}

TEST_F(HolmesPlayTest, ThePictureIsRubbedThroughBothPassesByMoveEvents) {
    auto& game = Start<PictureMinigame>(kPicture.c_str());
    // Screen point of the rubbing area's origin.
    const int32_t ox = Minigame::BoardOriginX() + static_cast<int32_t>(game.areaOrigin.x);
    const int32_t oy = Minigame::BoardOriginY() + static_cast<int32_t>(game.areaOrigin.y);
    // Sweeps over the picture area, one stamp per posted move, with the button held.
    auto sweep = [&] {
        Post(MessageKind::MouseMove, ox + 2, oy + 2);
        Post(MessageKind::LeftButtonDown, ox + 2, oy + 2, platform::kMouseFlagLeft);
        // One move every 12 pixels: x runs from 2 to 362 (31 moves a row) and y from 2 to 398 (34
        // rows). Each row's moves are dispatched by one frame.
        for (int32_t y = 2; y < 406; y += 12) {
            for (int32_t x = 2; x < 368; x += 12) Post(MessageKind::MouseMove, ox + x, oy + y, platform::kMouseFlagLeft);
            Frames(1);
        }
        Post(MessageKind::LeftButtonUp, ox + 2, oy + 2);
        Frames(1);
    };
    // Up to six sweeps, stopping once passTimer has started or the second pass is on.
    for (int i = 0; i < 6 && game.passTimer <= 0.0f && game.secondPass == 0; ++i) sweep();
    ASSERT_TRUE(game.passTimer > 0.0f || game.secondPass == 1);
    // Needs coverage of at least 319.2 (0.8 of 399).
    EXPECT_GE(game.CoverageSum(), 0.8f * 399.0f);
    // 30 frames (1.2 s) for the switch to the second pass.
    Frames(30);
    ASSERT_EQ(game.secondPass, 1);
    EXPECT_EQ(game.solved, 0);
    // Up to eight sweeps until effectTimer turns non-negative; afterwards coverage must be at most
    // 139.65 (0.35 of 399).
    for (int i = 0; i < 8 && game.effectTimer < 0.0f; ++i) sweep();
    EXPECT_LE(game.CoverageSum(), 0.35f * 399.0f);
    UntilClosed(game);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(SolvedFlag(kPicture.c_str()), 1);
    EXPECT_EQ(app->GetProfile(app->GetCurrentProfileIndex())->MinigameSolved[23], 1);
}

TEST_F(HolmesPlayTest, TheExperimentFailsOnceAndThenRunsAllFiveRecipes) {
    const std::string prefix = "data\\holmes_minigame\\ch";
    mgfix::DataFileDesc desc;
    desc.word = prefix;
    desc.Pair(5, 14).Pair(-1, -1).Pair(-1, 0).Pair(300, 60).Pair(420, 80).Pair(560, 40);
    // Fourteen elements in two rows of seven, 40 pixels apart from x 120 and 60 apart from y 250,
    // so element 8 is at (160, 310).
    for (int32_t e = 0; e < 14; ++e) desc.Pair(120 + 40 * (e % 7), 250 + 60 * (e / 7));
    WriteGameFile("data\\holmes_minigame\\mg_ch.txt", desc.Build());
    for (int32_t e = 1; e <= 14; ++e) {
        char name[64];
        // Names run from ch_elements01.png to ch_elements14.png, each an opaque 24x24 picture.
        std::snprintf(name, sizeof name, "%s_elements%02i.png", prefix.c_str(), static_cast<int>(e));
        ASSERT_TRUE(texfix::WriteAlphaTextureLevel(folders.ExeFolder() / "DATA", name, texfix::Picture(24, 24, 0xFF40A040u)));
    }
    auto& game = Start<ChemistryMinigame>(kChemistry.c_str());
    auto send = [&](int32_t e) {
        // Clicks 12 pixels into the element's 24-pixel square, its middle; element 9 is clicked at
        // (212, 322).
        ClickBoard(120.0f + 40.0f * static_cast<float>(e % 7) + 12.0f, 250.0f + 60.0f * static_cast<float>(e / 7) + 12.0f);
        // Each click must put exactly one element in flight.
        ASSERT_EQ(game.flightElements.size(), 1u) << "element " << e;
        // Up to 100 frames for the flight to land, then one more frame.
        for (int i = 0; i < 100 && !game.flights.empty(); ++i) Frames(1);
        Frames(1);
    };
    send(1);
    send(2);  // wrong: the experiment fails
    EXPECT_GE(game.failTimer, 0.0f);
    // Up to 60 frames (2.4 s) for failTimer to drop below zero. After the failure the stage is
    // back at 0 with nothing added.
    for (int i = 0; i < 60 && game.failTimer >= 0.0f; ++i) Frames(1);
    EXPECT_EQ(game.stage, 0);
    EXPECT_TRUE(game.added.empty());
    for (int32_t stage = 0; stage < ChemistryMinigame::kStageCount; ++stage) {
        // Sends each stage's recipe, then waits up to 40 frames for stageTimer to run out.
        for (int32_t e : ChemistryMinigame::Recipe(stage)) send(e);
        for (int i = 0; i < 40 && game.stageTimer >= 0.0f; ++i) Frames(1);
    }
    EXPECT_GE(game.effectTimer, 0.0f);
    UntilClosed(game);
    EXPECT_EQ(game.solved, 1);
    EXPECT_EQ(app->GetProfile(app->GetCurrentProfileIndex())->MinigameSolved[22], 1);
}

TEST_F(HolmesPlayTest, APictureClosedHalfRubbedStaysUnsolved) {
    // Writes a 40x40 white back.png before RegisterMinigameHudAssets is called.
    ASSERT_TRUE(texfix::WriteAlphaTextureLevel(folders.ExeFolder() / "DATA", "data\\Interface_Test_1\\back.png",
                                               texfix::Picture(40, 40, 0xFFFFFFFFu)));
    RegisterMinigameHudAssets();
    auto& game = Start<PictureMinigame>(kPicture.c_str());
    // A single click rubs some of the picture, so coverage is above zero but the game is not
    // solved.
    ClickBoard(300.0f, 200.0f);
    EXPECT_GT(game.CoverageSum(), 0.0f);
    // Clicks 20 pixels into the point (752, 83) from the layout origin, after which the game is
    // expected in state 3 and then closed.
    Click(Minigame::LayoutX() + 752 + 20, Minigame::LayoutY() + 83 + 20);
    EXPECT_EQ(game.state, 3);
    UntilClosed(game);
    EXPECT_EQ(game.solved, 0);
    EXPECT_EQ(SolvedFlag(kPicture.c_str()), 0);
}

}  // namespace
