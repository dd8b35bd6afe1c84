// Textures and text on the OpenGL device (offscreen driver): what is drawn is read back.

#include <algorithm>
#include <cstring>

#include "fixtures/pack_builder.h"
#include "platform/cp1251.h"
#include "platform/gl_device.h"
#include "render/sprite_quad.h"
#include "render/state_block_pool.h"
#include "render/vertex_buffer.h"
#include "tests/image/tex_env.h"
#include "tests/platform/gfx_test_support.h"

namespace {

using texfix::Picture;

// The frame size is used for the test window, the device parameters, the application's frame and
// the presets' aspect ratio.
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kClear = 0xFF0000FFu;  // blue background
constexpr int32_t kPreset = 1;            // 2D alpha blending with point sampling

class GlTextureTest : public TexTest {
protected:
    void SetUp() override {
        TexTest::SetUp();
        window = std::make_unique<gfxtest::TestWindow>(static_cast<int>(kWidth), static_cast<int>(kHeight));
        ASSERT_NE(window->get(), nullptr);
        params = gfxtest::WindowedParams(kWidth, kHeight);
        // The application's device pointer is cleared before the old device is destroyed. The new
        // OpenGL device is handed over only after it has been created.
        g_Application->SetDevice(nullptr);
        device.reset();
        ASSERT_EQ(gfxtest::CreateGl(window->get(), params, &device), gfx::kOk);
        g_Application->SetDevice(device.get());
        g_Application->SetFrameForTesting(static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight), -1);
        // State presets are recorded as state blocks on the current device, so they are recorded
        // again after the device is replaced.
        RecordPresets();
    }
    void TearDown() override {
        g_Application->FreeQuadBatch();
        g_Application->GetStateBlockPool().DeleteAll();
        g_Application->GetVertexBufferManager().DeleteAll();
        TexTest::TearDown();
        // The window is dropped only after the base teardown, so that teardown still runs while
        // the window the device was created on exists.
        window.reset();
    }
    void RecordPresets() {
        StatePresetSettings settings;
        // For 320 × 240 the aspect ratio is 1.333.
        settings.aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
        ASSERT_EQ(RecordStatePresets(g_Application->GetStateBlockPool(), settings), kStatusOk);
    }
    // Draws the queued quads over the background and reads the frame back.
    gfxtest::Image Frame() {
        device->BeginScene();
        // Each frame starts from the solid background, so every pixel no quad covers compares
        // exactly against kClear.
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kClear, 1.0f, 0);
        g_Application->DrawQuadBatch();
        device->EndScene();
        // The batch is retired after the scene ends, so the next Frame() starts with an empty
        // batch and no quad is drawn twice.
        g_Application->RetireQuadBatch();
        return gfxtest::ReadBack(*device);
    }
    // Queues a whole texture 1:1 with its top-left texel on pixel (x, y).
    static void QueueTexture(Texture& texture, int32_t x, int32_t y) {
        ASSERT_NE(texture.GetDeviceTexture(), nullptr);  // the image size is known once it is loaded
        const gfx::Rect rect{0, 0, texture.GetWidth(), texture.GetHeight()};
        // The half-pixel shift lines texels up with pixels: for x = 10 the quad starts at 9.5, so
        // texel 0 lands on the centre of pixel 10 alone. The white colour at full alpha leaves
        // texel colours unchanged, and the source rectangle covers the whole image.
        ASSERT_EQ(g_Application->QueueGlyph(kPreset, static_cast<float>(x) - 0.5f, static_cast<float>(y) - 0.5f,
                                            static_cast<float>(rect.right), static_cast<float>(rect.bottom), &texture,
                                            &rect, 0xFFFFFF, 1.0f),
                  kStatusOk);
    }
    // Device objects dropped and made again, as around a device reset.
    void ReleaseAndRestore() {
        // Every device-bound object is released before device->Reset: the batch, textures, font
        // atlases, batch buffers and state blocks.
        g_Application->FreeQuadBatch();
        Textures().ReleaseAll();
        Fonts().ReleaseAllAtlases();
        g_Application->ReleaseBatchBuffers();
        g_Application->GetStateBlockPool().InvalidateDeviceObjects();
        ASSERT_EQ(device->Reset(params), gfx::kOk);
        // Once the reset succeeds, the presets are recorded first, then the batch buffer, textures
        // and atlases are brought back, so anything drawn afterwards finds all of them.
        RecordPresets();
        g_Application->RestoreBatchBuffer();
        Textures().ReloadAll();
        Fonts().ReloadAllAtlases();
    }

    std::unique_ptr<gfxtest::TestWindow> window;
    gfx::PresentParameters params;
};

Picture Checker() {
    // Red is x × 6 (at most 234) and green is y × 10 (at most 230), so neither channel passes a
    // byte. Blue switches between 0xC0 and 0x20 with the parity of x + y, so neighbouring pixels
    // always differ and a one-pixel shift is caught.
    Picture p(40, 24);
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            p.At(x, y) = 0xFF000000u | (static_cast<uint32_t>(x * 6) << 16) | (static_cast<uint32_t>(y * 10) << 8) |
                         ((x + y) % 2 != 0 ? 0xC0u : 0x20u);
        }
    }
    p.FillRect(4, 4, 8, 8, 0xFFFF00FFu);  // the key: the background shows through
    return p;
}

void ExpectPicture(const gfxtest::Image& frame, const Picture& picture, int32_t x0, int32_t y0) {
    int32_t wrong = 0;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            // Key-coloured texels must show the background rather than magenta.
            const uint32_t want = picture.At(x, y) == 0xFFFF00FFu ? kClear : picture.At(x, y);
            const uint32_t got = frame.At(static_cast<uint32_t>(x0 + x), static_cast<uint32_t>(y0 + y));
            // Each channel may differ by 1; only the first four wrong pixels are reported, while
            // all of them are counted.
            if (!gfxtest::RgbNear(got, want, 1) && ++wrong < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " got " << std::hex << got << " want " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Nothing drawn outside the picture.
    EXPECT_TRUE(gfxtest::RgbNear(frame.At(static_cast<uint32_t>(x0 - 1), static_cast<uint32_t>(y0)), kClear, 0));
    EXPECT_TRUE(gfxtest::RgbNear(frame.At(static_cast<uint32_t>(x0 + picture.width), static_cast<uint32_t>(y0)), kClear, 0));
}

TEST_F(GlTextureTest, TexturesFromAPackAndAFileDrawTheirPixelsAndComeBackAfterAReset) {
    const Picture picture = Checker();
    PackBuilder pack;
    pack.Add("data\\packed.bmp", texfix::Bmp24(picture));
    pack.Write(folders->ExeFolder() / "data.grp");
    ASSERT_EQ(g_Application->OpenPack(nullptr), kStatusOk);
    WriteBmp("loose.bmp", picture);
    // Both textures are registered with the same arguments: one is read from the pack opened
    // above, the other from the loose file written beside it.
    Texture& packed = *Textures().GetTexture(Textures().AddTexture("data\\packed.bmp", 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0));
    Texture& loose = *Textures().GetTexture(Textures().AddTexture("data\\loose.bmp", 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0));

    QueueTexture(packed, 10, 20);
    QueueTexture(loose, 100, 50);
    const gfxtest::Image before = Frame();
    ExpectPicture(before, picture, 10, 20);
    ExpectPicture(before, picture, 100, 50);

    ReleaseAndRestore();
    EXPECT_FALSE(packed.IsLoaded());
    QueueTexture(packed, 10, 20);
    QueueTexture(loose, 100, 50);
    const gfxtest::Image after = Frame();
    // After the reset and reload, the whole frame must match byte for byte.
    EXPECT_EQ(after.argb, before.argb);
    g_Application->MainPack().Close();
}

// Checks that each glyph cell of the laid-out text shows at its place: the red frame on its
// left edge and on the top and bottom rows, the background just outside, and white ink inside.
void ExpectGlyphBoxes(const gfxtest::Image& frame, const Font& font, const std::vector<GlyphQuad>& quads,
                      const char* text) {
    // One quad per byte of text: the CP1251 encoding used for the Cyrillic line is one byte per
    // letter, so "Привет" gives six.
    ASSERT_EQ(quads.size(), std::strlen(text));
    const uint32_t red = 0xFFFF0000u;
    for (size_t i = 0; i < quads.size(); ++i) {
        const GlyphQuad& q = quads[i];
        // Snapped quads start half a pixel before a pixel centre.
        const int32_t left = static_cast<int32_t>(q.x + 0.5f);
        const int32_t top = static_cast<int32_t>(q.y + 0.5f);
        const int32_t w = static_cast<int32_t>(q.width);
        const int32_t h = static_cast<int32_t>(q.height);
        const auto at = [&](int32_t x, int32_t y) { return frame.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)); };
        // The left edge is checked half-way down the cell, and the top and bottom rows one pixel
        // in from the left edge.
        EXPECT_TRUE(gfxtest::RgbNear(at(left, top + h / 2), red, 2)) << "left edge of glyph " << i;
        EXPECT_TRUE(gfxtest::RgbNear(at(left + 1, top), red, 2)) << "top edge of glyph " << i;
        EXPECT_TRUE(gfxtest::RgbNear(at(left + 1, top + h - 1), red, 2)) << "bottom edge of glyph " << i;
        EXPECT_TRUE(gfxtest::RgbNear(at(left + 1, top - 1), kClear, 0)) << "above glyph " << i;
        EXPECT_TRUE(gfxtest::RgbNear(at(left + 1, top + h), kClear, 0)) << "below glyph " << i;
        int32_t white = 0;
        for (int32_t y = top + 1; y < top + h - 1; ++y) {
            // A pixel counts as white ink when both its blue and red channels exceed 200. Only the
            // interior is counted, one pixel in from each side of the frame.
            for (int32_t x = left + 1; x < left + w - 1; ++x) white += (at(x, y) & 0xFF) > 200 && ((at(x, y) >> 16) & 0xFF) > 200;
        }
        EXPECT_GT(white, 3) << "ink of glyph " << i;
        // The atlas source is exactly as wide as the quad, so glyphs are drawn 1:1 without
        // scaling.
        EXPECT_EQ(q.source.right - q.source.left, w);
        EXPECT_EQ(q.height, static_cast<float>(font.GetLineHeight() + 2 * font.GetBorder()));
    }
    const GlyphQuad& first = quads.front();
    const GlyphQuad& last = quads.back();
    const int32_t firstLeft = static_cast<int32_t>(first.x + 0.5f);
    const int32_t lastRight = static_cast<int32_t>(last.x + 0.5f) + static_cast<int32_t>(last.width);
    const int32_t middle = static_cast<int32_t>(first.y + 0.5f) + static_cast<int32_t>(first.height) / 2;
    EXPECT_TRUE(gfxtest::RgbNear(frame.At(static_cast<uint32_t>(firstLeft - 1), static_cast<uint32_t>(middle)), kClear, 0));
    // The run ends in a red column at the right edge of the last cell, with background straight
    // after it.
    EXPECT_TRUE(gfxtest::RgbNear(frame.At(static_cast<uint32_t>(lastRight - 1), static_cast<uint32_t>(middle)), 0xFFFF0000u, 2));
    EXPECT_TRUE(gfxtest::RgbNear(frame.At(static_cast<uint32_t>(lastRight), static_cast<uint32_t>(middle)), kClear, 0));
}

TEST_F(GlTextureTest, RasterisedFontDrawsItsGlyphBoxesWhereTheMetricsSay) {
    const int32_t index = Fonts().AddGdiFont("DejaVu Sans", 0, 12, 1);
    Font& font = *Fonts().GetFont(index);
    ASSERT_EQ(font.LoadAtlas(), kStatusOk);

    const char* hello = "Hello";
    const char* privet = "Привет"_cp1251;
    ASSERT_EQ(Fonts().DrawText(index, kPreset, 20.0f, 30.0f, hello, 0xFFFFFF, 1.0f, 0, 0, 1.0f), kStatusOk);
    // The fractional start (40.3, 90.6) makes the drawing snap to pixels; the checks lay the text
    // out from the same start with TextStart::Snapped.
    ASSERT_EQ(Fonts().DrawText(index, kPreset, 40.3f, 90.6f, privet, 0xFFFFFF, 1.0f, 0, 0, 1.0f), kStatusOk);
    const gfxtest::Image frame = Frame();
    // LayoutText recomputes the quads from the same start and text, so the expected boxes follow
    // the font's own metrics.
    ExpectGlyphBoxes(frame, font, font.LayoutText(TextStart::Snapped, 20.0f, 30.0f, hello, 0, 0, 1.0f), hello);
    ExpectGlyphBoxes(frame, font, font.LayoutText(TextStart::Snapped, 40.3f, 90.6f, privet, 0, 0, 1.0f), privet);

    // After a reset the atlas is rendered again and the text looks the same.
    ReleaseAndRestore();
    ASSERT_EQ(Fonts().DrawText(index, kPreset, 20.0f, 30.0f, hello, 0xFFFFFF, 1.0f, 0, 0, 1.0f), kStatusOk);
    ASSERT_EQ(Fonts().DrawText(index, kPreset, 40.3f, 90.6f, privet, 0xFFFFFF, 1.0f, 0, 0, 1.0f), kStatusOk);
    // The redrawn frame must equal the first one byte for byte.
    EXPECT_EQ(Frame().argb, frame.argb);
}

TEST_F(GlTextureTest, RotatedTextTurnsItsBoxes) {
    const int32_t index = Fonts().AddGdiFont("DejaVu Sans", 0, 12, 1);
    ASSERT_EQ(Fonts().GetFont(index)->LoadAtlas(), kStatusOk);
    // A quarter turn: the line runs up the screen from (100, 200).
    ASSERT_EQ(Fonts().DrawTextRotated(index, kPreset, 100.0f, 200.0f, "HHHH", 0xFFFFFF, 1.0f, 0, 0, 1.0f, 1.5707964f),
              kStatusOk);
    const gfxtest::Image frame = Frame();
    // These are the bounds of every pixel that differs from the background.
    int32_t minX = kWidth, maxX = -1, minY = kHeight, maxY = -1;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            if (gfxtest::RgbNear(frame.At(x, y), kClear, 0)) continue;
            minX = std::min(minX, static_cast<int32_t>(x));
            maxX = std::max(maxX, static_cast<int32_t>(x));
            minY = std::min(minY, static_cast<int32_t>(y));
            maxY = std::max(maxY, static_cast<int32_t>(y));
        }
    }
    const Font& font = *Fonts().GetFont(index);
    const int32_t run = font.GetTextWidth("HHHH");
    // A cell is the line height plus two pixels.
    const int32_t cell = font.GetLineHeight() + 2;
    // Tall and narrow: the run goes up, one cell high across.
    EXPECT_NEAR(maxY - minY + 1, run + 2, 3);
    EXPECT_NEAR(maxX - minX + 1, cell, 2);
    // The bottom stays at the start y of 200, and the left side at one pixel before the start x of
    // 100.
    EXPECT_NEAR(maxY, 200, 2);
    EXPECT_NEAR(minX, 99, 2);
}

}  // namespace
