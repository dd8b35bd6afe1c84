/*
 * Tests a fog effect anchored to a frame of a pier object that fills a fixed world box with smoke
 * puffs. It does nothing on back buffers of 800x600 or smaller. On larger ones its first update
 * makes a burst of puffs with random ages, and later updates add six to eight a second. Each puff
 * is its own level effect, found through Puffs, and it outlives the fog when the "clear" state
 * takes the fog frame away.
 */
#include "scene/fog_effect.h"

#include <vector>

#include "leveldata/well_known_assets.h"
#include "scene/fire_effect.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene_env.h"

namespace {

class FogTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The anchor lies far outside the fog box: the box is fixed in world space.
        fogScene = BoxScene("Fog01", {-0.1f, -0.1f, 0.0f}, {0.1f, 0.1f, 0.2f}, {20.0f, 30.0f, -7.0f});
        plainScene = BoxScene("Pier", {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.5f});
        pier = AddModelObject("Pier", {{"foggy", fogScene}, {"clear", plainScene}});
        fogFrame = FrameId(fogScene, "Fog01");
    }
    SceneObject& Pier() { return *CurrentLevel().Objects[static_cast<size_t>(pier)]; }

    // Picks the puffs out of the level's effects by their type; the fog itself is not included.
    std::vector<FogPuff*> Puffs() {
        std::vector<FogPuff*> puffs;
        for (const auto& effect : CurrentLevel().Effects()) {
            if (auto* puff = dynamic_cast<FogPuff*>(effect.get())) puffs.push_back(puff);
        }
        return puffs;
    }

    int32_t fogScene = -1;
    int32_t plainScene = -1;
    int32_t pier = -1;
    int32_t fogFrame = -1;
};

// Either dimension above 800x600 is enough, so 1024x600 makes puffs. Each case builds a fresh
// level and pier, then switches to "clear" before updating. An idle fog keeps its pending burst
// and its position, so it never checks whether the frame is gone.
TEST_F(FogTest, FogStaysIdleOnBackBuffersUpTo800x600AndPuffsOnLargerOnes) {
    struct Case {
        int32_t width;
        int32_t height;
        bool puffs;
    } cases[] = {{800, 600, false}, {640, 480, false}, {1024, 768, true}, {1024, 600, true}};
    for (const Case& c : cases) {
        UseScreen(c.width, c.height);
        world.levels[0] = std::make_unique<Level>();
        pier = AddModelObject("Pier", {{"foggy", fogScene}, {"clear", plainScene}});
        CurrentLevel().AddEffect(std::make_unique<FogEffect>("Fog", pier, fogFrame));
        auto* fog = static_cast<FogEffect*>(CurrentLevel().Effects()[0].get());
        const Vector3 before = fog->Position;
        Pier().SetState("clear", 0);
        for (int i = 0; i < 3; ++i) CurrentLevel().UpdateEffects(0.5f);
        EXPECT_EQ(Puffs().empty(), !c.puffs) << c.width << "x" << c.height;
        if (!c.puffs) {
            // Idle: the lost frame is not even looked at.
            ASSERT_EQ(CurrentLevel().Effects().size(), 1u);
            EXPECT_EQ(fog->BurstPending, 1);
            EXPECT_EQ(fog->Position.x, before.x);
        }
    }
}

// A zero spawn timer and a zero step isolate the burst. Across several seeds it holds 50 to 69
// puffs, each with an age already inside its 10 to 16 s lifetime, a size of 1.6 to 2.1, a peak
// opacity of 0.25 to 0.35, a speed of at most 0.15, and a position inside the box.
TEST_F(FogTest, FirstFrameFillsTheWorldBoxWithPuffsOfRandomAges) {
    UseScreen(1024, 768);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 99u}) {
        SeedRandom(seed);
        world.levels[0] = std::make_unique<Level>();
        AddModelObject("Pier", {{"foggy", fogScene}});
        CurrentLevel().AddEffect(std::make_unique<FogEffect>("Fog", 0, fogFrame));
        auto* fog = static_cast<FogEffect*>(CurrentLevel().Effects()[0].get());
        fog->SpawnTimer = 0.0f;
        CurrentLevel().UpdateEffects(0.0f);
        const std::vector<FogPuff*> puffs = Puffs();
        EXPECT_GE(puffs.size(), 50u) << seed;
        EXPECT_LE(puffs.size(), 69u) << seed;
        for (const FogPuff* puff : puffs) {
            EXPECT_GT(puff->Age, 0.0f);
            EXPECT_LT(puff->Age, puff->Lifetime);
            EXPECT_GE(puff->Lifetime, 10.0f);
            EXPECT_LE(puff->Lifetime, 16.0f);
            EXPECT_GE(puff->Size, 1.6f);
            EXPECT_LE(puff->Size, 2.1f);
            EXPECT_GE(puff->PeakOpacity, 0.25f);
            EXPECT_LE(puff->PeakOpacity, 0.35f);
            EXPECT_LE(VectorLength(puff->Velocity), 0.1501f);
            const Vector3 p = puff->Position;
            EXPECT_TRUE(p.x >= -4.0f && p.x <= 4.0f && p.y >= -3.0f && p.y <= 3.0f && p.z >= 1.0f &&
                        p.z <= 4.0f)
                << p.x << " " << p.y << " " << p.z;
            EXPECT_EQ(puff->Animation, g_SmokeAnimation);
        }
        EXPECT_EQ(fog->BurstPending, 0);
        // The burst is made once.
        CurrentLevel().UpdateEffects(0.0f);
        EXPECT_EQ(Puffs().size(), puffs.size()) << seed;
    }
}

// Fifty steps of 0.02 s make one second. A puff is counted as newborn when its age is no more than
// one step. The limits of 5 to 9 a second, and 17 to 25 over three seconds, leave room around the
// rate of 6 to 8.
TEST_F(FogTest, AfterTheBurstSixToEightPuffsASecondAreAdded) {
    UseScreen(1024, 600);
    SeedRandom(7);
    CurrentLevel().AddEffect(std::make_unique<FogEffect>("Fog", pier, fogFrame));
    CurrentLevel().UpdateEffects(0.0f);
    const size_t burst = Puffs().size();
    int added = 0;
    for (int second = 0; second < 3; ++second) {
        size_t newborn = 0;
        for (int frame = 0; frame < 50; ++frame) {
            CurrentLevel().UpdateEffects(0.02f);
            for (const FogPuff* puff : Puffs()) {
                if (puff->Age <= 0.02f + 1e-6f) ++newborn;
            }
        }
        EXPECT_GE(newborn, 5u) << second;
        EXPECT_LE(newborn, 9u) << second;
        added += static_cast<int>(newborn);
    }
    EXPECT_GE(added, 17);
    EXPECT_LE(added, 25);
    EXPECT_GE(Puffs().size(), burst);
}

// After the frame is lost, every remaining effect is a puff. A few puffs may end within 0.01 s,
// hence the margin of 5.
TEST_F(FogTest, ALostFrameDeletesTheFogAtOnceWhileItsPuffsLiveOn) {
    UseScreen(1024, 768);
    CurrentLevel().AddEffect(std::make_unique<FogEffect>("Fog", pier, fogFrame));
    CurrentLevel().UpdateEffects(0.1f);
    const size_t puffs = Puffs().size();
    ASSERT_GE(puffs, 50u);
    Pier().SetState("clear", 0);
    CurrentLevel().UpdateEffects(0.01f);
    EXPECT_EQ(Puffs().size(), CurrentLevel().Effects().size()) << "the fog itself is gone";
    EXPECT_GE(Puffs().size(), puffs - 5);
}

// The position is taken from the anchor at build time: x 20 and z -7. The fog gives no light, and
// it draws nothing in either pass, so the call log stays empty.
TEST_F(FogTest, UnnamedOrUnanchoredFogIsBornDeadAndTheBoxIsFixed) {
    EXPECT_EQ(FogEffect("", pier, fogFrame).Dead, 1);
    EXPECT_EQ(FogEffect("Fog", pier, 9999).Dead, 1);
    FogEffect fog("Fog", pier, fogFrame);
    EXPECT_EQ(fog.Dead, 0);
    EXPECT_FLOAT_EQ(fog.Position.x, 20.0f);
    EXPECT_FLOAT_EQ(fog.Position.z, -7.0f);
    EXPECT_EQ(fog.IsLight(), 0);
    EXPECT_GE(fog.SpawnRate, 6.0f);
    EXPECT_LE(fog.SpawnRate, 8.0f);
    EXPECT_EQ(fog.Draw(1.0f, device.get()), 0);
    EXPECT_EQ(fog.DrawOpaque(1.0f, device.get()), 0);
    EXPECT_TRUE(device->GetCallLog().empty());
}

// With no current level the update still clears the pending burst, so once the level is back a
// zero-length update makes no puffs.
TEST_F(FogTest, WithoutACurrentLevelNoPuffsAreMadeAndTheBurstIsNotRepeated) {
    UseScreen(1024, 768);
    FogEffect fog("Fog", pier, fogFrame);
    world.currentLevel = -1;
    fog.SpawnTimer = 0.9f;
    fog.Update(0.02f);
    EXPECT_EQ(fog.BurstPending, 0);
    EXPECT_LT(fog.SpawnTimer, 1.0f);
    world.currentLevel = 0;
    fog.Update(0.0f);
    EXPECT_TRUE(Puffs().empty());
}

}  // namespace
