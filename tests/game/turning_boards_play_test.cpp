// The turning boards played through window messages to their wins: the pipes turned cell by
// cell, the gears carried onto the pegs of the solution, the round puzzle's circles turned along
// a shortest way home, and the safe's rings dragged one move at a time onto the centre disc's
// step; each solved game sets its profile flag. A safe closed by its close button stays unsolved.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "core/random.h"
#include "fixtures/minigame_data_file.h"
#include "minigame_play_env.h"
#include "minigames/gears_minigame.h"
#include "minigames/pipes_minigame.h"
#include "minigames/round_puzzle_minigame.h"
#include "minigames/safe_minigame.h"
#include "platform/cp1251.h"

namespace {

static constexpr const auto& kPipesTitle = "Ромео. Починить фонтан"_cp1251;
static constexpr const auto& kGearsTitle = "Айвенго. Шестеренки"_cp1251;
static constexpr const auto& kRoundTitle = "Холмс. Круглый пазл"_cp1251;
static constexpr const auto& kSafeTitle = "Холмс. Открыть сейф Мориарти"_cp1251;

class TurningBoardsPlayTest : public MinigamePlayEnv {
  protected:
    void SetUp() override {
        MinigamePlayEnv::SetUp();
        // A fixed seed makes anything drawn from core/random, such as starting layouts, repeat
        // from run to run.
        SeedRandom(17);
    }

    template <typename T>
    T& Open(const std::string& title) {
        // The title picks the level; each title used here must load exactly one mini-game, of type
        // T.
        Level& level = LoadLevel(title);
        EXPECT_EQ(level.Minigames.size(), 1u);
        auto* game = dynamic_cast<T*>(level.Minigames[0].get());
        EXPECT_NE(game, nullptr);
        // Twenty frames before any input; every test here starts from state 2.
        RunFrames(20);
        EXPECT_EQ(game->state, 2);
        return *game;
    }

    void RightClick(int32_t x, int32_t y) {
        Move(x, y);
        // Sent straight to the application with no window and no frame in between, so the press
        // and release reach the game at once.
        app->HandleMessage(nullptr, platform::MessageKind::RightButtonDown, platform::kMouseFlagRight,
                           platform::MakePointParam(x, y));
        app->HandleMessage(nullptr, platform::MessageKind::RightButtonUp, 0, platform::MakePointParam(x, y));
    }

    // Rounds a board coordinate to the nearest pixel and shifts it by the board's screen origin.
    static int32_t ScreenX(float boardX) { return Minigame::BoardOriginX() + static_cast<int32_t>(std::lround(boardX)); }
    static int32_t ScreenY(float boardY) { return Minigame::BoardOriginY() + static_cast<int32_t>(std::lround(boardY)); }

    // Runs frames until the window has closed; then the solved flag and the profile's flag.
    void ExpectSolvedAndRecorded(const Minigame& game, int32_t replayIndex) {
        // At most 200 frames for the window to reach state 0; only then are the flags and the
        // "Done!" balloon checked.
        for (int32_t i = 0; i < 200 && game.state != 0; ++i) RunFrames(1);
        EXPECT_EQ(game.state, 0);
        EXPECT_EQ(game.solved, 1);
        EXPECT_EQ(app->GetProfile(app->GetCurrentProfileIndex())->MinigameSolved[replayIndex], 1);
        EXPECT_EQ(Balloons(), std::vector<std::string>{"Done!"});
    }

    // The gear pictures under the names the loader registers them by: opaque discs.
    void RegisterGearImages() {
        const int32_t sizes[] = {160, 126, 90};
        for (int32_t i = 0; i < 3; ++i) {
            const texfix::Picture picture = texfix::Disc(sizes[i], 0xFF808080u);
            const std::string stem = "gear0" + std::to_string(i + 1);
            const auto path = folders.ExeFolder() / "DATA" / "ivanhoe_minigame" / (stem + "_mm00.png");
            std::filesystem::create_directories(path.parent_path());
            ASSERT_TRUE(texfix::WriteWithMagick(path, picture, true));
            app->GetTextureManager().AddAlphaTexture(("data\\ivanhoe_minigame\\" + stem + ".png").c_str(), 1, 0, -1,
                                                     nullptr, 0, 0, nullptr, 0);
        }
    }
};

TEST_F(TurningBoardsPlayTest, PipesAreTurnedIntoPlaceCellByCell) {
    mgfix::PipesBoardDesc board;
    board.columns = 3;
    board.rows = 2;
    board.x = 200;
    board.y = 100;
    board.cells = {{1, 1}, {2, 2}, {3, 3}, {4, 2}, {1, 4}, {3, 1}};
    folders.WriteExe("DATA/romeo_minigame/romeo_pipe.txt", board.File().Build());
    auto& game = Open<PipesMinigame>(kPipesTitle.str());
    ASSERT_EQ(game.cells.size(), 6u);
    for (size_t i = 0; i < game.cells.size(); ++i) {
        const PipeCell& cell = *game.cells[i];
        // Stops as soon as the cell is right, so an already right cell is never clicked; four
        // quarter turns cover every orientation.
        for (int32_t turn = 0; turn < 4 && !cell.IsRight(); ++turn) {
            // Alternate buttons: either way reaches the solution within four quarter turns.
            const int32_t x = ScreenX(cell.position.x + 27.0f);
            const int32_t y = ScreenY(cell.position.y + 27.0f);
            if (i % 2 == 0) {
                Click(x, y);
            } else {
                RightClick(x, y);
            }
            // Eight frames let the turn finish before IsRight is checked again.
            RunFrames(8);
        }
        EXPECT_TRUE(cell.IsRight()) << "cell " << i;
    }
    ExpectSolvedAndRecorded(game, 2);
}

TEST_F(TurningBoardsPlayTest, GearsAreCarriedOntoTheSolutionPegs) {
    RegisterGearImages();
    auto& game = Open<GearsMinigame>(kGearsTitle.str());
    // Free solution pegs by gear size.
    std::vector<int32_t> pegsFor[3] = {{3}, {2, 6, 8}, {5, 7}};
    for (int32_t carried = 0; carried < 6; ++carried) {
        // The top-most tray gear: its centre is its own.
        const Gear* top = nullptr;
        for (const auto& gear : game.gears) {
            // The last gear still in the tray (state 0) is taken as the top-most, so the click
            // picks that gear and no gear under it.
            if (gear->state == 0) top = gear.get();
        }
        ASSERT_NE(top, nullptr);
        auto& free = pegsFor[top->size];
        ASSERT_FALSE(free.empty());
        Click(ScreenX(top->position.x), ScreenY(top->position.y));
        ASSERT_GE(game.heldGear, 0);
        // A peg is used only once: it is taken from the back of its size's list and removed.
        const int32_t peg = free.back();
        free.pop_back();
        const Vector3 at = game.pegs[static_cast<size_t>(peg)]->position;
        Click(ScreenX(at.x), ScreenY(at.y));
        ASSERT_EQ(game.pegs[static_cast<size_t>(peg)]->occupied, 1) << "peg " << peg;
        RunFrames(2);
    }
    ExpectSolvedAndRecorded(game, 15);
}

// The shortest list of circle moves (circle, direction) that brings every piece home.
std::vector<std::pair<int32_t, int32_t>> WayHome(const RoundPuzzleMinigame& game) {
    using Board = std::array<int8_t, 9>;
    auto key = [](const Board& b) {
        // Base-9 digits, one per slot; nine digits stay below 9^9 = 387,420,489, so each board has
        // a distinct key.
        int64_t k = 0;
        for (int8_t v : b) k = k * 9 + v;
        return k;
    };
    auto move = [](Board b, int32_t circle, int32_t direction) {
        const auto slots = RoundPuzzleMinigame::CircleSlots(circle);
        Board out = b;
        // Rotates the circle's three slots: the piece in slots[k] goes to slots[(k + direction)
        // mod 3]; for direction -1 and k = 0, ((0 - 1) % 3 + 3) % 3 = 2.
        for (int32_t k = 0; k < 3; ++k) out[static_cast<size_t>(slots[static_cast<size_t>(((k + direction) % 3 + 3) % 3)])] = b[static_cast<size_t>(slots[static_cast<size_t>(k)])];
        return out;
    };
    Board start{};
    // Each slot holds the home index of the piece now in it; the goal board is every piece in its
    // own slot.
    for (size_t s = 0; s < 9; ++s) start[s] = static_cast<int8_t>(game.pieces[s]->home);
    const Board goal{0, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Step {
        int64_t from;
        int32_t circle;
        int32_t direction;
    };
    // The start board has from = -1, which ends the walk back along the path.
    std::unordered_map<int64_t, Step> seen{{key(start), {-1, -1, 0}}};
    std::deque<Board> queue{start};
    // A breadth-first search, so the first time the goal is seen it has been reached in the fewest
    // moves; the search stops right there.
    while (!queue.empty() && seen.find(key(goal)) == seen.end()) {
        const Board b = queue.front();
        queue.pop_front();
        for (int32_t circle = 0; circle < 4; ++circle) {
            for (int32_t direction : {1, -1}) {
                const Board next = move(b, circle, direction);
                // emplace succeeds only for boards not seen before, so each board is queued once
                // and keeps its first, shortest predecessor.
                if (seen.emplace(key(next), Step{key(b), circle, direction}).second) queue.push_back(next);
            }
        }
    }
    std::vector<std::pair<int32_t, int32_t>> way;
    // Follows predecessors back from the goal, inserting at the front so the moves come out in
    // play order; an unreachable goal or a start already solved both give an empty list.
    for (int64_t at = key(goal); seen.count(at) != 0 && seen.at(at).from >= 0; at = seen.at(at).from) {
        way.insert(way.begin(), {seen.at(at).circle, seen.at(at).direction});
    }
    return way;
}

TEST_F(TurningBoardsPlayTest, TheRoundPuzzleIsTurnedHomeCircleByCircle) {
    auto& game = Open<RoundPuzzleMinigame>(kRoundTitle.str());
    const auto way = WayHome(game);
    ASSERT_FALSE(way.empty());
    for (const auto& [circle, direction] : way) {
        const Vector3& centre = game.circleCentres[static_cast<size_t>(circle)];
        // A left click turns a circle one way and a right click the other, matching the search's
        // +1 and -1 directions.
        if (direction > 0) {
            Click(ScreenX(centre.x), ScreenY(centre.y));
        } else {
            RightClick(ScreenX(centre.x), ScreenY(centre.y));
        }
        EXPECT_EQ(game.turningCircle, circle);
        RunFrames(18);
        // Eighteen frames per move; turnProgress must be negative before the next move is sent.
        ASSERT_LT(game.turnProgress, 0.0f);
    }
    EXPECT_EQ(game.HomeCount(), 9);
    ExpectSolvedAndRecorded(game, 24);
}

TEST_F(TurningBoardsPlayTest, TheSafesRingsAreDraggedOntoTheCentreDiscsStep) {
    auto& game = Open<SafeMinigame>(kSafeTitle.str());
    // All rings must end on the step that ring 0 snaps to.
    const float target = SafeMinigame::SnappedAngle(game.rings[0].angle);
    const int32_t cx = ScreenX(game.centre.x);
    const int32_t cy = ScreenY(game.centre.y);
    for (size_t i = 1; i < game.rings.size(); ++i) {
        const SafeRing& ring = game.rings[i];
        float turn = target - ring.angle;
        while (turn > SafeMinigame::kFullTurn / 2.0f) turn -= SafeMinigame::kFullTurn;
        while (turn < -SafeMinigame::kFullTurn / 2.0f) turn += SafeMinigame::kFullTurn;
        // Right of the centre a pixel down turns the ring 0.6 degree clockwise.
        const auto pixels = static_cast<int32_t>(std::lround(turn / SafeMinigame::kDragRate));
        // Pressed halfway across the ring's width, right of the centre, so the press lands on ring
        // i and no neighbour.
        const int32_t x = cx + static_cast<int32_t>(ring.innerRadius + ring.width / 2.0f);
        Move(x, cy);
        LeftDown(x, cy);
        ASSERT_EQ(game.pressedRing, static_cast<int32_t>(i));
        const int32_t step = pixels >= 0 ? 1 : -1;
        // One pixel per move toward the total; when pixels is 0, y starts at 1, which equals the
        // end value, so no move is sent.
        for (int32_t y = step; y != pixels + step; y += step) {
            Move(x, cy + y);
            // A frame every 20 pixels lets the game follow the drag while it runs.
            if (y % 20 == 0) RunFrames(1);
        }
        LeftUp(x, cy + pixels);
        EXPECT_EQ(game.dragging, 0);
        // On the target's step (0 and 360 degrees as one).
        const float apart = std::fabs(SafeMinigame::SnappedAngle(game.rings[i].angle) - target);
        EXPECT_TRUE(apart < SafeMinigame::kTolerance || apart > SafeMinigame::kFullTurn - SafeMinigame::kTolerance)
            << "ring " << i;
    }
    EXPECT_TRUE(game.IsSolved());
    ExpectSolvedAndRecorded(game, 26);
}

TEST_F(TurningBoardsPlayTest, ASafeClosedByItsCloseButtonStaysUnsolved) {
    auto& game = Open<SafeMinigame>(kSafeTitle.str());
    // Presses 20 pixels inside the close button, whose corner is at (752, 83) of the layout.
    Click(Minigame::LayoutX() + 752 + 20, Minigame::LayoutY() + 83 + 20);
    EXPECT_EQ(game.state, 3);
    RunFrames(20);
    EXPECT_EQ(game.state, 0);
    EXPECT_EQ(game.solved, 0);
    // Slot 26 is the safe's flag, the same one the solved safe sets to 1.
    EXPECT_EQ(app->GetProfile(app->GetCurrentProfileIndex())->MinigameSolved[26], 0);
    // Closing without a win shows no "Done!" balloon, nor any other.
    EXPECT_TRUE(Balloons().empty());
}

}  // namespace
