// The mini-game HUD on generated pictures: which buttons are offered and hit (opaque pixels
// only), hover sounds, the skip bar's drawn and hit-tested geometry, and what the frame, HUD,
// fade and solved effect draw at 800 x 600 and 1024 x 768.

#include <gtest/gtest.h>

#include "minigame_env.h"
#include "minigames/test_minigame.h"

namespace {

using TestProbe = Probe<TestMinigame>;

// Each test starts from the base fixture's setup with the HUD pictures written, so the button and
// frame textures are registered in g_MinigameHudTextures before any game is built.
class MinigameHudTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        WriteHud();
    }
    // Opened and run until fully open.
    static void Run(Minigame& game) {
        game.Open();
        game.Update(0.5f, nullptr, nullptr);
        game.Update(0.01f, nullptr, nullptr);
    }
    // Only the HUD image of that index registered (the others -1).
    static void OnlyImage(int32_t image) {
        // Each slot other than `image` is set to -1 and the kept slot keeps its registration; the
        // array is global, so a test that calls this more than once must first restore the saved
        // slots, as the layout test does.
        for (int32_t i = 0; i < kHudImageCount; ++i) {
            if (i != image) g_MinigameHudTextures[i] = -1;
        }
    }
};

TEST_F(MinigameHudTest, TheHintButtonIsPressedOnlyOnScreensWiderThan800) {
    struct Case {
        int32_t width;
        int32_t height;
        bool hint;
    };
    // 800 is the boundary: at exactly 800 wide no hint button is offered, so the press at its spot
    // reaches the board and solves the game, while 801 already presses the hint; the press returns
    // 1 in both cases.
    for (const Case c : {Case{800, 600, false}, Case{801, 600, true}, Case{1024, 768, true}}) {
        UseScreen(c.width, c.height);
        TestProbe game("g");
        Run(game);
        const int32_t x = LayoutX() + 752 + kHintSize / 2;
        const int32_t y = LayoutY() + 468 + kHintSize / 2;
        EXPECT_EQ(game.OnMouseDown(x, y, 0, nullptr, nullptr), 1);
        EXPECT_EQ(game.solved, c.hint ? 0 : 1) << c.width;
        EXPECT_EQ(game.hintActive, c.hint ? 1 : 0) << c.width;
        if (c.hint) {
            ASSERT_EQ(game.sounds.size(), 1u);
            EXPECT_EQ(game.sounds[0].sound, kSoundMenuClickMisc);
            // Half the size is taken in float, so the sound sits on the exact centre even for an
            // odd kHintSize.
            EXPECT_FLOAT_EQ(game.sounds[0].x, static_cast<float>(LayoutX() + 752) + kHintSize / 2.0f);
            EXPECT_FLOAT_EQ(game.sounds[0].y, static_cast<float>(LayoutY() + 468) + kHintSize / 2.0f);
        } else {
            EXPECT_TRUE(game.sounds.empty());
        }
    }
}

TEST_F(MinigameHudTest, ATransparentPixelOfAButtonFallsThroughToTheBoard) {
    // Each press uses a fresh game, because a press changes the game's state.
    TestProbe corner("g");
    Run(corner);
    // (1, 1) lies inside the close button's square but on a transparent pixel, so the press falls
    // to the board and solves the game.
    corner.OnMouseDown(LayoutX() + 752 + 1, LayoutY() + 83 + 1, 0, nullptr, nullptr);
    EXPECT_EQ(corner.solved, 1);
    EXPECT_EQ(corner.closeActive, 0);

    TestProbe opaque("g");
    Run(opaque);
    opaque.OnMouseDown(LayoutX() + 752 + 4, LayoutY() + 83 + 4, 0, nullptr, nullptr);
    EXPECT_EQ(opaque.solved, 0);
    EXPECT_EQ(opaque.closeActive, 1);
    EXPECT_EQ(opaque.state, 3);
    EXPECT_EQ(opaque.Ids(), std::vector<int32_t>{kSoundMenuClickMisc});

    // The right and bottom edges are outside.
    TestProbe edge("g");
    Run(edge);
    // The close button covers columns 752 up to but not including 752 + kButtonSize, so this
    // column is already outside.
    edge.OnMouseDown(LayoutX() + 752 + kButtonSize, LayoutY() + 83 + 10, 0, nullptr, nullptr);
    EXPECT_EQ(edge.solved, 1);
}

TEST_F(MinigameHudTest, AMissingButtonImageIsNeitherHitNorDrawn) {
    // With the close texture unregistered, even an opaque spot inside the button goes to the
    // board.
    g_MinigameHudTextures[kHudClose] = -1;
    TestProbe game("g");
    Run(game);
    game.OnMouseDown(LayoutX() + 752 + 10, LayoutY() + 83 + 10, 0, nullptr, nullptr);
    EXPECT_EQ(game.solved, 1);
}

TEST_F(MinigameHudTest, MovingWithinAButtonPlaysItsHoverSoundOnceOnEntering) {
    UseScreen(1024, 768);
    TestProbe game("g");
    Run(game);
    const int32_t x = LayoutX() + 752 + 10;
    const int32_t y = LayoutY() + 83 + 10;
    EXPECT_EQ(game.OnMouseMove(x, y), 1);
    // These moves stay inside the close button, so no second sound is played.
    game.OnMouseMove(x + 5, y);
    game.OnMouseMove(x + 5, y + 5);
    EXPECT_EQ(game.closeActive, 1);
    EXPECT_EQ(game.Ids(), std::vector<int32_t>{kSoundMenuToggleMisc});
    // (400, 300) is off every button here, so the close button leaves its active state.
    game.OnMouseMove(400, 300);
    EXPECT_EQ(game.closeActive, 0);
    // Re-entering the close button plays a second toggle sound, and moving on to the hint plays
    // the third.
    game.OnMouseMove(x, y);
    // Straight from the close to the hint button: the hint enters too.
    game.OnMouseMove(LayoutX() + 752 + 10, LayoutY() + 468 + 10);
    EXPECT_EQ(game.hintActive, 1);
    EXPECT_EQ(game.closeActive, 0);
    EXPECT_EQ(game.Ids(), (std::vector<int32_t>{kSoundMenuToggleMisc, kSoundMenuToggleMisc, kSoundMenuToggleMisc}));
    // sounds[1] is the close button's re-entry, placed at that button's centre.
    EXPECT_FLOAT_EQ(game.sounds[1].x, static_cast<float>(LayoutX() + 752) + kButtonSize / 2.0f);
}

TEST_F(MinigameHudTest, ASkipLabelOf20PixelsIsDrawnAt17AndHitTestedAt18) {
    UseSkipLabel(20);  // "Skip": 40 x 20 at scale 1
    TestProbe game("g");
    const int32_t x = LayoutX() + 34;
    const int32_t y = LayoutY() + 81;
    SkipBarLayout drawn;
    SkipBarLayout hit;
    ASSERT_TRUE(game.LayoutSkipBar(17.0f, &drawn));
    ASSERT_TRUE(game.LayoutSkipBar(18.0f, &hit));
    // Drawn at 17 over a 20-pixel label, the scale is 17 / 20 = 0.85, so the 40-wide label gives a
    // 34-wide middle; hit-tested at 18 it is 40 × 0.9 = 36.
    EXPECT_FLOAT_EQ(drawn.scale, 0.85f);
    EXPECT_EQ(drawn.middleWidth, 34);
    EXPECT_EQ(hit.middleWidth, 36);
    struct Case {
        int32_t dx;
        int32_t dy;
        int32_t hit;
    };
    // With the 36-wide middle the hit-tested bar spans columns 0–9 (left), 10–45 (middle) and
    // 46–55 (right), rows 0–29, so 56 and row 30 are outside.
    const Case cases[] = {
        {0, 0, 0},                    // the left piece's transparent corner
        {1, 0, 1},  {9, 29, 1},       // left piece
        {10, 0, 1}, {45, 15, 1},      // middle, 36 wide when hit-tested
        {46 + 7, 0, 1},               // right piece: beyond the drawn bar's right piece
        {46 + 8, 0, 0}, {46 + 9, 1, 0},  // its transparent corner
        {46 + 9, 2, 1},
        {56, 5, 0}, {5, 30, 0}, {-1, 5, 0}, {5, -1, 0},
    };
    // With the third argument 1 no sound is played; the call below with 0 plays the toggle sound.
    for (const Case& c : cases) EXPECT_EQ(game.HitTestSkipBar(x + c.dx, y + c.dy, 1), c.hit) << c.dx << "," << c.dy;
    EXPECT_TRUE(game.sounds.empty());
    EXPECT_EQ(game.HitTestSkipBar(x + 20, y + 3, 0), 1);
    ASSERT_EQ(game.sounds.size(), 1u);
    EXPECT_EQ(game.sounds[0].sound, kSoundMenuToggleMisc);
    // The sound is centred on the middle piece: x + 10 + 36 / 2 = x + 28, and y + 30 / 2.
    EXPECT_FLOAT_EQ(game.sounds[0].x, static_cast<float>(x + 10 + 18));
    EXPECT_FLOAT_EQ(game.sounds[0].y, static_cast<float>(y + 15));

    // Drawn: the label's glyphs 17 pixels high.
    Run(game);
    device->ClearCallLog();
    // Hiding the close and hint buttons makes the three skip pieces the first entries of the draw
    // list.
    game.closeShown = game.hintShown = 0;
    EXPECT_EQ(game.DrawHud(1.0f, device.get()), 0);
    const std::vector<std::string> list = DrawList();
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 3),
              (std::vector<std::string>{"button_skip_01", "button_skip_02", "button_skip_03"}));
    // The last quad drawn is expected to be the label's, so index 3 holds its height of 17.
    EXPECT_NEAR(LastQuad()[3], 17.0f, 0.01f);
}

TEST_F(MinigameHudTest, WithoutTheLabelTextTheSkipBarNeitherDrawsNorHits) {
    // These fonts give no skip label text.
    UseFonts(10, 16);
    TestProbe game("g");
    Run(game);
    EXPECT_EQ(game.HitTestSkipBar(LayoutX() + 34 + 5, LayoutY() + 81 + 5, 1), 0);
    device->ClearCallLog();
    game.DrawHud(1.0f, device.get());
    for (const std::string& entry : DrawList()) EXPECT_EQ(entry.find("button_skip"), std::string::npos);
}

TEST_F(MinigameHudTest, TheDrawListAt800x600And1024x768) {
    UseSkipLabel();
    struct Case {
        int32_t width;
        int32_t height;
        std::vector<std::string> frame;
    };
    std::vector<std::string> eight;
    std::vector<std::string> twelve;
    for (int32_t i = 1; i <= 12; ++i) {
        // Names border_01 to border_12, zero-padded below 10; 800 x 600 draws the first eight
        // pieces and 1024 x 768 all twelve.
        const std::string name = std::string("border_") + (i < 10 ? "0" : "") + std::to_string(i);
        if (i <= 8) eight.push_back(name);
        twelve.push_back(name);
    }
    for (const Case& c : {Case{800, 600, eight}, Case{1024, 768, twelve}}) {
        UseScreen(c.width, c.height);
        TestMinigame game("g");
        Run(game);
        // With the close button active, its "back+" entry follows "back".
        game.closeActive = 1;
        // The first draw loads the textures, so after the log is cleared the second draw logs only
        // drawing.
        game.Draw(1.0f, device.get());  // loads the textures
        device->ClearCallLog();
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
        std::vector<std::string> expected = c.frame;
        for (const char* name : {"back", "back+"}) expected.emplace_back(name);
        if (c.width > 800) expected.emplace_back("mg_hint");
        for (const char* name : {"button_skip_01", "button_skip_02", "button_skip_03"}) expected.emplace_back(name);
        std::vector<std::string> list = DrawList();
        ASSERT_GE(list.size(), expected.size());
        // Entries after the skip pieces are not compared.
        list.resize(expected.size());
        EXPECT_EQ(list, expected) << c.width;
    }
}

TEST_F(MinigameHudTest, ElementsStandAtTheirLayoutPositionsCentredOnTheScreen) {
    struct Case {
        int32_t image;
        int32_t width;
        int32_t height;
        float left;
        float top;
    };
    // At 1024 x 768 the 800 x 600 layout is offset by (1024 − 800) / 2 = 112 and (768 − 600) / 2 =
    // 84; pieces from kHudBorderFirst + 8 on stand in a 1024 x 768 layout centred the same way, so
    // at 1280 x 800 their offset is (128, 16) and at 1024 x 768 none.
    const Case cases[] = {
        {kHudClose, 800, 600, 752, 83},
        {kHudClose, 1024, 768, 112 + 752, 84 + 83},
        {kHudRules, 1024, 768, 112 + 8, 84 + 83},
        {kHudHint, 1024, 768, 112 + 752, 84 + 468},
        {kHudBorderFirst, 1024, 768, 112 + 0, 84 + 77},
        {kHudBorderFirst + 5, 800, 600, 790, 151},
        {kHudBorderFirst + 8, 1024, 768, 112, 76},
        {kHudBorderFirst + 10, 1024, 768, -128, 76},
        {kHudBorderFirst + 11, 1280, 800, 128 + 912, 16 + 76},
    };
    std::array<int32_t, kHudImageCount> registered{};
    std::copy(std::begin(g_MinigameHudTextures), std::end(g_MinigameHudTextures), registered.begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.image) + " at " + std::to_string(c.width));
        // The registrations are restored before each case because OnlyImage overwrites the global
        // array.
        std::copy(registered.begin(), registered.end(), std::begin(g_MinigameHudTextures));
        OnlyImage(c.image);
        UseScreen(c.width, c.height);
        TestMinigame game("g");
        Run(game);
        // Rules shown and the skip bar hidden leave the one kept image as the only quad.
        game.rulesShown = 1;
        game.skipBarShown = 0;
        device->ClearCallLog();
        game.Draw(1.0f, device.get());
        ASSERT_EQ(DrawList().size(), 1u);
        const auto quad = LastQuad();
        EXPECT_FLOAT_EQ(quad[0], c.left);
        EXPECT_FLOAT_EQ(quad[1], c.top);
    }
}

TEST_F(MinigameHudTest, NoSkipBarInReplayMode) {
    UseSkipLabel();
    world.minigameReplay = 1;
    TestMinigame game("g");
    Run(game);
    device->ClearCallLog();
    game.DrawHud(1.0f, device.get());
    for (const std::string& entry : DrawList()) EXPECT_EQ(entry.find("button_skip"), std::string::npos);
    world.minigameReplay = 0;
}

TEST_F(MinigameHudTest, TheHudDrawsAtAlphaSquaredAndNothingAtZero) {
    OnlyImage(kHudClose);
    TestMinigame game("g");
    Run(game);
    device->ClearCallLog();
    game.DrawHud(0.5f, device.get());
    ASSERT_EQ(DrawList().size(), 1u);
    const auto quad = ReadQuadBuffer<VertexScreen>(GetScreenRenderer()->GetScreenQuadBuffer());
    // At alpha 0.5 the vertex alpha is 0.5² × 255 ≈ 64, read from the diffuse colour's top byte.
    EXPECT_NEAR(static_cast<double>(quad[0].diffuse >> 24), 0.25 * 255.0, 1.0);
    device->ClearCallLog();
    game.DrawHud(0.0f, device.get());
    EXPECT_TRUE(DrawList().empty());
}

TEST_F(MinigameHudTest, TheHintShowsTheWorldsRechargeOrItsReadyState) {
    UseScreen(1024, 768);
    OnlyImage(kHudHint);
    g_HintRechargeAnimation = AddAnimation("recharge", 38);
    TestMinigame game("g");
    Run(game);
    world.hintRechargeTime = 10.0f;
    world.hintRechargePeriod = 20.0f;
    // The first draw loads the textures; only the second draw is checked.
    game.DrawHud(1.0f, device.get());
    device->ClearCallLog();
    game.DrawHud(1.0f, device.get());
    EXPECT_EQ(DrawList(), (std::vector<std::string>{"mg_hint", "recharge_part00"}));
    const auto quad = LastQuad();
    // The recharge picture, 38 wide, is drawn one pixel up and left of the hint button's (752,
    // 468).
    EXPECT_FLOAT_EQ(quad[0], 112 + 751);
    EXPECT_FLOAT_EQ(quad[1], 84 + 467);
    EXPECT_FLOAT_EQ(quad[2], 38);

    // Once recharged, an active hint draws the button and its "+" highlight instead of the
    // recharge picture.
    world.hintRechargeTime = 0.0f;
    game.hintActive = 1;
    device->ClearCallLog();
    game.DrawHud(1.0f, device.get());
    EXPECT_EQ(DrawList(), (std::vector<std::string>{"mg_hint", "mg_hint+"}));
}

TEST_F(MinigameHudTest, AFlashingHintGlowsAndShinesAtTheFlashsStrength) {
    UseScreen(1024, 768);
    OnlyImage(kHudHint);
    g_FlyGlowAnimation = AddAnimation("glow", 8);
    TestMinigame game("g");
    Run(game);
    world.hintRechargeTime = 0.0f;
    world.hintFlashPhase = 0.25f;  // t = 0.5: glow at full strength, the button twice at half
    game.DrawHud(1.0f, device.get());
    device->ClearCallLog();
    game.DrawHud(1.0f, device.get());
    EXPECT_EQ(DrawList(), (std::vector<std::string>{"glow_part00+", "glow_part00+", "mg_hint", "mg_hint+", "mg_hint+"}));
    const auto quad = ReadQuadBuffer<VertexScreen>(GetScreenRenderer()->GetScreenQuadBuffer());
    // The quad left in the buffer carries half alpha, about 128.
    EXPECT_NEAR(static_cast<double>(quad[0].diffuse >> 24), 0.5 * 255.0, 1.0);
    // Phase 0 drops the glow and shine, leaving only the plain button.
    world.hintFlashPhase = 0.0f;
    device->ClearCallLog();
    game.DrawHud(1.0f, device.get());
    EXPECT_EQ(DrawList(), std::vector<std::string>{"mg_hint"});
    // g_FlyGlowAnimation is global and is reset so later tests draw no glow.
    g_FlyGlowAnimation = -1;
}

TEST_F(MinigameHudTest, TheFadeOverlayCoversTheScreenOnlyBetweenOpaqueAndClear) {
    UseScreen(1024, 768);
    TestMinigame game("g");
    // Fully clear, fully opaque and values outside 0 to 1 all draw nothing; only alphas strictly
    // between draw.
    for (const float alpha : {0.0f, 1.0f, -0.5f, 1.5f}) {
        device->ClearCallLog();
        EXPECT_EQ(game.DrawFadeOverlay(alpha, device.get()), 0);
        EXPECT_TRUE(DrawList().empty()) << alpha;
    }
    device->ClearCallLog();
    game.DrawFadeOverlay(0.5f, device.get());
    // One "black01" quad is stretched over the whole 1024 x 768 screen.
    EXPECT_EQ(DrawList(), std::vector<std::string>{"black01"});
    const auto quad = LastQuad();
    EXPECT_FLOAT_EQ(quad[0], 0.0f);
    EXPECT_FLOAT_EQ(quad[1], 0.0f);
    EXPECT_FLOAT_EQ(quad[2], 1024.0f);
    EXPECT_FLOAT_EQ(quad[3], 768.0f);
}

TEST_F(MinigameHudTest, TheSolvedEffectShowsForFractionsFromZeroUpToButNotIncludingOne) {
    UseScreen(1024, 768);
    g_SolvedEffectAnimation = AddAnimation("mg_effect", 16);
    TestMinigame game("g");
    struct Case {
        float fraction;
        float alpha;
        bool drawn;
    };
    // The effect is drawn only for a fraction in [0, 1) with alpha above 0; fraction 1.0, −0.01
    // and alpha 0 draw nothing.
    for (const Case c : {Case{0.0f, 1.0f, true}, Case{0.99f, 0.5f, true}, Case{1.0f, 1.0f, false},
                         Case{-0.01f, 1.0f, false}, Case{0.5f, 0.0f, false}}) {
        device->ClearCallLog();
        EXPECT_EQ(game.DrawSolvedEffect(c.fraction, c.alpha, device.get()), 0);
        EXPECT_EQ(DrawList().size(), c.drawn ? 1u : 0u) << c.fraction << " " << c.alpha;
        if (!c.drawn) continue;
        EXPECT_EQ(DrawList(), std::vector<std::string>{"mg_effect_part00+"});
        const auto quad = LastQuad();
        // The effect fills an 800 x 440 area at the layout offset (112, 84) plus 77 down.
        EXPECT_FLOAT_EQ(quad[0], 112.0f);
        EXPECT_FLOAT_EQ(quad[1], 84.0f + 77.0f);
        EXPECT_FLOAT_EQ(quad[2], 800.0f);
        EXPECT_FLOAT_EQ(quad[3], 440.0f);
    }
}

}  // namespace
