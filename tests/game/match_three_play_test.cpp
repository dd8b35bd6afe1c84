// The match-three game played through window messages handed to the application in the game
// state: the screen manager passes the mouse and the frames to a world of the test's own that
// hosts the game, whose sounds are noted. A seeded board is played with swaps found
// by trying every exchange, one failed swap is undone with the variant's sound, the goal is
// reached and the win recorded in the profile; a game closed unsolved records nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "core/random.h"
#include "fixtures/app_fixture.h"
#include "fixtures/match_three_file.h"
#include "flow/game_flow.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "flow/screen_world.h"
#include "leveldata/screen_queries.h"
#include "minigames/match_three_minigame.h"
#include "platform/cp1251.h"
#include "platform/window.h"
#include "sound/sound_ids.h"

namespace {

using platform::MessageKind;

constexpr const auto& kSoupTitle = "Айвенго. Сварить суп"_cp1251;
constexpr const auto& kAlchemyTitle = "Ромео. Матч 3"_cp1251;

// The game with its sounds noted.
class NotedGame : public MatchThreeMinigame {
  public:
    using MatchThreeMinigame::MatchThreeMinigame;
    void PlayAt(int32_t sound, float /*x*/, float /*y*/) override { sounds.push_back(sound); }
    std::vector<int32_t> sounds;
};

// The world of the screen manager, hosting one mini-game: its frames and its mouse.
class MinigameHost : public ScreenWorld {
  public:
    int32_t Update(float step) override {
        if (game != nullptr) game->Update(step, nullptr, nullptr);
        return 0;
    }
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button) override {
        return game != nullptr ? game->OnMouseDown(x, y, button, nullptr, nullptr) : 0;
    }
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override {
        return game != nullptr ? game->OnMouseUp(x, y, button) : 0;
    }
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t /*dx*/, int32_t /*dy*/) override {
        return game != nullptr ? game->OnMouseMove(x, y) : 0;
    }
    Minigame* game = nullptr;
};

// True when the kinds (column-major, `rows` a column) hold a line of three.
bool HasLine(const std::vector<int32_t>& kinds, int32_t columns, int32_t rows) {
    auto at = [&](int32_t c, int32_t r) { return kinds[static_cast<size_t>(c * rows + r)]; };
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            if (c + 2 < columns && at(c, r) == at(c + 1, r) && at(c, r) == at(c + 2, r)) return true;
            if (r + 2 < rows && at(c, r) == at(c, r + 1) && at(c, r) == at(c, r + 2)) return true;
        }
    }
    return false;
}

class MatchThreePlayTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        savedScreens = g_ScreenManager;
        savedQueries = g_ScreenQueries;
        g_ScreenManager = nullptr;
        screens = std::make_unique<ScreenManager>();
        screens->SetWorld(&host);
        MakeApp();
        g_GameOptions.lowDetail = 1;  // no frame-rate prompt over the world
        app->SwitchState(kStateGame);
        app->SelectProfile(app->AddProfile("Ann"));
        m3fix::BoardFile file;
        file.columns = 6;
        file.rows = 5;
        file.target = 9;
        folders.WriteExe("DATA/ivanhoe_minigame/ivanhoe_m3.txt", m3fix::Text(file));
        folders.WriteExe("DATA/romeo_minigame/romeo_m3.txt", m3fix::Text(file));
    }
    void TearDown() override {
        app.reset();
        screens.reset();
        g_ScreenManager = savedScreens;
        g_ScreenQueries = savedQueries;
        AppTest::TearDown();
    }

    void Send(MessageKind kind, int32_t x, int32_t y) {
        app->HandleMessage(nullptr, kind, 0, platform::MakePointParam(x, y));
    }
    // A click at the centre of a cell: the pointer moves there, the left button goes down and up.
    void Click(const MatchThreeMinigame& game, int32_t cell) {
        const Vector3 at = MatchThreeMinigame::BoardOrigin() + game.CellPositionOfIndex(cell) +
                           Vector3(game.cellWidth / 2.0f, game.cellHeight / 2.0f, 0.0f);
        const auto x = static_cast<int32_t>(at.x);
        const auto y = static_cast<int32_t>(at.y);
        Send(MessageKind::MouseMove, x, y);
        Send(MessageKind::LeftButtonDown, x, y);
        Send(MessageKind::LeftButtonUp, x, y);
    }
    void RunFrames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            Advance(40);
            app->Update(tick, nullptr);
        }
    }
    // Frames until the board is at rest with nothing in flight (or the budget is spent).
    static bool Settled(const MatchThreeMinigame& game) {
        if (game.boardBusy != 0) return false;
        for (const auto& piece : game.pieces) {
            if (piece->state != MatchThreePiece::kIdle) return false;
        }
        return true;
    }
    bool RunUntilSettled(const MatchThreeMinigame& game) {
        for (int32_t i = 0; i < 500; ++i) {
            RunFrames(1);
            if (Settled(game) || game.state != 2) return true;
        }
        return false;
    }
    static std::vector<int32_t> Kinds(const MatchThreeMinigame& game) {
        std::vector<int32_t> kinds;
        for (int32_t cell = 0; cell < game.columns * game.rows; ++cell) {
            kinds.push_back(game.GetPieceAt(cell / game.rows, cell % game.rows)->kind);
        }
        return kinds;
    }
    // Every exchange of neighbours, tried on a copy of the kinds: the first that makes a line,
    // or the first that makes none.
    static std::pair<int32_t, int32_t> FindSwap(const MatchThreeMinigame& game, bool makesLine) {
        const std::vector<int32_t> kinds = Kinds(game);
        for (int32_t c = 0; c < game.columns; ++c) {
            for (int32_t r = 0; r < game.rows; ++r) {
                for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (c + dc >= game.columns || r + dr >= game.rows) continue;
                    std::vector<int32_t> swapped = kinds;
                    const int32_t a = c * game.rows + r;
                    const int32_t b = (c + dc) * game.rows + r + dr;
                    std::swap(swapped[static_cast<size_t>(a)], swapped[static_cast<size_t>(b)]);
                    if (HasLine(swapped, game.columns, game.rows) == makesLine) return {a, b};
                }
            }
        }
        return {-1, -1};
    }
    static int32_t SolvedFlag(int32_t index) {
        return g_Application->GetProfile(g_Application->GetCurrentProfileIndex())->MinigameSolved[index];
    }

    MinigameHost host;
    std::unique_ptr<ScreenManager> screens;
    ScreenManager* savedScreens = nullptr;
    ScreenQueries* savedQueries = nullptr;
};

TEST_F(MatchThreePlayTest, BothTitlesArePlayedToTheirGoalThroughWindowMessages) {
    const struct {
        const char* title;
        const char* file;
        int32_t fail;
        int32_t flag;
    } games[] = {{kSoupTitle.c_str(), "data\\ivanhoe_minigame\\ivanhoe_m3.txt", kSoundMgSoupFail, 12},
                 {kAlchemyTitle.c_str(), "data\\romeo_minigame\\romeo_m3.txt", kSoundMgAlchemyFail, 3}};
    for (const auto& entry : games) {
        SCOPED_TRACE(entry.flag);
        SeedRandom(2024);
        NotedGame game(entry.title, entry.file);
        host.game = &game;
        game.Open();
        RunFrames(15);
        ASSERT_EQ(game.state, 2);
        ASSERT_EQ(game.pieces.size(), 30u);

        // A swap that makes no line goes back with the variant's sound.
        ASSERT_TRUE(RunUntilSettled(game));
        const auto failing = FindSwap(game, false);
        ASSERT_GE(failing.first, 0);
        const std::vector<int32_t> before = Kinds(game);
        Click(game, failing.first);
        EXPECT_EQ(game.selectedCell, failing.first);
        Click(game, failing.second);
        EXPECT_EQ(game.selectedCell, -1);
        ASSERT_TRUE(RunUntilSettled(game));
        EXPECT_EQ(std::count(game.sounds.begin(), game.sounds.end(), entry.fail), 1);
        EXPECT_EQ(Kinds(game), before);

        // Swaps that make lines, until the goal is met and the window closes.
        int32_t swaps = 0;
        while (game.state == 2 && game.effectTimer < 0.0f && swaps < 60) {
            ASSERT_TRUE(RunUntilSettled(game));
            if (game.state != 2 || game.effectTimer >= 0.0f) break;
            const auto swap = FindSwap(game, true);
            ASSERT_GE(swap.first, 0) << "a settled board always has a move";
            Click(game, swap.first);
            Click(game, swap.second);
            ++swaps;
            RunFrames(1);
            EXPECT_EQ(game.boardBusy, 1);
        }
        EXPECT_GE(game.goalCount, game.goalTarget);
        EXPECT_EQ(std::count(game.sounds.begin(), game.sounds.end(), entry.fail), 1);
        RunFrames(60);  // two seconds and more of the win sequence
        EXPECT_EQ(game.solved, 1);
        EXPECT_EQ(SolvedFlag(entry.flag), 1);
        RunFrames(20);
        EXPECT_EQ(game.state, 0);
        host.game = nullptr;
    }
}

TEST_F(MatchThreePlayTest, AGameClosedUnsolvedRecordsNothing) {
    SeedRandom(7);
    NotedGame game(kSoupTitle.c_str(), "data\\ivanhoe_minigame\\ivanhoe_m3.txt");
    host.game = &game;
    game.Open();
    RunFrames(15);
    ASSERT_TRUE(RunUntilSettled(game));
    const auto swap = FindSwap(game, true);
    Click(game, swap.first);
    Click(game, swap.second);
    RunFrames(5);
    game.Close();
    RunFrames(20);
    EXPECT_EQ(game.state, 0);
    EXPECT_EQ(game.solved, 0);
    EXPECT_EQ(SolvedFlag(12), 0);
    host.game = nullptr;
}

}  // namespace
