// The world's drawing on the OpenGL device (offscreen), read back and compared with the golden
// pictures in tests/scene/golden within a tolerance: a small scene with one object and one
// additive effect, the HUD at 800 x 600 and 1280 x 720, the magnifier over a scene, and the page
// burn at 0.3 and 0.7. VELLUMORA_WRITE_GOLDENS=1 writes the pictures anew instead.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/matrix.h"
#include "core/random.h"
#include "fixtures/image_magick.h"
#include "fixtures/texture_files.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "platform/gfx_test_support.h"
#include "render/camera.h"
#include "render/sprite_renderer.h"
#include "render/state_block_pool.h"
#include "scene/hud.h"
#include "scene/level_screen.h"
#include "scene/scene_effect.h"
#include "scene/world_images.h"
#include "scene_env.h"

namespace {

// tests/scene/golden of the source tree: beside one of the test binary's ancestors.
std::filesystem::path GoldenFolder() {
    // The error_code overloads do not throw. If the link cannot be read, the path is empty, the
    // loop does not run and an empty path is returned.
    std::error_code error;
    std::filesystem::path at = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    // Walks up from the binary's folder toward the root; the root itself is not tried.
    for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        const std::filesystem::path candidate = at / "tests" / "scene" / "golden";
        if (std::filesystem::is_directory(candidate)) return candidate;
        // When tests/scene exists but golden does not, the candidate is still returned, so that
        // write mode can create it with create_directories.
        if (std::filesystem::is_directory(at / "tests" / "scene")) return candidate;
    }
    return {};
}

// An additive textured quad facing the camera (which looks along +y) at a point.
class GlowQuad : public SceneEffect {
  public:
    GlowQuad(Texture* texture, const Vector3& at) : texture(texture) {
        // Dead is cleared so that the level treats the quad as a live effect.
        Dead = 0;
        Position = at;
    }
    int32_t Draw(float alpha, gfx::Device* device) override {
        Matrix4 turn;
        Matrix4 scale;
        Matrix4 move;
        // -1.5707964 is -π/2 as a float; the quarter turn about X stands the quad up to face a
        // camera looking along +y, and it is then scaled by 1.5 and moved to Position.
        MatrixRotationX(&turn, -1.5707964f);
        MatrixScaling(&scale, 1.5f, 1.5f, 1.5f);
        MatrixTranslation(&move, Position.x, Position.y, Position.z);
        const Matrix4 world = turn.Multiply(scale).Multiply(move);
        // The quad is drawn with the colour 0x40C0FF and the alpha it is given; its return value
        // is passed through as the effect's result.
        return g_Application->GetScreenRenderer()->DrawTextureQuad3D(device, &world, alpha, texture, 0x40C0FFu, 0);
    }

  private:
    Texture* texture;
};

class GlWorldDrawingTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        ResetWorldImages();
        // Skipped without ImageMagick, because the goldens are read and written with it. TearDown
        // still runs, and resetting null pointers there does nothing.
        if (!MagickAvailable()) GTEST_SKIP() << "no ImageMagick";
    }
    void TearDown() override {
        ResetWorldImages();
        // The state blocks recorded by OpenDevice are deleted while the device still exists.
        g_Application->GetStateBlockPool().DeleteAll();
        SceneTest::TearDown();
        gl.reset();
        window.reset();
    }

    // Each test opens its own device, because the HUD tests need 800 x 600 and 1280 x 720. The
    // state presets are recorded with that size's aspect ratio, for example 1280 / 720 = 1.78.
    void OpenDevice(int32_t width, int32_t height) {
        window = std::make_unique<gfxtest::TestWindow>(width, height);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(width, height), &gl), gfx::kOk);
        g_Application->SetDevice(gl.get());
        UseScreen(width, height);
        StatePresetSettings settings;
        settings.aspect = static_cast<float>(width) / static_cast<float>(height);
        ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), kStatusOk);
        gl->SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
        gfx::Light light;
        light.diffuse = gfx::ColorValue{1.0f, 1.0f, 1.0f, 0.0f};
        // A white directional light pointing away from the camera (+y) and downward.
        light.direction = gfx::Vec3{0.3f, 1.0f, -0.6f};
        gl->SetLight(0, light);
        gl->LightEnable(0, true);
        PlaceCamera(Vector3(0.0f, -6.0f, 1.5f), Vector3(0.0f, 0.0f, 0.5f));
    }

    int32_t Picture(const std::string& name, const texfix::Picture& picture) {
        const std::string file = "golden/" + name + ".png";
        // The PNG is written first; the texture manager then adds it under its data path, and the
        // returned texture id is what the callers keep.
        WritePng(file, picture);
        return g_Application->GetTextureManager().AddTexture(("data\\golden\\" + name + ".png").c_str(), 0, -1,
                                                             nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
    }
    int32_t Solid(const std::string& name, int32_t width, int32_t height, uint32_t colour) {
        return Picture(name, texfix::Picture(width, height, colour));
    }
    // A picture of four coloured quarters with a darker frame.
    int32_t Quarters(const std::string& name, int32_t size) {
        // For size 80, h = 40: the red, green, blue and yellow quarters start 2 in and stop at
        // size - 2, which leaves the dark base colour as the frame.
        texfix::Picture picture(size, size, 0xFF202020u);
        const int32_t h = size / 2;
        picture.FillRect(2, 2, h, h, 0xFFE04040u);
        picture.FillRect(h, 2, size - 2, h, 0xFF40E040u);
        picture.FillRect(2, h, h, size - 2, 0xFF4040E0u);
        picture.FillRect(h, h, size - 2, size - 2, 0xFFE0E040u);
        return Picture(name, picture);
    }

    // A 3D level with a room, a table, one box and one additive glow.
    void BuildScene() {
        Level& level = CurrentLevel();
        // The room box sits behind the scene at y 3..4. The table lies under the box object, which
        // stands at (-0.8, 0, 0.4).
        level.SceneHandle = BoxScene("Room", {-4, 3, -1}, {4, 4, 4});
        level.SecondSceneHandle = BoxScene("Table", {-2, -1, -1}, {2, 1, 0});
        AddModelObject("Box", {{"Idle", BoxScene("Box01", {-0.4f, -0.4f, -0.4f}, {0.4f, 0.4f, 0.4f})}},
                       Vector3(-0.8f, 0.0f, 0.4f));
        texfix::Picture glow(32, 32, 0x00000000u);
        for (int32_t y = 0; y < 32; ++y) {
            for (int32_t x = 0; x < 32; ++x) {
                // Alpha falls off with the distance from the centre (15.5, 15.5), measured in
                // half-widths. For example, pixel (15, 15) gives d ≈ 0.044 and an alpha of about
                // 243, while corner (0, 0) gives d ≈ 1.37, which clamps to 0: a soft white disc.
                const float d = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) / 16.0f;
                const auto a = static_cast<uint32_t>(std::max(0.0f, 1.0f - d) * 255.0f);
                glow.At(x, y) = a << 24 | 0xFFFFFFu;
            }
        }
        Texture* glowTexture = g_Application->GetTextureManager().GetTexture(Picture("glow", glow));
        // The glow stands at (0.9, -0.5, 0.8), in front of the table and to the right of the box.
        level.AddEffect(std::make_unique<GlowQuad>(glowTexture, Vector3(0.9f, -0.5f, 0.8f)));
        // The level is marked running, 3D, open in 3D and at a fade of 1 before Render is called.
        level.Running = 1;
        level.Is3D = 1;
        level.Status = kLevelOpen3D;
        level.Fade = 1.0f;
    }

    template <typename Draw>
    gfxtest::Image Frame(Draw draw) {
        gl->BeginScene();
        gl->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF101018u, 1.0f, 0);
        draw();
        // The queued quads are flushed before EndScene and retired after it, so the next frame
        // starts with an empty batch.
        g_Application->DrawQuadBatch();
        gl->EndScene();
        g_Application->RetireQuadBatch();
        return gfxtest::ReadBack(*gl);
    }

    // The picture against its golden: at most 0.5% of the pixels more than 12 apart in a channel.
    void ExpectGolden(const std::string& name, const gfxtest::Image& image) {
        const std::filesystem::path folder = GoldenFolder();
        ASSERT_FALSE(folder.empty()) << "no tests/scene folder above the test binary";
        const std::filesystem::path file = folder / (name + ".png");
        // In write mode the picture is made opaque, stored and the test returns without comparing;
        // only the colour channels are compared later.
        if (const char* write = std::getenv("VELLUMORA_WRITE_GOLDENS"); write != nullptr && write[0] == '1') {
            std::filesystem::create_directories(folder);
            texfix::Picture picture(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
            for (size_t i = 0; i < image.argb.size(); ++i) picture.argb[i] = image.argb[i] | 0xFF000000u;
            ASSERT_TRUE(texfix::WriteWithMagick(file, picture, false));
            return;
        }
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        // Goldens are decoded with ImageMagick into 16-bit channels.
        const auto golden = MagickDecode(file.string());
        ASSERT_TRUE(golden.has_value());
        ASSERT_EQ(golden->width, static_cast<int32_t>(image.width));
        ASSERT_EQ(golden->height, static_cast<int32_t>(image.height));
        size_t off = 0;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                const uint32_t pixel = image.At(x, y);
                const uint16_t* g = golden->At(static_cast<int32_t>(x), static_cast<int32_t>(y));
                const int channels[3] = {static_cast<int>(pixel >> 16 & 0xFFu), static_cast<int>(pixel >> 8 & 0xFFu),
                                         static_cast<int>(pixel & 0xFFu)};
                for (int c = 0; c < 3; ++c) {
                    if (std::abs(channels[c] - static_cast<int>(g[c] >> 8)) > 12) {
                        ++off;
                        break;
                    }
                }
            }
        }
        EXPECT_LE(off, image.argb.size() / 200) << name << ": " << off << " pixels differ";
    }

    // Shared by the two HUD tests, which differ only in screen size; the size also names the
    // golden, for example hud_800x600.
    void DrawHud(int32_t width, int32_t height);

    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> gl;
};

TEST_F(GlWorldDrawingTest, ASceneWithOneObjectAndOneAdditiveEffect) {
    OpenDevice(320, 240);
    BuildScene();
    ExpectGolden("scene_effect", Frame([&] { CurrentLevel().Render(gl.get(), 0); }));
}

// The HUD over a 2D level with three view buttons, the camera on the second one.
void GlWorldDrawingTest::DrawHud(int32_t width, int32_t height) {
    OpenDevice(width, height);
    // Each HUD slot maps to a solid colour and a texture size in pixels; each is written as
    // hud<slot> and its id is stored in g_HudTextureIds.
    const std::pair<int32_t, std::pair<uint32_t, std::pair<int32_t, int32_t>>> hud[] = {
        {kHudBottomBar, {0xFF6A4A2Au, {800, 120}}},       {kHudEmblem, {0xFF402010u, {106, 100}}},
        {kHudMagnifierButton, {0xFF2A6A8Au, {70, 70}}},   {kHudHintButton, {0xFF8A8A2Au, {70, 70}}},
        {kHudTopBar, {0xFF5A3A1Au, {800, 30}}},           {kHudLeftBottomSide, {0xFF4A3A2Au, {240, 120}}},
        {kHudRightBottomSide, {0xFF4A3A2Au, {240, 120}}}, {kHudLeftTopSide, {0xFF3A2A1Au, {240, 30}}},
        {kHudRightTopSide, {0xFF3A2A1Au, {240, 30}}},     {kHudLeftCorner, {0xFF7A5A3Au, {90, 133}}},
        {kHudRightCorner, {0xFF7A5A3Au, {80, 152}}},      {kHudLogButton, {0xFFA07050u, {50, 50}}},
        {kHudMenuButton, {0xFF50A070u, {50, 50}}},        {kHudChaptersButton, {0xFF7050A0u, {50, 50}}}};
    for (const auto& [entry, look] : hud) {
        g_HudTextureIds[static_cast<size_t>(entry)] =
            Solid("hud" + std::to_string(entry), look.second.first, look.second.second, look.first);
    }
    Level& level = CurrentLevel();
    for (int i = 0; i < 3; ++i) {
        auto screen = std::make_unique<LevelScreen>();
        screen->Texture = Quarters("view" + std::to_string(i), 80);
        screen->Pitch = 0.5f;
        // The three views have yaw -0.8, 0 and 0.8, all with a pitch of 0.5.
        screen->Yaw = 0.8f * static_cast<float>(i - 1);
        level.Screens.push_back(std::move(screen));
    }
    world.turning = 0;
    // The world's pitch and yaw are copied from the middle view, which has yaw 0.
    world.pitch = level.Screens[1]->Pitch;
    world.yaw = level.Screens[1]->Yaw;
    level.Running = 1;
    level.Is3D = 0;
    level.Status = kLevelOpen2D;
    ExpectGolden("hud_" + std::to_string(width) + "x" + std::to_string(height), Frame([&] { world.Render(gl.get()); }));
}

TEST_F(GlWorldDrawingTest, TheHudAt800x600) {
    DrawHud(800, 600);
}

TEST_F(GlWorldDrawingTest, TheHudAt1280x720) {
    DrawHud(1280, 720);
}

TEST_F(GlWorldDrawingTest, TheMagnifierOverAScene) {
    OpenDevice(320, 240);
    BuildScene();
    // A 256 x 256 texture that serves as the magnifier's render target.
    g_MagnifierTargetTexture = g_Application->GetTextureManager().AddTexture("MagnifierTexture", 0, -1, nullptr, 0,
                                                                             256, 256, nullptr, 0, 1, 0, 0);
    world.CreateScreenBuffers();
    world.magnifierOn = 1;
    // Puts the cursor at (170, 110) in the 320 x 240 view before drawing.
    g_Application->GetMouseCursor().SetPosition(170, 110);
    // The pre-pass into the render target, as the frame does it.
    Texture* target = g_Application->GetTextureManager().GetTexture(g_MagnifierTargetTexture);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetDeviceTexture(), nullptr);
    gfx::Surface* surface = target->GetRenderTargetSurface();
    ASSERT_NE(surface, nullptr);
    // The back buffer and depth surface are saved so they can be restored after the pre-pass; the
    // same depth surface is used for both targets.
    gfx::Surface* back = nullptr;
    gfx::Surface* depth = nullptr;
    gl->GetRenderTarget(&back);
    gl->GetDepthStencilSurface(&depth);
    ASSERT_EQ(gl->SetRenderTarget(surface, depth), gfx::kOk);
    gl->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF302030u, 1.0f, 0);
    gl->BeginScene();
    world.RenderPrePass(gl.get());
    gl->EndScene();
    gl->SetRenderTarget(back, depth);
    // The target is copied into its texture after the back buffer is restored and before the main
    // frame, which draws the magnifier from it.
    target->CopyRenderTargetToTexture();
    ExpectGolden("magnifier", Frame([&] { world.Render(gl.get()); }));
}

TEST_F(GlWorldDrawingTest, ThePageBurnAt03And07) {
    OpenDevice(320, 240);
    const int32_t picture = Quarters("picture", 64);
    g_WhiteTexture = Solid("white", 8, 8, 0xFFFFFFFFu);
    texfix::Picture flame(16, 16, 0xFFFF8020u);
    // The top-left quarter of the flame is half transparent, and the rest is opaque orange.
    flame.FillRect(0, 0, 8, 8, 0x80FFC040u);
    g_BurnFlameTexture = Picture("flame", flame);
    world.CreateScreenBuffers();
    // The seed fixes the burn pattern, so the frames can match their goldens.
    SeedRandom(5);
    world.StartScreenTransition();
    // The transition is started once. It steps at 1/30 until it reaches 0.3, then continues from
    // there to 0.7, so each frame can overshoot its target by up to one step.
    for (const auto& [name, progress] : {std::pair{"transition_030", 0.3f}, std::pair{"transition_070", 0.7f}}) {
        while (world.transitionActive != 0 && world.transitionProgress < progress)
            world.UpdateScreenTransition(1.0f / 30.0f);
        // The transition must still be running when each frame is drawn.
        ASSERT_NE(world.transitionActive, 0);
        ExpectGolden(name, Frame([&] { world.DrawTransitionOpening(picture, 1.0f, gl.get()); }));
    }
}

}  // namespace
