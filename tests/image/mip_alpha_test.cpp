// Mip-file textures (level files "_mm00", "_mm01", ...) and alpha textures ("_a" images).

#include <cstdlib>

#include "fixtures/image_fixtures.h"
#include "tests/image/tex_env.h"

namespace {

using texfix::Picture;

// Adds textures through the manager, then casts whatever GetTexture returns for the given index to
// the kind the test expects.
class MipAlphaTest : public TexTest {
protected:
    MipFileTexture& AddMip(const char* name, int32_t levels) {
        return static_cast<MipFileTexture&>(
            *Textures().GetTexture(Textures().AddMipFileTexture(name, levels, 0, -1, nullptr, 0, 0, nullptr, 0)));
    }
    AlphaTexture& AddAlpha(const char* name, int32_t levels = 1) {
        return static_cast<AlphaTexture&>(
            *Textures().GetTexture(Textures().AddAlphaTexture(name, levels, 0, -1, nullptr, 0, 0, nullptr, 0)));
    }
};

// Texels are compared as 0xAARRGGBB values, so the top byte is alpha.
uint32_t Alpha(uint32_t texel) { return texel >> 24; }

// Each level name upper-cases the directory and stem and appends "_mm" with the level in two
// digits. The extension comes from the first dot, so "a.jpg.bmp" gives JPG, and the alpha name
// puts "_a" before that extension.
TEST_F(MipAlphaTest, LevelFileNamesFollowTheFirstExtensionFound) {
    const struct {
        const char* file;
        int32_t level;
        const char* colour;
        const char* alpha;
    } cases[] = {
        {"data\\rock.jpg", 0, "DATA\\ROCK_mm00.JPG", "DATA\\ROCK_mm00_a.JPG"},
        {"data\\rock.jpg", 11, "DATA\\ROCK_mm11.JPG", "DATA\\ROCK_mm11_a.JPG"},
        {"data\\a.jpg.bmp", 0, "DATA\\A_mm00.JPG", "DATA\\A_mm00_a.JPG"},
        {"flare.jpeg", 1, "FLARE_mm01.JPEG", "FLARE_mm01_a.JPEG"},
        {"x.png.tga", 2, "X_mm02.PNG", "X_mm02_a.PNG"},
    };
    for (const auto& c : cases) {
        std::string colour, alpha;
        ASSERT_TRUE(MipFileTexture::LevelFileNames(c.file, c.level, &colour, &alpha)) << c.file;
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(alpha, c.alpha);
    }
    // A name with no extension yields false; null outputs are accepted here.
    EXPECT_FALSE(MipFileTexture::LevelFileNames("data\\water", 0, nullptr, nullptr));
}

// Four levels are requested but only _mm00 to _mm02 exist, so the chain stops at three while the
// requested count stays 4.
TEST_F(MipAlphaTest, ChainEndsAtTheFirstMissingLevel) {
    WriteBmp("TREE_mm00.bmp", Picture(64, 64, 0xFF0000AAu));
    WriteBmp("TREE_mm01.bmp", Picture(32, 32, 0xFF0000BBu));
    WriteBmp("TREE_mm02.bmp", Picture(16, 16, 0xFF0000CCu));
    MipFileTexture& t = AddMip("data\\tree.bmp", 4);
    EXPECT_EQ(t.GetKind(), kTextureKindMipFile);
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetLevelCount(), 3);
    EXPECT_EQ(t.GetRequestedLevels(), 4);
    EXPECT_EQ(t.GetDeviceTexture()->GetLevelCount(), 3u);
    // With more than one level, the power-of-two rule is forced.
    EXPECT_TRUE(t.GetForcePowerOfTwo());
    EXPECT_EQ(DeviceTexel(t, 0, 0, 0), 0xFF0000AAu);
    EXPECT_EQ(DeviceTexel(t, 0, 0, 1), 0xFF0000BBu);
    // Level 2 is 16 x 16, so (15, 15) is its last texel.
    EXPECT_EQ(DeviceTexel(t, 15, 15, 2), 0xFF0000CCu);

    // The level that appears later is found by the next creation: the count asked for stays.
    WriteBmp("TREE_mm03.bmp", Picture(8, 8, 0xFF0000DDu));
    // Reload builds the chain again from the files, and the new fourth file fills the four levels
    // still requested.
    EXPECT_EQ(t.Reload(), kStatusOk);
    EXPECT_EQ(t.GetLevelCount(), 4);
}

// When the lock of level 0 is refused, only one level is counted, yet level 1's texels still reach
// the device.
TEST_F(MipAlphaTest, LevelWhoseLockIsRefusedIsNotCounted) {
    WriteBmp("TREE_mm00.bmp", Picture(64, 64, 0xFF0000AAu));
    WriteBmp("TREE_mm01.bmp", Picture(32, 32, 0xFF0000BBu));
    device->FailCalls("Texture::LockRect", 1, gfx::kErrInvalidCall);  // the lock of level 0
    MipFileTexture& t = AddMip("data\\tree.bmp", 2);
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetLevelCount(), 1);
    EXPECT_EQ(DeviceTexel(t, 0, 0, 1), 0xFF0000BBu);
    uint32_t texel = 0;
    EXPECT_FALSE(t.ReadCpuTexel(0, 0, &texel));  // level 0 alone is kept on the CPU
}

// A 50 x 30 image as the only level turns off the forced power of two; the surface keeps width 50
// but reports height 32.
TEST_F(MipAlphaTest, SingleLevelDropsThePowerOfTwoRule) {
    WriteBmp("ONE_mm00.bmp", Picture(50, 30, 0xFF102030u));
    MipFileTexture& t = AddMip("data\\one.bmp", 3);
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetLevelCount(), 1);
    EXPECT_FALSE(t.GetForcePowerOfTwo());
    EXPECT_EQ(t.GetSurfaceDesc().width, 50u);
    EXPECT_EQ(t.GetSurfaceDesc().height, 32u);
}

// Level 00 is required even when 01 exists; a name without an extension and a request for 0 levels
// fail the same way.
TEST_F(MipAlphaTest, MissingFirstLevelOrNoExtensionMakesNothing) {
    WriteBmp("GAP_mm01.bmp", Picture(8, 8));
    MipFileTexture& gap = AddMip("data\\gap.bmp", 2);
    EXPECT_EQ(gap.CreateDeviceTexture(), kStatusFail);
    EXPECT_FALSE(gap.IsLoaded());
    EXPECT_EQ(gap.GetLevelCount(), 0);
    MipFileTexture& bare = AddMip("data\\gap", 2);
    EXPECT_EQ(bare.CreateDeviceTexture(), kStatusFail);
    MipFileTexture& none = AddMip("data\\x.bmp", 0);
    EXPECT_EQ(none.CreateDeviceTexture(), kStatusFail);
}

// A device refusal returns the device's own error and leaves nothing loaded. It is not remembered,
// though: the next creation succeeds with both levels.
TEST_F(MipAlphaTest, DeviceRefusalDoesNotLoseTheTextureForTheRestOfTheRun) {
    WriteBmp("ROCK_mm00.bmp", Picture(32, 32, 0xFF010203u));
    WriteBmp("ROCK_mm01.bmp", Picture(16, 16, 0xFF010203u));
    MipFileTexture& t = AddMip("data\\rock.bmp", 2);
    device->FailCalls("CreateTexture", 1, gfx::kErrOutOfVideoMemory);
    EXPECT_EQ(t.CreateDeviceTexture(), gfx::kErrOutOfVideoMemory);
    EXPECT_EQ(t.GetLevelCount(), 0);
    EXPECT_FALSE(t.IsLoaded());
    EXPECT_EQ(t.CreateDeviceTexture(), kStatusOk);
    EXPECT_EQ(t.GetLevelCount(), 2);
}

// The red channel of the "_a" image becomes the alpha, so white gives 255, black 0 and 0x80 grey
// 128, within 2 for JPEG loss. The texel is opaque over white and not over black.
TEST_F(MipAlphaTest, AlphaComesFromTheRedChannelOfTheAImage) {
    // Colour: grey; alpha: white, black and grey blocks (8 x 8 each, so JPEG keeps them flat).
    Picture colour(32, 8, 0xFF606060u);
    Picture alpha(32, 8, 0xFFFFFFFFu);
    alpha.FillRect(8, 0, 16, 8, 0xFF000000u);
    alpha.FillRect(16, 0, 24, 8, 0xFF808080u);
    WriteMagick("LEAF_mm00.JPG", colour, false);
    WriteMagick("LEAF_mm00_a.JPG", alpha, false);
    AlphaTexture& t = AddAlpha("data\\leaf.jpg");
    EXPECT_EQ(t.GetKind(), kTextureKindAlpha);
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_NEAR(Alpha(Texel(t, 3, 3)), 255, 2);
    EXPECT_NEAR(Alpha(Texel(t, 11, 3)), 0, 2);
    EXPECT_NEAR(Alpha(Texel(t, 19, 3)), 128, 2);
    EXPECT_TRUE(t.IsPixelOpaque(3, 3));
    EXPECT_FALSE(t.IsPixelOpaque(11, 3));
}

// Beyond a smaller "_a" image a texel takes the red of what the image gives outside its pixels:
// its background colour (black by default), or its transparent palette entry.
TEST_F(MipAlphaTest, TexelsBeyondASmallerAlphaImageTakeWhatItGivesOutside) {
    // A GIF of one white pixel index, its transparent entry a grey of red 0x50.
    const std::vector<uint8_t> table = {0xFF, 0xFF, 0xFF, 0x50, 0x60, 0x70, 0, 0, 0, 0, 0, 0};
    GifFrameSpec white;
    white.width = 4;
    white.height = 4;
    white.indexes.assign(16, 0);
    white.transparent = 1;
    // The colour GIF is 8 x 8 of index 0, which is the grey 0x606060 first entry of its palette.
    GifFrameSpec grey;
    grey.width = 8;
    grey.height = 8;
    grey.indexes.assign(64, 0);
    const struct {
        const char* what;
        const char* texture;
        const char* colourFile;
        std::string colour;
        const char* alphaFile;
        std::string alpha;
        uint32_t outside;
    } cases[] = {
        {"a 24-bit image", "data\\pane.bmp", "PANE_mm00.bmp", texfix::Bmp24(Picture(8, 8, 0xFF606060u)),
         "PANE_mm00_a.bmp", texfix::Bmp24(Picture(4, 4, 0xFFFFFFFFu)), 0},
        {"a palette image with a transparent entry", "data\\pane.gif", "PANE_mm00.GIF",
         WriteGif(8, 8, {0x60, 0x60, 0x60, 0, 0, 0}, {grey}), "PANE_mm00_a.GIF", WriteGif(4, 4, table, {white}), 0x50},
    };
    // The managers are reset before each case, so each pair of files is loaded into a fresh
    // manager.
    for (const auto& c : cases) {
        ResetManagers();
        WriteData(c.colourFile, c.colour);
        WriteData(c.alphaFile, c.alpha);
        AlphaTexture& t = AddAlpha(c.texture);
        ASSERT_NE(t.GetDeviceTexture(), nullptr) << c.what;
        // Texture row y reads image row 7 - y of both images: the alpha image covers the
        // bottom-left quarter.
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                const bool covered = x < 4 && y >= 4;
                EXPECT_EQ(Alpha(Texel(t, x, y)), covered ? 255u : c.outside) << c.what << " at " << x << "," << y;
                // Opacity follows alpha: outside the BMP alpha image the alpha is 0, so those
                // texels are transparent, while the GIF's 0x50 leaves them opaque.
                EXPECT_EQ(t.IsPixelOpaque(x, y), covered || c.outside != 0) << c.what << " at " << x << "," << y;
            }
        }
    }
}

// Without an "_a" file every texel is opaque, except the 0xFF00FF key, which keeps its RGB and
// gets alpha 0.
TEST_F(MipAlphaTest, MissingAlphaImageDrawsOpaqueExceptTheKey) {
    Picture colour(16, 8, 0xFF606060u);
    colour.FillRect(8, 0, 16, 8, 0xFFFF00FFu);
    WriteBmp("PLAIN_mm00.bmp", colour);
    AlphaTexture& t = AddAlpha("data\\plain.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(Alpha(Texel(t, 2, 2)), 255u);
    EXPECT_EQ(Texel(t, 10, 2), 0x00FF00FFu);
}

// A PNG level takes its alpha from its own channel, keeping 0x40 as it is, and the "_a" PNG beside
// it is not read.
TEST_F(MipAlphaTest, PngUsesItsOwnAlphaAndNoAImage) {
    Picture colour(8, 8, 0xFF00FF00u);
    colour.At(1, 1) = 0x4000FF00u;
    colour.At(2, 2) = 0x0000FF00u;
    WriteMagick("GLOW_mm00.PNG", colour, true);
    // An "_a" image that would make everything transparent if it were read.
    WriteMagick("GLOW_mm00_a.PNG", Picture(8, 8, 0xFF000000u), false);
    AlphaTexture& t = AddAlpha("data\\glow.png");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(Alpha(Texel(t, 0, 0)), 255u);
    EXPECT_EQ(Alpha(Texel(t, 1, 1)), 0x40u);
    EXPECT_EQ(Alpha(Texel(t, 2, 2)), 0u);
}

// Level 0 takes alpha 0xFF from its white "_a" image, and level 1 takes 0x40 from the red of its
// 0x404040 one.
TEST_F(MipAlphaTest, EachLevelTakesItsOwnAlphaImage) {
    Picture first(16, 16, 0xFF808080u);
    first.At(5, 5) = 0xFFFF00FFu;
    WriteBmp("DUO_mm00.bmp", first);
    WriteBmp("DUO_mm01.bmp", Picture(8, 8, 0xFF808080u));
    WriteBmp("DUO_mm00_a.bmp", Picture(16, 16, 0xFFFFFFFFu));
    WriteBmp("DUO_mm01_a.bmp", Picture(8, 8, 0xFF404040u));
    AlphaTexture& t = AddAlpha("data\\duo.bmp", 2);
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetLevelCount(), 2);
    EXPECT_EQ(Alpha(DeviceTexel(t, 1, 1, 0)), 0xFFu);
    EXPECT_EQ(Alpha(DeviceTexel(t, 1, 1, 1)), 0x40u);
    EXPECT_EQ(Texel(t, 5, 5), 0x00FF00FFu);  // the key wins over a white alpha
}

}  // namespace
