// Textures on the recording device: format choice, surface sizes, colour key, texel fill,
// names, device objects.

#include <cmath>

#include "core/colour.h"
#include "fixtures/pack_builder.h"
#include "tests/image/tex_env.h"

namespace {

using texfix::Picture;

constexpr uint32_t kMagenta = 0xFFFF00FFu;

// A texture registered by name only: its file is its upper-cased name.
Texture& AddImage(TextureManager& manager, const char* name, int32_t force = 0, int32_t nearest = 0) {
    // The fifth argument 1 makes the texture load from a file, and the zero width and height leave
    // its size to the image; `force` and `nearest` go to the ninth and twelfth parameters, which
    // the size table below exercises.
    const int32_t handle = manager.AddTexture(name, 0, -1, nullptr, 1, 0, 0, nullptr, force, 0, 0, nearest);
    // The reference points into the manager, which keeps the texture; the test relies on the
    // returned handle being valid.
    return *manager.GetTexture(handle);
}

// A picture whose texel (x, y) encodes its position, so misplaced texels show.
Picture Gradient(int32_t w, int32_t h) {
    Picture p(w, h);
    for (int32_t y = 0; y < h; ++y) {
        // Red holds x and green holds y, both kept to their low 8 bits, so (299, 199) becomes
        // 0xFF2BC740. Positions 256 apart share a colour, so the placement checks use points under
        // 256 or compare against the same picture.
        for (int32_t x = 0; x < w; ++x) p.At(x, y) = 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) | 0x40u;
    }
    return p;
}

using TextureTest = TexTest;

// ---- Surface sizes ----------------------------------------------------------------------------

struct SizeCase {
    const char* what;
    uint32_t textureCaps;
    uint32_t maxSize;
    int32_t force;
    int32_t nearest;
    int32_t imageW, imageH;
    uint32_t surfaceW, surfaceH;
    int32_t usedW, usedH;
    bool scaledX, scaledY;
};

// Each SizeCase row runs as its own instance of the test below.
class SurfaceSizeTest : public TexTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SurfaceSizeTest, FollowsTheDeviceCapsAndFlags) {
    const SizeCase& c = GetParam();
    // The device is given the row's capability bits and largest texture side before the texture is
    // made, because the surface size is chosen at creation.
    UseCaps(Caps(c.textureCaps, c.maxSize));
    WriteBmp("img.bmp", Gradient(c.imageW, c.imageH));
    // GetDeviceTexture below creates the device texture on first use, so the caps set above are
    // the ones it sees.
    Texture& t = AddImage(Textures(), "data\\img.bmp", c.force, c.nearest);
    ASSERT_NE(t.GetDeviceTexture(), nullptr) << c.what;
    EXPECT_EQ(t.GetSurfaceDesc().width, c.surfaceW) << c.what;
    EXPECT_EQ(t.GetSurfaceDesc().height, c.surfaceH) << c.what;
    EXPECT_EQ(t.GetUsedWidth(), c.usedW) << c.what;
    EXPECT_EQ(t.GetUsedHeight(), c.usedH) << c.what;
    EXPECT_EQ(t.IsScaledX(), c.scaledX) << c.what;
    EXPECT_EQ(t.IsScaledY(), c.scaledY) << c.what;
    // Whatever surface is chosen, the reported width and height stay those of the image file.
    EXPECT_EQ(t.GetWidth(), c.imageW);
    EXPECT_EQ(t.GetHeight(), c.imageH);
}

// With only the power-of-two bit, each side is rounded up: 300 x 200 needs a 512 x 256 surface.
constexpr uint32_t kPow2 = gfx::kTextureCapsPow2;
// In the non-power-of-two row, the odd width 301 is expected to get a 302-wide surface with the
// height kept at 40. The small row's 20 x 20 picture is expected to get 32 x 32.
constexpr uint32_t kNonPow2 = gfx::kTextureCapsPow2 | gfx::kTextureCapsNonPow2Conditional;
// On a square-only device the larger side decides both: 64 x 256 gives 256 x 256.
constexpr uint32_t kSquare = gfx::kTextureCapsPow2 | gfx::kTextureCapsSquareOnly;

// In the forced-nearest row, 300 is nearer 256 than 512 (44 against 212) and 200 is nearer 256
// than 128 (56 against 72), so both axes are resampled into 256 x 256. In the maximum-size row,
// 600 is cut to 256, so only X is marked scaled. The used height stays 100 inside a 128-high
// surface.
INSTANTIATE_TEST_SUITE_P(
    Table, SurfaceSizeTest,
    ::testing::Values(SizeCase{"power-of-two device", kPow2, 4096, 0, 0, 300, 200, 512, 256, 300, 200, false, false},
                      SizeCase{"forced nearest power of two", kPow2, 4096, 1, 1, 300, 200, 256, 256, 256, 256, true, true},
                      SizeCase{"forced next power of two", kPow2, 4096, 1, 0, 300, 200, 512, 256, 300, 200, false, false},
                      SizeCase{"non-power-of-two, odd width", kNonPow2, 4096, 0, 0, 301, 40, 302, 40, 301, 40, false, false},
                      SizeCase{"non-power-of-two, small", kNonPow2, 4096, 0, 0, 20, 20, 32, 32, 20, 20, false, false},
                      SizeCase{"square only", kSquare, 4096, 0, 0, 64, 256, 256, 256, 64, 256, false, false},
                      SizeCase{"maximum size", kPow2, 256, 0, 0, 600, 100, 256, 128, 256, 100, true, false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return "Case" + std::to_string(info.index); });

// With the picture at the surface's top-left and no scaling, U and V are pixel positions over the
// surface size, and the padding beyond 300 x 200 must stay zero.
TEST_F(TextureTest, PlacedImageLeavesZeroTexelsOutsideAndMapsPixelsToTheSurface) {
    UseCaps(Caps(kPow2));
    const Picture picture = Gradient(300, 200);
    WriteBmp("img.bmp", picture);
    Texture& t = AddImage(Textures(), "data\\img.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    // Worked example: 300 / 512 = 0.5859 in U and 200 / 256 = 0.78125 in V, so a quad covering the
    // image must stop short of 1.0.
    EXPECT_FLOAT_EQ(t.PixelToU(300), 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(t.PixelToV(200), 200.0f / 256.0f);
    EXPECT_EQ(Texel(t, 0, 0), picture.At(0, 0));
    EXPECT_EQ(Texel(t, 299, 199), picture.At(299, 199));
    EXPECT_EQ(Texel(t, 123, 45), picture.At(123, 45));
    // The first column and first row past the image, and the last surface texel, are all checked
    // for zero padding.
    EXPECT_EQ(Texel(t, 300, 0), 0u);
    EXPECT_EQ(Texel(t, 511, 255), 0u);
    EXPECT_EQ(Texel(t, 0, 200), 0u);
    // The CPU copy is what the device holds.
    EXPECT_EQ(DeviceTexel(t, 123, 45), picture.At(123, 45));
}

// When both axes are resampled to 256, the whole image spans the surface: 300 image pixels reach U
// = 1.0 and 100 of 200 reach V = 0.5.
TEST_F(TextureTest, NearestPowerOfTwoResamplesBothAxes) {
    UseCaps(Caps(kPow2));
    Picture picture(300, 200, 0xFF204060u);
    WriteBmp("img.bmp", picture);
    Texture& t = AddImage(Textures(), "data\\img.bmp", 1, 1);
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_FLOAT_EQ(t.PixelToU(300), 1.0f);
    EXPECT_FLOAT_EQ(t.PixelToV(100), 0.5f);
    // A flat picture stays flat under bilinear resampling, and fills the whole surface.
    EXPECT_EQ(Texel(t, 0, 0), 0xFF204060u);
    // The corner texel 255, 255 lies outside the original 300 x 200 grid's scale, yet is filled,
    // which shows no padding is left.
    EXPECT_EQ(Texel(t, 255, 255), 0xFF204060u);
}

TEST_F(TextureTest, BlankTextureNeedsASizeAndKeepsItsContentToItsUser) {
    // A texture that does not come from a file (fifth argument 0) takes its surface size from the
    // given width and height. Here that is exactly 100 x 50.
    Texture blank("blank", 0, -1, nullptr, 0, 100, 50, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(blank.GetFileName(), nullptr);
    EXPECT_EQ(blank.CreateDeviceTexture(), kStatusOk);
    EXPECT_EQ(blank.GetSurfaceDesc().width, 100u);
    EXPECT_EQ(blank.GetSurfaceDesc().height, 50u);
    Texture empty("empty", 0, -1, nullptr, 0, 0, 50, nullptr, 0, 0, 0, 0);
    // A zero width leaves nothing to create, so creation fails and the texture stays unloaded.
    EXPECT_EQ(empty.CreateDeviceTexture(), kStatusFail);
    EXPECT_FALSE(empty.IsLoaded());
}

TEST_F(TextureTest, NoDeviceMakesNothing) {
    WriteBmp("img.bmp", Gradient(8, 8));
    Texture& t = AddImage(Textures(), "data\\img.bmp");
    // The texture is registered while a device exists. It is then asked for a device texture after
    // the device is gone, so creation must fail and return no texture.
    g_Application->SetDevice(nullptr);
    EXPECT_EQ(t.CreateDeviceTexture(), kStatusFail);
    EXPECT_EQ(t.GetDeviceTexture(), nullptr);
}

// ---- Format choice and colour key ---------------------------------------------------------------

TEST_F(TextureTest, MagentaBecomesTransparentOnA8R8G8B8) {
    Picture picture(4, 4, 0xFF102030u);
    picture.At(1, 1) = kMagenta;
    WriteBmp("key.bmp", picture);
    Texture& t = AddImage(Textures(), "data\\key.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    // With every format accepted, the 32-bit format with alpha is chosen.
    EXPECT_EQ(t.GetFormat(), gfx::Format::A8R8G8B8);
    EXPECT_EQ(t.GetBitsPerPixel(), 32);
    EXPECT_EQ(t.GetColorKeyRgb(), 0xFF00FFu);
    // The key texel keeps its RGB and only loses its alpha, so 0xFFFF00FF becomes 0x00FF00FF.
    EXPECT_EQ(t.GetColorKeyPixel(), 0x00FF00FFu);
    EXPECT_EQ(Texel(t, 1, 1), 0x00FF00FFu);
    EXPECT_EQ(Texel(t, 0, 0), 0xFF102030u);
}

// A texel is keyed when its 5-bit packed value equals the packed key, not when its 8-bit colour
// does.
TEST_F(TextureTest, A1R5G5B5MakesEveryColourThatPacksLikeTheKeyTransparent) {
    OnlyFormats({gfx::Format::A1R5G5B5});
    Picture picture(4, 1, 0xFF102030u);
    picture.At(0, 0) = kMagenta;
    // 0xFA >> 3 = 31, 0x04 >> 3 = 0 and 0xFC >> 3 = 31, the same channels as magenta (31, 0, 31).
    picture.At(1, 0) = 0xFFFA04FCu;  // packs to the same 5-bit channels as magenta
    // 0xF0 >> 3 = 30 for red, so this colour packs differently and keeps its alpha bit.
    picture.At(2, 0) = 0xFFF000F0u;  // does not
    WriteBmp("key.bmp", picture);
    Texture& t = AddImage(Textures(), "data\\key.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetFormat(), gfx::Format::A1R5G5B5);
    EXPECT_EQ(t.GetBitsPerPixel(), 16);
    // Red 31 << 10 is 0x7C00 and blue 31 is 0x1F; the key's alpha bit 0x8000 is clear.
    EXPECT_EQ(t.GetColorKeyPixel(), 0x7C1Fu);
    EXPECT_EQ(Texel(t, 0, 0), 0x7C1Fu);
    EXPECT_EQ(Texel(t, 1, 0), 0x7C1Fu);
    EXPECT_EQ(Texel(t, 2, 0) & 0x8000u, 0x8000u);
    EXPECT_FALSE(t.IsPixelOpaque(0, 0));
    EXPECT_FALSE(t.IsPixelOpaque(1, 0));
    EXPECT_TRUE(t.IsPixelOpaque(2, 0));
}

TEST_F(TextureTest, FallsBackToR5G6B5WhenNoFormatIsAccepted) {
    // With an empty accepted list the texture still gets a surface, and it is R5G6B5.
    OnlyFormats({});
    Picture picture(4, 4, 0xFF808080u);
    picture.At(0, 0) = kMagenta;
    WriteBmp("key.bmp", picture);
    Texture& t = AddImage(Textures(), "data\\key.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetFormat(), gfx::Format::R5G6B5);
    // The 4 x 4 picture gets a 32 x 32 surface in the managed pool, as the recorded device call
    // shows.
    EXPECT_EQ(Calls("CreateTexture").back(), "CreateTexture(32, 32, 1, 0, R5G6B5, Managed)");
    // No alpha in the format: every texel of the surface is opaque, the key one too.
    EXPECT_TRUE(t.IsPixelOpaque(0, 0));
    EXPECT_TRUE(t.IsPixelOpaque(3, 3));
    EXPECT_TRUE(t.IsPixelOpaque(31, 31));
}

// The accepted list is the device's; the texture walks its own order. The cases show A4R4G4B4
// tried before X8R8G8B8, and X8R8G8B8 before R8G8B8.
TEST_F(TextureTest, FormatOrderPicksTheFirstAccepted) {
    const struct {
        std::vector<gfx::Format> accepted;
        gfx::Format chosen;
        int32_t bits;
    } cases[] = {
        {{gfx::Format::X8R8G8B8, gfx::Format::A4R4G4B4}, gfx::Format::A4R4G4B4, 16},
        {{gfx::Format::R8G8B8, gfx::Format::X8R8G8B8}, gfx::Format::X8R8G8B8, 32},
        {{gfx::Format::R8G8B8}, gfx::Format::R8G8B8, 24},
    };
    WriteBmp("img.bmp", Gradient(8, 8));
    // The same file is added again for each case, so each gets a fresh texture created under that
    // case's formats.
    for (const auto& c : cases) {
        OnlyFormats(c.accepted);
        Texture& t = AddImage(Textures(), "data\\img.bmp");
        ASSERT_NE(t.GetDeviceTexture(), nullptr);
        EXPECT_EQ(t.GetFormat(), c.chosen);
        EXPECT_EQ(t.GetBitsPerPixel(), c.bits);
    }
}

// R8G8B8 has no alpha, so the key is found by comparing a texel's colour with the key pixel.
TEST_F(TextureTest, TwentyFourBitSurfaceStoresBgrAndTestsTheKeyByColour) {
    OnlyFormats({gfx::Format::R8G8B8});
    Picture picture(4, 4, 0xFF112233u);
    picture.At(2, 2) = kMagenta;
    WriteBmp("img.bmp", picture);
    Texture& t = AddImage(Textures(), "data\\img.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetColorKeyPixel(), 0xFF00FFu);
    // 24-bit texels are read without an alpha byte, so the opaque 0xFF112233 reads back as
    // 0x112233.
    EXPECT_EQ(Texel(t, 0, 0), 0x112233u);
    EXPECT_TRUE(t.IsPixelOpaque(0, 0));
    EXPECT_FALSE(t.IsPixelOpaque(2, 2));
    // The area test at the key texel's position is still expected to answer true.
    EXPECT_TRUE(t.IsAreaOpaque(2.5f, 2.5f, 0.0f, nullptr));
}

// The key is applied while texels are written, so changing it has no effect until the texture is
// made again.
TEST_F(TextureTest, ChangedColourKeyTakesEffectAtTheNextCreation) {
    Picture picture(2, 1, 0xFF00FF00u);
    picture.At(1, 0) = kMagenta;
    WriteBmp("img.bmp", picture);
    Texture& t = AddImage(Textures(), "data\\img.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_FALSE(t.IsPixelOpaque(1, 0));
    g_Application->SetColorKey(0x00FF00);  // green
    // After the reload, green (the new key) is transparent and magenta is an ordinary opaque
    // colour.
    EXPECT_EQ(t.Reload(), kStatusOk);
    EXPECT_FALSE(t.IsPixelOpaque(0, 0));
    EXPECT_TRUE(t.IsPixelOpaque(1, 0));
}

// ---- Names and files ----------------------------------------------------------------------------

TEST_F(TextureTest, UnnamedTexturesGetNumberedNames) {
    // Each unnamed texture takes the next three-digit number, so two in a row get 000 and 001.
    Texture a(nullptr, 0, -1, nullptr, 0, 32, 32, nullptr, 0, 0, 0, 0);
    Texture b(nullptr, 0, -1, nullptr, 0, 32, 32, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(a.GetName(), "UNKNOWNTEXTURE000");
    EXPECT_EQ(b.GetName(), "UNKNOWNTEXTURE001");
    // Only ASCII letters are upper-cased; bytes above 0x7F keep their value.
    Texture c("stone\xC0\xE0", 0, -1, nullptr, 0, 32, 32, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(c.GetName(), "STONE\xC0\xE0");  // Windows-1251 letters keep their case
}

TEST_F(TextureTest, FileNameIsTheArgumentOrTheUpperCasedName) {
    // No file is given, so the file name is the texture's name upper-cased, backslashes kept.
    Texture named("data\\a.bmp", 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
    EXPECT_STREQ(named.GetFileName(), "DATA\\A.BMP");
    // A given file name is kept exactly, lower case included.
    Texture given("x", 0, -1, "data\\b.bmp", 1, 0, 0, nullptr, 0, 0, 0, 0);
    EXPECT_STREQ(given.GetFileName(), "data\\b.bmp");
    // With the fifth argument 0 the texture has no file, even when one is passed.
    Texture none("y", 0, -1, "data\\c.bmp", 0, 8, 8, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(none.GetFileName(), nullptr);

    // The file is written after the texture exists, and the first GetDeviceTexture then finds it
    // under the upper-cased name.
    WriteBmp("a.bmp", Gradient(8, 8));
    EXPECT_NE(named.GetDeviceTexture(), nullptr);
}

// A missing file is not an error: creation reports OK, leaves the texture unloaded and answers
// every pixel as not opaque.
TEST_F(TextureTest, MissingFileGivesNoTextureAndTriesAgainLater) {
    Texture& t = AddImage(Textures(), "data\\late.bmp");
    EXPECT_EQ(t.CreateDeviceTexture(), kStatusOk);
    EXPECT_FALSE(t.IsLoaded());
    EXPECT_FALSE(t.IsPixelOpaque(0, 0));
    WriteBmp("late.bmp", Gradient(8, 8));
    // The next request for the device texture retries the load, so the file written in between is
    // used.
    EXPECT_NE(t.GetDeviceTexture(), nullptr);
}

TEST_F(TextureTest, ImageFromAPackEntry) {
    const Picture picture = Gradient(16, 8);
    PackBuilder pack;
    pack.Add("data\\packed.bmp", texfix::Bmp24(picture));
    // The pack is written next to the executable as data.grp before it is opened, so the texture's
    // file is found inside it.
    pack.Write(folders->ExeFolder() / "data.grp");
    ASSERT_EQ(g_Application->OpenPack(nullptr), kStatusOk);
    Texture& t = AddImage(Textures(), "data\\packed.bmp");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetWidth(), 16);
    EXPECT_EQ(Texel(t, 5, 3), picture.At(5, 3));
    // The pack is closed so later tests do not read from it.
    g_Application->MainPack().Close();
}

// ---- Creation hook, release, reload ------------------------------------------------------------

int32_t g_hookCalls = 0;
// The hook counts its calls and returns 7, a value creation cannot produce on its own, to show
// that its result is passed back.
int32_t CountingHook(Texture*) {
    ++g_hookCalls;
    return 7;
}

TEST_F(TextureTest, CreationHookGivesTheResult) {
    WriteBmp("img.bmp", Gradient(8, 8));
    g_hookCalls = 0;
    Texture t("data\\img.bmp", 0, -1, nullptr, 1, 0, 0, CountingHook, 0, 0, 0, 0);
    EXPECT_EQ(t.CreateDeviceTexture(), 7);
    EXPECT_EQ(g_hookCalls, 1);
    // When CreateTexture fails once, creation returns a negative result before the hook is
    // reached, so the count stays at 1.
    device->FailCalls("CreateTexture", 1);
    EXPECT_LT(t.CreateDeviceTexture(), 0);
    EXPECT_EQ(g_hookCalls, 1);
}

TEST_F(TextureTest, RefusedLockGivesItsResultAndNoCpuCopy) {
    WriteBmp("img.bmp", Gradient(8, 8));
    g_hookCalls = 0;
    Texture t("data\\img.bmp", 0, -1, nullptr, 1, 0, 0, CountingHook, 0, 0, 0, 0);
    // A refused lock ends creation with the lock's own result. The hook is never called, and no
    // CPU copy of the texels exists to read.
    device->FailCalls("Texture::LockRect", 1, gfx::kErrInvalidCall);
    EXPECT_EQ(t.CreateDeviceTexture(), gfx::kErrInvalidCall);
    EXPECT_EQ(g_hookCalls, 0);
    EXPECT_NE(t.GetDeviceTexture(), nullptr);
    uint32_t texel = 0;
    EXPECT_FALSE(t.ReadCpuTexel(0, 0, &texel));
}

TEST_F(TextureTest, DeviceRefusalLeavesNoTextureAndReturnsItsResult) {
    WriteBmp("img.bmp", Gradient(8, 8));
    Texture& t = AddImage(Textures(), "data\\img.bmp");
    // The failure is set for one call only, so creation returns the device's error and stays
    // unloaded. The later GetDeviceTexture retries and succeeds.
    device->FailCalls("CreateTexture", 1, gfx::kErrOutOfVideoMemory);
    EXPECT_EQ(t.CreateDeviceTexture(), gfx::kErrOutOfVideoMemory);
    EXPECT_FALSE(t.IsLoaded());
    EXPECT_NE(t.GetDeviceTexture(), nullptr);
}

TEST_F(TextureTest, ReleaseAndReload) {
    WriteBmp("img.bmp", Gradient(8, 8));
    Texture& t = AddImage(Textures(), "data\\img.bmp");
    // Reload on a texture that was never loaded reports OK but leaves it unloaded.
    EXPECT_EQ(t.Reload(), kStatusOk);
    EXPECT_FALSE(t.IsLoaded());
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.Release(), kStatusOk);
    // A second Release on an already released texture is still OK.
    EXPECT_EQ(t.Release(), kStatusOk);
    EXPECT_FALSE(t.IsLoaded());
    EXPECT_EQ(t.EnsureLoaded(), kStatusOk);
    EXPECT_TRUE(t.IsLoaded());
    const size_t before = Calls("CreateTexture").size();
    // Reload on a loaded texture makes exactly one new device texture.
    EXPECT_EQ(t.Reload(), kStatusOk);
    EXPECT_TRUE(t.IsLoaded());
    EXPECT_EQ(Calls("CreateTexture").size(), before + 1);
}

TEST_F(TextureTest, RenderTargetTextureHasASurfaceAndCopiesIt) {
    // The tenth argument 1 asks for a render-target texture of the given 256 x 256 size, created
    // in the default pool with render-target usage.
    const int32_t handle =
        Textures().AddTexture("MagnifierTexture", 0, -1, nullptr, 0, 256, 256, nullptr, 0, 1, 0, 0);
    Texture& t = *Textures().GetTexture(handle);
    ASSERT_NE(t.GetRenderTargetSurface(), nullptr);
    EXPECT_TRUE(t.IsLoaded());
    EXPECT_EQ(t.GetSurfaceDesc().pool, gfx::Pool::Default);
    EXPECT_EQ(t.GetSurfaceDesc().usage, gfx::kUsageRenderTarget);
    EXPECT_EQ(t.GetSurfaceDesc().width, 256u);
    // The copy goes through one CopyRects call.
    EXPECT_EQ(t.CopyRenderTargetToTexture(), kStatusOk);
    EXPECT_EQ(Calls("CopyRects").size(), 1u);
    // Without its surface the texture is still made, and the copy does nothing.
    device->FailCalls("CreateRenderTarget", 1);
    t.Release();
    EXPECT_EQ(t.CreateDeviceTexture(), kStatusOk);
    EXPECT_TRUE(t.IsLoaded());
    EXPECT_EQ(t.CopyRenderTargetToTexture(), kStatusOk);
    EXPECT_EQ(Calls("CopyRects").size(), 1u);
}

// ---- Surface operations -----------------------------------------------------------------------

TEST_F(TextureTest, FillRectAndCopyRectWriteTheLevelAndItsCopy) {
    Texture target("target", 0, -1, nullptr, 0, 32, 32, nullptr, 0, 0, 0, 0);
    ASSERT_EQ(target.CreateDeviceTexture(), kStatusOk);
    const gfx::Rect rect{2, 2, 6, 4};
    // The colour is passed as 0xBBGGRR, so 0x0000FF is red, and alpha 200 is 0xC8: the texel
    // becomes 0xC8FF0000.
    EXPECT_EQ(target.FillRect(0x0000FF, &rect, 200), kStatusOk);  // red
    EXPECT_EQ(Texel(target, 2, 2), 0xC8FF0000u);
    // (5, 3) lies inside the filled rectangle, and the device level holds the same value as the
    // CPU copy.
    EXPECT_EQ(DeviceTexel(target, 5, 3), 0xC8FF0000u);
    // A null rectangle fills the whole surface. Filling with the key colour forces alpha 0 even
    // though 255 is asked.
    EXPECT_EQ(target.FillRect(0xFF00FF, nullptr, 255), kStatusOk);  // the key: alpha 0
    EXPECT_EQ(Texel(target, 31, 31), 0x00FF00FFu);
    const gfx::Rect outside{40, 40, 50, 50};
    // A rectangle wholly outside the 32 x 32 surface is refused.
    EXPECT_EQ(target.FillRect(0, &outside, 255), kStatusFail);

    WriteBmp("src.bmp", Gradient(8, 8));
    Texture& source = AddImage(Textures(), "data\\src.bmp");
    ASSERT_NE(source.GetDeviceTexture(), nullptr);
    const gfx::Rect part{1, 1, 3, 3};
    // The part starting at (1, 1) in the source lands at (10, 10) in the target, so each offset is
    // kept.
    EXPECT_EQ(target.CopyRect(10, 10, &source, &part, 0), kStatusOk);
    EXPECT_EQ(Texel(target, 10, 10), Texel(source, 1, 1));
    EXPECT_EQ(Texel(target, 11, 11), Texel(source, 2, 2));
}

TEST_F(TextureTest, QueuedPartsCopyFromTheirSource) {
    WriteBmp("src.bmp", Gradient(8, 8));
    Texture& source = AddImage(Textures(), "data\\src.bmp");
    Texture target("target", 0, -1, nullptr, 0, 32, 32, nullptr, 0, 0, 0, 0);
    // Parts cannot be queued until a source is set.
    EXPECT_EQ(target.AddPart(0, 0, nullptr, 0), kStatusFail);  // no source yet
    ASSERT_EQ(target.SetPartSource(&source), kStatusOk);
    EXPECT_TRUE(target.HasPartSource());
    const gfx::Rect r{0, 0, 4, 4};
    // At (30, 30) on a 32-wide target only 2 of the rectangle's 4 texels per side fit, so the part
    // is clipped, not refused.
    EXPECT_EQ(target.AddPart(30, 30, &r, 0), kStatusOk);   // clipped to 2 x 2
    // At (40, 40) nothing of the part lies on the surface, so it is refused and the count stays at
    // 1.
    EXPECT_EQ(target.AddPart(40, 40, &r, 0), kStatusFail);  // nothing left
    EXPECT_EQ(target.GetPartCount(), 1u);
    // Applying the queue copies the parts and drops the source.
    EXPECT_EQ(target.ApplyParts(), kStatusOk);
    EXPECT_FALSE(target.HasPartSource());
    // The target's (31, 31) is offset 1, 1 from the part's corner at (30, 30), so it matches the
    // source's (1, 1).
    EXPECT_EQ(Texel(target, 31, 31), Texel(source, 1, 1));
}

}  // namespace
