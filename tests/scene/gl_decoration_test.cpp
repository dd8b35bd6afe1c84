// Decoration effects drawn on the OpenGL device (offscreen) on frames of a generated object and
// read back: a fire, a lamp's light meshes and a butterfly light the pixels around their anchors,
// and the butterfly moves across the view.
#include <cmath>
#include <memory>

#include "leveldata/object_state.h"
#include "leveldata/well_known_assets.h"
#include "platform/gfx_test_support.h"
#include "render/camera.h"
#include "scene/butterfly_effect.h"
#include "scene/fire_effect.h"
#include "scene/flame_effect.h"
#include "scene_env.h"

namespace {

// The offscreen window and back buffer size; PixelOf projects into it and LitAround clips its
// square to it.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// Opaque black has a Brightness of 0, so any pixel above the threshold of 60 was written by the
// effect.
constexpr uint32_t kBackground = 0xFF000000u;

// Each test gets a fresh window and OpenGL device, a host object whose scene holds three named
// anchor frames, and a 2-unit box scene that the tests hand to the effects as their mesh.
class GlDecorationTest : public SceneTest {
  protected:
    // The device is created and set on the application before the scenes are loaded, so it is in
    // place when Load calls InitDeviceObjects.
    void SetUp() override {
        SceneTest::SetUp();
        window = std::make_unique<gfxtest::TestWindow>(kWidth, kHeight);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &gl), gfx::kOk);
        g_Application->SetDevice(gl.get());
        UseScreen(kWidth, kHeight);
        // The anchors of one object, side by side in front of the camera.
        scene3d::SceneDesc desc;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(scene3d::MeshNode("Base", scene3d::BoxMesh({-3, 1, -1}, {3, 2, 0})));
        // With the camera at (0, -7, 1) looking at (0, 0, 1), Lamp01 lies at the centre of the
        // view, Fire01 to its left and Butterfly01 to its right; each test checks that its effect
        // leaves the other anchors' pixels dark.
        const std::pair<const char*, float> anchors[] = {
            {"Fire01", -2.0f}, {"Lamp01", 0.0f}, {"Butterfly01", 2.0f}};
        for (const auto& [name, x] : anchors) {
            // A 0.02-unit box only makes the named frame exist; the translation puts it at (x, 0,
            // 1).
            group.nodes.push_back(
                scene3d::MeshNode(name, scene3d::BoxMesh({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}), 0,
                                  scene3d::Translation(x, 0.0f, 1.0f)));
        }
        desc.groups.push_back(group);
        anchorScene = Load(desc, "host.3D");
        host = AddModelObject("Host", {{"Shown", anchorScene}});
        // The box is named GeoSphere01[C] and spans -1..1 on each axis; the tests use it as the
        // flame sphere, the lamp's light model and every butterfly scene.
        shape = Load(BoxDesc(), "shape.3D");

        gfx::Device& d = *gl;
        d.SetRenderState(gfx::RenderState::ZEnable, gfx::kZTrue);
        d.SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
        // With no culling, the box faces are drawn whatever their winding.
        d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
        // A white ambient light makes the opaque pass show the texture times the diffuse colour at
        // full strength.
        d.SetRenderState(gfx::RenderState::Ambient, 0xFFFFFFFFu);
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::kTopModulate);
        d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::kTaTexture);
        d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::kTaDiffuse);
        Camera& camera = g_Application->GetCamera();
        // The near and far planes, 1 and 20, keep the anchors, 7 units from the eye, well inside
        // the depth range; the aspect is 320 / 240, about 1.33.
        camera.SetProjection(g_Application->GetFieldOfView(), static_cast<float>(kWidth) / kHeight, 1.0f,
                             20.0f, gl.get());
        camera.SetViewCallback([](uint32_t, CameraRecord* record) {
            record->eye = Vector3(0.0f, -7.0f, 1.0f);
            record->lookAt = Vector3(0.0f, 0.0f, 1.0f);
            record->up = Vector3(0.0f, 0.0f, 1.0f);
        });
        // Applies the view now, before any frame is drawn or any point is projected by PixelOf.
        camera.Apply(0, gl.get());
    }
    // The globals that the tests point at this test's scene handles go back to -1, so a later test
    // cannot reach a handle that is no longer loaded. The device is released before the window it
    // was created on.
    void TearDown() override {
        g_FlameSphereScene = -1;
        for (int32_t& scene : g_ButterflyScenes) scene = -1;
        SceneTest::TearDown();
        gl.reset();
        window.reset();
    }

    static scene3d::SceneDesc BoxDesc() {
        scene3d::SceneDesc desc;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(scene3d::MeshNode("GeoSphere01[C]", scene3d::BoxMesh({-1, -1, -1}, {1, 1, 1})));
        desc.groups.push_back(group);
        return desc;
    }
    // Serialises the description, loads it from memory under the given path and creates its device
    // objects; the handle is returned without being checked.
    static int32_t Load(const scene3d::SceneDesc& desc, const char* path) {
        const std::string bytes = scene3d::WriteScene(desc);
        const int32_t handle =
            g_Application->GetSceneLoader().LoadFromMemory(path, bytes.data(), bytes.size());
        g_Application->GetSceneLoader().GetScene(handle)->InitDeviceObjects();
        return handle;
    }

    // The blended pass (additive, no depth writes, unlit) or the opaque pass (lit by the
    // ambient light only), one effect drawn on a cleared back buffer.
    gfxtest::Image Frame(SceneEffect& effect, bool blended) {
        gfx::Device& d = *gl;
        d.BeginScene();
        d.Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kBackground, 1.0f, 0);
        d.SetRenderState(gfx::RenderState::Lighting, blended ? 0 : 1);
        d.SetRenderState(gfx::RenderState::AlphaBlendEnable, blended ? 1 : 0);
        d.SetRenderState(gfx::RenderState::ZWriteEnable, blended ? 0 : 1);
        // SrcAlpha / One is additive, but it only takes effect when AlphaBlendEnable is 1. On the
        // black clear, a blended pixel ends up as the source colour times its alpha.
        d.SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
        d.SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendOne);
        if (blended) {
            EXPECT_EQ(effect.Draw(1.0f, gl.get()), 0);
        } else {
            EXPECT_EQ(effect.DrawOpaque(1.0f, gl.get()), 0);
        }
        d.EndScene();
        // The pixels are read back after EndScene, so the frame is complete.
        return gfxtest::ReadBack(d);
    }

    // The sum of red, green and blue, from 0 to 765; alpha is ignored. For example, 0x00141414
    // gives 20 * 3 = 60, which is not lit.
    static int Brightness(uint32_t argb) {
        return gfxtest::Channel(argb, 16) + gfxtest::Channel(argb, 8) + gfxtest::Channel(argb, 0);
    }
    // The pixel of a world point.
    static std::pair<int32_t, int32_t> PixelOf(const Vector3& p) {
        Vector3 screen;
        g_Application->GetCamera().ProjectToScreen(&screen, p.x, p.y, p.z, kWidth, kHeight, 0);
        // The screen coordinates are truncated toward zero to give the pixel.
        return {static_cast<int32_t>(screen.x), static_cast<int32_t>(screen.y)};
    }
    // How many pixels within the radius of the point are lit.
    static int LitAround(const gfxtest::Image& image, std::pair<int32_t, int32_t> at, int32_t radius) {
        int lit = 0;
        for (int32_t y = at.second - radius; y <= at.second + radius; ++y) {
            for (int32_t x = at.first - radius; x <= at.first + radius; ++x) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                lit += Brightness(image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y))) > 60 ? 1 : 0;
            }
        }
        return lit;
    }
    // The centre of the lit pixels; (-1, -1) when none is lit.
    static std::pair<float, float> LitCentre(const gfxtest::Image& image) {
        // The coordinate sums are doubles, so that summing every pixel of the image loses no
        // precision.
        double sx = 0.0;
        double sy = 0.0;
        int count = 0;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                if (Brightness(image.At(x, y)) <= 60) continue;
                sx += x;
                sy += y;
                ++count;
            }
        }
        // The tests catch this sentinel with ASSERT_GE(x, 0).
        if (count == 0) return {-1.0f, -1.0f};
        return {static_cast<float>(sx / count), static_cast<float>(sy / count)};
    }

    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> gl;
    int32_t anchorScene = -1;
    int32_t shape = -1;
    int32_t host = -1;
};

TEST_F(GlDecorationTest, FireLightsThePixelsAroundItsAnchorOnly) {
    // The fire draws with the flame sphere scene, so that scene is set before the effect is built.
    g_FlameSphereScene = shape;
    FireEffect fire("Fire", host, FrameId(anchorScene, "Fire01"));
    ASSERT_EQ(fire.Dead, 0);
    fire.Fade = 1.0f;
    const gfxtest::Image image = Frame(fire, true);
    ASSERT_EQ(image.width, static_cast<uint32_t>(kWidth));
    // More than 40 of the 81 pixels, that is more than half, must be lit.
    EXPECT_GT(LitAround(image, PixelOf(fire.Position), 4), 40);
    EXPECT_EQ(LitAround(image, PixelOf(Vector3(0.0f, 0.0f, 1.0f)), 4), 0);
    EXPECT_EQ(LitAround(image, PixelOf(Vector3(2.0f, 0.0f, 1.0f)), 4), 0);
    // Gone when the effect is faded out.
    fire.Fade = 0.0f;
    EXPECT_EQ(LitAround(Frame(fire, true), PixelOf(fire.Position), 4), 0);
}

TEST_F(GlDecorationTest, LampMeshesLightThePixelsAroundTheLamp) {
    LampGlowEffect lamp("Lamp", host, FrameId(anchorScene, "Lamp01"));
    ASSERT_EQ(lamp.Dead, 0);
    lamp.Fade = 1.0f;
    // Only light model A is given, with a factor of 1, and PulsePhase is fixed so the drawn size
    // does not depend on time.
    lamp.LightModelA = shape;
    lamp.LightModelFactorA = 1.0f;
    lamp.PulsePhase = 0.5f;
    const gfxtest::Image image = Frame(lamp, true);
    EXPECT_GT(LitAround(image, PixelOf(lamp.Position), 4), 40);
    EXPECT_EQ(LitAround(image, PixelOf(Vector3(-2.0f, 0.0f, 1.0f)), 4), 0);
    // Lighting is back off after the draw.
    uint32_t lighting = 1;
    gl->GetRenderState(gfx::RenderState::Lighting, &lighting);
    EXPECT_EQ(lighting, 0u);
}

TEST_F(GlDecorationTest, ButterflyIsDrawnNearItsAnchorAndCrossesTheView) {
    // Every butterfly scene slot gets the box, whichever slot the butterfly picks.
    for (int32_t& scene : g_ButterflyScenes) scene = shape;
    // Seeding the random source makes the flight, and therefore both centres, the same on every
    // run.
    SeedRandom(5);
    ButterflyEffect butterfly("ButterFly", host, FrameId(anchorScene, "Butterfly01"));
    ASSERT_EQ(butterfly.Dead, 0);
    butterfly.Count = 1;
    butterfly.ModelScale = 0.15f;
    butterfly.FlightRadius = 1.2f;
    butterfly.FlightAbove = 0.8f;
    butterfly.FlightBelow = 0.8f;
    // The first update of 0.5 is what spawns the butterfly; with Count at 1 there is exactly one.
    butterfly.Update(0.5f);
    ASSERT_EQ(butterfly.Butterflies.size(), 1u);
    butterfly.Fade = 1.0f;

    const gfxtest::Image first = Frame(butterfly, false);
    const auto [x1, y1] = LitCentre(first);
    ASSERT_GE(x1, 0.0f) << "nothing drawn";
    // Within reach of the anchor: its flight stays within the radius around it.
    const auto anchor = PixelOf(butterfly.Position);
    // The horizontal distance from the anchor may be up to 80 pixels, room for the 1.2-unit flight
    // radius seen from 7 units away.
    EXPECT_LT(std::fabs(x1 - static_cast<float>(anchor.first)), 80.0f);
    EXPECT_EQ(LitAround(first, PixelOf(Vector3(-2.0f, 0.0f, 1.0f)), 4), 0);

    // Forty steps of 0.05 move the flight on by 2 seconds in total.
    for (int i = 0; i < 40; ++i) butterfly.Update(0.05f);
    const gfxtest::Image second = Frame(butterfly, false);
    const auto [x2, y2] = LitCentre(second);
    ASSERT_GE(x2, 0.0f) << "nothing drawn";
    // The lit centre must have moved more than 5 pixels in a straight line.
    EXPECT_GT(std::hypot(x2 - x1, y2 - y1), 5.0f) << "from " << x1 << "," << y1 << " to " << x2 << "," << y2;
}

}  // namespace
