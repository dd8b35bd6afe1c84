/*
 * Checks the book-page transition effects: the strength curves that fade the page and up overlays
 * with progress, how StartUpEffect and FinishUpEffect scatter glyph and pillar sprites over their
 * host object, and how effects die when the host is missing. The fixture builds a table and a book
 * model that share an 8 by 6 page box, and sets the global glyph textures and pillar animations
 * that the effects read; TearDown resets those globals. The last test goes through Level, which
 * makes each effect only at the first object whose current state carries the pop-up kind that
 * MarkBook sets.
 */
#include <cmath>

#include "leveldata/object_state.h"
#include "leveldata/well_known_assets.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/page_transition_effect.h"
#include "scene_env.h"

namespace {

class TransitionTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Glyph textures 100 to 109 make each glyph's image checkable as 100 plus its index mod
        // 10, and 41 and 43 tell opening pillars from closing ones.
        for (int32_t i = 0; i < 10; ++i) g_PageGlyphTextures[i] = 100 + i;
        g_PageOpenPillarAnimation = 41;
        g_PageClosePillarAnimation = 43;
        const int32_t scene = BoxScene("Page", {-4.0f, -3.0f, 0.0f}, {4.0f, 3.0f, 0.1f});
        AddModelObject("Table", {{"idle", scene}});
        // The book is the second object, at (2, 1, 0.5), and the camera looks at it; the effects
        // are given its index.
        book = AddModelObject("Book", {{"open", scene}}, Vector3(2.0f, 1.0f, 0.5f));
        PlaceCamera(Vector3(2.0f, -12.0f, 8.0f), Vector3(2.0f, 1.0f, 0.5f));
    }
    void TearDown() override {
        // Puts the globals back to -1 so that other tests see none of these ids.
        for (int32_t& id : g_PageGlyphTextures) id = -1;
        g_PageOpenPillarAnimation = -1;
        g_PageClosePillarAnimation = -1;
        SceneTest::TearDown();
    }
    void MarkBook(int32_t index) {
        CurrentLevel().Objects[static_cast<size_t>(index)]->GetCurrentState()->PopUpKind = 6;
    }
    int32_t book = -1;
};

TEST_F(TransitionTest, PageOverlayStrengthFollowsTheProgressTable) {
    struct Case {
        float p;
        float startStrength;
        float startReverse;
        float finishStrength;
        float finishReverse;
    };
    // At p = 0.55 the start strength is 0.15 + 0.85 = 1.0 and the finish strength is 0.35 + 0.15 *
    // (2 / 3) = 0.45; the finish reverse value climbs 1.6 per unit, from 0.2 at 0.5 to 1.0 at 1.0,
    // giving 0.28, 0.44 and 0.6 in between.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.25f, 0.5f, 0.0f, 0.25f, 0.0f},
        {0.5f, 1.0f, 0.0f, 0.5f, 0.2f},
        {0.55f, 0.15f + 0.85f, 0.0f, 0.35f + 0.15f * (1.0f - 0.05f / 0.15f), 0.28f},
        {0.65f, 0.15f + 0.85f * 0.5f, (0.65f - 0.638f) / 0.362f, 0.35f, 0.44f},
        {0.75f, 0.15f, (0.75f - 0.638f) / 0.362f, 0.35f, 0.6f},
        {1.0f, 0.15f, 1.0f, 0.35f, 1.0f},
    };
    for (const Case& c : cases) {
        float strength = -1.0f;
        float reverse = -1.0f;
        StartPageStrength(c.p, &strength, &reverse);
        EXPECT_NEAR(strength, c.startStrength, 1e-5f) << c.p;
        EXPECT_NEAR(reverse, c.startReverse, 1e-5f) << c.p;
        FinishPageStrength(c.p, &strength, &reverse);
        EXPECT_NEAR(strength, c.finishStrength, 1e-5f) << c.p;
        EXPECT_NEAR(reverse, c.finishReverse, 1e-5f) << c.p;
    }
}

TEST_F(TransitionTest, UpOverlaysTakeOverFromThePageStrengthAtTheSplit) {
    struct Case {
        float p;
        float handOver;
        float a;
        float b;
    };
    // With a hand-over of 0.15, a falls from 0.15 to 0 and b rises from 0 to 0.5 over the first
    // 0.15 of progress; with 0.35, b is 1.0 at 0.5 and at 0.8 and drops to 0.5 at 0.9.
    const Case cases[] = {
        {0.0f, 0.15f, 0.15f, 0.0f}, {0.075f, 0.15f, 0.075f, 0.25f}, {0.15f, 0.15f, 0.0f, 0.5f},
        {0.0f, 0.35f, 0.35f, 0.0f}, {0.5f, 0.35f, 0.0f, 1.0f},      {0.8f, 0.35f, 0.0f, 1.0f},
        {0.9f, 0.35f, 0.0f, 0.5f},  {1.0f, 0.15f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float a = -1.0f;
        float b = -1.0f;
        UpOverlayStrengths(c.p, c.handOver, &a, &b);
        EXPECT_NEAR(a, c.a, 1e-5f) << c.p;
        EXPECT_NEAR(b, c.b, 1e-5f) << c.p;
    }
    // The opening ends its page part at 0.15 and the closing shows 0.35 on both sides of its split.
    float strength = 0.0f;
    float reverse = 0.0f;
    StartPageStrength(1.0f, &strength, &reverse);
    EXPECT_FLOAT_EQ(strength, 0.15f);
    FinishPageStrength(1.0f, &strength, &reverse);
    EXPECT_FLOAT_EQ(strength, 0.35f);
}

// The second Start must replace the first set, not add to it: the counts stay at 30 and 50, and
// the first glyph gets a new width.
TEST_F(TransitionTest, StartingTwiceRebuildsThirtyGlyphsAndFiftyPillarsInsideThePage) {
    StartUpEffect effect("StartUpEffect", book);
    ASSERT_EQ(effect.Dead, 0);
    EXPECT_TRUE(effect.Pillars.empty());
    EXPECT_TRUE(effect.Glyphs.empty());
    EXPECT_NEAR(effect.Position.x, 2.0f, 1e-5f);
    EXPECT_EQ(effect.Start(), kStatusOk);
    const float firstGlyphWidth = effect.Glyphs[0]->Width;
    EXPECT_EQ(effect.Start(), kStatusOk);
    ASSERT_EQ(effect.Glyphs.size(), 30u);
    ASSERT_EQ(effect.Pillars.size(), 50u);
    EXPECT_NE(effect.Glyphs[0]->Width, firstGlyphWidth);

    for (size_t i = 0; i < effect.Glyphs.size(); ++i) {
        const TransitionSprite& glyph = *effect.Glyphs[i];
        EXPECT_EQ(glyph.Image, 100 + static_cast<int32_t>(i % 10));
        EXPECT_GE(glyph.Width, 0.15f);
        EXPECT_LE(glyph.Width, 0.3f);
        // Each glyph is 1.8 times as tall as it is wide, lies 0.3 above the page, and stays inside
        // the page bounds less half its width.
        EXPECT_FLOAT_EQ(glyph.Height, 1.8f * glyph.Width);
        EXPECT_LE(std::fabs(glyph.Offset.x), 4.157f - glyph.Width / 2 + 1e-5f);
        EXPECT_LE(std::fabs(glyph.Offset.y), 2.943f - glyph.Width / 2 + 1e-5f);
        EXPECT_FLOAT_EQ(glyph.Offset.z, 0.3f);
        EXPECT_GE(glyph.WindowStart, 0.0f);
        EXPECT_LE(glyph.WindowEnd, 0.8f + 1e-5f);
        EXPECT_GE(glyph.WindowEnd - glyph.WindowStart, 0.2f - 1e-5f);
        EXPECT_GE(glyph.Opacity, 0.7f);
    }
    for (size_t i = 0; i < effect.Pillars.size(); ++i) {
        const TransitionSprite& pillar = *effect.Pillars[i];
        const float hx = 4.157f - pillar.Width / 2;
        const float hy = 2.943f - pillar.Width / 2;
        EXPECT_EQ(pillar.Image, 41);
        EXPECT_GE(pillar.WindowEnd - pillar.WindowStart, 0.6f - 1e-5f) << i;
        EXPECT_LE(pillar.WindowEnd, 1.0f) << i;
        EXPECT_GE(pillar.Opacity, 0.6f);
        EXPECT_LE(std::fabs(pillar.Offset.x), hx + 1e-5f);
        EXPECT_LE(std::fabs(pillar.Offset.y), hy + 1e-5f);
        // Right, left, top and bottom edges, five each, then the inside.
        const float edges[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        // The first 20 pillars sit on the four edges, five per edge, each at that edge's limit for
        // its width.
        if (i < 20) {
            const float* edge = edges[i / 5];
            if (edge[0] != 0.0f) {
                EXPECT_FLOAT_EQ(pillar.Offset.x, edge[0] * hx) << i;
            } else {
                EXPECT_FLOAT_EQ(pillar.Offset.y, edge[1] * hy) << i;
            }
        }
    }
}

TEST_F(TransitionTest, ClosingPillarsShowTheClosingAnimationAndTheClosingHasNoGlyphs) {
    FinishUpEffect effect("FinishUpEffect", book);
    effect.Start();
    ASSERT_EQ(effect.Pillars.size(), 50u);
    for (const auto& pillar : effect.Pillars) EXPECT_EQ(pillar->Image, 43);
}

TEST_F(TransitionTest, GlyphIsShownOnlyInsideItsWindow) {
    StartUpEffect effect("StartUpEffect", book);
    effect.Start();
    // Keeps one glyph with a window from 0.3 to 0.6 so Draw's LocalTime can be traced: (0.345 -
    // 0.3) / 0.3 = 0.15 and (0.45 - 0.3) / 0.3 = 0.5, with 0 before the window and 1 after it.
    effect.Pillars.clear();
    effect.Glyphs.resize(1);
    effect.Glyphs[0]->WindowStart = 0.3f;
    effect.Glyphs[0]->WindowEnd = 0.6f;
    const float cases[][2] = {{0.0f, 0.0f}, {0.29f, 0.0f}, {0.345f, 0.15f}, {0.45f, 0.5f},
                              {0.6f, 1.0f}, {0.61f, 1.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        effect.Progress = c[0];
        EXPECT_EQ(effect.Draw(1.0f, device.get()), kStatusOk);
        EXPECT_NEAR(effect.Glyphs[0]->LocalTime, c[1], 1e-5f) << c[0];
    }
}

TEST_F(TransitionTest, TransitionWithoutItsHostDiesAndDrawsNothing) {
    StartPageEffect page("StartPageEffect", book);
    FinishUpEffect up("FinishUpEffect", book);
    up.Start();
    ASSERT_EQ(page.Dead, 0);
    const float phase = page.Phase;
    // Phase advances 1.35 per second, 0.135 for this step, and wraps back by 1 once it passes 1.
    page.Update(0.1f);
    EXPECT_NEAR(page.Phase, phase + 0.135f - (phase + 0.135f > 1.0f ? 1.0f : 0.0f), 1e-5f);

    // Removing the last object takes away the book both effects were made for; the next update
    // marks them dead, and Draw then fails without any device call.
    CurrentLevel().Objects.pop_back();
    page.Update(0.02f);
    up.Update(0.02f);
    EXPECT_EQ(page.Dead, 1);
    EXPECT_EQ(up.Dead, 1);
    device->ClearCallLog();
    page.Progress = 0.5f;
    up.Progress = 0.5f;
    EXPECT_EQ(page.Draw(1.0f, device.get()), kStatusFail);
    EXPECT_EQ(up.Draw(1.0f, device.get()), kStatusFail);
    EXPECT_TRUE(device->GetCallLog().empty());

    // An empty kind name or an index past the objects makes an effect dead at once; index 0, the
    // table, is a live host, yet Draw with no device still fails.
    EXPECT_EQ(StartUpEffect("", book).Dead, 1);
    EXPECT_EQ(FinishPageEffect("FinishPageEffect", 55).Dead, 1);
    StartUpEffect alive("StartUpEffect", 0);
    EXPECT_EQ(alive.Draw(1.0f, nullptr), kStatusFail);
}

TEST_F(TransitionTest, LevelMakesItsTransitionsAtTheFirstBookObjectOnly) {
    Level& level = CurrentLevel();
    // No object is marked yet, so no effect is made.
    level.CreateStartUpEffect();
    level.CreateFinishPageEffect();
    EXPECT_EQ(level.startUpEffect, nullptr);
    EXPECT_EQ(level.finishPageEffect, nullptr);

    MarkBook(book);
    const int32_t second = AddModelObject("Book2", {{"open", BoxScene("P2", {0, 0, 0}, {1, 1, 1})}});
    // With two marked objects, every effect must go to the first one, the book.
    MarkBook(second);
    level.CreateStartUpEffect();
    level.CreateStartPageEffect();
    level.CreateFinishUpEffect();
    level.CreateFinishPageEffect();
    ASSERT_NE(level.startUpEffect, nullptr);
    ASSERT_NE(level.startPageEffect, nullptr);
    ASSERT_NE(level.finishUpEffect, nullptr);
    ASSERT_NE(level.finishPageEffect, nullptr);
    EXPECT_EQ(level.startUpEffect->ObjectIndex, book);
    EXPECT_EQ(level.finishPageEffect->KindName, "FinishPageEffect");
    EXPECT_EQ(level.startUpEffect->Glyphs.size(), 30u);
    EXPECT_EQ(level.finishUpEffect->Pillars.size(), 50u);

    // Making it again replaces the old one.
    level.startUpEffect->Progress = 0.7f;
    level.startUpEffect->Glyphs.clear();
    // Making it again drops the old effect, with its progress and its cleared glyphs, and builds a
    // fresh one started with 30 glyphs and 50 pillars.
    level.CreateStartUpEffect();
    EXPECT_FLOAT_EQ(level.startUpEffect->Progress, 0.0f);
    EXPECT_EQ(level.startUpEffect->Glyphs.size(), 30u);
    EXPECT_EQ(level.startUpEffect->Pillars.size(), 50u);
}

}  // namespace
