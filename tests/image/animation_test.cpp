// Sprite-sheet and frame-file animations, and the animation manager.

#include <cmath>
#include <limits>

#include "fixtures/sprite_sheet_builder.h"
#include "tests/image/tex_env.h"

namespace {

using texfix::Picture;

// Frame width 64, height 32, two parts with 3 and 2 frames: 80 bytes.
SpriteSheetBuilder FiveFrames() {
    // The layout bytes are a 12-byte header (frame width, height, part count), then for each part
    // a 4-byte frame count followed by 12-byte entries of left, top and a third word, here 9. That
    // gives 12 + (4 + 36) + (4 + 24) = 80.
    SpriteSheetBuilder b;
    b.frameWidth = 64;
    b.frameHeight = 32;
    b.parts = {SpriteSheetPart{{{0, 0, 9}, {64, 0, 9}, {0, 32, 9}}, std::nullopt},
               SpriteSheetPart{{{10, 20, 9}, {74, 20, 9}}, std::nullopt}};
    return b;
}

class AnimationTest : public TexTest {
protected:
    // Adds a sprite-sheet animation and dereferences the returned handle directly, so the tests
    // below rely on the manager handing back an animation even when the layout or name is
    // unusable.
    SpriteSheetAnimation& Sheet(const char* name, int32_t kind = kAnimTexturePlain) {
        return *Animations().GetAnimation(Animations().AddSpriteSheetAnimation(name, 1, 0, -1, kind, 1, 0, 0));
    }
    // Does the same for frame-file animations, passing through the frame count and the mip level
    // count.
    SpriteSheetAnimation& Files(const char* name, int32_t count, int32_t kind = kAnimTexturePlain, int32_t mips = 1) {
        return *Animations().GetAnimation(Animations().AddFrameFileAnimation(name, count, 0, -1, kind, mips, 0, 0));
    }
};

// ---- Frame selection ---------------------------------------------------------------------------

TEST(FrameSelection, ByFractionOfTheRun) {
    // FrameIndexAt scales the fraction by the frame count and clamps it. With 5 frames, 0.19 gives
    // 0.95 and frame 0, 0.5 gives 2.5 and frame 2, and 1.0 gives 5, which is held at 4. A negative
    // or NaN fraction gives 0, and infinity gives 4.
    const struct {
        float t;
        int32_t frame;
    } cases[] = {{0.0f, 0}, {0.19f, 0}, {0.2f, 1}, {0.5f, 2}, {0.999f, 4}, {1.0f, 4}, {7.0f, 4}, {-3.0f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 4}};
    for (const auto& c : cases) EXPECT_EQ(FrameIndexAt(c.t, 5), c.frame) << c.t;
}

TEST(FrameSelection, ByIndexClamped) {
    // Indices are clamped into 0 to count-1 rather than rejected.
    EXPECT_EQ(ClampFrameIndex(-5, 5), 0);
    EXPECT_EQ(ClampFrameIndex(99, 5), 4);
    EXPECT_EQ(ClampFrameIndex(3, 5), 3);
}

// ---- Sprite sheets ------------------------------------------------------------------------------

TEST_F(AnimationTest, SpriteSheetReadsItsLayoutAndRegistersItsParts) {
    // The layout comes from the .DAT file beside the image. The stored name is upper-cased, and
    // each part becomes a texture named NAME_PARTnn with the image's extension.
    WriteData("menu/candle.DAT", FiveFrames().Build());
    SpriteSheetAnimation& a = Sheet("data\\menu\\candle.jpg");
    EXPECT_EQ(a.GetName(), "DATA\\MENU\\CANDLE.JPG");
    EXPECT_EQ(a.GetFrameCount(), 5);
    EXPECT_EQ(a.GetPartCount(), 2);
    EXPECT_EQ(a.GetFrameWidth(), 64);
    const int32_t first = a.GetFirstTextureHandle();
    ASSERT_GE(first, 0);
    EXPECT_EQ(Textures().GetTexture(first)->GetName(), "DATA\\MENU\\CANDLE_PART00.JPG");
    EXPECT_EQ(Textures().GetTexture(first + 1)->GetName(), "DATA\\MENU\\CANDLE_PART01.JPG");
    EXPECT_EQ(Textures().GetTexture(first)->GetKind(), kTextureKindPlain);

    // Frame 3 is the first frame of part 1, since part 0 holds three. Right and bottom are left
    // and top plus the 64 by 32 frame size: 10 + 64 = 74 and 20 + 32 = 52.
    const AnimationFrame* f3 = a.GetFrame(3);
    ASSERT_NE(f3, nullptr);
    EXPECT_EQ(f3->part, 1);
    EXPECT_EQ(f3->left, 10);
    EXPECT_EQ(f3->top, 20);
    EXPECT_EQ(f3->right, 74);
    EXPECT_EQ(f3->bottom, 52);
    gfx::Rect rect;
    EXPECT_EQ(a.GetFrameTexture(3, &rect), Textures().GetTexture(first + 1));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 52);
    EXPECT_EQ(a.GetTexture(2), Textures().GetTexture(first));
    // Time 1.0 selects frame 4, which lives in part 1, and 0.2 selects frame 1.
    EXPECT_EQ(a.GetTextureAt(1.0f), Textures().GetTexture(first + 1));
    EXPECT_EQ(a.GetFrameAt(0.2f), a.GetFrame(1));
    EXPECT_EQ(a.GetFrame(-5), a.GetFrame(0));
    EXPECT_EQ(a.GetFrame(99), a.GetFrame(4));
    // A sprite sheet gives no texture index for these times; only frame-file animations have one.
    for (float t : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(a.GetTextureIndexAt(t), -1);
}

TEST_F(AnimationTest, PartsAlreadyRegisteredAreReusedWithTheirOwnHandles) {
    WriteData("fx.DAT", FiveFrames().Build());
    // Part 1 is registered elsewhere first, so the parts do not get consecutive handles.
    const int32_t part1 = Textures().AddTexture("data\\fx_part01.png", 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
    // Registering another texture in between puts the sheet's new part 0 after it, so the handles
    // of part 0 and part 1 are not neighbours.
    Textures().AddTexture("other", 0, -1, nullptr, 0, 8, 8, nullptr, 0, 0, 0, 0);
    SpriteSheetAnimation& a = Sheet("data\\fx.png");
    // Part 1 keeps the handle it was first registered with, and frame 4 is drawn from it.
    EXPECT_EQ(a.GetPartTextureHandle(1), part1);
    EXPECT_EQ(a.GetTexture(4), Textures().GetTexture(part1));
    // Frames are found through each part's own handle, not by adding the part number to the first
    // handle.
    EXPECT_NE(a.GetTexture(0), Textures().GetTexture(a.GetFirstTextureHandle() + 1));
    // A second animation on the same name reuses both parts.
    const int32_t count = Textures().GetCount();
    // The same name finds both parts already registered, so no texture is added and the first
    // handle matches.
    SpriteSheetAnimation& b = Sheet("data\\fx.png");
    EXPECT_EQ(Textures().GetCount(), count);
    EXPECT_EQ(b.GetFirstTextureHandle(), a.GetFirstTextureHandle());
}

// Alpha sheets register alpha textures, but mip sheets still register plain ones. ResetManagers
// runs between cases so each sheet registers its parts anew.
TEST_F(AnimationTest, TextureKindsOfSpriteSheets) {
    WriteData("k.DAT", FiveFrames().Build());
    EXPECT_EQ(Textures().GetTexture(Sheet("data\\k.bmp", kAnimTextureAlpha).GetFirstTextureHandle())->GetKind(),
              kTextureKindAlpha);
    ResetManagers();
    EXPECT_EQ(Textures().GetTexture(Sheet("data\\k.bmp", kAnimTextureMip).GetFirstTextureHandle())->GetKind(),
              kTextureKindPlain);
    ResetManagers();
    // Kind 7 is not a known kind: the layout is still read, yet no part texture is registered and
    // every texture lookup returns null.
    SpriteSheetAnimation& none = Sheet("data\\k.bmp", 7);
    EXPECT_EQ(none.GetFirstTextureHandle(), -1);
    EXPECT_EQ(none.GetFrameCount(), 5);
    EXPECT_EQ(none.GetTexture(0), nullptr);
    EXPECT_EQ(none.GetFrameTexture(0, nullptr), nullptr);
    EXPECT_EQ(Textures().GetCount(), 0);
}

TEST_F(AnimationTest, NameWithoutImageExtensionGivesNothing) {
    // Without an image extension, neither a layout nor textures are found: the sheet has no
    // frames, and its queries return null or false.
    SpriteSheetAnimation& sheet = Sheet("water");
    EXPECT_EQ(sheet.GetFrameCount(), 0);
    EXPECT_EQ(sheet.GetFirstTextureHandle(), -1);
    EXPECT_EQ(sheet.GetDeviceTexture(0), nullptr);
    EXPECT_EQ(sheet.GetFrame(0), nullptr);
    EXPECT_FALSE(sheet.IsPixelOpaqueAt(0.0f, 0, 0));
    // Frame files keep the requested count of 4 but register no textures, so the index lookup
    // gives -1.
    SpriteSheetAnimation& files = Files("water", 4);
    EXPECT_EQ(files.GetFrameCount(), 4);
    EXPECT_EQ(files.GetFirstTextureHandle(), -1);
    EXPECT_EQ(files.GetTextureIndexAt(0.5f), -1);
    EXPECT_EQ(Textures().GetCount(), 0);
}

TEST_F(AnimationTest, MissingLayoutGivesNoFrames) {
    // No layout file exists, so no parts or frames are read and opacity queries are false.
    SpriteSheetAnimation& a = Sheet("data\\nothing.png");
    EXPECT_EQ(a.GetFrameCount(), 0);
    EXPECT_EQ(a.GetPartCount(), 0);
    EXPECT_EQ(a.GetTextureAt(0.5f), nullptr);
    EXPECT_FALSE(a.IsAreaOpaqueAt(0.0f, 1.0f, 1.0f, 5.0f));
}

TEST_F(AnimationTest, ExtensionIsTheFirstOneFoundInTheName) {
    WriteData("flare.DAT", FiveFrames().Build());
    WriteData("a.png.DAT", FiveFrames().Build());
    // Part names keep everything before the extension. For a.png.jpg, the .png stays in the stem
    // and .JPG ends the part name; for flare, .jpeg is kept in full.
    EXPECT_EQ(Textures().GetTexture(Sheet("flare.jpeg").GetFirstTextureHandle())->GetName(), "FLARE_PART00.JPEG");
    EXPECT_EQ(Textures().GetTexture(Sheet("data\\a.png.jpg").GetFirstTextureHandle())->GetName(),
              "DATA\\A.PNG_PART00.JPG");
}

// One damaged-layout case: a label for failure messages, the altered layout, and the part and
// frame counts expected after reading it.
struct DamagedLayout {
    const char* what;
    SpriteSheetBuilder layout;
    int32_t parts;
    int32_t frames;
};

class DamagedLayoutTest : public AnimationTest, public ::testing::WithParamInterface<DamagedLayout> {};

TEST_P(DamagedLayoutTest, ReadsWhatTheFileHolds) {
    const DamagedLayout& c = GetParam();
    WriteData("bad.DAT", c.layout.Build());
    SpriteSheetAnimation& a = Sheet("data\\bad.png");
    EXPECT_EQ(a.GetPartCount(), c.parts) << c.what;
    EXPECT_EQ(a.GetFrameCount(), c.frames) << c.what;
}

// Overrides the part count, part 0's frame count and the byte length of FiveFrames; std::nullopt
// keeps what the builder writes.
SpriteSheetBuilder Bent(std::optional<int32_t> partCount, std::optional<int32_t> firstFrames, std::optional<size_t> cut) {
    SpriteSheetBuilder b = FiveFrames();
    b.partCount = partCount;
    b.parts[0].frameCount = firstFrames;
    b.truncateTo = cut;
    return b;
}

// With 1000 parts, only two hold frames and the rest read 0, so the frame total stays 5. Cut at 74
// bytes, part 1's second entry is incomplete but still counted. Cut at 34, part 0 keeps its three
// frames while part 1's count is gone, giving 3. With 8 bytes, the part count itself is missing.
// The name generator uses the index because test names cannot hold the spaces in the labels.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedLayoutTest,
    ::testing::Values(
        // Counts up to 1024 are taken as they stand: what the file lacks reads as 0.
        DamagedLayout{"part count past the file", Bent(1000, std::nullopt, std::nullopt), 1000, 5},
        // A larger count is cut to the 4-byte counts the rest of the file (68 bytes) holds.
        DamagedLayout{"part count above 1024", Bent(5000, std::nullopt, std::nullopt), 17, 5},
        DamagedLayout{"negative part count", Bent(-1, std::nullopt, std::nullopt), 0, 0},
        DamagedLayout{"frame count past the file", Bent(std::nullopt, 1000, std::nullopt), 2, 1000},
        // Cut to the five 12-byte entries of the 64 bytes left; part 1's count is then read from
        // the last entry's top (20).
        DamagedLayout{"frame count above 1024", Bent(std::nullopt, 5000, std::nullopt), 2, 25},
        // Part 1's count is then read from part 0's first ignored word (9).
        DamagedLayout{"negative frame count", Bent(std::nullopt, -7, std::nullopt), 2, 9},
        DamagedLayout{"cut inside the second part", Bent(std::nullopt, std::nullopt, 74), 2, 5},
        DamagedLayout{"cut inside a frame entry", Bent(std::nullopt, std::nullopt, 34), 2, 3},
        DamagedLayout{"header only", Bent(std::nullopt, std::nullopt, 8), 0, 0},
        DamagedLayout{"empty file", Bent(std::nullopt, std::nullopt, 0), 0, 0}),
    [](const ::testing::TestParamInfo<DamagedLayout>& info) { return "Case" + std::to_string(info.index); });

// Missing bytes read as 0 rather than ending the frame, and bottom is still top plus the frame
// height: 0 + 32 = 32.
TEST_F(AnimationTest, FrameCutShortReadsZeroForWhatIsMissing) {
    SpriteSheetBuilder b = FiveFrames();
    b.truncateTo = 80 - 4;  // the last frame's top is missing
    WriteData("cut.DAT", b.Build());
    SpriteSheetAnimation& a = Sheet("data\\cut.png");
    ASSERT_EQ(a.GetFrameCount(), 5);
    EXPECT_EQ(a.GetFrame(4)->left, 74);
    EXPECT_EQ(a.GetFrame(4)->top, 0);
    EXPECT_EQ(a.GetFrame(4)->bottom, 32);
}

TEST_F(AnimationTest, LayoutEndingAfterTheFirstFrameCountGivesFramesAtTheOrigin) {
    // 16, 16, 2 parts, 2 frames, and nothing more.
    SpriteSheetBuilder b;
    b.frameWidth = 16;
    b.frameHeight = 16;
    b.partCount = 2;
    // Part 0 declares 2 frames but has no entries, so both read as zeros: at the origin of part 0
    // with the full 16 by 16 size.
    b.parts = {SpriteSheetPart{{}, 2}};
    const std::string bytes = b.Build();
    // The 12-byte header plus part 0's count makes 16, so nothing follows.
    ASSERT_EQ(bytes.size(), 16u);
    WriteData("short.DAT", bytes);
    SpriteSheetAnimation& a = Sheet("data\\short.png");
    EXPECT_EQ(a.GetPartCount(), 2);
    ASSERT_EQ(a.GetFrameCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const AnimationFrame* frame = a.GetFrame(i);
        EXPECT_EQ(frame->part, 0) << i;
        EXPECT_EQ(frame->left, 0) << i;
        EXPECT_EQ(frame->top, 0) << i;
        EXPECT_EQ(frame->right, 16) << i;
        EXPECT_EQ(frame->bottom, 16) << i;
    }
    // Part 1 has no bytes at all, yet it is still registered as a texture.
    EXPECT_EQ(Textures().GetTexture(a.GetFirstTextureHandle() + 1)->GetName(), "DATA\\SHORT_PART01.PNG");
}

TEST_F(AnimationTest, SpriteSheetOpacityIsRelativeToTheFrame) {
    // Part 0 holds frames at (0,0) and (16,0), 16 x 16 each; one ink texel in each frame.
    SpriteSheetBuilder b;
    b.frameWidth = 16;
    b.frameHeight = 16;
    b.parts = {SpriteSheetPart{{{0, 0, 0}, {16, 0, 0}}, std::nullopt}};
    WriteData("dots.DAT", b.Build());
    // The part image is 32 by 16. Its fill is expected to read as not opaque, and the two
    // 0xFF000000 texels as ink.
    Picture part(32, 16, 0xFFFF00FFu);
    part.At(3, 4) = 0xFF000000u;
    part.At(16 + 5, 6) = 0xFF000000u;
    WriteBmp("dots_part00.bmp", part);
    SpriteSheetAnimation& a = Sheet("data\\dots.bmp");
    // Coordinates are local to the frame chosen by time. Frame 1's ink at part texel 21 is found
    // at (5,6) with time 1.0, and frame 0's ink at (3,4) with time 0.0.
    EXPECT_TRUE(a.IsPixelOpaqueAt(0.0f, 3, 4));
    EXPECT_FALSE(a.IsPixelOpaqueAt(0.0f, 5, 6));
    EXPECT_TRUE(a.IsPixelOpaqueAt(1.0f, 5, 6));
    EXPECT_FALSE(a.IsPixelOpaqueAt(1.0f, 3, 4));
    EXPECT_TRUE(a.IsAreaOpaqueAt(1.0f, 5.5f, 6.5f, 1.0f));
    // The square is clipped to the frame: frame 1's ink is not seen from frame 0's edge.
    EXPECT_FALSE(a.IsAreaOpaqueAt(0.0f, 15.5f, 6.5f, 8.0f));
}

TEST_F(AnimationTest, OutsideTheFrameIsNotOpaqueAndLoadsNothing) {
    WriteData("e.DAT", FiveFrames().Build());
    // The part image is opaque everywhere, so only the frame bounds decide the answers.
    WriteBmp("e_part00.bmp", Picture(128, 64, 0xFF000000u));
    SpriteSheetAnimation& a = Sheet("data\\e.bmp");
    Texture* part = Textures().GetTexture(a.GetFirstTextureHandle());
    // Points at x 64, at y 32 or at a negative x fall outside the 64 by 32 frame and are answered
    // without loading the part texture. The first point inside loads it.
    EXPECT_FALSE(a.IsPixelOpaqueAt(0.0f, 64, 0));
    EXPECT_FALSE(a.IsPixelOpaqueAt(0.0f, 0, 32));
    EXPECT_FALSE(a.IsPixelOpaqueAt(0.0f, -1, 0));
    EXPECT_FALSE(part->IsLoaded());
    EXPECT_TRUE(a.IsPixelOpaqueAt(0.0f, 63, 31));
    EXPECT_TRUE(part->IsLoaded());
}

TEST_F(AnimationTest, LoadEnsureLoadedAndReleaseWalkEveryPart) {
    WriteData("w.DAT", FiveFrames().Build());
    WriteBmp("w_part00.bmp", Picture(8, 8));
    WriteBmp("w_part01.bmp", Picture(8, 8));
    SpriteSheetAnimation& a = Sheet("data\\w.bmp");
    Texture* p0 = Textures().GetTexture(a.GetPartTextureHandle(0));
    Texture* p1 = Textures().GetTexture(a.GetPartTextureHandle(1));
    // Load, Release and EnsureLoaded each act on every part texture, not only the part of one
    // frame.
    EXPECT_EQ(a.Load(), kStatusOk);
    EXPECT_TRUE(p0->IsLoaded() && p1->IsLoaded());
    EXPECT_EQ(a.Release(), kStatusOk);
    EXPECT_FALSE(p0->IsLoaded() || p1->IsLoaded());
    EXPECT_EQ(a.EnsureLoaded(), kStatusOk);
    EXPECT_TRUE(p0->IsLoaded() && p1->IsLoaded());
    EXPECT_NE(a.GetDeviceTexture(3), nullptr);
    // Time 0.9 gives frame 4 (0.9 times 5 is 4.5), which belongs to part 1.
    EXPECT_EQ(a.GetDeviceTextureAt(0.9f), p1->GetDeviceTexture());
}

// ---- Frame files ----------------------------------------------------------------------------------

TEST_F(AnimationTest, FrameFilesAreRegisteredInTurn) {
    // Frame files register one texture per frame with consecutive handles, named NAME_nn with the
    // image's extension.
    SpriteSheetAnimation& a = Files("data\\effect\\mg_effect.png", 3);
    EXPECT_EQ(a.GetFrameCount(), 3);
    const int32_t first = a.GetFirstTextureHandle();
    ASSERT_GE(first, 0);
    EXPECT_EQ(Textures().GetTexture(first)->GetName(), "DATA\\EFFECT\\MG_EFFECT_00.PNG");
    EXPECT_EQ(Textures().GetTexture(first + 2)->GetName(), "DATA\\EFFECT\\MG_EFFECT_02.PNG");
    EXPECT_EQ(a.GetTextureIndexAt(0.0f), first);
    // With 3 frames, 0.5 gives 1.5 and frame 1, while 1.0 is held at the last frame.
    EXPECT_EQ(a.GetTextureIndexAt(0.5f), first + 1);
    EXPECT_EQ(a.GetTextureIndexAt(1.0f), first + 2);
    EXPECT_EQ(a.GetTexture(-4), Textures().GetTexture(first));
    EXPECT_EQ(a.GetTexture(40), Textures().GetTexture(first + 2));
    // Frame-file animations have no layout, so no frame record exists.
    EXPECT_EQ(a.GetFrame(0), nullptr);
    // A second animation on the same name registers its frames again.
    Files("data\\effect\\mg_effect.png", 3);
    // Unlike sprite-sheet parts, the frames are registered again for the second animation: 3 + 3 =
    // 6.
    EXPECT_EQ(Textures().GetCount(), 6);
}

TEST_F(AnimationTest, FrameFileKindsAndLevelCounts) {
    // Each case adds two frame files and checks the first texture. Plain animations register plain
    // textures. Mip animations register mip-file textures, with a request of 0 levels becoming 1.
    // Alpha animations register alpha textures that carry the requested level count.
    const struct {
        int32_t kind;
        int32_t mips;
        int32_t textureKind;
        int32_t levels;
    } cases[] = {{kAnimTexturePlain, 1, kTextureKindPlain, 0},
                 {kAnimTextureMip, 0, kTextureKindMipFile, 1},
                 {kAnimTextureMip, 3, kTextureKindMipFile, 3},
                 {kAnimTextureAlpha, 2, kTextureKindAlpha, 2}};
    for (const auto& c : cases) {
        SpriteSheetAnimation& a = Files("f.tga", 2, c.kind, c.mips);
        Texture* t = Textures().GetTexture(a.GetFirstTextureHandle());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetKind(), c.textureKind);
        if (c.textureKind != kTextureKindPlain) {
            // Alpha textures are read through the MipFileTexture interface here as well.
            EXPECT_EQ(static_cast<MipFileTexture*>(t)->GetRequestedLevels(), c.levels);
        }
    }
    // An unknown kind (5) or a count of 0 registers nothing, so lookups give null and -1.
    SpriteSheetAnimation& none = Files("f.tga", 2, 5);
    EXPECT_EQ(none.GetFirstTextureHandle(), -1);
    SpriteSheetAnimation& empty = Files("f.tga", 0);
    EXPECT_EQ(empty.GetFirstTextureHandle(), -1);
    EXPECT_EQ(empty.GetTextureAt(0.5f), nullptr);
    EXPECT_EQ(empty.GetTextureIndexAt(0.5f), -1);
}

TEST_F(AnimationTest, FrameFileRectangleIsTheImageWithinTheSurface) {
    // Only frame 0's file exists, and its image is 40 by 20.
    WriteBmp("frame_00.bmp", Picture(40, 20, 0xFF000000u));
    SpriteSheetAnimation& a = Files("data\\frame.bmp", 2);
    gfx::Rect rect{-1, -1, -1, -1};
    // Before the texture is loaded, the rectangle is reported as zeros, overwriting the -1
    // placeholders.
    Texture* t = a.GetFrameTexture(0, &rect);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 0);  // not loaded yet: the sizes are still 0
    // Asking for the device texture loads the image; after that the rectangle spans the image's 40
    // by 20.
    ASSERT_NE(t->GetDeviceTexture(), nullptr);
    a.GetFrameTextureAt(0.0f, &rect);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 20);
    EXPECT_TRUE(a.IsPixelOpaqueAt(0.0f, 39, 19));
    EXPECT_FALSE(a.IsPixelOpaqueAt(0.0f, 41, 19));
    // A texel past the 40-pixel width is not opaque, yet the area query at x 45 with size 6 still
    // finds ink in the image.
    EXPECT_TRUE(a.IsAreaOpaqueAt(0.0f, 45.0f, 10.0f, 6.0f));
}

// ---- Manager --------------------------------------------------------------------------------------

TEST_F(AnimationTest, ManagerFindsNamesInAnyCaseAndKeepsTheIndexSorted) {
    // Names are matched ignoring case; null and empty names are never found.
    AnimationManager& m = Animations();
    EXPECT_EQ(m.FindByName("X"), -1);
    const int32_t candle = m.AddFrameFileAnimation("data\\flame\\candle_flame01.png", 1, 0, -1, 0, 1, 0, 0);
    EXPECT_EQ(m.FindByName("DATA\\FLAME\\CANDLE_FLAME01.PNG"), candle);
    EXPECT_EQ(m.FindAnimation("data\\flame\\Candle_Flame01.png"), m.GetAnimation(candle));
    EXPECT_EQ(m.FindByName(nullptr), -1);
    EXPECT_EQ(m.FindByName(""), -1);

    m.DeleteAll();
    m.AddSpriteSheetAnimation("B", 1, 0, -1, 0, 1, 0, 0);
    m.AddSpriteSheetAnimation("C", 1, 0, -1, 0, 1, 0, 0);
    m.AddSpriteSheetAnimation("A", 1, 0, -1, 0, 1, 0, 0);
    // The name index lists handles in name order: A is handle 2, B is 0 and C is 1.
    EXPECT_EQ(m.GetNameIndex(), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(m.FindByName("a"), 2);
    // Inserting a null animation fails.
    EXPECT_EQ(m.InsertSorted(nullptr, 0), kStatusFail);
    EXPECT_EQ(m.SortByName(), kStatusOk);
    EXPECT_EQ(m.GetNameIndex().size(), 6u);
}

TEST_F(AnimationTest, ManagerQueriesWithBadHandlesReturnNothing) {
    AnimationManager& m = Animations();
    WriteData("q.DAT", FiveFrames().Build());
    const int32_t h = m.AddSpriteSheetAnimation("data\\q.png", 1, 0, -1, 0, 1, 0, 0);
    // The rectangle is set to 7s so the checks can show that failed lookups leave it untouched.
    gfx::Rect rect{7, 7, 7, 7};
    // -1 and the count are the first invalid handles below and above the valid range.
    for (int32_t bad : {-1, m.GetCount()}) {
        EXPECT_EQ(m.GetAnimation(bad), nullptr);
        EXPECT_EQ(m.GetDeviceTexture(bad, 0), nullptr);
        EXPECT_EQ(m.GetDeviceTextureAt(bad, 0.5f), nullptr);
        EXPECT_EQ(m.GetTexture(bad, 0), nullptr);
        EXPECT_EQ(m.GetTextureAt(bad, 0.5f), nullptr);
        EXPECT_EQ(m.GetFrameTexture(bad, 0, &rect), nullptr);
        EXPECT_EQ(m.GetFrameTextureAt(bad, 0.5f, &rect), nullptr);
        EXPECT_EQ(m.GetTextureIndexAt(bad, 0.5f), -1);
        EXPECT_EQ(m.GetFrame(bad, 0), nullptr);
        EXPECT_EQ(m.GetFrameAt(bad, 0.5f), nullptr);
    }
    EXPECT_EQ(rect.left, 7);
    EXPECT_EQ(m.GetFrame(h, 3), m.GetAnimation(h)->GetFrame(3));
    // 0.99 times 5 gives frame 4, in part 1. Frame 0's rectangle then runs from 0 to the 64-pixel
    // frame width.
    EXPECT_EQ(m.GetFrameAt(h, 0.99f)->part, 1);
    EXPECT_NE(m.GetFrameTextureAt(h, 0.0f, &rect), nullptr);
    EXPECT_EQ(rect.right, 64);
}

TEST_F(AnimationTest, DeleteAllKeepsTheTexturesRegistered) {
    WriteData("k.DAT", FiveFrames().Build());
    Animations().AddSpriteSheetAnimation("data\\k.png", 1, 0, -1, 0, 1, 0, 0);
    // A null name gets a generated name, which carries 000 for this first one.
    Animations().AddFrameFileAnimation(nullptr, 2, 0, -1, 0, 1, 0, 0);
    EXPECT_EQ(Animations().GetAnimation(1)->GetName(), "UNKNOWNANIMTEXTURE000");
    const int32_t textures = Textures().GetCount();
    // Deleting the animations leaves their part textures registered and findable.
    Animations().DeleteAll();
    EXPECT_EQ(Animations().GetCount(), 0);
    EXPECT_EQ(Textures().GetCount(), textures);
    EXPECT_GE(Textures().FindByName("data\\k_part00.png"), 0);
}

}  // namespace
