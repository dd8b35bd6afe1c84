// Scenes drawn on the OpenGL device (offscreen), read back at known points: a textured lit
// mesh with "[T]" and "[A]" nodes, a two-frame animation, and the handedness of the view.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/scene3d_writer.h"
#include "platform/gfx_test_support.h"
#include "render/scene_frame.h"
#include "render_env.h"

namespace {

using namespace scene3d;

// The window, back buffer, projection aspect (320 / 240 = 1.333) and screen projection in PixelOf
// all use this one size, so a pixel computed from a world point lands in the image that ReadBack
// returns.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// Opaque black, the clear colour. Checks on empty pixels compare with it at tolerance 0, so any
// stray draw there fails them.
constexpr uint32_t kBackground = 0xFF000000u;

// Each test draws on a real OpenGL device attached to g_Application. Scenes are loaded from
// descriptions written in memory, and single pixels are read back where the camera projects known
// world points.
class GlSceneTest : public ::testing::Test {
protected:
    // The order matters: the device needs the window, and the application needs the device before
    // the frame size is changed. The old width and height are kept for TearDown. The render
    // managers are reset before the scene states are set. If an ASSERT here fails, SetUp stops and
    // the test body does not run.
    void SetUp() override {
        window = std::make_unique<gfxtest::TestWindow>(kWidth, kHeight);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kWidth, kHeight), &device), gfx::kOk);
        g_Application->SetDevice(device.get());
        savedWidth = g_Application->GetWidth();
        savedHeight = g_Application->GetHeight();
        g_Application->SetFrameForTesting(kWidth, kHeight, g_Application->GetState());
        ResetRenderManagers();
        SetSceneStates();
    }
    // Undoes SetUp in reverse. The managers are reset while the device is still attached. The old
    // frame size is restored. The application lets go of the device before it is destroyed, and
    // the window it was created on goes last.
    void TearDown() override {
        ResetRenderManagers();
        g_Application->SetFrameForTesting(savedWidth, savedHeight, g_Application->GetState());
        g_Application->SetDevice(nullptr);
        device.reset();
        window.reset();
    }

    // The 3D scene states: lit, depth-tested, clockwise culling, a white light travelling along
    // -z, and the scene ambient; a camera at `eye` looking at the origin with y up.
    void SetSceneStates(Vector3 eye = Vector3(0, 0, 10)) {
        gfx::Device& d = *device;
        d.SetRenderState(gfx::RenderState::Lighting, 1);
        d.SetRenderState(gfx::RenderState::ZEnable, gfx::kZTrue);
        d.SetRenderState(gfx::RenderState::ZWriteEnable, 1);
        d.SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
        d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
        d.SetRenderState(gfx::RenderState::AlphaTestEnable, 0);
        // With clockwise culling the quads must reach the device with the other winding to be
        // drawn at all, so a mesh that shows up also confirms its winding.
        d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullCw);
        // 0x22 in every channel. A quad lit only by this ambient reads back near 0xFF222222 in the
        // first test, which also checks that this value is in force again after the "[A]" node.
        d.SetRenderState(gfx::RenderState::Ambient, 0x22222222u);
        // Texel times lit diffuse colour. A fully lit quad shows its texel colour unchanged, and
        // an unlit one shows the texel scaled by the ambient.
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::kTopModulate);
        d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::kTaTexture);
        d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::kTaDiffuse);
        d.SetTextureStageState(0, gfx::StageState::MagFilter, gfx::kFilterLinear);
        d.SetTextureStageState(0, gfx::StageState::MinFilter, gfx::kFilterLinear);
        // Clamping keeps texels at one edge from bleeding into the other. The board texture's red
        // and blue halves meet only at its middle column.
        d.SetTextureStageState(0, gfx::StageState::AddressU, gfx::kAddressClamp);
        d.SetTextureStageState(0, gfx::StageState::AddressV, gfx::kAddressClamp);
        // The light travels along -z. A normal of (0,0,1) facing the camera gets full diffuse:
        // N·(-L) = 1. A normal of (0,0,-1) gets N·(-L) = -1, so no diffuse and only ambient.
        gfx::Light light;
        light.type = gfx::LightType::Directional;
        light.diffuse = {1, 1, 1, 1};
        light.direction = {0, 0, -1};
        d.SetLight(0, light);
        d.LightEnable(0, true);
        // An identity world transform, so nodes are placed only by their own transforms and the
        // parent matrix passed in Draw.
        d.SetTransform(gfx::TransformType::World, gfx::Matrix{});
        Camera& camera = g_Application->GetCamera();
        // Near plane 1, far plane 20. With the eye at z = 10 the z = 0 plane where the meshes lie
        // sits at depth 10, inside that range.
        camera.SetProjection(g_Application->GetFieldOfView(), static_cast<float>(kWidth) / kHeight, 1.0f, 20.0f,
                             device.get());
        // The eye is captured by value, so the callback stays valid after SetSceneStates returns.
        // Apply must follow the callback so the view it builds uses this eye.
        camera.SetViewCallback([eye](uint32_t, CameraRecord* record) {
            record->eye = eye;
            record->lookAt = Vector3(0, 0, 0);
            record->up = Vector3(0, 1, 0);
        });
        camera.Apply(0, device.get());
    }

    // A registered texture of the given size filled by a function of (x, y) giving ARGB.
    int32_t SolidTexture(const char* name, int32_t width, int32_t height, uint32_t (*colour)(int32_t, int32_t)) {
        // The texture is registered without data at the given size and then filled through a lock.
        // Scene materials refer to it by the same name, such as "board.png".
        TextureManager& textures = g_Application->GetTextureManager();
        const int32_t handle = textures.AddTexture(name, 0, -1, nullptr, 0, width, height, nullptr, 1, 0, 0, 0);
        Texture* texture = textures.GetTexture(handle);
        texture->CreateDeviceTexture();
        gfx::Texture* deviceTexture = texture->GetDeviceTexture();
        // When there is no device texture, the failure is recorded and the handle is returned
        // unfilled, so the test goes on and fails on pixels instead of crashing.
        EXPECT_NE(deviceTexture, nullptr);
        if (deviceTexture == nullptr) return handle;
        // The fill below writes one uint32_t per texel, so the format must be 4 bytes wide.
        EXPECT_EQ(gfx::FormatBytes(texture->GetFormat()), 4u);
        gfx::LockedRect locked;
        EXPECT_EQ(deviceTexture->LockRect(0, &locked, nullptr, 0), gfx::kOk);
        for (int32_t y = 0; y < height; ++y) {
            // Rows step by the lock's pitch, not by width × 4, because a row in memory may be
            // longer than its texels. A 32-texel row needs 128 bytes but may sit in a longer
            // stride.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
            for (int32_t x = 0; x < width; ++x) row[x] = colour(x, y);
        }
        // Unlocking level 0 before any draw lets the device use the new texels.
        deviceTexture->UnlockRect(0);
        return handle;
    }

    // Draws both passes of the scene at t, or only the given pass.
    gfxtest::Image Draw(int32_t handle, float t, int32_t onlyPass = -1) {
        // Colour and depth are both cleared, depth to 1.0. Each Draw then starts from an empty
        // frame, and the first surface at any pixel passes the LessEqual test.
        device->BeginScene();
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kBackground, 1.0f, 0);
        // Pass 0 is always drawn before pass 1. With onlyPass -1 both are drawn; with 0 only the
        // first is drawn, which leaves out the "[T]" node in the first test.
        for (int32_t pass : {0, 1}) {
            if (onlyPass >= 0 && pass != onlyPass) continue;
            // The application's identity matrix is passed as the parent transform, so node
            // transforms are the whole placement.
            g_Application->GetSceneLoader().RenderSceneAtTime(handle, t, 0, device.get(),
                                                             &g_Application->GetIdentityMatrix(), pass, 0);
        }
        device->EndScene();
        // Read back after EndScene so the image holds the finished frame.
        return gfxtest::ReadBack(*device);
    }

    // WriteScene serialises the description to bytes, LoadFromMemory parses them under the given
    // path, and InitDeviceObjects creates the scene's device resources, which must happen before
    // any Draw.
    int32_t Load(const SceneDesc& desc, const char* path = "scene") {
        const std::string bytes = WriteScene(desc);
        const int32_t handle = g_Application->GetSceneLoader().LoadFromMemory(path, bytes.data(), bytes.size());
        g_Application->GetSceneLoader().GetScene(handle)->InitDeviceObjects();
        return handle;
    }

    // The back-buffer pixel of a world point, through the camera's own projection.
    std::pair<uint32_t, uint32_t> PixelOf(const Vector3& p) const {
        // Projects with the same width and height as the back buffer. The float result is
        // truncated to a pixel, so a screen x of 159.7 reads pixel 159. The test expects z to come
        // back exactly 0.0 for the points it checks.
        Vector3 screen;
        g_Application->GetCamera().ProjectToScreen(&screen, p.x, p.y, p.z, kWidth, kHeight, 0);
        EXPECT_EQ(screen.z, 0.0f);
        return {static_cast<uint32_t>(screen.x), static_cast<uint32_t>(screen.y)};
    }

    uint32_t At(const gfxtest::Image& image, const Vector3& p) const {
        const auto [x, y] = PixelOf(p);
        return image.At(x, y);
    }

    // The device is created on this window and is reset before it in TearDown.
    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> device;
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
};

// Returns an AssertionResult so EXPECT_TRUE prints the actual and expected colours on failure. The
// default tolerance is 24; tolerance 0 is used for background checks.
testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 24) {
    if (gfxtest::RgbNear(actual, expected, tolerance)) return testing::AssertionSuccess();
    // The message is at most 31 characters plus the terminator, so 64 bytes is enough.
    char text[64];
    std::snprintf(text, sizeof text, "0x%08X, expected 0x%08X", actual, expected);
    return testing::AssertionFailure() << text;
}

TEST_F(GlSceneTest, TexturedLitMeshWithTransparentAndFullAmbientNodes) {
    // Columns 0–15 are red and 16–31 are blue. boardLeft falls in the red half; boardRight and
    // underGlass fall in the blue half.
    SolidTexture("board.png", 32, 32, [](int32_t x, int32_t) { return x < 16 ? 0xFFFF0000u : 0xFF0000FFu; });
    SolidTexture("glass.png", 32, 32, [](int32_t, int32_t) { return 0xFF00FF00u; });
    SceneDesc desc;
    GroupDesc group;
    // Material 0 has no texture name. The "dull" and "glow" quads use it, and a fully lit one
    // reads back as white.
    group.materials.resize(3);
    group.materials[1].name = "board.png";
    group.materials[2].name = "glass.png";
    group.nodes.push_back(MeshNode("board", QuadMesh(-4, 0, 0, 2, 0), 1));
    // The "[T]" node's quad covers underGlass. Pass 0 shows the board there; once both passes are
    // drawn it shows the glass.
    group.nodes.push_back(MeshNode("glass[T]", QuadMesh(-1.5f, 0.5f, -0.5f, 1.5f, 1), 2));
    // Two white quads whose normals face away from the light: dark, unless lit by "[A]".
    MeshDesc away = QuadMesh(0.5f, -3, 2.5f, -1, 0);
    // Normals along the light direction get no diffuse, so "dull" reads near 0xFF222222, the
    // ambient.
    for (auto& n : away.normals) n = {0, 0, -1};
    group.nodes.push_back(MeshNode("dull", away, 0));
    // The same mesh moved by -4 along x. The check point glow = (-2.5, -2) is dull = (1.5, -2)
    // moved the same way, and with the "[A]" marker it reads white.
    group.nodes.push_back(MeshNode("glow[A]", away, 0, Translation(-4, 0, 0)));
    desc.groups.push_back(group);
    const int32_t handle = Load(desc);

    const Vector3 boardLeft(-3.5f, 1, 0), boardRight(-0.25f, 1, 0), underGlass(-1, 1, 0);
    const Vector3 dull(1.5f, -2, 0), glow(-2.5f, -2, 0), empty(3, 3, 0);
    gfxtest::Image opaque = Draw(handle, 0.0f, 0);
    EXPECT_TRUE(Near(At(opaque, boardLeft), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(opaque, boardRight), 0xFF0000FFu));
    EXPECT_TRUE(Near(At(opaque, underGlass), 0xFF0000FFu));  // the "[T]" node is not in pass 0
    // Tolerance 8 separates the dark ambient level from the lit white more tightly than the
    // default.
    EXPECT_TRUE(Near(At(opaque, dull), 0xFF222222u, 8));
    EXPECT_TRUE(Near(At(opaque, glow), 0xFFFFFFFFu, 8));
    // (3, 3) lies outside every quad, so it must be exactly the clear colour.
    EXPECT_TRUE(Near(At(opaque, empty), kBackground, 0));

    gfxtest::Image both = Draw(handle, 0.0f);
    EXPECT_TRUE(Near(At(both, underGlass), 0xFF00FF00u));
    EXPECT_TRUE(Near(At(both, boardRight), 0xFF0000FFu));
    // The ambient is back to the scene's after the "[A]" node.
    uint32_t ambient = 0;
    // Read after both passes, so it shows the state that drawing the "[A]" node left behind.
    device->GetRenderState(gfx::RenderState::Ambient, &ambient);
    EXPECT_EQ(ambient, 0x22222222u);
}

TEST_F(GlSceneTest, TwoGroupAnimationShowsTheSecondPoseAtTheEnd) {
    SolidTexture("paint.png", 32, 32, [](int32_t, int32_t) { return 0xFFFFFF00u; });
    SceneDesc desc;
    // Each group holds the same "mover" node with its own material list, once at x = -3 and once
    // at x = 3. The two groups act as the two animation poses.
    for (float x : {-3.0f, 3.0f}) {
        GroupDesc group;
        group.materials.resize(1);
        group.materials[0].name = "paint.png";
        group.nodes.push_back(MeshNode("mover", QuadMesh(-1, -1, 1, 1, 0), 0, Translation(x, 0, 0)));
        desc.groups.push_back(group);
    }
    const int32_t handle = Load(desc);
    const Vector3 left(-3, 0, 0), right(3, 0, 0);
    // At t = 0 only the first pose (x = -3) is drawn; at t = 1 only the second (x = 3). The side
    // not shown must be exactly the background.
    gfxtest::Image start = Draw(handle, 0.0f);
    EXPECT_TRUE(Near(At(start, left), 0xFFFFFF00u));
    EXPECT_TRUE(Near(At(start, right), kBackground, 0));
    gfxtest::Image end = Draw(handle, 1.0f);
    EXPECT_TRUE(Near(At(end, right), 0xFFFFFF00u));
    EXPECT_TRUE(Near(At(end, left), kBackground, 0));
}

TEST_F(GlSceneTest, LeftStaysLeftAndUpStaysUp) {
    SolidTexture("red.png", 32, 32, [](int32_t, int32_t) { return 0xFFFF0000u; });
    SolidTexture("green.png", 32, 32, [](int32_t, int32_t) { return 0xFF00FF00u; });
    SolidTexture("blue.png", 32, 32, [](int32_t, int32_t) { return 0xFF0000FFu; });
    SceneDesc desc;
    GroupDesc group;
    group.materials.resize(3);
    group.materials[0].name = "red.png";
    group.materials[1].name = "green.png";
    group.materials[2].name = "blue.png";
    // Seen from +z with y up: +x is to the right, +y is up.
    group.nodes.push_back(MeshNode("right", QuadMesh(-0.5f, -0.5f, 0.5f, 0.5f, 0), 0, Translation(3, 0, 0)));
    group.nodes.push_back(MeshNode("up", QuadMesh(-0.5f, -0.5f, 0.5f, 0.5f, 0), 1, Translation(0, 2.5f, 0)));
    group.nodes.push_back(MeshNode("left", QuadMesh(-0.5f, -0.5f, 0.5f, 0.5f, 0), 2, Translation(-3, 0, 0)));
    desc.groups.push_back(group);
    const int32_t handle = Load(desc);
    gfxtest::Image image = Draw(handle, 0.0f);

    // Finds the centroid of all pixels within 40 of the colour. It needs more than 50 such pixels
    // and gives -1 for a colour it does not find.
    auto find = [&](uint32_t colour) {
        int64_t sx = 0, sy = 0, n = 0;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                if (gfxtest::RgbNear(image.At(x, y), colour, 40)) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        }
        EXPECT_GT(n, 50) << std::hex << colour;
        return std::pair<double, double>{n ? double(sx) / n : -1, n ? double(sy) / n : -1};
    };
    const auto red = find(0xFFFF0000u);
    const auto green = find(0xFF00FF00u);
    const auto blue = find(0xFF0000FFu);
    // With a width of 320 and a height of 240, red's centroid must be past x = 192 and blue's
    // before x = 128. Green's must be above row 96 and within 3 pixels of column 160.
    EXPECT_GT(red.first, kWidth * 0.6);   // right of the centre
    EXPECT_LT(blue.first, kWidth * 0.4);  // left of the centre
    EXPECT_LT(green.second, kHeight * 0.4);  // above the centre (rows run downwards)
    EXPECT_NEAR(green.first, kWidth / 2.0, 3.0);
    // The camera's own projection agrees with what the device drew.
    for (const auto& [point, colour] : {std::pair{Vector3(3, 0, 0), 0xFFFF0000u}, std::pair{Vector3(0, 2.5f, 0), 0xFF00FF00u},
                                        std::pair{Vector3(-3, 0, 0), 0xFF0000FFu}}) {
        // Samples at the projected centre of each quad, so this fails if ProjectToScreen and the
        // device disagree on direction or scale.
        EXPECT_TRUE(Near(At(image, point), colour));
    }
    // And a picking ray through the red quad's pixel hits the red node.
    const auto [px, py] = PixelOf(Vector3(3, 0, 0));
    Vector3 direction, origin;
    g_Application->GetCamera().ComputePickRay(static_cast<int32_t>(px), static_cast<int32_t>(py), &direction, &origin);
    SceneFrame* root = g_Application->GetSceneLoader().GetScene(handle);
    // The same best value is passed to both calls.
    float best = -1.0f;
    EXPECT_EQ(root->FindByName("right")->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0,
                                                           &best),
              1);
    EXPECT_EQ(root->FindByName("left")->IntersectRayBounds(&origin, &direction, &g_Application->GetIdentityMatrix(), 0,
                                                          &best),
              0);
}

}  // namespace
