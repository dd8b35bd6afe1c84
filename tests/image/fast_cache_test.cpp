// "_fast" texel caches, plain and with mip levels: used instead of the image when they are
// sound; damaged ones leave no device texture behind and let the image be decoded.

#include "tests/image/tex_env.h"

namespace {

using texfix::CacheLevel;
using texfix::MipCache;
using texfix::Picture;
using texfix::PlainCache;

// Each texel carries its x in the red byte and its y in the green byte, with alpha 0x80 and blue
// 0x11. A texel read from the wrong place therefore shows up. For example, (17, 99) is 0x80116311.
// Coordinates repeat every 256 texels.
Picture Pattern(int32_t w, int32_t h) {
    Picture p(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) p.At(x, y) = 0x80000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) | 0x11u;
    }
    return p;
}

// The texel count is multiplied in size_t, so large w and h do not overflow int32_t here.
CacheLevel Level(int32_t w, int32_t h, uint32_t fill) {
    return CacheLevel{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), fill)};
}

class FastCacheTest : public TexTest {
protected:
    // Width and height go straight to AddTexture. A value of 0 means the test asks for no size of
    // its own.
    Texture& Add(const char* name, int32_t width = 0, int32_t height = 0) {
        return *Textures().GetTexture(Textures().AddTexture(name, 0, -1, nullptr, 1, width, height, nullptr, 0, 0, 0, 0));
    }
    // The downcast holds only because the index comes from AddMipFileTexture.
    MipFileTexture& AddMip(const char* name, int32_t levels) {
        return static_cast<MipFileTexture&>(
            *Textures().GetTexture(Textures().AddMipFileTexture(name, levels, 0, -1, nullptr, 0, 0, nullptr, 0)));
    }
};

TEST_F(FastCacheTest, CacheIsUsedAndTheImageNeverRead) {
    UseCaps(Caps(gfx::kTextureCapsPow2));
    const Picture picture = Pattern(256, 128);
    // The cache is named after the image file with "_fast" appended. No image file is written
    // beside it.
    WriteData("a.png_fast", texfix::MakePlainCache(picture).Build());
    // No data\a.png exists at all, and the constructor asks for another size.
    Texture& t = Add("data\\a.png", 100, 100);
    // The sizes come from the cache (256 by 128), not from the 100 by 100 the constructor asked
    // for. Both are powers of two, so the surface matches them exactly.
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetWidth(), 256);
    EXPECT_EQ(t.GetHeight(), 128);
    EXPECT_EQ(t.GetSurfaceDesc().width, 256u);
    EXPECT_EQ(t.GetSurfaceDesc().height, 128u);
    EXPECT_EQ(t.GetFormat(), gfx::Format::A8R8G8B8);
    EXPECT_EQ(Texel(t, 17, 99), picture.At(17, 99));
    EXPECT_EQ(DeviceTexel(t, 255, 127), picture.At(255, 127));
}

TEST_F(FastCacheTest, SmallerCacheIsPlacedOnALargerSurface) {
    UseCaps(Caps(gfx::kTextureCapsPow2));
    const Picture picture = Pattern(300, 200);
    WriteData("b.png_fast", texfix::MakePlainCache(picture).Build());
    Texture& t = Add("data\\b.png");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    // With power-of-two caps, 300 by 200 rounds up to 512 by 256. The cached texels sit at the top
    // left, and the rest of the surface reads 0, as at x 300 and at y 200.
    EXPECT_EQ(t.GetSurfaceDesc().width, 512u);
    EXPECT_EQ(t.GetSurfaceDesc().height, 256u);
    EXPECT_EQ(Texel(t, 299, 199), picture.At(299, 199));
    EXPECT_EQ(Texel(t, 300, 10), 0u);
    EXPECT_EQ(Texel(t, 10, 200), 0u);
}

TEST_F(FastCacheTest, SixteenBitDevicePacksTheCachedWordsWithAlpha) {
    OnlyFormats({gfx::Format::A4R4G4B4});
    Picture picture(32, 32, 0xFFFF0000u);
    picture.At(1, 0) = 0x00FFFFFFu;  // transparent white
    picture.At(2, 0) = 0x80102030u;
    WriteData("c.png_fast", texfix::MakePlainCache(picture).Build());
    Texture& t = Add("data\\c.png");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetBitsPerPixel(), 16);
    // A4R4G4B4 keeps the top nibble of each channel: 0xFFFF0000 becomes 0xFF00, 0x00FFFFFF becomes
    // 0x0FFF, and 0x80102030 becomes 0x8123.
    EXPECT_EQ(Texel(t, 0, 0), 0xFF00u);
    EXPECT_EQ(Texel(t, 1, 0), 0x0FFFu);
    EXPECT_EQ(Texel(t, 2, 0), 0x8123u);
    // Only the texel with alpha 0 counts as not opaque.
    EXPECT_TRUE(t.IsPixelOpaque(0, 0));
    EXPECT_FALSE(t.IsPixelOpaque(1, 0));
}

TEST_F(FastCacheTest, CachedTexelsAreFinalNoColourKeyTest) {
    Picture picture(32, 32, 0xFFFF00FFu);  // magenta with full alpha stays as it is
    WriteData("d.png_fast", texfix::MakePlainCache(picture).Build());
    Texture& t = Add("data\\d.png");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    // The same magenta from a decoded image loses its alpha, as the next test shows. From the
    // cache it is taken as it stands.
    EXPECT_EQ(Texel(t, 3, 3), 0xFFFF00FFu);
}

TEST_F(FastCacheTest, MissingCacheDecodesTheImageWithTheColourKey) {
    Picture picture(8, 8, 0xFF00FF00u);
    picture.At(0, 0) = 0xFFFF00FFu;
    WriteBmp("e.bmp", picture);
    Texture& t = Add("data\\e.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    // The decoder clears the alpha of the magenta texel only. The green texel keeps its full
    // alpha.
    EXPECT_EQ(Texel(t, 0, 0), 0x00FF00FFu);
    EXPECT_EQ(Texel(t, 1, 0), 0xFF00FF00u);
}

// Damaged caches: the image beside them is decoded instead, and nothing is left over.
struct DamagedCase {
    // Label streamed into every failure message, since the generated test names carry only the
    // index.
    const char* what;
    // A sound cache with one property altered by the helpers below.
    PlainCache cache;
};

class DamagedPlainCacheTest : public FastCacheTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedPlainCacheTest, FallsBackToTheImage) {
    const DamagedCase& c = GetParam();
    Picture picture(8, 8, 0xFF123456u);
    WriteBmp("f.bmp", picture);
    WriteData("f.bmp_fast", c.cache.Build());
    Texture& t = Add("data\\f.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr) << c.what;
    // Width 8 shows that the 8 by 8 image was decoded, not the 16-wide cache.
    EXPECT_EQ(t.GetWidth(), 8) << c.what;
    EXPECT_EQ(Texel(t, 4, 4), 0xFF123456u) << c.what;
    // Exactly one CreateTexture call means the damaged cache did not create a device texture
    // before the image's.
    EXPECT_EQ(Calls("CreateTexture").size(), 1u) << c.what;
}

// The sound 16 by 16 cache that each damaged case starts from.
PlainCache Sound16() { return texfix::MakePlainCache(Picture(16, 16, 0xFFABCDEFu)); }
PlainCache Short() {
    PlainCache c = Sound16();
    // 16 + 4 * 16 * 16 - 1 = 1039 bytes. This reads as a 16-byte header plus 256 four-byte texels,
    // cut one byte short.
    c.truncateTo = 16 + 4 * 16 * 16 - 1;
    return c;
}
// Changes only the declared size. The texel payload stays 16 by 16, which is 1024 bytes.
PlainCache Header(int32_t w, int32_t h) {
    PlainCache c = Sound16();
    c.width = w;
    c.height = h;
    return c;
}
PlainCache HeaderOnly() {
    PlainCache c = Sound16();
    // A length of 10 bytes ends inside the 16-byte header counted in Short.
    c.truncateTo = 10;
    return c;
}

// A 17 by 16 cache needs 1088 texel bytes against the 1024 present. 65536 * 65536 is 2^32, which
// wraps to 0 in 32-bit arithmetic. Names use the index because gtest test names may not contain
// the spaces in the labels.
INSTANTIATE_TEST_SUITE_P(Table, DamagedPlainCacheTest,
                         ::testing::Values(DamagedCase{"one texel short", Short()},
                                           DamagedCase{"header cut", HeaderOnly()},
                                           DamagedCase{"zero width", Header(0, 16)},
                                           DamagedCase{"negative height", Header(16, -4)},
                                           DamagedCase{"larger than the file", Header(17, 16)},
                                           DamagedCase{"size that overflows 32 bits", Header(65536, 65536)}),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(FastCacheTest, CacheLargerThanTheMaximumIsScaledDown) {
    // The second Caps argument limits the surface to 64 here, so the 128-wide cache must shrink in
    // x. Because the cache is one colour throughout, the scaled texel still reads the same.
    UseCaps(Caps(gfx::kTextureCapsPow2, 64));
    WriteData("g.png_fast", texfix::MakePlainCache(Picture(128, 64, 0xFF0000FFu)).Build());
    Texture& t = Add("data\\g.png");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetSurfaceDesc().width, 64u);
    EXPECT_TRUE(t.IsScaledX());
    EXPECT_EQ(Texel(t, 63, 63), 0xFF0000FFu);
}

TEST_F(FastCacheTest, DeviceRefusalLetsTheImageBeDecoded) {
    WriteBmp("h.bmp", Picture(8, 8, 0xFF445566u));
    WriteData("h.bmp_fast", Sound16().Build());
    Texture& t = Add("data\\h.bmp");
    // The failure is armed after Add, so it hits the explicit CreateDeviceTexture. The cache's
    // texture is refused, yet the call still reports ok with the 8 by 8 image.
    device->FailCalls("CreateTexture", 1);
    EXPECT_EQ(t.CreateDeviceTexture(), kStatusOk);
    EXPECT_EQ(t.GetWidth(), 8);
    EXPECT_EQ(Texel(t, 1, 1), 0xFF445566u);
}

// ---- Mip caches ---------------------------------------------------------------------------------

MipCache ThreeLevels() {
    // Three levels halving from 64 by 32 to 16 by 8. Each level is filled with its own value, so a
    // read shows which level served it.
    MipCache cache;
    cache.count = 3;
    cache.width = 64;
    cache.height = 32;
    cache.storedWidth = 64;
    cache.storedHeight = 32;
    cache.levels = {Level(64, 32, 0xFF000001u), Level(32, 16, 0xFF000002u), Level(16, 8, 0xFF000003u)};
    return cache;
}

TEST_F(FastCacheTest, MipCacheFillsEveryLevel) {
    // The cache file name is upper case while the texture is registered in lower case. The texture
    // asks for 2 levels, yet the cache still supplies all 3.
    WriteData("STONE.PNG_fast", ThreeLevels().Build());
    MipFileTexture& t = AddMip("data\\stone.png", 2);
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetLevelCount(), 3);
    EXPECT_EQ(t.GetRequestedLevels(), 3);
    EXPECT_EQ(t.GetDeviceTexture()->GetLevelCount(), 3u);
    EXPECT_EQ(DeviceTexel(t, 5, 5, 0), 0xFF000001u);
    EXPECT_EQ(DeviceTexel(t, 5, 5, 1), 0xFF000002u);
    EXPECT_EQ(DeviceTexel(t, 15, 7, 2), 0xFF000003u);
    // Texel reads level 0, the full 64 by 32 picture.
    EXPECT_EQ(Texel(t, 63, 31), 0xFF000001u);
}

struct DamagedMipCase {
    const char* what;
    MipCache cache;
};

class DamagedMipCacheTest : public FastCacheTest, public ::testing::WithParamInterface<DamagedMipCase> {};

TEST_P(DamagedMipCacheTest, FallsBackToTheLevelFiles) {
    const DamagedMipCase& c = GetParam();
    // Only the first level file exists, so the fallback yields a single 16 by 16 level.
    WriteBmp("tree_mm00.bmp", Picture(16, 16, 0xFF00AA00u));
    WriteData("tree.bmp_fast", c.cache.Build());
    MipFileTexture& t = AddMip("data\\tree.bmp", 1);
    ASSERT_NE(t.GetDeviceTexture(), nullptr) << c.what;
    EXPECT_EQ(t.GetLevelCount(), 1) << c.what;
    EXPECT_EQ(t.GetWidth(), 16) << c.what;
    EXPECT_EQ(Texel(t, 3, 3), 0xFF00AA00u) << c.what;
    // One CreateTexture call means the damaged cache left no device texture of its own.
    EXPECT_EQ(Calls("CreateTexture").size(), 1u) << c.what;
}

MipCache WithCount(int32_t count) {
    MipCache c = ThreeLevels();
    c.count = count;
    return c;
}
MipCache Cut(size_t bytes) {
    MipCache c = ThreeLevels();
    c.truncateTo = bytes;
    return c;
}
MipCache EmptyLevel() {
    MipCache c = ThreeLevels();
    // Level 1 declares width 0 while keeping height 16.
    c.levels[1] = Level(0, 16, 0);
    return c;
}
MipCache HugeLevel() {
    MipCache c = ThreeLevels();
    // Only the declared size grows; level 2 still holds 128 texels.
    c.levels[2].width = 0x10000;
    c.levels[2].height = 0x10000;
    return c;
}

// A count of eight exceeds the seven sizes a 64-wide base halves through (64 down to 1). Four
// exceeds the three stored levels. The cut is 20 + 3 * 8 + 4 * (2048 + 512 + 128) - 1 = 10795: a
// 20-byte header, 8 bytes per level and 4 per texel of the three levels, one byte short.
INSTANTIATE_TEST_SUITE_P(Table, DamagedMipCacheTest,
                         ::testing::Values(DamagedMipCase{"no levels", WithCount(0)},
                                           DamagedMipCase{"negative count", WithCount(-1)},
                                           DamagedMipCase{"longer than the chain", WithCount(8)},
                                           DamagedMipCase{"more levels than the file holds", WithCount(4)},
                                           DamagedMipCase{"last level one texel short", Cut(20 + 3 * 8 + 4 * (2048 + 512 + 128) - 1)},
                                           DamagedMipCase{"empty level", EmptyLevel()},
                                           DamagedMipCase{"level larger than the file", HugeLevel()}),
                         [](const ::testing::TestParamInfo<DamagedMipCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
