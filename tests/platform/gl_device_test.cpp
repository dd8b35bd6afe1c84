// Pixel tests of the OpenGL device: each draws through the device and reads the back buffer.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "gfx_test_support.h"
#include "platform/clock.h"
#include "platform/gl_device.h"
#include "platform/present_area.h"

using namespace gfx;
using namespace gfxtest;

namespace {

// A 400x300 back buffer in a window of the same size is presented 1:1. It also gives the 4:3
// aspect Set3DStates projects with, and the centre pixel (200, 150) that the 3D tests sample
// around.
constexpr uint32_t kWidth = 400;
constexpr uint32_t kHeight = 300;

class GlDeviceTest : public ::testing::Test {
protected:
    // The window and device match in size, and the device is a windowed HAL GL device with a D32
    // depth buffer. A fatal failure in SetUp makes gtest skip the test body.
    void SetUp() override {
        window = std::make_unique<TestWindow>(static_cast<int>(kWidth), static_cast<int>(kHeight));
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(CreateGl(window->get(), WindowedParams(kWidth, kHeight), &device), kOk);
        ASSERT_NE(device, nullptr);
    }

    // Release runs in dependency order: the buffers the device made go first, then the device,
    // then the window it draws into.
    void TearDown() override {
        buffers.clear();
        device.reset();
        window.reset();
    }

    // The states of the game's 2D alpha-blending preset.
    void Set2DStates(bool blend = false) {
        // Stage 0 multiplies the vertex colour (current) by the texture in both colour and alpha.
        // So a textured white quad shows its texels, and a quad with no texture bound shows its
        // vertex colour. Blending stays off unless asked for, but the source-over factors are
        // always set, so enabling it needs no other state.
        Device& d = *device;
        d.SetRenderState(RenderState::Lighting, 0);
        d.SetRenderState(RenderState::ZEnable, kZFalse);
        d.SetRenderState(RenderState::ZWriteEnable, 0);
        d.SetRenderState(RenderState::CullMode, kCullNone);
        d.SetRenderState(RenderState::AlphaBlendEnable, blend ? 1 : 0);
        d.SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
        d.SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
        d.SetTextureStageState(0, StageState::ColorOp, kTopModulate);
        d.SetTextureStageState(0, StageState::ColorArg1, kTaCurrent);
        d.SetTextureStageState(0, StageState::ColorArg2, kTaTexture);
        d.SetTextureStageState(0, StageState::AlphaOp, kTopModulate);
        d.SetTextureStageState(0, StageState::AlphaArg1, kTaCurrent);
        d.SetTextureStageState(0, StageState::AlphaArg2, kTaTexture);
        d.SetTextureStageState(0, StageState::MagFilter, kFilterLinear);
        d.SetTextureStageState(0, StageState::MinFilter, kFilterLinear);
        // Clamping keeps linear filtering at a quad's edge from pulling in texels from the
        // opposite side.
        d.SetTextureStageState(0, StageState::AddressU, kAddressClamp);
        d.SetTextureStageState(0, StageState::AddressV, kAddressClamp);
    }

    // Creates a managed, write-only buffer, locks it with offset and size 0, copies `bytes` bytes
    // in and unlocks. buffers owns the result, so the returned raw pointer stays valid until
    // TearDown or an explicit buffers.clear().
    VertexBuffer* MakeBuffer(const void* data, uint32_t bytes, uint32_t fvf) {
        std::unique_ptr<VertexBuffer> vb;
        EXPECT_EQ(device->CreateVertexBuffer(bytes, kUsageWriteOnly, fvf, Pool::Managed, &vb), kOk);
        uint8_t* p = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &p, 0), kOk);
        std::memcpy(p, data, bytes);
        EXPECT_EQ(vb->Unlock(), kOk);
        buffers.push_back(std::move(vb));
        return buffers.back().get();
    }

    // A screen quad from (x0, y0) to (x1, y1) as the game builds it: top-left, bottom-left,
    // top-right, bottom-right as a strip.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t color, float z = 10.0f, float u0 = 0,
                  float v0 = 0, float u1 = 1, float v1 = 1) {
        // rhw 1 puts the positions in window pixels. With edges half a pixel short of pixel
        // centres, a quad from 9.5 to 109.5 covers columns 10 through 109 and nothing else.
        const ScreenVertex v[4] = {{x0, y0, z, 1, color, u0, v0},
                                   {x0, y1, z, 1, color, u0, v1},
                                   {x1, y0, z, 1, color, u1, v0},
                                   {x1, y1, z, 1, color, u1, v1}};
        VertexBuffer* vb = MakeBuffer(v, sizeof v, kFvfScreen);
        device->SetVertexShader(kFvfScreen);
        device->SetStreamSource(0, vb, sizeof(ScreenVertex));
        // Two strip triangles over the four vertices make the quad. A failed ASSERT here returns
        // only from this helper, so the calling test still goes on.
        ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kOk);
    }

    // Asks for `levels` mip levels, then fills every level the texture reports. Each level is
    // sized from its own description, and texel(level, x, y) supplies each value. On a failed
    // create it returns null after the expectation records the failure.
    std::unique_ptr<Texture> MakeTexture(uint32_t w, uint32_t h, Format format, uint32_t levels,
                                         const std::function<uint32_t(uint32_t level, uint32_t x, uint32_t y)>& texel) {
        std::unique_ptr<Texture> texture;
        EXPECT_EQ(device->CreateTexture(w, h, levels, 0, format, Pool::Managed, &texture), kOk);
        if (!texture) return texture;
        for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
            SurfaceDesc desc;
            texture->GetLevelDesc(level, &desc);
            LockedRect locked;
            EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), kOk);
            // Only the first FormatBytes(format) bytes of each 32-bit value's storage are copied.
            // On a little-endian host those are its low-order bytes, so a 16-bit format takes the
            // low 16 bits of the value.
            const uint32_t bpp = FormatBytes(format);
            for (uint32_t y = 0; y < desc.height; ++y) {
                // Rows start at multiples of the lock's pitch, which may exceed width times bytes
                // per texel, so each row is addressed from the locked base.
                auto* row = static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
                for (uint32_t x = 0; x < desc.width; ++x) {
                    const uint32_t value = texel(level, x, y);
                    std::memcpy(row + static_cast<size_t>(x) * bpp, &value, bpp);
                }
            }
            EXPECT_EQ(texture->UnlockRect(level), kOk);
        }
        return texture;
    }

    // The camera sits 5 units out on +z, looks at the origin with y up, has a 60° vertical field
    // of view over 400/300, and spans depth 1 to 20. At z = 0 one world unit is 150 / (5 × tan
    // 30°) ≈ 52 pixels, so the 1.5-unit triangles reach about 78 pixels from the centre. Ambient 0
    // with a white material leaves all lit colour to the lights, and clockwise culling keeps
    // counter-clockwise triangles.
    void Set3DStates() {
        Device& d = *device;
        d.SetRenderState(RenderState::Lighting, 1);
        d.SetRenderState(RenderState::ZEnable, kZTrue);
        d.SetRenderState(RenderState::ZWriteEnable, 1);
        d.SetRenderState(RenderState::ZFunc, kCmpLessEqual);
        d.SetRenderState(RenderState::CullMode, kCullCw);
        d.SetRenderState(RenderState::Ambient, 0);
        d.SetTransform(TransformType::World, Matrix::Identity());
        d.SetTransform(TransformType::View, LookAtRH({0, 0, 5}, {0, 0, 0}, {0, 1, 0}));
        d.SetTransform(TransformType::Projection,
                       PerspectiveFovRH(60.0f * 3.14159265f / 180.0f, float(kWidth) / float(kHeight), 1.0f, 20.0f));
        Material m;
        m.diffuse = {1, 1, 1, 1};
        m.ambient = {1, 1, 1, 1};
        d.SetMaterial(m);
        d.SetTextureStageState(0, StageState::ColorOp, kTopModulate);
        d.SetTextureStageState(0, StageState::ColorArg1, kTaTexture);
        d.SetTextureStageState(0, StageState::ColorArg2, kTaCurrent);
    }

    // Draws one triangle from a fresh managed buffer in the lit, textured vertex format.
    void DrawLitTriangle(const LitVertex (&v)[3]) {
        VertexBuffer* vb = MakeBuffer(v, sizeof v, kFvfLitTextured);
        device->SetVertexShader(kFvfLitTextured);
        device->SetStreamSource(0, vb, sizeof(LitVertex));
        ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kOk);
    }

    // Owned by the fixture so SetUp can assert on it and tests can replace it or add a second
    // window.
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Device> device;
    // Keeps every vertex buffer made through MakeBuffer alive until TearDown or a test clears it
    // before releasing the device.
    std::vector<std::unique_ptr<VertexBuffer>> buffers;
};

// The quad covers 100 columns by 50 rows. Scanning the larger 140x100 region counts every pixel
// that is missing inside, or stray outside, even by one row or column.
TEST_F(GlDeviceTest, ScreenQuadWithHalfPixelShiftCoversExactlyItsPixels) {
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0), kOk);
    ASSERT_EQ(device->BeginScene(), kOk);
    Set2DStates();
    DrawQuad(9.5f, 19.5f, 109.5f, 69.5f, 0xFFFFFFFF);
    ASSERT_EQ(device->EndScene(), kOk);
    const Image image = ReadBack(*device);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    int wrong = 0;
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < 140; ++x) {
            const bool inside = x >= 10 && x <= 109 && y >= 20 && y <= 69;
            const uint32_t expected = inside ? 0xFFFFFF : 0x000000;
            if ((image.At(x, y) & 0xFFFFFF) != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The back buffer reads as opaque ARGB whatever alpha its X8R8G8B8 pixels were given, every row
// in place (rows of two colours tell a row copied to the wrong place).
TEST_F(GlDeviceTest, BackBufferReadsAsOpaqueArgbRowByRow) {
    // The clear colour has alpha 0, yet every pixel must read back with alpha 0xFF. The quads'
    // vertex alpha is 0x40 with blending off, so their colours replace the background unchanged.
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0x00123456, 1.0f, 0), kOk);
    ASSERT_EQ(device->BeginScene(), kOk);
    Set2DStates();
    // A one-row quad across the whole width at y 100, and below it a one-column quad down the
    // whole height at x 7. The later column wins where they cross, so the expectation tests x == 7
    // first.
    DrawQuad(0.0f - 0.5f, 100.0f - 0.5f, static_cast<float>(kWidth) - 0.5f, 101.0f - 0.5f, 0x40A0B0C0);
    DrawQuad(7.0f - 0.5f, 0.0f - 0.5f, 8.0f - 0.5f, static_cast<float>(kHeight) - 0.5f, 0x40102030);
    ASSERT_EQ(device->EndScene(), kOk);
    const Image image = ReadBack(*device);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    int wrong = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t expected = x == 7 ? 0xFF102030u : y == 100 ? 0xFFA0B0C0u : 0xFF123456u;
            if (image.At(x, y) != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "at 0,0: " << std::hex << image.At(0, 0) << ", at 7,100: " << image.At(7, 100);
}

TEST_F(GlDeviceTest, TexturedQuadSamplesTexelCentresSoACheckerReproducesItself) {
    // Sixteen distinct colours on a 4x4 texture, drawn 1:1 with linear filtering.
    auto colour = [](uint32_t x, uint32_t y) { return 0xFF000000u | ((x * 60 + 10) << 16) | ((y * 60 + 10) << 8) | ((x + y) * 20); };
    auto texture = MakeTexture(4, 4, Format::A8R8G8B8, 1, [&](uint32_t, uint32_t x, uint32_t y) { return colour(x, y); });
    ASSERT_NE(texture, nullptr);
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    device->SetTexture(0, texture.get());
    // Drawn 1:1 at (20, 30), each pixel centre lands on a texel centre, where linear filtering
    // returns that texel alone. A half-texel offset would blend neighbours and miss the exact
    // match.
    DrawQuad(20 - 0.5f, 30 - 0.5f, 24 - 0.5f, 34 - 0.5f, 0xFFFFFFFF);
    device->EndScene();
    const Image image = ReadBack(*device);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(image.At(20 + x, 30 + y) & 0xFFFFFF, colour(x, y) & 0xFFFFFF) << x << "," << y;
        }
    }
    // Column 19 lies just left of the quad and (24, 33) just right of it; both must stay clear
    // black.
    EXPECT_EQ(image.At(19, 30) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.At(24, 33) & 0xFFFFFF, 0u);
}

struct BlendCase {
    const char* name;
    uint32_t destBlend;
    uint32_t background;
    uint32_t source;
    uint32_t expected;
};

// Reuses GlDeviceTest's window, device and helpers, with one BlendCase per instantiation.
class GlBlendTest : public GlDeviceTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(GlBlendTest, BlendGivesExpectedBytes) {
    const BlendCase& c = GetParam();
    device->Clear(0, nullptr, kClearTarget, c.background, 1.0f, 0);
    device->BeginScene();
    Set2DStates(true);
    // Set2DStates(true) turns on blending with source factor SrcAlpha, and only the destination
    // factor changes per case. With a = 128/255: AlphaOverGrey red = 0xC0 × 0.502 + 0x40 × 0.498 ≈
    // 96.4 + 31.9 = 0x80. AdditiveSaturates = 0xC0 + 0xFF × 0.502 = 192 + 128 = 320, clamped to
    // 0xFF.
    device->SetRenderState(RenderState::DestBlend, c.destBlend);
    DrawQuad(-0.5f, -0.5f, 31.5f, 31.5f, c.source);
    device->EndScene();
    const Image image = ReadBack(*device);
    // Tolerance 1 absorbs rounding in the blend unit.
    EXPECT_TRUE(RgbNear(image.At(10, 10), c.expected, 1)) << std::hex << image.At(10, 10) << " vs " << c.expected;
}

// Source 0x80 alpha: a = 128/255.
INSTANTIATE_TEST_SUITE_P(Blends, GlBlendTest,
                         ::testing::Values(
                             // src * a + dst * (1 - a)
                             BlendCase{"AlphaOverBlue", kBlendInvSrcAlpha, 0xFF0000FF, 0x80FF0000, 0xFF80007F},
                             BlendCase{"AlphaOverGrey", kBlendInvSrcAlpha, 0xFF404040, 0x80C08020, 0xFF806030},
                             // dst + src * a, saturating
                             BlendCase{"AdditiveOverGrey", kBlendOne, 0xFF404040, 0x80C08020, 0xFFA08050},
                             BlendCase{"AdditiveSaturates", kBlendOne, 0xFFC0C0C0, 0x80FFFFFF, 0xFFFFFFFF}),
                         [](const ::testing::TestParamInfo<BlendCase>& info) { return info.param.name; });

TEST_F(GlDeviceTest, ScreenQuadAtDepthTenIsNotClipped) {
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    // Depth testing is still off from Set2DStates, so this quad at z 10, outside the 0..1 range,
    // must not be clipped away.
    DrawQuad(9.5f, 9.5f, 19.5f, 19.5f, 0xFF00FF00, 10.0f);
    // With depth testing on, z 10 tests as the far plane and still draws on a cleared buffer.
    device->SetRenderState(RenderState::ZEnable, kZTrue);
    device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);
    DrawQuad(29.5f, 9.5f, 39.5f, 19.5f, 0xFF0000FF, 10.0f);
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(15, 15) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image.At(35, 15) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GlDeviceTest, LitTexturedTriangleFacesAndShadesAsTheGameExpects) {
    // A uniform texture colour; the triangle lies in z = 0 facing the eye at +z. Its vertices run
    // counter-clockwise on screen, so clockwise culling keeps it. It covers the quarter right of
    // and above the screen centre.
    auto texture = MakeTexture(8, 8, Format::A8R8G8B8, 1, [](uint32_t, uint32_t, uint32_t) { return 0xFF80C040u; });
    // The vertices sit at (0,0), (1.5,0) and (0,1.5), with normal +z and u, v following x, y. The
    // 1.5-unit legs reach about 78 pixels, so (cx+15, cy−15) lies inside while points below the
    // centre lie outside.
    const LitVertex front[3] = {{0, 0, 0, 0, 0, 1, 0, 0}, {1.5f, 0, 0, 0, 0, 1, 1, 0}, {0, 1.5f, 0, 0, 0, 1, 0, 1}};
    const uint32_t cx = kWidth / 2;
    const uint32_t cy = kHeight / 2;

    struct Case {
        Vec3 direction;
        uint32_t expected;
    };
    // A light travelling from the eye into the scene lights the face fully; one travelling the
    // other way leaves it black.
    for (const Case& c : {Case{{0, 0, -1}, 0x80C040u}, Case{{0, 0, 1}, 0x000000u}}) {
        // Clearing to grey 0x202020 keeps an unlit triangle (black) apart from the background.
        device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF202020, 1.0f, 0);
        device->BeginScene();
        Set3DStates();
        Light light;
        light.type = LightType::Directional;
        light.diffuse = {1, 1, 1, 1};
        light.direction = c.direction;
        device->SetLight(0, light);
        device->LightEnable(0, true);
        device->SetTexture(0, texture.get());
        DrawLitTriangle(front);
        device->EndScene();
        const Image image = ReadBack(*device);
        // Tolerance 2 allows for rounding in per-vertex lighting and modulation.
        EXPECT_TRUE(RgbNear(image.At(cx + 15, cy - 15), c.expected, 2)) << std::hex << image.At(cx + 15, cy - 15);
        // Left of and below the centre stays the clear colour: x runs right and y up.
        EXPECT_EQ(image.At(cx - 15, cy + 15) & 0xFFFFFF, 0x202020u);
        EXPECT_EQ(image.At(cx + 15, cy + 15) & 0xFFFFFF, 0x202020u);
    }
}

TEST_F(GlDeviceTest, ClockwiseCullingRemovesTheBackFace) {
    // The same triangle with its last two vertices swapped, so it winds clockwise on screen.
    const LitVertex back[3] = {{0, 0, 0, 0, 0, 1, 0, 0}, {0, 1.5f, 0, 0, 0, 1, 0, 1}, {1.5f, 0, 0, 0, 0, 1, 1, 0}};
    for (uint32_t cull : {kCullCw, kCullNone}) {
        device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF202020, 1.0f, 0);
        device->BeginScene();
        Set3DStates();
        // With lighting off and no texture bound, the triangle comes out white, so the checks can
        // tell drawn from culled.
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetRenderState(RenderState::CullMode, cull);
        DrawLitTriangle(back);
        device->EndScene();
        const Image image = ReadBack(*device);
        // kCullCw removes the clockwise triangle and leaves the clear colour; kCullNone draws it
        // white.
        const uint32_t expected = cull == kCullCw ? 0x202020u : 0xFFFFFFu;
        EXPECT_EQ(image.At(kWidth / 2 + 15, kHeight / 2 - 15) & 0xFFFFFF, expected) << "cull " << cull;
    }
}

TEST_F(GlDeviceTest, AmbientRenderStateLightsWithoutLights) {
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set3DStates();
    // No light is enabled, so colour comes from ambient times the white material ambient: 0x406080
    // × (1, 1, 1) = 0x406080, with tolerance 1 for rounding.
    device->SetRenderState(RenderState::Ambient, 0xFF406080);
    const LitVertex front[3] = {{0, 0, 0, 0, 0, 1, 0, 0}, {1.5f, 0, 0, 0, 0, 1, 1, 0}, {0, 1.5f, 0, 0, 0, 1, 0, 1}};
    // No texture on stage 0: the stage modulates by white.
    DrawLitTriangle(front);
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_TRUE(RgbNear(image.At(kWidth / 2 + 15, kHeight / 2 - 15), 0x406080, 1))
        << std::hex << image.At(kWidth / 2 + 15, kHeight / 2 - 15);
}

TEST_F(GlDeviceTest, AlphaTestWithoutReferencePassesEverythingAndWritesDepth) {
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    // Alpha testing is enabled without setting a reference value or comparison.
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    device->SetRenderState(RenderState::ZEnable, kZTrue);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);
    // Fully transparent vertex colour: still drawn, still writes depth 0.2.
    DrawQuad(9.5f, 9.5f, 29.5f, 29.5f, 0x00FF0000, 0.2f);
    // A quad behind it is hidden where the first one wrote depth.
    DrawQuad(19.5f, 9.5f, 39.5f, 29.5f, 0xFF00FF00, 0.5f);
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(15, 15) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.At(25, 15) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.At(35, 15) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(GlDeviceTest, ScreenOverlayAtDepthOneWithGreaterCoversOnlyDrawnScene) {
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    device->SetRenderState(RenderState::ZEnable, kZTrue);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);
    // This quad writes depth 0.5 over pixels 10..19; the rest of the buffer keeps the cleared 1.0.
    DrawQuad(9.5f, 9.5f, 19.5f, 19.5f, 0xFF0000FF, 0.5f);
    device->SetRenderState(RenderState::ZFunc, kCmpGreater);
    // Greater passes only where the stored depth is below 1.0, meaning where the scene drew. At
    // (30, 30) the stored depth is 1.0 and 1.0 > 1.0 fails, so the pixel stays black.
    DrawQuad(-0.5f, -0.5f, 39.5f, 39.5f, 0xFFFFFFFF, 1.0f);
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(15, 15) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.At(30, 30) & 0xFFFFFF, 0x000000u);
}

TEST_F(GlDeviceTest, MipLevelsOnlyWhereTheTextureHasThem) {
    // Level 0 red, level 1 green: drawn at half size with point mip filtering, level 1 shows.
    auto mipped = MakeTexture(16, 16, Format::A8R8G8B8, 2,
                              [](uint32_t level, uint32_t, uint32_t) { return level == 0 ? 0xFFFF0000u : 0xFF00FF00u; });
    ASSERT_EQ(mipped->GetLevelCount(), 2u);
    // A single-level texture sampled with a mip filter still draws its only level.
    auto single = MakeTexture(16, 16, Format::X8R8G8B8, 1, [](uint32_t, uint32_t, uint32_t) { return 0x000000FFu; });
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    // Set2DStates leaves the mip filter alone, so point mip filtering is set here for both
    // textures.
    device->SetTextureStageState(0, StageState::MipFilter, kFilterPoint);
    device->SetTexture(0, mipped.get());
    // A 16x16 texture drawn into 8x8 pixels shrinks 2:1, which selects level 1 (green) under point
    // mip filtering.
    DrawQuad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFF);
    device->SetTexture(0, single.get());
    // This is a single-level X8R8G8B8 texture whose unused top byte is 0. The test expects it
    // still to read as blue.
    DrawQuad(19.5f, -0.5f, 27.5f, 7.5f, 0xFFFFFFFF);
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(4, 4) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image.At(24, 4) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GlDeviceTest, ClampAndWrapAddressing) {
    // Left half black, right half white; u from -1 to 2.
    auto texture = MakeTexture(2, 1, Format::A8R8G8B8, 1,
                               [](uint32_t, uint32_t x, uint32_t) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; });
    device->Clear(0, nullptr, kClearTarget, 0xFF808080, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    // Point filtering makes each pixel take exactly one of the two texels, so clamp and wrap
    // differ only in which texel that is.
    device->SetTextureStageState(0, StageState::MagFilter, kFilterPoint);
    device->SetTextureStageState(0, StageState::MinFilter, kFilterPoint);
    device->SetTexture(0, texture.get());
    // 60 pixels span u from −1 to 2, 20 per unit, so pixel x samples u = −1 + (x + 0.5) / 20. Thus
    // x 5 → −0.725, x 15 → −0.225, x 55 → 1.775, which clamp to 0, 0 and 1: black, black, white.
    DrawQuad(-0.5f, -0.5f, 59.5f, 9.5f, 0xFFFFFFFF, 10.0f, -1, 0, 2, 1);  // clamp
    device->SetTextureStageState(0, StageState::AddressU, kAddressWrap);
    // With wrapping, x 45 → 1.275 keeps its fraction 0.275 (the left, black texel), and x 15 →
    // −0.225 becomes 0.775 (the right, white texel).
    DrawQuad(-0.5f, 19.5f, 59.5f, 29.5f, 0xFFFFFFFF, 10.0f, -1, 0, 2, 1);  // wrap
    device->EndScene();
    const Image image = ReadBack(*device);
    // 20 pixels per unit of u. Clamp: u < 0 black, u > 1 white.
    EXPECT_EQ(image.At(5, 5) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(image.At(15, 5) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(image.At(55, 5) & 0xFFFFFF, 0xFFFFFFu);
    // Wrap: u in -1..-0.5 repeats the left texel, -0.5..0 the right one.
    EXPECT_EQ(image.At(5, 25) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(image.At(15, 25) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.At(45, 25) & 0xFFFFFF, 0x000000u);
}

TEST_F(GlDeviceTest, SixteenBitTexturesAreConvertedOnUpload) {
    struct Case {
        Format format;
        uint32_t texel;
        uint32_t expected;
    };
    const Case cases[] = {
        {Format::R5G6B5, 0xF800, 0xFF0000},    // red
        {Format::A1R5G5B5, 0x83E0, 0x00FF00},  // opaque green
        {Format::A4R4G4B4, 0xF00F, 0x0000FF},  // opaque blue
        {Format::X8R8G8B8, 0x00123456, 0x123456},
    };
    // R5G6B5 0xF800 sets all five red bits. A1R5G5B5 0x83E0 sets the alpha bit and all green bits,
    // and A4R4G4B4 0xF00F sets alpha and blue. Each must widen to a full 8-bit channel.
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    // Holds each texture until after EndScene and read-back, so none is released while its quad is
    // still part of the scene.
    std::vector<std::unique_ptr<Texture>> textures;
    float x = -0.5f;
    for (const Case& c : cases) {
        // The lambda reads c only while MakeTexture runs in this iteration, so capturing by
        // reference is enough.
        textures.push_back(MakeTexture(4, 4, c.format, 1, [&](uint32_t, uint32_t, uint32_t) { return c.texel; }));
        device->SetTexture(0, textures.back().get());
        // Quad i spans x −0.5 + 10i to 7.5 + 10i, eight pixels of one uniform colour, sampled at
        // 10i + 4.
        DrawQuad(x, -0.5f, x + 8, 7.5f, 0xFFFFFFFF);
        x += 10;
    }
    device->EndScene();
    const Image image = ReadBack(*device);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(image.At(static_cast<uint32_t>(i * 10 + 4), 4) & 0xFFFFFF, cases[i].expected) << i;
    }
}

TEST_F(GlDeviceTest, RenderToTextureKeepsTheTopRowAtVZero) {
    std::unique_ptr<Texture> target;
    ASSERT_EQ(device->CreateTexture(256, 256, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &target), kOk);
    Surface* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), kOk);
    Surface* back = nullptr;
    Surface* depth = nullptr;
    // The back buffer and its depth surface are fetched before switching targets so the second
    // pass can draw on screen again.
    ASSERT_EQ(device->GetRenderTarget(&back), kOk);
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), kOk);

    // The 256x256 target borrows the back buffer's depth surface for its 3D triangle.
    ASSERT_EQ(device->SetRenderTarget(level, depth), kOk);
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFFFF0000, 1.0f, 0), kOk);
    device->BeginScene();
    Set2DStates();
    // Covers texture rows 0..15. The second pass must then show them at the top of the screen,
    // with v 0 up.
    DrawQuad(-0.5f, -0.5f, 255.5f, 15.5f, 0xFF00FF00);  // the top 16 rows green
    // A 3D triangle right of and above the centre of the target.
    Set3DStates();
    // Lighting off and no texture bound make the triangle white.
    device->SetRenderState(RenderState::Lighting, 0);
    // A square target takes aspect 1, and fov 1 radian keeps the triangle to one quarter of it.
    device->SetTransform(TransformType::Projection, PerspectiveFovRH(1.0f, 1.0f, 1.0f, 20.0f));
    const LitVertex front[3] = {{0, 0, 0, 0, 0, 1, 0, 0}, {1.5f, 0, 0, 0, 0, 1, 1, 0}, {0, 1.5f, 0, 0, 0, 1, 0, 1}};
    DrawLitTriangle(front);
    device->EndScene();

    ASSERT_EQ(device->SetRenderTarget(back, depth), kOk);
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    device->SetTexture(0, target.get());
    // Draws the target 1:1 at the top left. (100, 5) falls in the green rows and (100, 200) in the
    // red clear, while (138, 118) hits the triangle right of and above the target's centre (128,
    // 128) and its mirror (118, 138) misses it.
    DrawQuad(-0.5f, -0.5f, 255.5f, 255.5f, 0xFFFFFFFF);
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(100, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image.At(100, 200) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.At(128 + 10, 128 - 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.At(128 - 10, 128 + 10) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(GlDeviceTest, RenderTargetRectanglesCopiedIntoATexturesCpuCopyLandAtTheirPoints) {
    std::unique_ptr<Surface> target;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, Format::X8R8G8B8, 0, false, &target), kOk);
    std::unique_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::X8R8G8B8, Pool::Managed, &texture), kOk);
    Surface* back = nullptr;
    device->GetRenderTarget(&back);
    // Switches to the 16x16 target with no depth surface; Set2DStates has depth testing off
    // anyway.
    ASSERT_EQ(device->SetRenderTarget(target.get(), nullptr), kOk);
    device->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    // The target is blue everywhere except rows 0 and 1.
    DrawQuad(-0.5f, -0.5f, 15.5f, 1.5f, 0xFFFFFF00);  // the top two rows yellow
    device->EndScene();
    ASSERT_EQ(device->SetRenderTarget(back, nullptr), kOk);
    Surface* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // Rows 1..3 of columns 3..6 to (1, 2), and one texel of row 0 to (7, 7).
    const Rect rects[2] = {{3, 1, 7, 4}, {0, 0, 1, 1}};
    const Point points[2] = {{1, 2}, {7, 7}};
    ASSERT_EQ(device->CopyRects(target.get(), rects, 2, level, points), kOk);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    // Addresses the locked level through its pitch, since rows may be padded beyond 8 texels.
    auto texel = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch)[x];
    };
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint32_t expected = 0;
            // Rect (3,1)–(7,4) is 4 columns by 3 rows, landing on columns 1..4, rows 2..4. Source
            // row 1 is yellow and lands on row 2, while source rows 2 and 3 are blue and land on
            // rows 3 and 4. Texels no rect reaches must read 0.
            if (x >= 1 && x < 5 && y >= 2 && y < 5) expected = y == 2 ? 0xFFFF00u : 0x0000FFu;
            // Source texel (0, 0) is in a yellow row.
            if (x == 7 && y == 7) expected = 0xFFFF00u;
            EXPECT_EQ(texel(x, y) & 0xFFFFFF, expected) << x << "," << y;
        }
    }
    texture->UnlockRect(0);
}

TEST_F(GlDeviceTest, RenderTargetSurfaceCopiedIntoTextureKeepsOrientation) {
    // The magnifier's way: draw into a render-target surface, copy it into a render-target
    // texture, draw the texture.
    std::unique_ptr<Surface> surface;
    ASSERT_EQ(device->CreateRenderTarget(256, 256, Format::X8R8G8B8, 0, false, &surface), kOk);
    std::unique_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(256, 256, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &texture), kOk);
    Surface* back = nullptr;
    Surface* depth = nullptr;
    device->GetRenderTarget(&back);
    device->GetDepthStencilSurface(&depth);
    ASSERT_EQ(device->SetRenderTarget(surface.get(), depth), kOk);
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FF, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    DrawQuad(-0.5f, -0.5f, 255.5f, 7.5f, 0xFFFFFF00);
    device->EndScene();
    ASSERT_EQ(device->SetRenderTarget(back, depth), kOk);
    Surface* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // Null rectangles with a count of 0 and null points copy the whole surface to the level's
    // origin.
    ASSERT_EQ(device->CopyRects(surface.get(), nullptr, 0, level, nullptr), kOk);
    // No Set2DStates for this scene: the states set in the first scene remain on the device.
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetTexture(0, texture.get());
    DrawQuad(-0.5f, -0.5f, 255.5f, 255.5f, 0xFFFFFFFF);
    device->EndScene();
    const Image image = ReadBack(*device);
    // (50, 3) lies in the eight yellow rows, so it shows whether the copy kept texture row 0 at
    // the top.
    EXPECT_EQ(image.At(50, 3) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(image.At(50, 100) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GlDeviceTest, IndexedDrawLeavesOutPrimitivesWithIndicesPastTheVertices) {
    const ScreenVertex v[4] = {{9.5f, 9.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                               {9.5f, 29.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                               {29.5f, 9.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                               {29.5f, 29.5f, 0, 1, 0xFFFFFFFF, 0, 0}};
    VertexBuffer* vb = MakeBuffer(v, sizeof v, kFvfScreen);
    std::unique_ptr<IndexBuffer> ib;
    ASSERT_EQ(device->CreateIndexBuffer(6 * sizeof(uint16_t), kUsageWriteOnly, Format::Index16, Pool::Managed, &ib),
              kOk);
    // Rewrites the same index buffer each call and redraws from scratch, so each image reflects
    // only that call's indices.
    auto drawWithLastIndex = [&](uint16_t last) {
        // The first triangle is always fine; the second ends at `last`.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, last};
        uint8_t* p = nullptr;
        EXPECT_EQ(ib->Lock(0, 0, &p, 0), kOk);
        std::memcpy(p, indices, sizeof indices);
        EXPECT_EQ(ib->Unlock(), kOk);
        device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        Set2DStates();
        device->SetVertexShader(kFvfScreen);
        device->SetStreamSource(0, vb, sizeof(ScreenVertex));
        device->SetIndices(ib.get(), 0);
        // The draw uses vertex range 0..3 (four vertices), start index 0 and two triangles. With
        // last = 9, the second triangle names a vertex outside that range.
        EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), kOk);
        device->EndScene();
        return ReadBack(*device);
    };
    // Both in range, then the same buffer rewritten to name vertex 9 of 4: each unlock makes the
    // device look at the indices again.
    const Image both = drawWithLastIndex(3);
    // (12, 12) lies above the diagonal from (29.5, 9.5) to (9.5, 29.5), in the first triangle.
    // (27, 27) lies below it, in the second.
    EXPECT_EQ(both.At(12, 12) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(both.At(27, 27) & 0xFFFFFF, 0xFFFFFFu);
    const Image first = drawWithLastIndex(9);
    EXPECT_EQ(first.At(12, 12) & 0xFFFFFF, 0xFFFFFFu);  // first triangle
    EXPECT_EQ(first.At(27, 27) & 0xFFFFFF, 0x000000u);  // second left out
}

TEST_F(GlDeviceTest, IndexedSceneDrawWith32BitIndicesAndBaseVertex) {
    // Two unlit coloured triangles in one buffer; the indices address the second through the
    // base vertex.
    const ColoredVertex v[6] = {{-3, -3, 0, 0xFFFF0000, 0, 0}, {-2, -3, 0, 0xFFFF0000, 0, 0}, {-3, -2, 0, 0xFFFF0000, 0, 0},
                                {0, 0, 0, 0xFF00FF00, 0, 0},   {1.5f, 0, 0, 0xFF00FF00, 0, 0}, {0, 1.5f, 0, 0xFF00FF00, 0, 0}};
    VertexBuffer* vb = MakeBuffer(v, sizeof v, kFvfColoredTextured);
    const uint32_t indices[3] = {0, 1, 2};
    std::unique_ptr<IndexBuffer> ib;
    ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, 0, Format::Index32, Pool::Managed, &ib), kOk);
    uint8_t* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set3DStates();
    // With lighting off, each ColoredVertex's own colour shows. With no texture bound, stage 0
    // modulates it by white.
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetVertexShader(kFvfColoredTextured);
    device->SetStreamSource(0, vb, sizeof(ColoredVertex));
    // A base vertex of 3 makes indices 0, 1, 2 address vertices 3, 4, 5, the green triangle at the
    // origin. Without it, the red triangle near (−3, −3) would be drawn left of and below the
    // centre, and the sampled pixel would stay black.
    device->SetIndices(ib.get(), 3);
    ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1), kOk);
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(kWidth / 2 + 15, kHeight / 2 - 15) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(GlDeviceTest, StateBlockRestoresEveryListedStateInShadowAndGl) {
    // The hooks expose the GL side of the device: forcing its shadow state out to GL and reading
    // GL's state back.
    GlDeviceHooks* hooks = GetGlDeviceHooks(device.get());
    ASSERT_NE(hooks, nullptr);
    auto texture = MakeTexture(4, 4, Format::A8R8G8B8, 1, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    auto texture1 = MakeTexture(4, 4, Format::A8R8G8B8, 1, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    struct RS {
        RenderState state;
        uint32_t first;
        uint32_t second;
    };
    // Each state's first value differs from its second, so a state the block fails to restore
    // shows up.
    const RS renderStates[] = {
        {RenderState::Lighting, 1, 0},
        {RenderState::Ambient, 0x22222222, 0x77777777},
        {RenderState::ZEnable, kZTrue, kZFalse},
        {RenderState::ZWriteEnable, 1, 0},
        {RenderState::ZFunc, kCmpLessEqual, kCmpGreater},
        {RenderState::AlphaBlendEnable, 0, 1},
        {RenderState::AlphaTestEnable, 0, 1},
        {RenderState::SrcBlend, kBlendOne, kBlendSrcAlpha},
        {RenderState::DestBlend, kBlendOne, kBlendInvSrcAlpha},
        {RenderState::CullMode, kCullCw, kCullNone},
        {RenderState::MultisampleAntialias, 1, 0},
    };
    struct SS {
        uint32_t stage;
        StageState state;
        uint32_t first;
        uint32_t second;
    };
    std::vector<SS> stageStates;
    // Thirteen stage states on each of stages 0 and 1 give 26 entries. TexCoordIndex starts at the
    // stage's own number.
    for (uint32_t stage : {0u, 1u}) {
        stageStates.push_back({stage, StageState::MagFilter, kFilterLinear, kFilterPoint});
        stageStates.push_back({stage, StageState::MinFilter, kFilterLinear, kFilterPoint});
        stageStates.push_back({stage, StageState::MipFilter, kFilterLinear, kFilterPoint});
        stageStates.push_back({stage, StageState::AddressU, kAddressWrap, kAddressClamp});
        stageStates.push_back({stage, StageState::AddressV, kAddressWrap, kAddressClamp});
        stageStates.push_back({stage, StageState::BorderColor, 0, 0xFF00FF00});
        stageStates.push_back({stage, StageState::ColorOp, kTopModulate, kTopSelectArg1});
        stageStates.push_back({stage, StageState::ColorArg1, kTaCurrent, kTaTexture});
        stageStates.push_back({stage, StageState::ColorArg2, kTaTexture, kTaCurrent});
        stageStates.push_back({stage, StageState::AlphaOp, kTopModulate, kTopSelectArg2});
        stageStates.push_back({stage, StageState::AlphaArg1, kTaCurrent, kTaTexture});
        stageStates.push_back({stage, StageState::AlphaArg2, kTaTexture, kTaCurrent});
        stageStates.push_back({stage, StageState::TexCoordIndex, stage, 0});
    }
    Light light0;
    light0.type = LightType::Directional;
    light0.diffuse = {1, 1, 1, 0};
    light0.direction = {-300, 300, -500};
    Light light1 = light0;
    light1.type = LightType::Point;
    light1.position = {1, 2, 3};
    light1.range = 40;
    light1.attenuation0 = 1;
    const Matrix world = LookAtRH({1, 2, 3}, {0, 0, 0}, {0, 1, 0});
    const Matrix view = LookAtRH({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    const Matrix projection = PerspectiveFovRH(1.0f, 1.33f, 1.0f, 20.0f);
    Material material;
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {0.5f, 0.5f, 0.5f, 1};

    device->SetVertexShader(kFvfLitTextured);
    for (const RS& r : renderStates) device->SetRenderState(r.state, r.first);
    for (const SS& s : stageStates) device->SetTextureStageState(s.stage, s.state, s.first);
    device->SetTexture(0, texture.get());
    device->SetTexture(1, texture1.get());
    device->SetTransform(TransformType::World, world);
    device->SetTransform(TransformType::View, view);
    device->SetTransform(TransformType::Projection, projection);
    device->SetMaterial(material);
    device->SetLight(0, light0);
    device->LightEnable(0, true);
    device->SetLight(1, light1);
    device->LightEnable(1, false);
    // Pushes the first values into GL, so the block is recorded from a device whose shadow state
    // and GL state agree.
    hooks->SyncGlState();
    uint32_t token = 0;
    // A token of 0 would mean no block was made.
    ASSERT_EQ(device->CreateStateBlock(StateBlockType::All, &token), kOk);
    ASSERT_NE(token, 0u);

    // Change everything, let the changes reach GL, then apply the block.
    for (const RS& r : renderStates) device->SetRenderState(r.state, r.second);
    for (const SS& s : stageStates) device->SetTextureStageState(s.stage, s.state, s.second);
    device->SetTexture(0, texture1.get());
    device->SetTexture(1, nullptr);
    device->SetTransform(TransformType::World, Matrix::Identity());
    device->SetTransform(TransformType::View, Matrix::Identity());
    device->SetTransform(TransformType::Projection, Matrix::Identity());
    device->SetMaterial(Material{});
    device->LightEnable(0, false);
    device->LightEnable(1, true);
    // GL now holds the second values, so ApplyStateBlock must change GL itself, not only the
    // shadow copy.
    hooks->SyncGlState();
    ASSERT_EQ(device->ApplyStateBlock(token), kOk);
    hooks->SyncGlState();
    const GlStateSnapshot gl = hooks->ReadGlState();
    EXPECT_EQ(gl.glError, 0u);

    for (const RS& r : renderStates) {
        uint32_t value = 0;
        device->GetRenderState(r.state, &value);
        EXPECT_EQ(value, r.first) << RenderStateName(r.state);
        // Every state is checked in the shadow copy. Only those the hooks can read from GL are
        // also checked there.
        if (hooks->CanReadRenderState(r.state)) {
            EXPECT_EQ(gl.renderStates[static_cast<uint32_t>(r.state)], r.first) << "GL " << RenderStateName(r.state);
        }
    }
    for (const SS& s : stageStates) {
        uint32_t value = 0;
        device->GetTextureStageState(s.stage, s.state, &value);
        EXPECT_EQ(value, s.first) << s.stage << " " << StageStateName(s.state);
        if (hooks->CanReadStageState(s.state)) {
            EXPECT_EQ(gl.stageStates[s.stage][static_cast<uint32_t>(s.state)], s.first)
                << "GL " << s.stage << " " << StageStateName(s.state);
        }
    }
    Texture* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture.get());
    device->GetTexture(1, &bound);
    // Stage 1 was set to null in between, so this shows the block restores a texture as well as
    // removing one.
    EXPECT_EQ(bound, texture1.get());
    Matrix m;
    device->GetTransform(TransformType::World, &m);
    // memcmp demands the exact bytes, so the restored world and projection must be bit-identical
    // to those recorded.
    EXPECT_EQ(std::memcmp(&m, &world, sizeof m), 0);
    device->GetTransform(TransformType::Projection, &m);
    EXPECT_EQ(std::memcmp(&m, &projection, sizeof m), 0);
    Material gotMaterial;
    device->GetMaterial(&gotMaterial);
    EXPECT_EQ(std::memcmp(&gotMaterial, &material, sizeof material), 0);
    int32_t enabled = -1;
    device->GetLightEnable(0, &enabled);
    EXPECT_EQ(enabled, 1);
    device->GetLightEnable(1, &enabled);
    EXPECT_EQ(enabled, 0);
    // GL's own light switches must match the restored enable flags, not only the device's shadow
    // values.
    EXPECT_EQ(gl.lightEnabled[0], 1);
    EXPECT_EQ(gl.lightEnabled[1], 0);
    // GL's model-view is view times world for row vectors.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float expected = 0;
            // Element (r, c) is the sum over k of world[r][k] × view[k][c]. This checks the view
            // transform, which is never read back directly, along with the product order.
            for (int k = 0; k < 4; ++k) expected += world.m[r][k] * view.m[k][c];
            EXPECT_NEAR(gl.modelView.m[r][c], expected, 1e-4f) << r << "," << c;
        }
    }
}

TEST_F(GlDeviceTest, LostAndNeedsResetCanBeForcedAndResetRecovers) {
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    // ForceCondition puts the device into the lost state without any real loss of the display.
    device->ForceCondition(DeviceCondition::Lost);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceLost);
    // Present must report the loss too, not only TestCooperativeLevel.
    EXPECT_EQ(device->Present(), kErrDeviceLost);
    device->ForceCondition(DeviceCondition::NeedsReset);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceNotReset);

    // Reset refuses while a default-pool resource lives.
    std::unique_ptr<Texture> target;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &target), kOk);
    PresentParameters pp = WindowedParams(200, 100);
    pp.deviceWindow = window->get();
    // The pool-default render-target texture still lives, so Reset refuses. Once it is released,
    // the same parameters succeed.
    EXPECT_EQ(device->Reset(pp), kErrInvalidCall);
    target.reset();
    ASSERT_EQ(device->Reset(pp), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);

    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    DrawQuad(9.5f, 9.5f, 19.5f, 19.5f, 0xFF00FFFF);
    device->EndScene();
    EXPECT_EQ(device->Present(), kOk);
    const Image image = ReadBack(*device);
    // The back buffer now has the Reset size of 200x100, not the fixture's 400x300.
    EXPECT_EQ(image.width, 200u);
    EXPECT_EQ(image.height, 100u);
    EXPECT_EQ(image.At(15, 15) & 0xFFFFFF, 0x00FFFFu);
}

TEST_F(GlDeviceTest, RecreatedDeviceOnTheSameWindowDraws) {
    auto texture = MakeTexture(4, 4, Format::A8R8G8B8, 1, [](uint32_t, uint32_t, uint32_t) { return 0xFFFF00FFu; });
    buffers.clear();
    // The texture is released from its device, yet its CPU copy, checked below, still holds the
    // 0xFFFF00FF it was filled with.
    device.reset();  // the texture outlives its device
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    EXPECT_EQ(*static_cast<uint32_t*>(locked.bits), 0xFFFF00FFu);
    EXPECT_EQ(texture->UnlockRect(0), kOk);
    // Two rounds show that a device can be created on this window again after one has already been
    // made and released there.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(CreateGl(window->get(), WindowedParams(kWidth, kHeight), &device), kOk);
        // A texture left over from a released device is refused by a newly created one.
        EXPECT_EQ(device->SetTexture(0, texture.get()), kErrInvalidCall);  // belongs to no device
        device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        Set2DStates();
        DrawQuad(9.5f, 9.5f, 19.5f, 19.5f, 0xFFFFFF00);
        device->EndScene();
        EXPECT_EQ(device->Present(), kOk);
        EXPECT_EQ(ReadBack(*device).At(15, 15) & 0xFFFFFF, 0xFFFF00u);
        buffers.clear();
        device.reset();
    }
}

TEST_F(GlDeviceTest, MultisampledBackBufferDrawsAndReadsBack) {
    buffers.clear();
    // Releases the fixture's device first, so only the 4-sample device uses the window.
    device.reset();
    ASSERT_EQ(CreateGl(window->get(), WindowedParams(kWidth, kHeight, 4), &device), kOk);
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    // Edges at 9.5 and 19.5 fall between pixel centres, so every sample of a pixel lies on the
    // same side of each edge.
    DrawQuad(9.5f, 19.5f, 109.5f, 69.5f, 0xFFFFFFFF);
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(50, 40) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.At(5, 5) & 0xFFFFFF, 0x000000u);
    // Axis-aligned pixel-exact edges are not smoothed.
    EXPECT_EQ(image.At(10, 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.At(9, 20) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(device->Present(), kOk);
}

TEST_F(GlDeviceTest, TextureChangedBetweenDrawsKeepsEarlierDrawsIntact) {
    auto texture = MakeTexture(1, 1, Format::A8R8G8B8, 1, [](uint32_t, uint32_t, uint32_t) { return 0xFFFF0000u; });
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    // The first quad is drawn while the texture holds red.
    device->SetTexture(0, texture.get());
    DrawQuad(-0.5f, -0.5f, 9.5f, 9.5f, 0xFFFFFFFF);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    *static_cast<uint32_t*>(locked.bits) = 0xFF0000FF;
    texture->UnlockRect(0);
    DrawQuad(19.5f, -0.5f, 29.5f, 9.5f, 0xFFFFFFFF);
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.At(25, 5) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GlDeviceTest, DestroyingABoundTextureUnbindsIt) {
    auto texture = MakeTexture(1, 1, Format::A8R8G8B8, 1, [](uint32_t, uint32_t, uint32_t) { return 0xFFFF0000u; });
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    device->SetTexture(0, texture.get());
    DrawQuad(-0.5f, -0.5f, 9.5f, 9.5f, 0xFFFFFFFF);
    // Destroys the texture while it is still bound to stage 0 and inside the scene.
    texture.reset();
    // A non-null starting value shows that GetTexture wrote null rather than leaving the variable
    // alone.
    Texture* bound = reinterpret_cast<Texture*>(1);
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    DrawQuad(19.5f, -0.5f, 29.5f, 9.5f, 0xFF00FF00);  // untextured: white times green
    device->EndScene();
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.At(25, 5) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(GlDeviceTest, LockableRenderTargetReadsAndWritesItsPixels) {
    std::unique_ptr<Surface> target;
    ASSERT_EQ(device->CreateRenderTarget(32, 16, Format::X8R8G8B8, 0, true, &target), kOk);
    Surface* back = nullptr;
    device->GetRenderTarget(&back);
    device->SetRenderTarget(target.get(), nullptr);
    device->Clear(0, nullptr, kClearTarget, 0xFF336699, 1.0f, 0);
    LockedRect locked;
    // The render target was created lockable, so locking it exposes the cleared pixels.
    ASSERT_EQ(target->LockRect(&locked, nullptr, 0), kOk);
    // Row 3 is found through the lock's pitch; texel 5 holds the clear colour before it is
    // overwritten with red.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + 3 * locked.pitch);
    EXPECT_EQ(row[5] & 0xFFFFFF, 0x336699u);
    row[5] = 0xFFFF0000;
    ASSERT_EQ(target->UnlockRect(), kOk);
    device->SetRenderTarget(back, nullptr);
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    // Null rectangles copy the whole 32x16 surface to the back buffer's origin. (6, 3) keeps the
    // clear colour, and (40, 3), past the 32-pixel width, stays black.
    ASSERT_EQ(device->CopyRects(target.get(), nullptr, 0, back, nullptr), kOk);
    const Image image = ReadBack(*device);
    EXPECT_EQ(image.At(5, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.At(6, 3) & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(image.At(40, 3) & 0xFFFFFF, 0x000000u);
    std::unique_ptr<Surface> unlockable;
    device->CreateRenderTarget(32, 16, Format::X8R8G8B8, 0, false, &unlockable);
    // A render target created with lockable false refuses LockRect.
    EXPECT_EQ(unlockable->LockRect(&locked, nullptr, 0), kErrInvalidCall);
}

TEST_F(GlDeviceTest, TwoDevicesOnTwoWindowsKeepTheirOwnContexts) {
    TestWindow secondWindow(64, 64);
    ASSERT_NE(secondWindow.get(), nullptr);
    std::unique_ptr<Device> second;
    ASSERT_EQ(CreateGl(secondWindow.get(), WindowedParams(64, 64), &second), kOk);
    std::unique_ptr<VertexBuffer> vb;
    const ScreenVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF00FF00, 0, 0},
                               {-0.5f, 9.5f, 0, 1, 0xFF00FF00, 0, 0},
                               {9.5f, -0.5f, 0, 1, 0xFF00FF00, 0, 0},
                               {9.5f, 9.5f, 0, 1, 0xFF00FF00, 0, 0}};
    // This buffer belongs to the second device and is released before it at the end.
    ASSERT_EQ(second->CreateVertexBuffer(sizeof v, 0, kFvfScreen, Pool::Managed, &vb), kOk);
    uint8_t* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, v, sizeof v);
    vb->Unlock();

    device->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
    second->Clear(0, nullptr, kClearTarget, 0xFFFF0000, 1.0f, 0);
    device->BeginScene();
    Set2DStates();
    DrawQuad(19.5f, 19.5f, 29.5f, 29.5f, 0xFFFFFFFF);  // pending in the first device's batch
    second->SetRenderState(RenderState::Lighting, 0);
    second->SetRenderState(RenderState::CullMode, kCullNone);
    second->SetVertexShader(kFvfScreen);
    second->SetStreamSource(0, vb.get(), sizeof(ScreenVertex));
    // The second device draws its green quad over pixels 0..9 while the first device's white quad
    // is still pending. Each device must still end up with only its own drawing.
    second->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
    device->EndScene();
    const Image first = ReadBack(*device);
    const Image other = ReadBack(*second);
    EXPECT_EQ(first.At(25, 25) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(first.At(5, 5) & 0xFFFFFF, 0x0000FFu);
    // The second device shows its green quad at (5, 5) and its red clear at (25, 25), where the
    // first device's white quad would be.
    EXPECT_EQ(other.At(5, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(other.At(25, 25) & 0xFFFFFF, 0xFF0000u);
    vb.reset();
    second.reset();
}


TEST_F(GlDeviceTest, TextureCreatedAndFilledInTheMiddleOfASceneDrawsInItsFirstDraw) {
    // While an earlier quad waits in the screen batch, a texture is made, locked, written and
    // unlocked, set and drawn at once, as a lazily loaded image is; then once more with blending.
    auto first = MakeTexture(32, 32, Format::A8R8G8B8, 1, [](uint32_t, uint32_t, uint32_t) { return 0xFFFF0000u; });
    device->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    std::vector<std::unique_ptr<Texture>> made;
    device->BeginScene();
    // Two rounds: opaque quads without blending at rows 0..9, then with blending at rows 20..29.
    // The texels are opaque, so blending leaves the colours unchanged.
    for (const bool blend : {false, true}) {
        Set2DStates(blend);
        // The samples at y 5 and 25 fall in the first and second rounds' rows.
        const float y = blend ? 19.5f : -0.5f;
        device->SetTexture(0, first.get());
        DrawQuad(-0.5f, y, 9.5f, y + 10, 0xFFFFFFFF);
        std::unique_ptr<Texture> later;
        ASSERT_EQ(device->CreateTexture(32, 32, 1, 0, Format::A8R8G8B8, Pool::Managed, &later), kOk);
        LockedRect locked;
        ASSERT_EQ(later->LockRect(0, &locked, nullptr, 0), kOk);
        for (uint32_t row = 0; row < 32; ++row) {
            auto* texels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(row) * locked.pitch);
            std::fill(texels, texels + 32, 0xFF00FF00u);
        }
        ASSERT_EQ(later->UnlockRect(0), kOk);
        device->SetTexture(0, later.get());
        DrawQuad(19.5f, y, 29.5f, y + 10, 0xFFFFFFFF);
        // made keeps each late texture alive until after read-back.
        made.push_back(std::move(later));
    }
    device->EndScene();
    const Image image = ReadBack(*device);
    for (const uint32_t y : {5u, 25u}) {
        EXPECT_EQ(image.At(5, y) & 0xFFFFFF, 0xFF0000u) << y;
        EXPECT_EQ(image.At(25, y) & 0xFFFFFF, 0x00FF00u) << y;
    }
}

}  // namespace

namespace {

// Presenting into a window of another shape: the picture keeps its shape, centred, with black bars
// beside it, the right way up; the window maps its mouse to the same place.
TEST_F(GlDeviceTest, PresentCentresThePictureBetweenBlackBars) {
    struct Case {
        const char* name;
        int window[2];
        uint32_t picture[2];
        platform::PresentRect area;  // in window pixels
    };
    // Each area is the picture scaled by the smaller of the two window-to-picture ratios, then
    // centred. For 200x100 over 100x100 the scale is 1, with x = (200 − 100) / 2 = 50. For 100x160
    // over 100x50 it is 1, with y = (160 − 50) / 2 = 55. For 200x100 over 100x50 it is 2, filling
    // the window.
    const Case cases[] = {
        {"wider window", {200, 100}, {100, 100}, {50, 0, 100, 100}},
        {"taller window", {100, 160}, {100, 50}, {0, 55, 100, 50}},
        {"same shape, twice the size", {200, 100}, {100, 50}, {0, 0, 200, 100}},
    };
    buffers.clear();
    // Each case creates its own device on its own window, so the fixture's device is released
    // first.
    device.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow shown(c.window[0], c.window[1]);
        ASSERT_EQ(CreateGl(shown.get(), WindowedParams(c.picture[0], c.picture[1]), &device), kOk);
        const float w = static_cast<float>(c.picture[0]);
        const float h = static_cast<float>(c.picture[1]);
        device->Clear(0, nullptr, kClearTarget, 0xFFFF0000, 1.0f, 0);
        device->BeginScene();
        Set2DStates();
        DrawQuad(-0.5f, -0.5f, 9.5f, 9.5f, 0xFF00FF00);                // top left: green
        DrawQuad(w - 10.5f, h - 10.5f, w - 0.5f, h - 0.5f, 0xFF0000FF);  // bottom right: blue
        device->EndScene();
        ASSERT_EQ(device->Present(), kOk);

        std::vector<uint32_t> pixels;
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(GetGlDeviceHooks(device.get())->ReadWindowPixels(&pixels, &width, &height));
        ASSERT_EQ(width, static_cast<uint32_t>(c.window[0]));
        ASSERT_EQ(height, static_cast<uint32_t>(c.window[1]));
        const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)] & 0xFFFFFFu; };
        const platform::PresentRect& a = c.area;
        int barPixels = 0;
        int blackBarPixels = 0;
        for (int y = 0; y < c.window[1]; ++y) {
            for (int x = 0; x < c.window[0]; ++x) {
                // Pixels inside the picture area are skipped, so only bar pixels are counted, and
                // all of them must be black.
                if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) continue;
                ++barPixels;
                blackBarPixels += at(x, y) == 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(blackBarPixels, barPixels);
        // Window pixels per picture pixel: 1, 1 and 2 for the three cases.
        const int scale = a.width / static_cast<int>(c.picture[0]);
        EXPECT_EQ(at(a.x + 2 * scale, a.y + 2 * scale), 0x00FF00u) << "the picture's top left, not flipped";
        EXPECT_EQ(at(a.x + a.width - 1 - 2 * scale, a.y + a.height - 1 - 2 * scale), 0x0000FFu) << "its bottom right";
        EXPECT_EQ(at(a.x + a.width / 2, a.y + a.height / 2), 0xFF0000u) << "its middle";
        // The green block is 10 picture pixels wide, so 12 × scale from the left edge lies past
        // it, in the red clear.
        EXPECT_EQ(at(a.x + 12 * scale, a.y + 2 * scale), 0xFF0000u) << "the green block keeps its size";
        // The device told the window what it shows.
        EXPECT_EQ(shown.handle()->Mapping().Area(), c.area);
        buffers.clear();
        device.reset();
    }
}

// The device's presents are paced by the tick count's clock at the display's refresh rate: on the
// scripted tick count, a present 5 ms after the previous one waits out the rest of the interval,
// one 30 ms after it none.
TEST_F(GlDeviceTest, APresentSoonAfterThePreviousWaitsOutTheRefreshInterval) {
    SDL_DisplayMode mode = {};
    // The display's refresh rate, or 60 Hz when SDL reports none.
    const int hertz = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    const platform::PresentPacer& pacer = GetGlDeviceHooks(device.get())->Pacer();
    // At 60 Hz this is 1,000,000,000 / 60 = 16,666,666 ns.
    EXPECT_EQ(pacer.IntervalNanoseconds(), 1000000000 / hertz);
    uint32_t tick = 70000;
    // The tick count is in milliseconds: 5 ticks must account for 5,000,000 ns. The first present
    // at tick 70000 sets the reference time.
    platform::SetTickSourceForTesting([&] { return tick; });
    ASSERT_EQ(device->Present(), kOk);
    tick += 5;
    ASSERT_EQ(device->Present(), kOk);
    // At 60 Hz the wait is 16,666,666 − 5,000,000 = 11,666,666 ns.
    EXPECT_EQ(pacer.LastWaitNanoseconds(), pacer.IntervalNanoseconds() - 5000000);
    tick += 30;
    ASSERT_EQ(device->Present(), kOk);
    // At 60 Hz, 30 ms is past the whole 16.7 ms interval, so no wait remains.
    EXPECT_EQ(pacer.LastWaitNanoseconds(), 0);
    // An empty function puts the real tick source back, so later tests are not left on the
    // scripted tick.
    platform::SetTickSourceForTesting({});
}

// The device shows the game's gamma ramp only in full screen: switched to a window by Reset, or
// released (the game re-creates its device for a new mode and releases it at exit), it puts the
// desktop's ramp back; a ramp set in a window waits for the next full screen.
TEST_F(GlDeviceTest, TheGameRampShowsOnlyInFullScreenAndTheDesktopsComesBack) {
    const auto ramp = [](uint16_t offset) {
        GammaRamp r;
        // Every channel takes offset + 200·i. ramp(9000) peaks at 9000 + 51000 = 60000, inside 16
        // bits, and each offset gives a different ramp.
        for (size_t i = 0; i < 256; ++i) r.red[i] = r.green[i] = r.blue[i] = static_cast<uint16_t>(offset + 200 * i);
        return r;
    };
    const GammaRamp desktop = ramp(100);
    GammaRamp shown = desktop;
    // Compares red and blue only; the ramps fill all three channels alike.
    const auto showing = [&](const GammaRamp& expected) { return shown.red == expected.red && shown.blue == expected.blue; };
    // Replaces the device's gamma read and write with callbacks over `shown`. That starts as the
    // desktop ramp, so what the device would show is visible to the test.
    GetGlDeviceHooks(device.get())->UseGammaOutput(
        [&](GammaRamp* out) {
            *out = shown;
            return true;
        },
        [&](const GammaRamp& in) {
            shown = in;
            return true;
        });
    PresentParameters fullScreen = WindowedParams(kWidth, kHeight);
    fullScreen.windowed = 0;
    const PresentParameters windowed = WindowedParams(kWidth, kHeight);

    // The device is still windowed from SetUp, so the ramp is stored but the desktop ramp stays
    // shown.
    device->SetGammaRamp(kGammaNoCalibration, ramp(3000));
    EXPECT_TRUE(showing(desktop)) << "set in a window";
    ASSERT_EQ(device->Reset(fullScreen), kOk);
    EXPECT_TRUE(showing(ramp(3000))) << "full screen shows the ramp set before";
    device->SetGammaRamp(kGammaNoCalibration, ramp(6000));
    EXPECT_TRUE(showing(ramp(6000)));
    // Going back to a window puts the desktop ramp back.
    ASSERT_EQ(device->Reset(windowed), kOk);
    EXPECT_TRUE(showing(desktop)) << "Full screen off, Apply";
    device->SetGammaRamp(kGammaNoCalibration, ramp(9000));
    EXPECT_TRUE(showing(desktop)) << "the options' brightness in a window";
    ASSERT_EQ(device->Reset(fullScreen), kOk);
    EXPECT_TRUE(showing(ramp(9000)));
    // Releasing the device while full screen must restore the desktop ramp too.
    buffers.clear();
    device.reset();
    EXPECT_TRUE(showing(desktop)) << "the device released in full screen";
}

}  // namespace
