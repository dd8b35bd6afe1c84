// The crosses, skulls, lock and course played end to end: a running Application on the
// offscreen driver with the OpenGL device, the mini-game driven by the world's stand-in as in a
// replay, the mouse moved and pressed by window messages injected into the queue one at a time,
// and frames run under a scripted clock; the profile's solved flags at the end; frames read back
// from the back buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/game_options.h"
#include "core/random.h"
#include "core/text_list.h"
#include "fixtures/app_fixture.h"
#include "fixtures/font_file_builder.h"
#include "fixtures/texture_files.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "flow/screen_world.h"
#include "gui/mouse_cursor.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "minigames/course_minigame.h"
#include "minigames/crosses_minigame.h"
#include "minigames/lock_minigame.h"
#include "minigames/skulls_minigame.h"
#include "platform/cp1251.h"
#include "platform/gfx_device.h"
#include "platform/window.h"
#include "render/state_block_pool.h"
#include "scene/game_world.h"

namespace {

using platform::MessageKind;

// One software GL rendering thread, as in the other end-to-end tests.
[[maybe_unused]] const bool kSingleThreadedSoftwareGl = ::setenv("LP_NUM_THREADS", "0", 0) == 0;

static constexpr const auto& kCrosses = "Гамлет. Очистить кресты"_cp1251;
static constexpr const auto& kSkulls = "Гамлет. Выбрать череп"_cp1251;
static constexpr const auto& kLock = "Остров. Открыть сундук"_cp1251;
static constexpr const auto& kCourse = "Остров. Проложить курс"_cp1251;

// The world as the screens see it while a mini-game is replayed: its update, drawing and mouse
// go to the one mini-game.
class ReplayWorld : public ScreenWorld {
  public:
    int32_t Update(float step) override { return game->Update(step, nullptr, nullptr); }
    // Over the scene in the 2D alpha preset; the back buffer is kept as the mini-game left it
    // (after the frame's present its contents are undefined).
    int32_t Render(gfx::Device* device) override {
        g_Application->GetStateBlockPool().Apply(kPreset2DAlpha);
        const int32_t result = game->Draw(1.0f, device);
        if (capture) device->ReadBackBuffer(&drawn, &width, &height);
        return result;
    }
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button) override {
        return game->OnMouseDown(x, y, button, nullptr, nullptr);
    }
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override { return game->OnMouseUp(x, y, button); }
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t /*dx*/, int32_t /*dy*/) override {
        return game->OnMouseMove(x, y);
    }

    Minigame* game = nullptr;
    bool capture = false;
    std::vector<uint32_t> drawn;
    uint32_t width = 0;
    uint32_t height = 0;
};

class MinigamePlayTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        if (!std::filesystem::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
        // A screen manager of the test's own, so that its quad layers live in this application.
        savedScreens = g_ScreenManager;
        g_ScreenManager = nullptr;
        screens = std::make_unique<ScreenManager>();
        UseScreen(800, 600);
        application = &MakeApp();
        ASSERT_EQ(application->Create(), kStatusOk);
        // What the start-up stages leave behind: the render presets and the quad layers.
        ASSERT_EQ(application->CreateRenderPresets(1.0f, 1.0f, 1.0f), kStatusOk);
        ASSERT_EQ(g_ScreenManager->CreateLayers(), kStatusOk);
        application->SwitchState(kStateGame);
        g_GameOptions.lowDetail = 1;  // no low-detail prompt over the board
        application->AddProfile("Player");
        application->SelectProfile(application->GetProfileCount() - 1);
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        SeedRandom(2024);
    }
    void TearDown() override {
        if (g_GameWorld != nullptr) {
            g_GameWorld->ClearTextBalloons();
            g_GameWorld->ClearEffects();
        }
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        game.reset();
        app.reset();
        screens.reset();
        g_ScreenManager = savedScreens;
        AppTest::TearDown();
    }

    // A picture under its game name ("data\\hamlet_minigame\\Pattern.png").
    void WriteImage(const std::string& gameName, const texfix::Picture& picture) {
        ASSERT_TRUE(texfix::WriteAlphaTextureLevel(folders.ExeFolder() / "DATA", gameName, picture)) << gameName;
    }
    // The close button of the HUD, a 40 x 40 opaque square.
    void WriteCloseButton() {
        WriteImage("data\\Interface_Test_1\\back.png", texfix::Picture(40, 40, 0xFFC0C0C0u));
        RegisterMinigameHudAssets();
    }
    void AddText(int32_t number, const std::string& text) {
        auto entry = std::make_unique<TextListEntry>();
        entry->number = number;
        entry->hasText = true;
        entry->text = text;
        application->TextTable().push_back(std::move(entry));
    }

    // The game made, its pictures loaded, opened and played by the world's stand-in.
    template <typename Game>
    Game& Play(const char* title) {
        auto made = std::make_unique<Game>(title);
        Game& ref = *made;
        game = std::move(made);
        game->LoadResources();
        game->Open();
        world.game = game.get();
        g_ScreenManager->SetWorld(&world);
        return ref;
    }

    // Posts one message and lets the window procedure take it.
    void Post(MessageKind kind, int32_t x, int32_t y, platform::WParam flags = 0) {
        platform::PostMessage(application->GetWindow(), kind, flags,
                              static_cast<platform::LParam>(x) | (static_cast<platform::LParam>(y) << 16));
        platform::Message message;
        while (platform::PollMessage(&message)) platform::DispatchMessage(message);
    }
    void MoveTo(int32_t x, int32_t y, bool held = false) {
        Post(MessageKind::MouseMove, x, y, held ? platform::kMouseFlagLeft : 0);
    }
    void ClickAt(int32_t x, int32_t y) {
        MoveTo(x, y);
        Post(MessageKind::LeftButtonDown, x, y, platform::kMouseFlagLeft);
        Post(MessageKind::LeftButtonUp, x, y);
    }
    // Frames of 50 ms, the longest step the screens take.
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(Frame(50), kStatusOk);
    }
    // Frames until the game has closed again, at most `limit`.
    void FramesUntilClosed(int32_t limit) {
        for (int32_t i = 0; i < limit && game->visible != 0; ++i) ASSERT_EQ(Frame(50), kStatusOk);
    }
    int32_t Flag(int32_t index) const {
        return application->GetProfile(application->GetCurrentProfileIndex())->MinigameSolved[index];
    }
    static int32_t BoardX(float x) { return Minigame::BoardOriginX() + static_cast<int32_t>(std::lround(x)); }
    static int32_t BoardY(float y) { return Minigame::BoardOriginY() + static_cast<int32_t>(std::lround(y)); }

    // The pixel (0xRRGGBB) of the back buffer as the last frame's mini-game left it.
    uint32_t Pixel(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= world.width || static_cast<uint32_t>(y) >= world.height)
            return 0;
        return world.drawn[static_cast<size_t>(y) * world.width + static_cast<size_t>(x)] & 0xFFFFFFu;
    }
    static int32_t Channel(uint32_t rgb, int32_t shift) { return static_cast<int32_t>((rgb >> shift) & 0xFF); }

    Application* application = nullptr;
    ScreenManager* savedScreens = nullptr;
    std::unique_ptr<ScreenManager> screens;
    ReplayWorld world;
    std::unique_ptr<Minigame> game;
};

TEST_F(MinigamePlayTest, TheCrossesAreWipedCleanByADragPathToTheWinAndTheWindowCloses) {
    AddText(1, "Clean!");
    CrossesMinigame& crosses = Play<CrossesMinigame>(kCrosses);
    Frames(15);
    ASSERT_EQ(crosses.state, 2);
    const std::vector<Vector3> spots = crosses.spotPositions;
    MoveTo(BoardX(spots[0].x), BoardY(spots[0].y));
    Post(MessageKind::LeftButtonDown, BoardX(spots[0].x), BoardY(spots[0].y), platform::kMouseFlagLeft);
    // Through every spot, rubbing each with small strokes about its centre, a frame now and then.
    for (size_t i = 0; i < spots.size(); ++i) {
        for (int32_t rub = 0; rub < 10; ++rub) {
            MoveTo(BoardX(spots[i].x) + (rub % 2), BoardY(spots[i].y), true);
        }
        if (i % 5 == 4) Frames(1);
    }
    Post(MessageKind::LeftButtonUp, BoardX(spots.back().x), BoardY(spots.back().y));
    EXPECT_GE(crosses.effectTimer, 0.0f);
    EXPECT_LE(crosses.DirtLeft(), 11.0f);
    FramesUntilClosed(200);
    EXPECT_EQ(crosses.visible, 0);
    EXPECT_EQ(crosses.solved, 1);
    EXPECT_EQ(Flag(9), 1);
    ASSERT_FALSE(g_GameWorld->textBalloons.empty());
    EXPECT_EQ(g_GameWorld->textBalloons.back()->text, "Clean!");
}

TEST_F(MinigamePlayTest, TheSkullsAreMatchedPairByPair) {
    for (int32_t kind = 1; kind <= 8; ++kind) {
        texfix::Picture skull(80, 80, 0xFF909090u);
        skull.FillRect(0, 0, 8, 8, 0);
        WriteImage("data\\hamlet_minigame\\Skull_0" + std::to_string(kind) + ".png", skull);
    }
    SkullsMinigame& skulls = Play<SkullsMinigame>(kSkulls);
    Frames(15);
    ASSERT_EQ(skulls.state, 2);
    const auto cellPoint = [&](int32_t cell) {
        const Vector3 corner = skulls.CellCorner(cell);
        return std::pair<int32_t, int32_t>{static_cast<int32_t>(corner.x) + 40, static_cast<int32_t>(corner.y) + 40};
    };
    // A wrong pair first, then every pair.
    const auto kinds = skulls.cellKinds;
    const auto firstOf = [&](int32_t kind, int32_t except) {
        for (int32_t cell = 0; cell < 15; ++cell) {
            if (cell != except && kinds[static_cast<size_t>(cell)] == kind) return cell;
        }
        return -1;
    };
    const auto [wx, wy] = cellPoint(firstOf(0, -1));
    const auto [vx, vy] = cellPoint(firstOf(1, -1));
    ClickAt(wx, wy);
    ClickAt(vx, vy);
    Frames(1);
    EXPECT_EQ(skulls.UnmatchedCount(), 15);
    for (int32_t kind = 0; kind < 7; ++kind) {
        const int32_t a = firstOf(kind, -1);
        const auto [ax, ay] = cellPoint(a);
        const auto [bx, by] = cellPoint(firstOf(kind, a));
        ClickAt(ax, ay);
        Frames(1);
        ClickAt(bx, by);
        Frames(1);
    }
    EXPECT_EQ(skulls.UnmatchedCount(), 1);
    FramesUntilClosed(200);
    EXPECT_EQ(skulls.visible, 0);
    EXPECT_EQ(Flag(10), 1);
}

TEST_F(MinigamePlayTest, TheLockOpensAfterOneWrongPin) {
    WriteImage("data\\treasure_minigame\\mg_lock02.png", texfix::Picture(40, 40, 0xFFA0A0A0u));
    LockMinigame& lock = Play<LockMinigame>(kLock);
    Frames(15);
    ASSERT_EQ(lock.state, 2);
    const auto pinPoint = [&](int32_t pin) {
        const Vector3& rest = lock.restPositions[static_cast<size_t>(pin)];
        return std::pair<int32_t, int32_t>{BoardX(rest.x) + 20, BoardY(rest.y) + 20};
    };
    const auto [wx, wy] = pinPoint(3);
    ClickAt(wx, wy);
    Frames(20);  // rise and fall
    EXPECT_EQ(lock.pinStates[3], LockMinigame::kDown);
    for (int32_t pin : lock.order) {
        const auto [x, y] = pinPoint(pin);
        ClickAt(x, y);
        Frames(14);
        EXPECT_EQ(lock.pinStates[static_cast<size_t>(pin)], LockMinigame::kUp) << pin;
    }
    EXPECT_GE(lock.effectTimer, 0.0f);
    FramesUntilClosed(200);
    EXPECT_EQ(lock.visible, 0);
    EXPECT_EQ(Flag(7), 1);
}

TEST_F(MinigamePlayTest, TheShipIsSteeredOntoLandThenToTheDestination) {
    // Open water over the whole map but one block of land right of the start.
    texfix::Picture mask(480, 340, 0);
    mask.FillRect(180, 40, 200, 90, 0xFF00FF00u);
    WriteImage("data\\treasure_minigame\\map_hit_test01.png", mask);
    CourseMinigame& course = Play<CourseMinigame>(kCourse);
    MoveTo(5, 5);
    Frames(15);
    ASSERT_EQ(course.state, 2);

    // The cursor is the wind: held on the side away from where the ship should go.
    const auto steer = [&](const Vector3& target, float speed) {
        const Vector3 want = NormalizeVector(target - course.shipPosition) *
                             std::min(speed, VectorLength(target - course.shipPosition));
        const Vector3 change = want - course.shipVelocity;
        if (VectorLength(change) < 2.0f) {
            MoveTo(5, 5);  // out of the wind's reach
        } else {
            const Vector3 at = course.shipPosition - NormalizeVector(change) * 30.0f;
            MoveTo(BoardX(at.x), BoardY(at.y));
        }
        Frames(1);
    };
    // Countdown, then straight into the land block.
    for (int32_t i = 0; i < 90 && course.phase == CourseMinigame::kCountdown; ++i) Frames(1);
    ASSERT_EQ(course.phase, CourseMinigame::kSailing);
    for (int32_t i = 0; i < 400 && course.phase == CourseMinigame::kSailing; ++i) steer(Vector3(400, 89, 0), 60.0f);
    ASSERT_EQ(course.phase, CourseMinigame::kWrecked);
    MoveTo(5, 5);
    for (int32_t i = 0; i < 200 && course.phase != CourseMinigame::kSailing; ++i) Frames(1);
    ASSERT_EQ(course.phase, CourseMinigame::kSailing);
    EXPECT_NEAR(course.shipPosition.x, 210.0f, 1e-3f);

    // Below the land, along, and up to the destination.
    for (const Vector3 waypoint : {Vector3(230, 165, 0), Vector3(470, 165, 0), Vector3(510, 92, 0)}) {
        for (int32_t i = 0; i < 600 && course.phase == CourseMinigame::kSailing &&
                            VectorLength(waypoint - course.shipPosition) > 8.0f;
             ++i) {
            steer(waypoint, 70.0f);
        }
        ASSERT_NE(course.phase, CourseMinigame::kWrecked);
    }
    EXPECT_EQ(course.phase, CourseMinigame::kDocking);
    MoveTo(5, 5);
    FramesUntilClosed(300);
    EXPECT_EQ(course.visible, 0);
    EXPECT_EQ(Flag(5), 1);
}

TEST_F(MinigamePlayTest, AGameClosedUnsolvedSetsNoFlag) {
    WriteCloseButton();
    LockMinigame& lock = Play<LockMinigame>(kLock);
    Frames(15);
    ASSERT_EQ(lock.state, 2);
    ClickAt(Minigame::LayoutX() + 752 + 20, Minigame::LayoutY() + 83 + 20);
    EXPECT_EQ(lock.state, 3);
    FramesUntilClosed(50);
    EXPECT_EQ(lock.visible, 0);
    EXPECT_EQ(lock.solved, 0);
    EXPECT_EQ(Flag(7), 0);
}

TEST_F(MinigamePlayTest, TheDirtOfASpotFadesWithItsLevelOnTheBackBuffer) {
    WriteImage("data\\hamlet_minigame\\MiniGame_01.jpg", texfix::Picture(800, 440, 0xFF0000FFu));
    WriteImage("data\\hamlet_minigame\\Pattern.png", texfix::Picture(90, 90, 0xFFFF0000u));
    CrossesMinigame& crosses = Play<CrossesMinigame>(kCrosses);
    world.capture = true;
    Frames(15);
    ASSERT_EQ(crosses.state, 2);
    crosses.spotPositions = {Vector3(400.0f, 200.0f, 0.0f)};
    crosses.spotScales = {0.9f};
    crosses.spotLevels = {1.0f};
    crosses.cleanThreshold = -1.0f;
    MoveTo(5, 5);
    Frames(1);
    const int32_t x = BoardX(400.0f);
    const int32_t y = BoardY(200.0f);
    const uint32_t dirty = Pixel(x, y);
    EXPECT_GT(Channel(dirty, 16), 230) << std::hex << dirty;
    EXPECT_LT(Channel(dirty, 0), 25) << std::hex << dirty;
    // Five clicks at the centre: 0.5 of the dirt left, half red over the blue picture.
    for (int32_t i = 0; i < 5; ++i) ClickAt(x, y);
    ASSERT_NEAR(crosses.spotLevels[0], 0.5f, 1e-4f);
    MoveTo(5, 5);
    Frames(1);
    const uint32_t wiped = Pixel(x, y);
    EXPECT_NEAR(Channel(wiped, 16), 128, 20) << std::hex << wiped;
    EXPECT_NEAR(Channel(wiped, 0), 128, 20) << std::hex << wiped;
    // Away from the spot the picture alone.
    const uint32_t clear = Pixel(BoardX(100.0f), BoardY(100.0f));
    EXPECT_GT(Channel(clear, 0), 230) << std::hex << clear;
    EXPECT_LT(Channel(clear, 16), 25) << std::hex << clear;
}

TEST_F(MinigamePlayTest, TheCountdownWordIsDrawnOverItsBackdrop) {
    // Five fonts of white 20 x 40 glyphs; font 4 draws the word.
    folders.WriteExe("DATA/word_font.dat", FontFileBuilder::Uniform("word_font.png", 20, 40).Build());
    ASSERT_TRUE(texfix::WriteWithMagick(folders.ExeFolder() / "DATA" / "word_font_mm00.png",
                                        texfix::Picture(16 * 20, 14 * 40, 0xFFFFFFFFu), true));
    FontManager& fonts = application->GetFontManager();
    fonts.DeleteAll();
    for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(fonts.AddFontFile(nullptr, "word_font.dat"), i);
    AddText(12, "READY");
    WriteImage("data\\treasure_minigame\\ship_black01.png", texfix::Picture(16, 16, 0xFF00FF00u));
    CourseMinigame& course = Play<CourseMinigame>(kCourse);
    world.capture = true;
    MoveTo(5, 5);
    Frames(15);
    ASSERT_EQ(course.state, 2);
    // Hold the countdown at its peak: half a second in, fully faded in.
    course.phaseTimer = 0.5f - 0.05f;
    Frames(1);
    ASSERT_NEAR(course.phaseTimer, 0.5f, 0.02f);
    ASSERT_EQ(course.CountdownWord(), 12);
    // "READY" at scale 1.2: 120 x 48; the backdrop 180 x 72 around it, both centred on (400, 220).
    const int32_t cx = BoardX(400.0f);
    const int32_t cy = BoardY(220.0f);
    const uint32_t word = Pixel(cx, cy);
    EXPECT_GT(Channel(word, 16), 200) << std::hex << word;
    EXPECT_GT(Channel(word, 0), 200) << std::hex << word;
    const uint32_t backdrop = Pixel(cx + 80, cy);
    EXPECT_LT(Channel(backdrop, 16), 30) << std::hex << backdrop;
    EXPECT_NEAR(Channel(backdrop, 8), 128, 30) << std::hex << backdrop;
    const uint32_t outside = Pixel(cx + 110, cy);
    EXPECT_LT(Channel(outside, 8), 30) << std::hex << outside;
}

}  // namespace
