// The gears board and its gear train: meshing, the drive chain's speeds and senses, gears held
// still by two drivers, lifting a gear out of the chain, dropping gears on pegs and into the
// tray, the solution, the hint (also while a gear is carried) and the board as the ambient
// sounds read it.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/random.h"
#include "image/texture_manager.h"
#include "minigame_env.h"
#include "leveldata/texture_ids.h"
#include "minigames/gears_minigame.h"
#include "platform/cp1251.h"

namespace {

// Used to fold angle differences into (−π, π] and to turn a gear by a quarter turn.
constexpr float kPi = std::numbers::pi_v<float>;
// The mini-game's title in the CP1251 encoding, used to build each board.
static constexpr const auto& kTitle = "Айвенго. Шестеренки"_cp1251;
using Gears = Probe<GearsMinigame>;

// Random is seeded with 5 in SetUp, so the tray layout is the same in every test.
class GearsTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        SeedRandom(5);
    }

    // Gear pictures 2 x the outer radius square: an opaque disc with its top-left quadrant cut
    // out (beyond 6 pixels from the centre lines), registered under the loader's names.
    void WriteGearImages() {
        // Picture sides are twice the outer radius, so the radii are 80, 63 and 45 for sizes 0, 1
        // and 2. The notch for n = 160 clears the square from 0 to 74 px on each axis, which
        // leaves a 6 px band next to the centre lines opaque.
        const int32_t sizes[] = {160, 126, 90};
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t n = sizes[i];
            texfix::Picture picture = texfix::Disc(n, 0xFF808080u);
            picture.FillRect(0, 0, n / 2 - 6, n / 2 - 6, 0);
            const std::string number = "gear0" + std::to_string(i + 1);
            WritePng("ivanhoe_minigame/" + number + "_mm00.png", picture);
            // Registers each image under the backslash name the game's loader uses, so that the
            // game resolves to these pictures.
            g_Application->GetTextureManager().AddAlphaTexture(("data\\ivanhoe_minigame\\" + number + ".png").c_str(),
                                                               1, 0, -1, nullptr, 0, 0, nullptr, 0);
        }
        // The loader's name form with backslashes.
        for (int32_t i = 1; i <= 3; ++i) {
            // Checks that the registered names can be looked up before any test relies on them.
            ASSERT_GE(g_Application->GetTextureManager().FindByName(
                          ("data\\ivanhoe_minigame\\gear0" + std::to_string(i) + ".png").c_str()),
                      0);
        }
    }

    // Opens a board and brings it to running state 2 with a long frame and then a short one. It
    // clears the sounds, so Ids() then holds only what the test causes.
    std::unique_ptr<Gears> Running() {
        auto game = std::make_unique<Gears>(kTitle);
        game->Open();
        game->Update(0.5f, nullptr, nullptr);
        game->Update(0.01f, nullptr, nullptr);
        EXPECT_EQ(game->state, 2);
        game->sounds.clear();
        return game;
    }

    // Converts a board point to a screen point by truncating and adding the board origin; the
    // fraction of a board point is lost.
    static int32_t ScreenX(float boardX) { return Minigame::BoardOriginX() + static_cast<int32_t>(boardX); }
    static int32_t ScreenY(float boardY) { return Minigame::BoardOriginY() + static_cast<int32_t>(boardY); }

    // A left-button press at the board point, which picks up a gear or drops the held one.
    static void Click(Gears& game, Vector3 board) {
        game.OnMouseDown(ScreenX(board.x), ScreenY(board.y), 0, nullptr, nullptr);
    }

    // Takes the top-most tray gear of the size and drops it on the peg; false when none is left.
    static bool Carry(Gears& game, int32_t size, int32_t peg) {
        // Walks from the back of the gear list, so it finds the last tray gear of the size, which
        // this helper treats as the top one.
        for (auto i = static_cast<int32_t>(game.gears.size()) - 1; i >= 0; --i) {
            const Gear& gear = *game.gears[static_cast<size_t>(i)];
            if (gear.state != 0 || gear.size != size) continue;
            // Whatever lies above it at its centre goes elsewhere first.
            for (auto j = static_cast<int32_t>(game.gears.size()) - 1; j > i; --j) {
                Gear& above = *game.gears[static_cast<size_t>(j)];
                if (above.state == 0) above.position = Vector3(-500.0f, -500.0f, 0.0f);
            }
            Click(game, gear.position);
            // A negative heldGear means the press picked nothing up.
            if (game.heldGear < 0) return false;
            Click(game, game.pegs[static_cast<size_t>(peg)]->position);
            // True only when the drop set the gear on that peg. A drop that is refused or sent
            // back gives false.
            return game.pegs[static_cast<size_t>(peg)]->occupied == 1;
        }
        return false;
    }

    // Every peg is occupied exactly when a gear in state 2 or 3 names it.
    static void ExpectPegsMatchGears(const Gears& game) {
        for (size_t p = 0; p < game.pegs.size(); ++p) {
            int32_t on = 0;
            for (const auto& gear : game.gears) {
                if ((gear->state == 2 || gear->state == 3) && gear->peg == static_cast<int32_t>(p)) ++on;
            }
            EXPECT_EQ(game.pegs[p]->occupied, on) << "peg " << p;
        }
    }
};

// A bare board of the test's own: pegs at the points, one gear of the size on each.
struct Train {
    // An unopened board built by hand. Each Add appends one peg and one gear, so gear i sits on
    // peg i, and its radii come from the game's own size tables.
    GearsMinigame game{"Gears"};
    Gear& Add(Vector3 at, int32_t size, int32_t state = 2) {
        auto peg = std::make_unique<GearPeg>();
        peg->position = at;
        peg->occupied = 1;
        game.pegs.push_back(std::move(peg));
        auto gear = std::make_unique<Gear>();
        gear->size = size;
        gear->innerRadius = game.innerRadii[static_cast<size_t>(size)];
        gear->outerRadius = game.outerRadii[static_cast<size_t>(size)];
        gear->state = state;
        gear->peg = static_cast<int32_t>(game.pegs.size()) - 1;
        game.gears.push_back(std::move(gear));
        return *game.gears.back();
    }
    // The motor is a size-2 gear in the fixed state 3, marked as the driver and turning with
    // direction 1.
    Gear& Motor(Vector3 at) {
        Gear& motor = Add(at, 2, 3);
        motor.isDriver = 1;
        motor.direction = 1;
        return motor;
    }
};

// Two size-2 gears mesh only when their centres are more than 72 and at most about 82.7 px apart.
// Size-0 gears are still apart at 107 px and mesh at 150 px. Gears on the same point never mesh.
// Each pair is checked both ways, so Meshes must not depend on the order.
TEST(GearTrainTest, MeshingTable) {
    struct Case {
        Vector3 a;
        int32_t sizeA;
        Vector3 b;
        int32_t sizeB;
        bool meshes;
    };
    const Case cases[] = {
        {Vector3(0, 0, 0), 2, Vector3(72.0f, 0, 0), 2, false},  {Vector3(0, 0, 0), 2, Vector3(72.1f, 0, 0), 2, true},
        {Vector3(0, 0, 0), 2, Vector3(82.7f, 0, 0), 2, true},   {Vector3(0, 0, 0), 2, Vector3(82.8f, 0, 0), 2, false},
        {Vector3(454, 83, 0), 1, Vector3(495, 0, 0), 2, true},  {Vector3(0, 0, 0), 0, Vector3(0, 107.0f, 0), 0, false},
        {Vector3(0, 0, 0), 0, Vector3(0, 150.0f, 0), 0, true},  {Vector3(0, 0, 0), 1, Vector3(0, 0, 0), 1, false},
    };
    for (const Case& c : cases) {
        Train train;
        Gear& a = train.Add(c.a, c.sizeA);
        Gear& b = train.Add(c.b, c.sizeB);
        EXPECT_EQ(train.game.Meshes(a, b), c.meshes) << c.b.x << ", " << c.b.y;
        EXPECT_EQ(train.game.Meshes(b, a), c.meshes);
    }
}

// The chain runs from the motor to the size-1 gear, then size 0, then size 2, and each link
// reverses the sense (−1, 1, −1). With angleStep = 0.01 per call, a size-2 gear turns 0.01, a
// size-1 gear 2/3 of that and a size-0 gear half, which at dt = 0.02 gives the rates 0.5, 1/3 and
// 0.25.
TEST(GearTrainTest, SpeedsFollowTheSizeAndSensesAlternate) {
    Train train;
    Gear& motor = train.Motor(Vector3(495, 0, 0));
    Gear& one = train.Add(Vector3(454, 83, 0), 1);
    Gear& zero = train.Add(Vector3(361, 168, 0), 0);
    Gear& two = train.Add(Vector3(399, 271, 0), 2);
    train.game.BuildDriveChain();
    EXPECT_EQ(one.drivenFromPeg, motor.peg);
    EXPECT_EQ(zero.drivenFromPeg, one.peg);
    EXPECT_EQ(two.drivenFromPeg, zero.peg);
    EXPECT_EQ(one.direction, -1);
    EXPECT_EQ(zero.direction, 1);
    EXPECT_EQ(two.direction, -1);
    // The teeth meet: each gear's starting angle is set from its driver's.
    const float before[] = {one.angle, zero.angle, two.angle};
    const float dt = 0.02f;
    train.game.angleStep = 0.5f * dt;
    train.game.TurnDriveChain();
    // Folds the change in angle into (−π, π], so a turn that wraps past ±π is measured as the
    // short step.
    auto turned = [](float after, float start) {
        float d = after - start;
        if (d > kPi) d -= 2.0f * kPi;
        if (d < -kPi) d += 2.0f * kPi;
        return d;
    };
    EXPECT_NEAR(turned(one.angle, before[0]) / dt, -1.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(turned(zero.angle, before[1]) / dt, 0.25f, 1e-3f);
    EXPECT_NEAR(turned(two.angle, before[2]) / dt, -0.5f, 1e-3f);
    EXPECT_EQ(one.turning + zero.turning + two.turning, 3);
}

// c lies about 76.4 px from both the motor and b, so it meshes with two chain gears and gets no
// driver (−1). d meshes only c, 77 px above it, so with its only neighbour still it gets no driver
// either, and neither gear turns.
TEST(GearTrainTest, AGearBetweenTwoChainGearsStaysStillAndSoDoesWhatItWouldDrive) {
    Train train;
    train.Motor(Vector3(0, 0, 0));
    Gear& b = train.Add(Vector3(77, 0, 0), 2);
    Gear& c = train.Add(Vector3(38.5f, 66, 0), 2);
    Gear& d = train.Add(Vector3(38.5f, 143, 0), 2);
    train.game.BuildDriveChain();
    EXPECT_EQ(b.drivenFromPeg, 0);
    EXPECT_EQ(c.drivenFromPeg, -1);
    EXPECT_EQ(d.drivenFromPeg, -1);
    train.game.angleStep = 0.01f;
    const float still = c.angle;
    train.game.TurnDriveChain();
    EXPECT_EQ(c.turning, 0);
    EXPECT_EQ(d.turning, 0);
    EXPECT_FLOAT_EQ(c.angle, still);
}

// A fresh board has 19 pegs and 8 gears: the two fixed gears on pegs 0 and 1, and six tray gears
// (one of size 0, three of size 1, two of size 2). Each tray gear's square of side twice its outer
// radius lies inside the tray box from (20, 20) to (245, 424), within half a pixel.
TEST_F(GearsTest, RestartLaysOutNineteenPegsTwoFixedGearsAndSixInTheTray) {
    WriteGearImages();
    auto game = Running();
    ASSERT_EQ(game->pegs.size(), 19u);
    ASSERT_EQ(game->gears.size(), 8u);
    int32_t loose[3] = {0, 0, 0};
    for (const auto& gear : game->gears) {
        if (gear->state == 3) continue;
        ASSERT_EQ(gear->state, 0);
        ++loose[gear->size];
        const float half = static_cast<float>(game->outerRadii[static_cast<size_t>(gear->size)]);
        EXPECT_GE(gear->position.x - half, 20.0f - 0.5f);
        EXPECT_LE(gear->position.x + half, 245.0f + 0.5f);
        EXPECT_GE(gear->position.y - half, 20.0f - 0.5f);
        EXPECT_LE(gear->position.y + half, 424.0f + 0.5f);
    }
    EXPECT_EQ(loose[0], 1);
    EXPECT_EQ(loose[1], 3);
    EXPECT_EQ(loose[2], 2);
    EXPECT_EQ(game->pegs[0]->occupied, 1);
    EXPECT_EQ(game->pegs[1]->occupied, 1);
    EXPECT_FLOAT_EQ(game->pegs[8]->position.x, 563.0f);
    EXPECT_EQ(game->pegs[8]->requiredSize, 1);
    EXPECT_EQ(game->hintPeriod, 45.0f);
}

// The drop snaps when it lands within 0.6 of the gear's outer radius from the peg: 48 px for size
// 0 (radius 80) and 27 px for size 2 (radius 45). One pixel more is refused with the fail sound.
// Either way the gear leaves the hand.
TEST_F(GearsTest, SnapLimitsFollowTheOuterRadius) {
    WriteGearImages();
    struct Case {
        int32_t size;
        int32_t peg;
        int32_t distance;
        bool set;
    };
    for (const Case& c : {Case{0, 3, 48, true}, Case{0, 3, 49, false}, Case{2, 5, 27, true}, Case{2, 5, 28, false}}) {
        auto game = Running();
        // Moves all tray gears 1000 px left, so the press at (120, 200) can hit only the gear that
        // is moved back there.
        for (auto i = static_cast<int32_t>(game->gears.size()) - 1; i >= 0; --i) {
            if (game->gears[static_cast<size_t>(i)]->state == 0) game->gears[static_cast<size_t>(i)]->position.x -= 1000.0f;
        }
        Gear* gear = nullptr;
        for (auto& g : game->gears) {
            if (g->state == 0 && g->size == c.size) gear = g.get();
        }
        ASSERT_NE(gear, nullptr);
        gear->position = Vector3(120.0f, 200.0f, 0.0f);
        Click(*game, gear->position);
        ASSERT_GE(game->heldGear, 0);
        EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgPickup});
        game->sounds.clear();
        const Vector3 peg = game->pegs[static_cast<size_t>(c.peg)]->position;
        // Whole pixels: the drop lies on the same row as the peg.
        game->OnMouseDown(ScreenX(peg.x) + c.distance, ScreenY(peg.y), 0, nullptr, nullptr);
        EXPECT_EQ(game->heldGear, -1);
        EXPECT_EQ(game->pegs[static_cast<size_t>(c.peg)]->occupied == 1, c.set) << c.size << " at " << c.distance;
        EXPECT_EQ(game->Ids(), std::vector<int32_t>{c.set ? kSoundMgGearsSet : kSoundMgPuzzleFail});
        ExpectPegsMatchGears(*game);
    }
}

// The drop at (524, 20) is 35 px from the motor's peg and 42 from the free peg 4. The nearest peg
// is taken, so the gear is not set even though peg 4 is in reach. It goes into the sliding state
// 1, toward a tray point that is its radius of 80 inside the tray's top right: (165, 100).
TEST_F(GearsTest, TheNearestPegOccupiedSendsTheGearBackAndATrayDropRests) {
    WriteGearImages();
    auto game = Running();
    Gear* small = nullptr;
    for (auto& g : game->gears) {
        if (g->state == 0 && g->size == 0) small = g.get();
        if (g->state == 0) g->position.x -= 1000.0f;
    }
    ASSERT_NE(small, nullptr);
    small->position = Vector3(130.0f, 200.0f, 0.0f);
    Click(*game, small->position);
    ASSERT_GE(game->heldGear, 0);
    // 35 pixels from the motor's peg, 42 from the free peg 4.
    game->sounds.clear();
    Click(*game, Vector3(524.0f, 20.0f, 0.0f));
    EXPECT_EQ(game->pegs[4]->occupied, 0);
    EXPECT_EQ(small->state, 1);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgPuzzleFail});
    EXPECT_FLOAT_EQ(small->trayTarget.x, 245.0f - 80.0f);
    EXPECT_FLOAT_EQ(small->trayTarget.y, 20.0f + 80.0f);
    // It slides back at 1000 pixels a second.
    const float distance = VectorLength(small->trayTarget - small->position);
    // At 1000 px/s, 0.1 s brings it 100 px closer. A further 1 s lands it back in tray state 0, at
    // its target.
    game->Update(0.1f, nullptr, nullptr);
    EXPECT_NEAR(VectorLength(small->trayTarget - small->position), distance - 100.0f, 0.05f);
    game->Update(1.0f, nullptr, nullptr);
    EXPECT_EQ(small->state, 0);
    EXPECT_FLOAT_EQ(small->position.x, small->trayTarget.x);

    // Dropped with its image wholly inside the tray it rests there.
    Click(*game, small->position);
    ASSERT_GE(game->heldGear, 0);
    game->sounds.clear();
    // A drop whose image lies wholly inside the tray stays where it lands and plays the cancel
    // sound.
    Click(*game, Vector3(120.0f, 250.0f, 0.0f));
    EXPECT_EQ(small->state, 0);
    EXPECT_FLOAT_EQ(small->position.x, 120.0f);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgCancel});
}

// Each pair is a peg and the size it needs. Once all six are set, the next Update flashes, and the
// chain reaches the fixed gear on peg 1. The board then closes after about 2/1.3 ≈ 1.54 s and
// marks slot 15 of the profile as solved.
TEST_F(GearsTest, TheSolutionChainSolvesTheBoardAndClosesItAboutOneAndAHalfSecondsLater) {
    WriteGearImages();
    UseProfile();
    auto game = Running();
    const std::pair<int32_t, int32_t> solution[] = {{2, 1}, {3, 0}, {5, 2}, {6, 1}, {7, 2}, {8, 1}};
    for (const auto& [peg, size] : solution) {
        ASSERT_TRUE(Carry(*game, size, peg)) << "peg " << peg;
        ExpectPegsMatchGears(*game);
    }
    game->sounds.clear();
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgFlash});
    const Gear* bottom = nullptr;
    for (const auto& gear : game->gears) {
        if (gear->peg == 1) bottom = gear.get();
    }
    ASSERT_NE(bottom, nullptr);
    EXPECT_GE(bottom->drivenFromPeg, 0);
    EXPECT_EQ(bottom->turning, 1);
    float elapsed = 0.0f;
    while (game->state == 2 && elapsed < 3.0f) {
        game->Update(0.01f, nullptr, nullptr);
        elapsed += 0.01f;
    }
    EXPECT_NEAR(elapsed, 2.0f / 1.3f, 0.03f);
    EXPECT_EQ(game->solved, 1);
    EXPECT_EQ(g_Application->GetProfile(g_Application->GetCurrentProfileIndex())->MinigameSolved[15], 1);
}

// Pegs 2, 3 and 5 form a chain from the motor, so the gear on peg 5 turns. Lifting the gear on peg
// 3 breaks the chain: peg 2 still turns, and peg 5 stops with no driver.
TEST_F(GearsTest, LiftingAMiddleGearStopsTheGearsBeyondIt) {
    WriteGearImages();
    auto game = Running();
    ASSERT_TRUE(Carry(*game, 1, 2));
    ASSERT_TRUE(Carry(*game, 0, 3));
    ASSERT_TRUE(Carry(*game, 2, 5));
    game->Update(0.01f, nullptr, nullptr);
    auto onPeg = [&](int32_t peg) -> Gear* {
        for (auto& gear : game->gears) {
            if (gear->peg == peg) return gear.get();
        }
        return nullptr;
    };
    ASSERT_NE(onPeg(5), nullptr);
    EXPECT_EQ(onPeg(5)->turning, 1);
    // A press on the gear of peg 3 takes it even while it turns.
    Click(*game, game->pegs[3]->position + Vector3(30.0f, 30.0f, 0.0f));
    ASSERT_GE(game->heldGear, 0);
    EXPECT_EQ(game->pegs[3]->occupied, 0);
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(onPeg(2)->turning, 1);
    EXPECT_EQ(onPeg(5)->turning, 0);
    EXPECT_EQ(onPeg(5)->drivenFromPeg, -1);
    // The preset gears cannot be taken.
    game->sounds.clear();
    Click(*game, Vector3(300.0f, 100.0f, 0.0f));  // drop the held gear somewhere
    game->sounds.clear();
    // A press on a fixed gear picks nothing up.
    Click(*game, game->pegs[0]->position + Vector3(20.0f, 20.0f, 0.0f));
    EXPECT_EQ(game->heldGear, -1);
}

// At angle 0 the point (−30, −30) from the centre lies in the cut-out top-left quadrant and
// misses, while (+30, −30) hits. A quarter turn clockwise moves the notch to the top right, which
// swaps the two results. The point (79, 79) is about 111.7 px out, beyond the radius of 80, and an
// index with no gear always misses.
TEST_F(GearsTest, HitTestsTurnThePointBackByTheGearsAngle) {
    WriteGearImages();
    auto game = Running();
    ASSERT_TRUE(Carry(*game, 0, 3));
    Gear* gear = nullptr;
    for (auto& g : game->gears) {
        if (g->peg == 3) gear = g.get();
    }
    ASSERT_NE(gear, nullptr);
    const auto index = static_cast<int32_t>(std::find_if(game->gears.begin(), game->gears.end(),
                                                         [&](const auto& g) { return g.get() == gear; }) -
                                            game->gears.begin());
    const Vector3 c = game->pegs[3]->position;
    gear->angle = 0.0f;
    EXPECT_EQ(game->HitTestGear(index, c.x - 30.0f, c.y - 30.0f), 0);  // the notch
    EXPECT_EQ(game->HitTestGear(index, c.x + 30.0f, c.y - 30.0f), 1);
    gear->angle = kPi / 2.0f;  // clockwise: the notch now lies top right
    EXPECT_EQ(game->HitTestGear(index, c.x - 30.0f, c.y - 30.0f), 1);
    EXPECT_EQ(game->HitTestGear(index, c.x + 30.0f, c.y - 30.0f), 0);
    EXPECT_EQ(game->HitTestGear(index, c.x + 79.0f, c.y + 79.0f), 0);  // beyond the disc
    EXPECT_EQ(game->HitTestGear(99, c.x, c.y), 0);
}

// A fresh hint sets a size-1 gear on peg 2 and a size-0 gear on peg 3, leaves peg 5 empty, and
// adds 46 + 74 sparkle effects. A second hint during the recharge plays no sound.
TEST_F(GearsTest, AFreshHintFillsPegsTwoAndThreeWithTheirSparkles) {
    WriteGearImages();
    auto game = Running();
    world.ClearEffects();
    game->UseHint();
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgHintActivate});
    int32_t sizeOn[19];
    std::fill(std::begin(sizeOn), std::end(sizeOn), -1);
    for (const auto& gear : game->gears) {
        if (gear->state == 2) sizeOn[gear->peg] = gear->size;
    }
    EXPECT_EQ(sizeOn[2], 1);
    EXPECT_EQ(sizeOn[3], 0);
    EXPECT_EQ(sizeOn[5], -1);
    EXPECT_EQ(world.Effects().size(), 46u + 74u);
    ExpectPegsMatchGears(*game);
    // Refused while recharging.
    game->sounds.clear();
    game->UseHint();
    EXPECT_TRUE(game->sounds.empty());
}

// For each size, a size-2 gear is set on peg 2, which needs size 1, and a gear of that size is
// carried. The hint empties the hand first and keeps the peg counts consistent, and every gear
// left set then matches its peg's requiredSize.
TEST_F(GearsTest, AHintWhileCarryingPutsTheCarriedGearBackFirst) {
    WriteGearImages();
    for (int32_t size : {0, 1, 2}) {
        auto game = Running();
        // A gear of another size set on peg 2, then a gear of this size carried.
        ASSERT_TRUE(Carry(*game, 2, 2));
        for (auto i = static_cast<int32_t>(game->gears.size()) - 1; i >= 0; --i) {
            Gear& gear = *game->gears[static_cast<size_t>(i)];
            if (gear.state == 0 && gear.size == size) {
                Click(*game, gear.position);
                break;
            }
        }
        ASSERT_GE(game->heldGear, 0);
        game->UseHint();
        EXPECT_EQ(game->heldGear, -1);
        ExpectPegsMatchGears(*game);
        // The next press takes a gear afresh, never drops one.
        for (const auto& gear : game->gears) {
            if (gear->state == 2) {
                EXPECT_EQ(game->pegs[static_cast<size_t>(gear->peg)]->requiredSize, gear->size);
            }
        }
    }
}

// The clone holds its own gear objects but the same pegs and angles, and keeps peg 2 taken. After
// ArrangeSolution, one Update plays the flash, and Draw still succeeds.
TEST_F(GearsTest, ArrangeSolutionAndACloneKeepTheBoard) {
    WriteGearImages();
    auto game = Running();
    ASSERT_TRUE(Carry(*game, 1, 2));
    auto copy = game->Clone();
    auto* gears = dynamic_cast<GearsMinigame*>(copy.get());
    ASSERT_NE(gears, nullptr);
    ASSERT_EQ(gears->gears.size(), 8u);
    ASSERT_EQ(gears->pegs.size(), 19u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NE(gears->gears[i].get(), game->gears[i].get());
        EXPECT_EQ(gears->gears[i]->peg, game->gears[i]->peg);
        EXPECT_FLOAT_EQ(gears->gears[i]->angle, game->gears[i]->angle);
    }
    EXPECT_EQ(gears->pegs[2]->occupied, 1);
    game->ArrangeSolution();
    game->sounds.clear();
    game->Update(0.01f, nullptr, nullptr);
    EXPECT_EQ(game->Ids(), std::vector<int32_t>{kSoundMgFlash});
    device->ClearCallLog();
    EXPECT_EQ(game->Draw(1.0f, device.get()), 0);
}

// The held gear is drawn last: its shadow, the gear, then its "+" pulse. The five tray gears, as
// shadow and gear each (10 quads), lie between the last frame border and the HUD's "back". Before
// the borders, the motor's image gear03 appears once with its pulse.
TEST_F(GearsTest, TrayGearsLieAboveTheFrameAndTheHeldGearAboveTheHud) {
    WriteHud();
    WriteGearImages();
    auto game = Running();
    Gear* top = nullptr;
    for (auto& gear : game->gears) {
        if (gear->state == 0) top = gear.get();
    }
    ASSERT_NE(top, nullptr);
    Click(*game, top->position);
    ASSERT_GE(game->heldGear, 0);
    const std::string held = "gear0" + std::to_string(top->size + 1);
    device->ClearCallLog();
    ASSERT_EQ(game->Draw(1.0f, device.get()), 0);
    const std::vector<std::string> list = DrawList();
    ASSERT_GE(list.size(), 3u);
    // Shadow, gear and its pulse last of all.
    EXPECT_EQ(list[list.size() - 3], held);
    EXPECT_EQ(list[list.size() - 2], held);
    EXPECT_EQ(list[list.size() - 1], held + "+");
    size_t lastBorder = 0;
    size_t close = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].rfind("border_", 0) == 0) lastBorder = i;
        if (list[i] == "back") close = i;
    }
    ASSERT_GT(close, lastBorder);
    // The five gears left in the tray, shadow and gear each, between the frame and the HUD.
    int32_t trayQuads = 0;
    for (size_t i = lastBorder + 1; i < close; ++i) trayQuads += list[i].rfind("gear0", 0) == 0 ? 1 : 0;
    EXPECT_EQ(trayQuads, 2 * 5);
    // The two fixed gears on their pegs under the frame, the motor shining as it turns.
    EXPECT_EQ(std::count(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(lastBorder), "gear03+"), 1);
}

// A loader id that is set (77 for size 0) is used as it is. Size 1 falls back to a lookup by name,
// and indices 3 and 5 give −1. The saved ids are restored, so other tests see the registry
// unchanged.
TEST_F(GearsTest, TheImagesAreTheLoadersIdsOrFoundByName) {
    WriteGearImages();
    const int32_t byName = g_Application->GetTextureManager().FindByName("data\\ivanhoe_minigame\\gear02.png");
    const TextureIds saved = g_TextureIds;
    g_TextureIds.TexIvanhoeGear01 = 77;
    {
        GearsMinigame game("Gears");
        EXPECT_EQ(game.GetTextureId(0), 77);
        EXPECT_EQ(game.GetTextureId(1), byName);
        EXPECT_EQ(game.GetTextureId(3), -1);  // no shaft anywhere
        EXPECT_EQ(game.GetTextureId(5), -1);
    }
    g_TextureIds = saved;
}

// The first call, made before this Update, already reports a board. Each record mirrors the gear
// at the same index: turning, isDriver, state, own peg and driver peg. Peg 6 reads (490, 255). A
// plain Minigame reports no gear board.
TEST_F(GearsTest, TheAmbientSoundsReadTheGearListPegsAndTurning) {
    auto game = Running();
    ASSERT_TRUE(game->GetGearBoardSounds(*std::make_unique<GearBoardSounds>()));
    GearBoardSounds board;
    game->Update(0.01f, nullptr, nullptr);
    ASSERT_TRUE(game->GetGearBoardSounds(board));
    ASSERT_EQ(board.pegs.size(), 19u);
    EXPECT_FLOAT_EQ(board.pegs[6].x, 490.0f);
    EXPECT_FLOAT_EQ(board.pegs[6].y, 255.0f);
    ASSERT_EQ(board.gears.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const Gear& gear = *game->gears[i];
        const GearSoundRecord& record = board.gears[i];
        EXPECT_EQ(record.index, static_cast<int32_t>(i));
        EXPECT_EQ(record.firstFlag, gear.turning);
        EXPECT_EQ(record.secondFlag, gear.isDriver);
        EXPECT_EQ(record.state, gear.state);
        EXPECT_EQ(record.ownPeg, gear.peg);
        EXPECT_EQ(record.linkedPeg, gear.drivenFromPeg);
        EXPECT_EQ(record.lastFlag, gear.turning);
        if (gear.isDriver != 0) {
            EXPECT_EQ(record.firstFlag, 1);
        }
    }
    // Any other mini-game has no gears board.
    GearBoardSounds none;
    EXPECT_FALSE(Minigame("x").GetGearBoardSounds(none));
}

}  // namespace
