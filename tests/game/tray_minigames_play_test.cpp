// The tray puzzles played through window messages posted to a running Application in the game
// state, each started as a replay from the mini-game list would start it: the world makes it
// with the factory and drives it while no screen is open. A picture puzzle
// and the supplies are assembled to their win (the profile flag is set, the window closes), the
// wires are put together wrong (every piece flies back) and then right, and a puzzle closed by
// its close button stays unsolved.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "fixtures/app_fixture.h"
#include "fixtures/texture_files.h"
#include "fixtures/tray_pictures.h"
#include "flow/game_flow.h"
#include "flow/minigame_titles.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/screen_queries.h"
#include "scene/game_world.h"
#include "minigames/tray_minigame.h"
#include "platform/cp1251.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

using platform::MessageKind;

static constexpr const auto& kGlass = "Ромео. Склеить стекло"_cp1251;
static constexpr const auto& kFood = "Остров. Собрать припасы"_cp1251;
static constexpr const auto& kWires = "Холмс. Соединить провода"_cp1251;

class TrayPlayTest : public AppTest {
  protected:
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
        for (int32_t& id : g_MinigameHudTextures) id = -1;
    }
    void TearDown() override {
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        game = nullptr;
        if (g_GameWorld != nullptr) {
            g_GameWorld->minigameReplay = 0;
            g_GameWorld->replayMinigame.reset();
        }
        AppTest::TearDown();
    }

    void WriteData(const std::string& gamePath, const trayfix::TrayDataDesc& desc) {
        folders.WriteExe(trayfix::ExeRelative(gamePath), desc.Build());
    }
    void WritePiece(const std::string& prefix, int32_t number, const texfix::Picture& picture) {
        ASSERT_TRUE(trayfix::WritePiecePicture(folders, prefix, number, picture)) << prefix << number;
    }

    // Starts the mini-game of the title as a replay and lets its opening fade end.
    TrayMinigame& Start(const char* title) {
        EXPECT_EQ(g_GameWorld->StartMinigameReplay(title), kStatusOk);
        game = dynamic_cast<TrayMinigame*>(g_GameWorld->replayMinigame.get());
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
            Advance(40);
            ASSERT_EQ(app->RunFrame(), kStatusOk);
        }
    }
    // Posts a move and a press of the button at the screen point, then runs two frames.
    void Click(int32_t x, int32_t y, MessageKind down = MessageKind::LeftButtonDown) {
        platform::Window* window = app->GetWindow();
        platform::PostMessage(window, MessageKind::MouseMove, 0, platform::MakePointParam(x, y));
        platform::PostMessage(window, down, platform::kMouseFlagLeft, platform::MakePointParam(x, y));
        const MessageKind up = down == MessageKind::LeftButtonDown ? MessageKind::LeftButtonUp
                               : down == MessageKind::RightButtonDown ? MessageKind::RightButtonUp
                                                                       : MessageKind::MiddleButtonUp;
        platform::PostMessage(window, up, 0, platform::MakePointParam(x, y));
        Frames(2);
    }
    void ClickBoard(float bx, float by) {
        Click(Minigame::BoardOriginX() + static_cast<int32_t>(bx), Minigame::BoardOriginY() + static_cast<int32_t>(by));
    }

    // Picks up pieces one after the other (pressing each piece's grab point) and puts each down
    // where `drop` says, until every piece has been put down once.
    void PutEveryPieceDown(const std::function<Vector3(const PuzzlePiece&)>& grab,
                           const std::function<Vector3(const PuzzlePiece&)>& drop) {
        std::vector<bool> done(game->Pieces().size(), false);
        for (int attempt = 0; attempt < 30; ++attempt) {
            const PuzzlePiece* next = nullptr;
            for (const auto& piece : game->Pieces()) {
                if (!done[static_cast<size_t>(piece->index)] && piece->state != kPiecePlaced) next = piece.get();
            }
            if (next == nullptr) break;
            const Vector3 at = grab(*next);
            ClickBoard(at.x, at.y);
            if (game->GetCarriedPiece() < 0) continue;
            const PuzzlePiece& carried = *game->Pieces().back();
            done[static_cast<size_t>(carried.index)] = true;
            const Vector3 to = drop(carried);
            ClickBoard(to.x, to.y);
        }
        for (const auto& piece : game->Pieces()) {
            EXPECT_TRUE(done[static_cast<size_t>(piece->index)])
                << "piece " << piece->index << " at " << piece->position.x << "," << piece->position.y << " state "
                << piece->state;
        }
    }

    // Runs frames until the mini-game's window has closed (at most ten seconds).
    void UntilClosed() {
        for (int i = 0; i < 250 && game->visible != 0; ++i) Frames(1);
    }

    int32_t SolvedFlag(const char* title) const {
        const PlayerProfile* player = app->GetProfile(app->GetCurrentProfileIndex());
        return player != nullptr ? player->MinigameSolved[MinigameIndex(title)] : -1;
    }

    TrayMinigame* game = nullptr;
    int32_t profile = -1;
};

TEST_F(TrayPlayTest, PicturePuzzleIsAssembledToItsWin) {
    const std::string prefix = "data\\romeo_minigame\\glass";
    trayfix::TrayDataDesc desc;
    desc.prefix = prefix;
    desc.records = {{3, 0}, {5, 6}, {25, 0}, {300, 100}, {400, 200}, {500, 120}, {280, 60}, {280, 60}};
    WriteData("data\\romeo_minigame\\romeo_puzzle.txt", desc);
    for (int32_t i = 1; i <= 3; ++i) WritePiece(prefix, i, trayfix::CornerCutPiece(40, 30, 4, 6));
    WritePiece(prefix, 4, texfix::Picture(300, 200, 0xFF406080u));
    WritePiece(prefix, 5, texfix::Picture(300, 200, 0xFF80C0F0u));
    TrayMinigame& puzzle = Start(kGlass.c_str());
    ASSERT_EQ(puzzle.Pieces().size(), 3u);
    PutEveryPieceDown([](const PuzzlePiece& piece) { return piece.position; },
                      [&](const PuzzlePiece& piece) {
                          return puzzle.Points()[static_cast<size_t>(piece.index)] + Vector3(20, 15, 0);
                      });
    for (const auto& piece : puzzle.Pieces()) EXPECT_EQ(piece->state, kPiecePlaced);
    EXPECT_EQ(SolvedFlag(kGlass.c_str()), 0);
    UntilClosed();
    EXPECT_EQ(puzzle.visible, 0);
    EXPECT_EQ(puzzle.state, 0);
    EXPECT_EQ(puzzle.solved, 1);
    EXPECT_EQ(SolvedFlag(kGlass.c_str()), 1);
    // The replay over, the mini-game list comes back.
    EXPECT_NE(g_ScreenManager->FindScreen(kScreenMinigameList), nullptr);
}

TEST_F(TrayPlayTest, SuppliesArePackedToTheirWin) {
    const std::string prefix = "data\\treasure_minigame\\food";
    trayfix::TrayDataDesc desc;
    desc.prefix = prefix;
    desc.records = {{2, 0}, {7, 8}, {25, 0}, {3, 2}, {400, 100}, {20, 20}, {400, 100}, {420, 100}, {380, 80}};
    WriteData("data\\treasure_minigame\\food_puzzle.txt", desc);
    WritePiece(prefix, 1, trayfix::CellPiece({"##", "#."}, 20, 20));
    WritePiece(prefix, 2, trayfix::CellPiece({".#", "##"}, 20, 20));
    WritePiece(prefix, 3, texfix::Picture(100, 80, 0xFF806040u));
    TrayMinigame& food = Start(kFood.c_str());
    ASSERT_EQ(food.Pieces().size(), 2u);
    // Piece 0 is grabbed by its top-left cell, piece 1 by its bottom-right one; each is put down
    // with its top-left corner on its solution.
    PutEveryPieceDown(
        [](const PuzzlePiece& piece) { return piece.position + (piece.index == 0 ? Vector3(-10, -10, 0) : Vector3(10, 10, 0)); },
        [&](const PuzzlePiece& piece) { return food.Points()[static_cast<size_t>(piece.index)] + Vector3(20, 20, 0); });
    for (const auto& piece : food.Pieces()) EXPECT_EQ(piece->state, kPiecePlaced);
    UntilClosed();
    EXPECT_EQ(food.visible, 0);
    EXPECT_EQ(food.solved, 1);
    EXPECT_EQ(SolvedFlag(kFood.c_str()), 1);
}

TEST_F(TrayPlayTest, WiresPutTogetherWrongFlyBackThenRightWin) {
    const std::string prefix = "data\\holmes_minigame\\wire";
    trayfix::TrayDataDesc desc;
    desc.prefix = prefix;
    desc.records = {{3, 0}, {9, 10}, {25, 0}, {400, 100}, {460, 100}, {520, 100}, {380, 60}};
    WriteData("data\\holmes_minigame\\holmes_wires.txt", desc);
    for (int32_t i = 1; i <= 3; ++i) WritePiece(prefix, i, trayfix::CornerCutPiece(30, 20, 3, 5));
    WritePiece(prefix, 4, texfix::Picture(200, 100, 0xFF303030u));
    TrayMinigame& wires = Start(kWires.c_str());
    ASSERT_EQ(wires.Pieces().size(), 3u);
    const auto places = wires.Points();
    // Each piece on the next piece's place.
    PutEveryPieceDown([](const PuzzlePiece& piece) { return piece.position; },
                      [&](const PuzzlePiece& piece) { return places[static_cast<size_t>((piece.index + 1) % 3)]; });
    // The frame after the last one is put down, every piece flies back into the tray.
    for (const auto& piece : wires.Pieces()) {
        EXPECT_EQ(piece->state, kPieceReturning);
        EXPECT_LE(piece->target.x, 245.0f);
    }
    Frames(20);
    for (const auto& piece : wires.Pieces()) EXPECT_EQ(piece->state, kPieceFree);
    EXPECT_EQ(wires.solved, 0);

    PutEveryPieceDown([](const PuzzlePiece& piece) { return piece.position; },
                      [&](const PuzzlePiece& piece) { return places[static_cast<size_t>(piece.index)]; });
    for (const auto& piece : wires.Pieces()) EXPECT_EQ(piece->state, kPiecePlaced);
    UntilClosed();
    EXPECT_EQ(wires.visible, 0);
    EXPECT_EQ(wires.solved, 1);
    EXPECT_EQ(SolvedFlag(kWires.c_str()), 1);
}

TEST_F(TrayPlayTest, PuzzleClosedByItsCloseButtonStaysUnsolved) {
    // The close button: 40 x 40, opaque.
    ASSERT_TRUE(trayfix::WriteGamePicture(folders, "data\\Interface_Test_1\\back_mm00.png", texfix::Picture(40, 40, 0xFFFFFFFFu)));
    RegisterMinigameHudAssets();
    const std::string prefix = "data\\romeo_minigame\\glass";
    trayfix::TrayDataDesc desc;
    desc.prefix = prefix;
    desc.records = {{2, 0}, {5, 6}, {25, 0}, {300, 100}, {400, 200}, {280, 60}, {280, 60}};
    WriteData("data\\romeo_minigame\\romeo_puzzle.txt", desc);
    for (int32_t i = 1; i <= 2; ++i) WritePiece(prefix, i, trayfix::CornerCutPiece(40, 30, 4, 6));
    TrayMinigame& puzzle = Start(kGlass.c_str());
    // One piece put in place, then the close button at (752, 83) of the 800 x 600 layout.
    PutEveryPieceDown([](const PuzzlePiece& piece) { return piece.position; },
                      [&](const PuzzlePiece& piece) {
                          return piece.index == 0 ? puzzle.Points()[0] + Vector3(20, 15, 0) : Vector3(700, 300, 0);
                      });
    Click(Minigame::LayoutX() + 752 + 20, Minigame::LayoutY() + 83 + 20);
    EXPECT_EQ(puzzle.state, 3);
    UntilClosed();
    EXPECT_EQ(puzzle.visible, 0);
    EXPECT_EQ(puzzle.solved, 0);
    EXPECT_EQ(SolvedFlag(kGlass.c_str()), 0);
}

}  // namespace
