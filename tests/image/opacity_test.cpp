// Per-pixel opacity tests of textures: single pixels and square areas, unscaled and scaled.

#include <limits>

#include "tests/image/tex_env.h"

namespace {

using texfix::Picture;

// The magenta key reads as transparent wherever the tests place it; kInk is the opaque colour of
// marked pixels.
constexpr uint32_t kKey = 0xFFFF00FFu;
constexpr uint32_t kInk = 0xFF202020u;

class OpacityTest : public TexTest {
protected:
    Texture& Load(const std::string& file, const Picture& picture) {
        WriteBmp(file, picture);
        const std::string name = "data\\" + file;
        Texture& t = *Textures().GetTexture(Textures().AddTexture(name.c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0));
        return t;
    }
    // A fully transparent 32 x 32 picture with opaque pixels at the given places.
    Texture& Dots(const std::vector<std::pair<int32_t, int32_t>>& dots) {
        Picture p(32, 32, kKey);
        for (auto [x, y] : dots) p.At(x, y) = kInk;
        // The counter gives each picture its own file name, so every call loads a separate
        // texture.
        return Load("dots" + std::to_string(counter++) + ".bmp", p);
    }
    int counter = 0;
};

// With no image loaded, neither single pixels nor areas are opaque.
TEST_F(OpacityTest, MissingFileIsNeverOpaque) {
    Texture& t = *Textures().GetTexture(Textures().AddTexture("data\\none.bmp", 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0));
    EXPECT_FALSE(t.IsPixelOpaque(0, 0));
    EXPECT_FALSE(t.IsAreaOpaque(5.0f, 5.0f, 10.0f, nullptr));
}

// Only alpha 0 or the key colour is transparent; alpha 1 already counts as opaque.
TEST_F(OpacityTest, KeyIsTransparentAndAlphaOneIsOpaque) {
    Picture p(8, 8, 0xFF00FF00u);
    p.At(1, 0) = kKey;
    p.At(2, 0) = 0x0100FF00u;  // alpha 1
    p.At(3, 0) = 0x0000FF00u;  // alpha 0
    WriteMagick("alpha.png", p, true);
    Texture& t = *Textures().GetTexture(Textures().AddTexture("data\\alpha.png", 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0));
    EXPECT_TRUE(t.IsPixelOpaque(0, 0));
    EXPECT_FALSE(t.IsPixelOpaque(1, 0));
    EXPECT_TRUE(t.IsPixelOpaque(2, 0));
    EXPECT_FALSE(t.IsPixelOpaque(3, 0));
}

TEST_F(OpacityTest, EdgesOfAnUnscaledTexture) {
    Texture& t = Load("full.bmp", Picture(20, 20, kInk));
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    // The 20 x 20 image sits on a 32 x 32 surface, and coordinates outside [0, 32) on either axis
    // are refused.
    ASSERT_EQ(t.GetSurfaceWidth(), 32);
    EXPECT_TRUE(t.IsPixelOpaque(0, 0));
    EXPECT_TRUE(t.IsPixelOpaque(19, 19));
    EXPECT_FALSE(t.IsPixelOpaque(-1, 0));
    EXPECT_FALSE(t.IsPixelOpaque(0, -1));
    EXPECT_FALSE(t.IsPixelOpaque(32, 0));
    EXPECT_FALSE(t.IsPixelOpaque(0, 32));
    // Right of the image but inside the surface: the outside fill, alpha 0.
    EXPECT_FALSE(t.IsPixelOpaque(25, 5));
}

// With a 512 limit, the 1000-pixel-wide image is scaled down in x. IsPixelOpaque takes image
// coordinates, so 999 is the last accepted column and 1000 is past it.
TEST_F(OpacityTest, ScaledImageMapsPixelsToTexels) {
    UseCaps(Caps(gfx::kTextureCapsPow2, 512));
    Picture p(1000, 4, kKey);
    p.FillRect(998, 0, 1000, 4, kInk);  // lands in texel column 511 only
    Texture& t = Load("wide.bmp", p);
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    ASSERT_EQ(t.GetSurfaceWidth(), 512);
    ASSERT_TRUE(t.IsScaledX());
    EXPECT_TRUE(t.IsPixelOpaque(999, 1));
    EXPECT_FALSE(t.IsPixelOpaque(1000, 1));
    EXPECT_FALSE(t.IsPixelOpaque(500, 1));
}

// The two formats with alpha bits keep the key transparent. An empty allowed list is expected to
// end at R5G6B5, which has no alpha bits, so the key pixel at (5, 4) reads as opaque.
TEST_F(OpacityTest, SixteenBitFormatsReadTheirAlphaBits) {
    const struct {
        gfx::Format format;
        bool keyTransparent;
    } cases[] = {
        {gfx::Format::A1R5G5B5, true},
        {gfx::Format::A4R4G4B4, true},
        {gfx::Format::R5G6B5, false},
    };
    for (const auto& c : cases) {
        OnlyFormats(c.format == gfx::Format::R5G6B5 ? std::vector<gfx::Format>{} : std::vector<gfx::Format>{c.format});
        Texture& t = Dots({{4, 4}});
        ASSERT_NE(t.GetDeviceTexture(), nullptr);
        EXPECT_EQ(t.GetFormat(), c.format);
        EXPECT_TRUE(t.IsPixelOpaque(4, 4));
        EXPECT_EQ(t.IsPixelOpaque(5, 4), !c.keyTransparent);
    }
}

// 8.5 lies in texel 8 and 12.5 in texel 12, so dots at 7 and 13 fall outside on either axis.
TEST_F(OpacityTest, AreaCoversTheHalfOpenSquareAroundTheCentre) {
    // r = 2 at (10.5, 10.5) tests columns and rows 8 to 12.
    const struct {
        int32_t x, y;
        bool hit;
    } cases[] = {{8, 10, true}, {12, 10, true}, {7, 10, false}, {13, 10, false}, {10, 8, true},
                 {10, 12, true}, {10, 7, false}, {10, 13, false}, {8, 8, true}, {12, 12, true}};
    for (const auto& c : cases) {
        Texture& t = Dots({{c.x, c.y}});
        EXPECT_EQ(t.IsAreaOpaque(10.5f, 10.5f, 2.0f, nullptr), c.hit) << c.x << "," << c.y;
    }
}

// The clip rectangle {0, 0, 10, 10} cuts the square 8..12 down to 8..9, with its right and bottom
// edges excluded.
TEST_F(OpacityTest, AreaIsLimitedToTheRectangle) {
    const gfx::Rect clip{0, 0, 10, 10};
    const struct {
        int32_t x, y;
        bool hit;
    } cases[] = {{8, 8, true}, {9, 9, true}, {10, 9, false}, {9, 10, false}, {7, 9, false}};
    for (const auto& c : cases) {
        Texture& t = Dots({{c.x, c.y}});
        EXPECT_EQ(t.IsAreaOpaque(10.5f, 10.5f, 2.0f, &clip), c.hit) << c.x << "," << c.y;
    }
}

// A centre of -3 with r = 2 spans [-5, -1), wholly left of the surface. A centre of -1.5 spans
// [-3.5, 0.5) and reaches column 0, and 34 spans [32, 36), past the last column 31.
TEST_F(OpacityTest, AreaRejectsCentresOffTheSurface) {
    Texture& t = Load("full.bmp", Picture(32, 32, kInk));
    EXPECT_FALSE(t.IsAreaOpaque(-3.0f, 5.0f, 2.0f, nullptr));
    EXPECT_FALSE(t.IsAreaOpaque(-2.0f, 5.0f, 2.0f, nullptr));  // columns [0, 0): empty
    EXPECT_TRUE(t.IsAreaOpaque(-1.5f, 5.0f, 2.0f, nullptr));
    EXPECT_FALSE(t.IsAreaOpaque(34.0f, 5.0f, 2.0f, nullptr));
    // A centre on a texel boundary with r = 0 tests nothing; a fractional one its texel.
    EXPECT_FALSE(t.IsAreaOpaque(5.0f, 5.0f, 0.0f, nullptr));
    EXPECT_TRUE(t.IsAreaOpaque(5.5f, 5.5f, 0.0f, nullptr));
    // A NaN radius tests nothing, while a huge one covers the opaque surface.
    EXPECT_FALSE(t.IsAreaOpaque(5.5f, 5.5f, std::numeric_limits<float>::quiet_NaN(), nullptr));
    EXPECT_TRUE(t.IsAreaOpaque(5.5f, 5.5f, 1e30f, nullptr));
}

// The 128 image columns become 64 texels, while the 32 rows stay 32. The radius is in image
// pixels, so from 90.5, r = 4 reaches only 94.5, short of column 100, while r = 12 reaches 102.5.
TEST_F(OpacityTest, ScaledAreaScalesItsAxesApart) {
    UseCaps(Caps(gfx::kTextureCapsPow2, 64));
    Picture p(128, 32, kKey);
    p.FillRect(100, 0, 102, 32, kInk);  // texel column 50 only (every second image column)
    Texture& t = Load("wide.bmp", p);
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    ASSERT_TRUE(t.IsScaledX());
    ASSERT_FALSE(t.IsScaledY());
    EXPECT_TRUE(t.IsAreaOpaque(100.5f, 10.5f, 0.0f, nullptr));
    EXPECT_FALSE(t.IsAreaOpaque(90.5f, 10.5f, 4.0f, nullptr));
    EXPECT_TRUE(t.IsAreaOpaque(90.5f, 10.5f, 12.0f, nullptr));
}

}  // namespace
