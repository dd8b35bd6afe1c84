// Sprites and the 2D batch on the OpenGL device: a PNG generated here is drawn through each core
// and through the batch, and the back buffer is compared with a reference drawn by a small CPU
// rasteriser with the same rules (pixel centres on whole coordinates, texel sampling by the
// device's filter and addressing states, the blend modes).

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/status.h"
#include "fixtures/game_folders.h"
#include "platform/gfx_test_support.h"
#include "sprite_fixture.h"

namespace {

// Size of the window and of the back buffer. The Reference arrays, the read-back size assertions
// and the coverage check at the end of ExpectMatchesReference are all sized from these two.
constexpr uint32_t kGlWidth = 256;
constexpr uint32_t kGlHeight = 192;
// Side of the square picture in texels. Sampler turns a coordinate u into u * kImageSize texels,
// so SetUp asserts that the texture's surface width and its width both equal it. A surface of any
// other size would shift every reference sample.
constexpr int kImageSize = 64;
// Packed as ARGB. The Reference constructor takes bits 16, 8 and 0 as red, green and blue, and
// Begin clears the device to the same value, so untouched pixels agree before any draw.
constexpr uint32_t kClearColour = 0xFF283C50u;

// ---- The generated picture -------------------------------------------------------------------

// RGBA rows, top first: red and green ramps, blue checker, a translucent band on the right.
std::vector<uint8_t> MakePicture() {
    // Four bytes per texel, in row-major order.
    std::vector<uint8_t> rgba(static_cast<size_t>(kImageSize) * kImageSize * 4);
    for (int y = 0; y < kImageSize; ++y) {
        for (int x = 0; x < kImageSize; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kImageSize + x) * 4];
            // The red ramp reaches 252 at x = 63, so it never wraps within a row. Green does the
            // same down the rows.
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 4);
            // Cells of 8 by 8 texels alternate: cell (0, 0) gives 30 and cell (1, 0) gives 220.
            p[2] = ((x / 8 + y / 8) % 2) != 0 ? 220 : 30;
            // Columns 48 to 63 get alpha 160, so any draw that shows them exercises blending even
            // in the ordinary blend mode.
            p[3] = x >= 48 ? 160 : 255;
        }
    }
    return rgba;
}

// Writes through libpng's simplified API with a row stride of kImageSize * 4 bytes and reports
// success as true. SetUp asserts the result.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kImageSize;
    image.height = kImageSize;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), kImageSize * 4, nullptr) != 0;
}

// ---- Reference rasteriser --------------------------------------------------------------------

struct Sampler {
    // Points at the fixture's picture and must be set before Sample or Texel is called.
    const std::vector<uint8_t>* rgba = nullptr;
    // These defaults are only a starting point: CurrentSampler replaces all three from the device,
    // and the batch test sets them by hand.
    uint32_t filter = gfx::kFilterPoint;
    uint32_t addressU = gfx::kAddressWrap;
    uint32_t addressV = gfx::kAddressWrap;

    // Clamp pins an index to the edge texel, and every other mode wraps. The double modulo keeps
    // negative indices in range: -1 gives ((-1 % 64) + 64) % 64 = 63, and 64 gives 0.
    static int Address(int i, uint32_t mode) {
        if (mode == gfx::kAddressClamp) return std::clamp(i, 0, kImageSize - 1);
        return ((i % kImageSize) + kImageSize) % kImageSize;
    }
    // Returns the four channels as doubles in 0..255, after each coordinate goes through Address
    // with its own mode.
    void Texel(int x, int y, double out[4]) const {
        const uint8_t* p = &(*rgba)[(static_cast<size_t>(Address(y, addressV)) * kImageSize + Address(x, addressU)) * 4];
        for (int c = 0; c < 4; ++c) out[c] = p[c];
    }
    void Sample(double u, double v, double out[4]) const {
        // Texel space: u = 0.5 lands on 32.
        const double tx = u * kImageSize;
        const double ty = v * kImageSize;
        // Point filtering takes the texel whose span holds the coordinate, so tx = 32.9 still
        // reads texel 32.
        if (filter == gfx::kFilterPoint) {
            Texel(static_cast<int>(std::floor(tx)), static_cast<int>(std::floor(ty)), out);
            return;
        }
        // Linear filtering treats texel i as centred on i + 0.5. For tx = 32.25 this gives fx =
        // 31.75, x0 = 31 and ax = 0.75, so texel 31 weighs 0.25 and texel 32 weighs 0.75.
        const double fx = tx - 0.5;
        const double fy = ty - 0.5;
        const int x0 = static_cast<int>(std::floor(fx));
        const int y0 = static_cast<int>(std::floor(fy));
        const double ax = fx - x0;
        const double ay = fy - y0;
        double c00[4], c10[4], c01[4], c11[4];
        // Neighbours past the picture's edge go through Address, so clamp repeats the edge texel
        // and wrap blends in the opposite side.
        Texel(x0, y0, c00);
        Texel(x0 + 1, y0, c10);
        Texel(x0, y0 + 1, c01);
        Texel(x0 + 1, y0 + 1, c11);
        for (int c = 0; c < 4; ++c) {
            out[c] = (c00[c] * (1 - ax) + c10[c] * ax) * (1 - ay) + (c01[c] * (1 - ax) + c11[c] * ax) * ay;
        }
    }
};

// What the reference knows of every pixel: its colour, and whether it lies too near a quad's
// outline for the rasterisers' edge rules to agree.
struct Reference {
    // Kept as unrounded doubles, so draws layered over each other blend without rounding in
    // between. Values are rounded only when compared or dumped.
    std::vector<double> rgb;  // 3 per pixel
    // Set by any draw and never cleared. A pixel near any quad's outline therefore stays out of
    // the comparison even if a later quad covers it fully.
    std::vector<bool> uncertain;

    // Every pixel starts at the clear colour that Begin clears the device to.
    Reference() : rgb(static_cast<size_t>(kGlWidth) * kGlHeight * 3), uncertain(static_cast<size_t>(kGlWidth) * kGlHeight) {
        for (size_t i = 0; i < static_cast<size_t>(kGlWidth) * kGlHeight; ++i) {
            rgb[i * 3 + 0] = (kClearColour >> 16) & 0xFF;
            rgb[i * 3 + 1] = (kClearColour >> 8) & 0xFF;
            rgb[i * 3 + 2] = kClearColour & 0xFF;
        }
    }

    // Draws the quad (vertices in strip order) modulated by its diffuse colour.
    void Draw(const VertexScreen* v, const Sampler& sampler, int32_t blendMode) {
        // The quad is a parallelogram: p = v0 + s (v2 - v0) + t (v1 - v0).
        const double ax = v[2].x - v[0].x, ay = v[2].y - v[0].y;
        // Edge b runs from v0 to v1 and edge a from v0 to v2. v3 is never read: the quad is taken
        // to close as a parallelogram.
        const double bx = v[1].x - v[0].x, by = v[1].y - v[0].y;
        // Signed cross product of the two edges. Its sign carries through s and t, so either
        // winding works.
        const double det = ax * by - ay * bx;
        // A degenerate quad returns before any pixel is marked uncertain, so it leaves the
        // reference unchanged.
        if (std::fabs(det) < 1e-9) return;
        // The edge lengths turn the fractions s and t into pixel distances for the margin.
        const double lengthA = std::hypot(ax, ay);
        const double lengthB = std::hypot(bx, by);
        double diffuse[4];
        // Only v0's diffuse colour is used. The shift picks red at 16, green at 8, blue at 0 and
        // alpha at 24, and each channel is scaled to 0..1.
        for (int c = 0; c < 4; ++c) diffuse[c] = static_cast<double>((v[0].diffuse >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF) / 255.0;
        // Every pixel of the target is tested, with no bounding box, so each call costs kGlWidth ×
        // kGlHeight solves.
        for (uint32_t py = 0; py < kGlHeight; ++py) {
            for (uint32_t px = 0; px < kGlWidth; ++px) {
                // A pixel's own whole coordinates are its centre.
                const double dx = px - v[0].x;
                const double dy = py - v[0].y;
                // Cramer's rule applied to p - v0 = s a + t b. Inside the quad both s and t lie in
                // 0..1.
                const double s = (dx * by - dy * bx) / det;
                const double t = (ax * dy - ay * dx) / det;
                // Distance to the outline in pixels.
                const double margin = std::min({s * lengthA, (1 - s) * lengthA, t * lengthB, (1 - t) * lengthB});
                const size_t index = static_cast<size_t>(py) * kGlWidth + px;
                // Pixels within 0.75 of the outline are marked on both sides. A pixel 0.5 outside
                // the quad is therefore left out as well as one 0.5 inside it.
                if (std::fabs(margin) < 0.75) uncertain[index] = true;
                // Pixels outside keep their colour, but may already have been marked just above.
                if (margin < 0) continue;
                // Texture coordinates interpolate affinely with the same s and t as the position.
                // w holds the v coordinate so it does not clash with the vertex pointer v.
                const double u = v[0].u + s * (v[2].u - v[0].u) + t * (v[1].u - v[0].u);
                const double w = v[0].v + s * (v[2].v - v[0].v) + t * (v[1].v - v[0].v);
                double texel[4];
                sampler.Sample(u, w, texel);
                // Combined alpha in 0..1. A band texel of 160 under diffuse alpha 0.5 gives 160 /
                // 255 × 0.5 ≈ 0.31.
                const double alpha = texel[3] / 255.0 * diffuse[3];
                for (int c = 0; c < 3; ++c) {
                    // A texel value in 0..255 times a diffuse factor in 0..1, so source stays in
                    // 0..255.
                    const double source = texel[c] * diffuse[c];
                    double& target = rgb[index * 3 + c];
                    // Mode 3 adds and saturates: target 100, source 200 and alpha 0.75 give
                    // min(255, 250) = 250. Every other mode blends the source over the target.
                    if (blendMode == 3) {
                        target = std::min(255.0, target + source * alpha);
                    } else {
                        // Source 200 at alpha 0.5 over target 80 gives 100 + 40 = 140.
                        target = source * alpha + target * (1 - alpha);
                    }
                }
            }
        }
    }
};

// Builds a window and a GL device for each test, writes the generated PNG under the executable's
// DATA folder, loads it as a texture and opens a cleared scene. Tests then draw, replay the same
// vertices into the Reference and compare the two. TearDown takes everything down in reverse.
class SpriteGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<gfxtest::TestWindow>(static_cast<int>(kGlWidth), static_cast<int>(kGlHeight));
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(kGlWidth, kGlHeight), &device), gfx::kOk);
        // The device is given to g_Application before the Texture is built. The assertions below
        // check that the texture came out with a device texture of the picture's size.
        g_Application->SetDevice(device.get());
        g_Application->SetFrameForTesting(static_cast<int32_t>(kGlWidth), static_cast<int32_t>(kGlHeight), -1);

        picture = MakePicture();
        // A game image beside the executable, loaded by its game name.
        const std::filesystem::path data = folders.ExeFolder() / "DATA";
        std::filesystem::create_directories(data);
        // The file is written from the same bytes that CurrentSampler later hands to the
        // Reference, so device and reference sample identical texels.
        ASSERT_TRUE(WritePng((data / "sprite.png").string(), picture));
        texture = std::make_unique<Texture>("SPRITE", 0, -1, "Sprite.png", 1, 0, 0, nullptr, 0, 0, 0, 0);
        ASSERT_NE(texture->GetDeviceTexture(), nullptr);
        ASSERT_EQ(texture->GetSurfaceWidth(), kImageSize);
        ASSERT_EQ(texture->GetWidth(), kImageSize);
        renderer.CreateLayers();
        // Every test starts inside a scene, on a target cleared to the colour the Reference
        // assumes and to depth 1.
        Begin();
    }

    void TearDown() override {
        // Resources held by the application are freed first, while the device they were made on
        // still exists. The device is detached from g_Application before it is destroyed, and the
        // window it was created on goes last.
        g_Application->FreeQuadBatch();
        g_Application->GetStateBlockPool().DeleteAll();
        g_Application->GetVertexBufferManager().DeleteAll();
        g_Application->GetTextureManager().DeleteAll();
        // The overlay test sets this global, so resetting it keeps its id from reaching the next
        // test.
        BlankTextureId = -1;
        texture.reset();
        g_Application->SetDevice(nullptr);
        device.reset();
        window.reset();
    }

    void Begin() {
        device->BeginScene();
        // Depth clears to 1.0. The overlay test relies on this outside its red square.
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kClearColour, 1.0f, 0);
    }

    // The sampler of the device's current stage-0 states.
    Sampler CurrentSampler() const {
        // Only MagFilter is read, so callers set MinFilter to the same value. Addressing comes
        // from whatever preset is in force.
        Sampler sampler;
        sampler.rgba = &picture;
        device->GetTextureStageState(0, gfx::StageState::MagFilter, &sampler.filter);
        device->GetTextureStageState(0, gfx::StageState::AddressU, &sampler.addressU);
        device->GetTextureStageState(0, gfx::StageState::AddressV, &sampler.addressV);
        return sampler;
    }

    // Draws what the last immediate core wrote into the screen quad buffer into the reference.
    void ReferenceOfLastDraw(const Sampler& sampler, int32_t blendMode) {
        // The vertices are read back from the buffer the core filled rather than recomputed. The
        // comparison therefore covers rasterising and sampling of the core's own geometry.
        const auto drawn = ReadQuadBuffer<VertexScreen>(renderer.GetScreenQuadBuffer());
        reference.Draw(drawn.data(), sampler, blendMode);
    }

    void ExpectMatchesReference(int tolerance) {
        // The scene is ended before the back buffer is read.
        device->EndScene();
        const gfxtest::Image image = gfxtest::ReadBack(*device);
        ASSERT_EQ(image.width, kGlWidth);
        ASSERT_EQ(image.height, kGlHeight);
        int compared = 0;
        int worst = 0;
        int bad = 0;
        for (uint32_t y = 0; y < kGlHeight; ++y) {
            for (uint32_t x = 0; x < kGlWidth; ++x) {
                const size_t index = static_cast<size_t>(y) * kGlWidth + x;
                // Uncertain pixels are skipped and not counted; the coverage check at the end
                // watches that count.
                if (reference.uncertain[index]) continue;
                ++compared;
                const uint32_t pixel = image.At(x, y);
                for (int c = 0; c < 3; ++c) {
                    // Shifts 16, 8 and 0 give red, green and blue, in the same channel order as
                    // the reference array.
                    const int actual = gfxtest::Channel(pixel, 16 - 8 * c);
                    const int expected = static_cast<int>(std::lround(reference.rgb[index * 3 + c]));
                    const int difference = std::abs(actual - expected);
                    worst = std::max(worst, difference);
                    // The tolerance applies per channel. Only the first five bad channels get
                    // their own message, while bad counts all of them.
                    if (difference > tolerance) {
                        if (bad < 5) ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << actual
                                                   << " instead of " << expected;
                        ++bad;
                    }
                }
            }
        }
        EXPECT_EQ(bad, 0) << "worst difference " << worst;
        // When SPRITE_GL_DUMP names a file, a failing comparison writes one PNG twice the target's
        // width: device output on the left, reference on the right.
        if (bad > 0 && std::getenv("SPRITE_GL_DUMP") != nullptr) {
            std::vector<uint8_t> out(static_cast<size_t>(kGlWidth) * kGlHeight * 4 * 2);
            for (uint32_t y = 0; y < kGlHeight; ++y) {
                for (uint32_t x = 0; x < kGlWidth; ++x) {
                    const size_t index = static_cast<size_t>(y) * kGlWidth + x;
                    uint8_t* a = &out[(static_cast<size_t>(y) * kGlWidth * 2 + x) * 4];
                    // The reference pixel sits kGlWidth pixels further along the same double-width
                    // row.
                    uint8_t* b = a + kGlWidth * 4;
                    for (int c = 0; c < 3; ++c) {
                        a[c] = static_cast<uint8_t>(gfxtest::Channel(image.At(x, y), 16 - 8 * c));
                        b[c] = static_cast<uint8_t>(std::lround(reference.rgb[index * 3 + c]));
                    }
                    a[3] = b[3] = 255;
                }
            }
            png_image png{};
            png.version = PNG_IMAGE_VERSION;
            png.width = kGlWidth * 2;
            png.height = kGlHeight;
            png.format = PNG_FORMAT_RGBA;
            // The row stride is two target rows of four bytes per pixel, kGlWidth * 8.
            png_image_write_to_file(&png, std::getenv("SPRITE_GL_DUMP"), 0, out.data(), kGlWidth * 8, nullptr);
        }
        // At least three quarters of the 49152 pixels, that is 36864, must have been compared. A
        // run whose outlines mark most of the screen uncertain cannot pass with almost nothing
        // checked.
        EXPECT_GT(compared, static_cast<int>(kGlWidth * kGlHeight * 3 / 4));
    }

    GameFolders folders;
    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> device;
    std::vector<uint8_t> picture;
    std::unique_ptr<Texture> texture;
    SpriteRenderer renderer;
    // Accumulates every draw a test replays into it. A fresh fixture per test starts it again from
    // the clear colour.
    Reference reference;
};

TEST_F(SpriteGlTest, CoresDrawTheGeneratedPictureAsTheReferenceRasteriserDoes) {
    // Pairs each core call with the blend mode and filter the reference should use for it.
    struct Draw {
        const char* name;
        int32_t blendMode;
        uint32_t filter;
        std::function<int32_t()> call;
    };
    // The lambdas capture these by reference, so they can be filled in after the table is built.
    // They are set just below the table, before any call.
    gfx::Device* d = nullptr;
    Texture* t = nullptr;
    SpriteRenderer* r = &renderer;
    // 32 texels each way, drawn at 64 by the second entry.
    const gfx::Rect part{16, 8, 48, 40};
    // Order matters: the additive quad at (40, 40) lands on the straight one at (10, 10), and the
    // reference replays the draws in the same order.
    const Draw draws[] = {
        {"straight", 0, gfx::kFilterPoint,
         [&] { return r->DrawImage(d, 0, 10, 10, 64, 64, t, 255, 255, 255, 1.0f, 0); }},
        {"pixel rectangle, doubled", 0, gfx::kFilterLinear,
         [&] { return r->DrawRect(d, 0, 90, 10, 64, 64, t, &part, 255, 255, 255, 1.0f, 0); }},
        {"turned by 30 degrees, tinted", 0, gfx::kFilterLinear,
         [&] { return r->DrawSprite(d, 0, 200, 50, 40, 30, 0.5235988f, t, nullptr, 255, 200, 128, 0, 1.0f); }},
        {"flipped both ways, half alpha", 0, gfx::kFilterPoint,
         [&] { return r->DrawImage(d, 0, 10, 100, 64, 64, t, 255, 255, 255, 0.5f, 3); }},
        {"additive over the straight one", 3, gfx::kFilterPoint,
         [&] { return r->DrawImage(d, 3, 40, 40, 64, 64, t, 255, 255, 255, 0.75f, 0); }},
        {"clipped at the screen's right", 0, gfx::kFilterLinear,
         [&] { return r->DrawSpriteClipped(d, 0, 230, 140, 300, 40, 0.2f, t, nullptr, 255, 255, 255, 0, 1.0f); }},
    };
    d = device.get();
    t = texture.get();
    // The frame draws its immediate sprites with the 2D preset in force.
    StatePresetSettings settings;
    settings.aspect = static_cast<float>(kGlWidth) / static_cast<float>(kGlHeight);
    ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), kStatusOk);
    // The preset's addressing reaches the reference through CurrentSampler.
    ASSERT_EQ(g_Application->GetStateBlockPool().Apply(kPreset2DAlpha), kStatusOk);
    for (const Draw& draw : draws) {
        SCOPED_TRACE(draw.name);
        // The filters are set before the call and the sampler is read after it. Any stage state
        // the core sets itself therefore also reaches the reference.
        device->SetTextureStageState(0, gfx::StageState::MagFilter, draw.filter);
        device->SetTextureStageState(0, gfx::StageState::MinFilter, draw.filter);
        ASSERT_EQ(draw.call(), kStatusOk);
        ReferenceOfLastDraw(CurrentSampler(), draw.blendMode);
    }
    // Device and reference may differ by up to eight levels per channel.
    ExpectMatchesReference(8);
}

TEST_F(SpriteGlTest, NaturalSizeSpriteOfAnImageFirstLoadedByItsDrawHasTheImagesSize) {
    // A second texture of the picture, not yet loaded: its size is known only once the draw has
    // made its device texture.
    Texture fresh("FRESH", 0, -1, "Sprite.png", 1, 0, 0, nullptr, 0, 0, 0, 0);
    // It is not loaded yet, so its size can only come from the draw itself.
    ASSERT_FALSE(fresh.IsLoaded());
    StatePresetSettings settings;
    settings.aspect = static_cast<float>(kGlWidth) / static_cast<float>(kGlHeight);
    ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), kStatusOk);
    ASSERT_EQ(g_Application->GetStateBlockPool().Apply(kPreset2DAlpha), kStatusOk);
    device->SetTextureStageState(0, gfx::StageState::MagFilter, gfx::kFilterPoint);
    device->SetTextureStageState(0, gfx::StageState::MinFilter, gfx::kFilterPoint);
    // Drawn with a size argument of -1.0f. The checks below require the quad to come out at the
    // picture's own 64 by 64.
    ASSERT_EQ(renderer.DrawTextureSprite(device.get(), 0, 100, 80, -1.0f, 0.0f, &fresh, 255, 255, 255, 0, 1.0f),
              kStatusOk);
    EXPECT_TRUE(fresh.IsLoaded());
    const auto drawn = ReadQuadBuffer<VertexScreen>(renderer.GetScreenQuadBuffer());
    ASSERT_GE(drawn.size(), 4u);
    // Width runs from v0 to v2 and height from v0 to v1, the same edges the Reference uses.
    EXPECT_FLOAT_EQ(drawn[2].x - drawn[0].x, static_cast<float>(kImageSize));
    EXPECT_FLOAT_EQ(drawn[1].y - drawn[0].y, static_cast<float>(kImageSize));
    ReferenceOfLastDraw(CurrentSampler(), 0);
    ExpectMatchesReference(8);
}

TEST_F(SpriteGlTest, BatchDrawsQueuedQuadsInOrderWithTheirPresets) {
    StatePresetSettings settings;
    settings.aspect = static_cast<float>(kGlWidth) / static_cast<float>(kGlHeight);
    ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), kStatusOk);
    g_Application->ReserveQuadBuffers(200);

    gfx::Device* d = device.get();
    Texture* t = texture.get();
    struct Queued {
        int32_t preset;
        uint32_t filter;
    };
    // One entry per queued call below, in the same order. Each filter is the one the state block
    // test expects of that preset: point for 1, linear for 0 and 3. The preset number also serves
    // as the reference's blend mode.
    const Queued presets[] = {{0, gfx::kFilterLinear}, {1, gfx::kFilterPoint}, {3, gfx::kFilterLinear},
                              {0, gfx::kFilterLinear}, {1, gfx::kFilterPoint}};
    ASSERT_EQ(renderer.QueueImage(d, 0, 10, 10, 64, 64, t, 255, 255, 255, 1.0f, 0), kStatusOk);
    ASSERT_EQ(renderer.QueueSprite(d, 1, 130, 60, 50, 30, 0.5235988f, t, nullptr, 255, 255, 255, 2, 1.0f), kStatusOk);
    // Red is tinted down to 200, so this additive quad brightens the first one less in red.
    ASSERT_EQ(renderer.QueueImage(d, 3, 40, 40, 64, 64, t, 200, 255, 255, 0.8f, 0), kStatusOk);  // over the first
    const gfx::Rect part{0, 0, 32, 32};
    ASSERT_EQ(renderer.QueueRect(d, 0, 170, 100, 80, 80, t, &part, 255, 255, 255, 0.6f, 1), kStatusOk);
    ASSERT_EQ(renderer.QueueImageRegion(d, 1, 0.25f, 0.25f, 0.75f, 0.75f, 20, 120, 64, 48, t, 255, 255, 255, 1.0f),
              kStatusOk);
    // The queue still holds its quads after DrawQuadBatch, which lets the reference replay their
    // vertices. RetireQuadBatch at the end releases them.
    const auto& queue = g_Application->GetQueuedQuads();
    ASSERT_EQ(queue.size(), std::size(presets));

    ASSERT_EQ(g_Application->DrawQuadBatch(), kStatusOk);
    for (size_t i = 0; i < queue.size(); ++i) {
        Sampler sampler;
        sampler.rgba = &picture;
        sampler.filter = presets[i].filter;
        // Addressing is set by hand rather than read from the device, because the device holds
        // only the last preset the batch applied.
        sampler.addressU = gfx::kAddressClamp;
        sampler.addressV = gfx::kAddressClamp;
        reference.Draw(queue[i]->vertices.data(), sampler, presets[i].preset);
    }
    ExpectMatchesReference(8);
    g_Application->RetireQuadBatch();
}

TEST_F(SpriteGlTest, ScreenOverlayResetsDepthOnlyWhereItIsBelowOne) {
    // The blank texture: opaque white.
    TextureManager& manager = g_Application->GetTextureManager();
    // A 32 by 32 texture with no file behind it. Its pixels are written below.
    BlankTextureId = manager.AddTexture("BLANK.BMP", 0, -1, nullptr, 0, 32, 32, nullptr, 0, 0, 0, 0);
    gfx::Texture* blank = manager.GetTexture(BlankTextureId)->GetDeviceTexture();
    ASSERT_NE(blank, nullptr);
    gfx::LockedRect locked;
    ASSERT_EQ(blank->LockRect(0, &locked, nullptr, 0), gfx::kOk);
    for (int y = 0; y < 32; ++y) {
        // Rows advance by the locked pitch, which may exceed 32 × 4 bytes.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        std::fill(row, row + 32, 0xFFFFFFFFu);
    }
    blank->UnlockRect(0);

    // An untextured quad written at depth 0.5 over pixels 20..59.
    auto drawFlat = [&](float x0, float y0, float x1, float y1, float z, uint32_t colour) {
        // Corners are shifted by half a pixel so that, with pixel centres on whole coordinates, x0
        // = 20 and x1 = 60 cover pixels 20 to 59. The vertex order matches the strip order the
        // Reference uses.
        const VertexScreen v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, colour, 0, 0},
                                   {x0 - 0.5f, y1 - 0.5f, z, 1, colour, 0, 0},
                                   {x1 - 0.5f, y0 - 0.5f, z, 1, colour, 0, 0},
                                   {x1 - 0.5f, y1 - 0.5f, z, 1, colour, 0, 0}};
        std::unique_ptr<gfx::VertexBuffer> buffer;
        // A failed ASSERT here returns only from the lambda, and the test goes on.
        ASSERT_EQ(device->CreateVertexBuffer(sizeof v, gfx::kUsageWriteOnly, gfx::kFvfScreen, gfx::Pool::Managed, &buffer),
                  gfx::kOk);
        uint8_t* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), gfx::kOk);
        std::memcpy(data, v, sizeof v);
        buffer->Unlock();
        // With no texture bound, the colour comes from the vertices' diffuse value.
        device->SetTexture(0, nullptr);
        device->SetVertexShader(gfx::kFvfScreen);
        device->SetStreamSource(0, buffer.get(), sizeof(VertexScreen));
        ASSERT_EQ(device->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2), gfx::kOk);
        // The stream is unbound before the buffer is destroyed at the end of the lambda.
        device->SetStreamSource(0, nullptr, 0);
    };
    device->SetRenderState(gfx::RenderState::Lighting, 0);
    device->SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    device->SetRenderState(gfx::RenderState::ZEnable, gfx::kZTrue);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    // With depth writes on, the red square stores 0.5 in its pixels while the rest of the target
    // keeps the 1.0 from Begin.
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    drawFlat(20, 20, 60, 60, 0.5f, 0xFFFF0000u);

    ASSERT_EQ(renderer.DrawScreenOverlay(device.get(), static_cast<int32_t>(kGlWidth), static_cast<int32_t>(kGlHeight)),
              kStatusOk);
    // The overlay restored the caller's depth function.
    uint32_t zFunc = 0;
    device->GetRenderState(gfx::RenderState::ZFunc, &zFunc);
    EXPECT_EQ(zFunc, gfx::kCmpLessEqual);

    gfxtest::Image image = gfxtest::ReadBack(*device);
    // Inside the square, corners 20, 20 and 59, 59 included, the overlay painted white. Just past
    // it at 60, 40 and far away at 150, 100 it left the clear colour, so it drew only where depth
    // was below one.
    EXPECT_TRUE(gfxtest::RgbNear(image.At(40, 40), 0xFFFFFFFFu, 2)) << std::hex << image.At(40, 40);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(20, 20), 0xFFFFFFFFu, 2)) << std::hex << image.At(20, 20);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(59, 59), 0xFFFFFFFFu, 2)) << std::hex << image.At(59, 59);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(60, 40), kClearColour, 2)) << std::hex << image.At(60, 40);
    EXPECT_TRUE(gfxtest::RgbNear(image.At(150, 100), kClearColour, 2)) << std::hex << image.At(150, 100);

    // Depth is 1 everywhere now: a quad at 0.75 that needs a greater depth shows everywhere.
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    // A quad at 0.75 passes Less only where the stored depth is above 0.75. Had the square kept
    // 0.5, pixel 40, 40 would stay white.
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLess);
    drawFlat(0, 0, static_cast<float>(kGlWidth), static_cast<float>(kGlHeight), 0.75f, 0xFF00FF00u);
    device->EndScene();
    image = gfxtest::ReadBack(*device);
    // Corner 0, 0 shows the quad reaches the edge of the target.
    for (const auto& [x, y] : {std::pair{40u, 40u}, std::pair{20u, 20u}, std::pair{150u, 100u}, std::pair{0u, 0u}}) {
        EXPECT_TRUE(gfxtest::RgbNear(image.At(x, y), 0xFF00FF00u, 2)) << x << ", " << y << ": " << std::hex << image.At(x, y);
    }
}

}  // namespace
