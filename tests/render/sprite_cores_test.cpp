// Vertices, texture coordinates, colours and device calls of the sprite renderer's cores and
// forwarding operations, on the recording device.

#include <cmath>

#include "core/matrix.h"
#include "core/status.h"
#include "core/vector3.h"
#include "sprite_fixture.h"

namespace {

// Float roundings of π/2, π and 3π/2. Their sine and cosine are not exactly 0 or ±1 in float,
// which is why the rectangle cases below need a tolerance.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kThreeHalvesPi = 4.712389f;

// Each test gets a fresh renderer whose layers exist before the first draw.
class SpriteCoreTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        renderer.CreateLayers();
    }
    SpriteRenderer renderer;
};

// ---- Geometry and texture coordinates --------------------------------------------------------

TEST_F(SpriteCoreTest, RectangleIsShiftedByHalfAPixelAndCarriesDepthTenAndRhwOne) {
    // Rectangle (10, 20, 100, 50) shifted by half a pixel covers x 9.5–109.5 and y 19.5–69.5. The
    // vertex order is top-left, bottom-left, top-right, bottom-right, as in every strip in these
    // tests.
    Texture* texture = MakeTexture(256, 256);
    ASSERT_EQ(renderer.DrawRect(device.get(), 0, 10, 20, 100, 50, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    const auto drawn = ScreenQuadContents(renderer);
    ExpectVertices(
        drawn.data(),
        {{{9.5f, 19.5f, 0, 0}, {9.5f, 69.5f, 0, 1}, {109.5f, 19.5f, 1, 0}, {109.5f, 69.5f, 1, 1}}});
    for (const VertexScreen& vertex : drawn) {
        EXPECT_EQ(vertex.z, 10.0f);
        EXPECT_EQ(vertex.rhw, 1.0f);
        EXPECT_EQ(vertex.diffuse, 0xFFFFFFFFu);
    }
    // The queued form writes the same vertices into its record.
    ASSERT_EQ(renderer.QueueRect(device.get(), 0, 10, 20, 100, 50, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&LastQueued().vertices[i], &drawn[i], sizeof(VertexScreen)), 0);
}

TEST_F(SpriteCoreTest, RectangleRuleDividesByTheSurfaceSize) {
    // On this device, surfaces round up to powers of two: 300 → 512 and 200 → 256. So the full
    // image ends at u = 300/512 = 0.5859375 and v = 200/256 = 0.78125.
    UseDevice(PowerOfTwoCaps());
    Texture* texture = MakeTexture(300, 200);
    ASSERT_EQ(texture->GetSurfaceWidth(), 512);
    ASSERT_EQ(texture->GetSurfaceHeight(), 256);

    ASSERT_EQ(renderer.QueueRect(device.get(), 0, 0, 0, 300, 200, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    const SpriteQuad& whole = LastQueued();
    EXPECT_FLOAT_EQ(whole.vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(whole.vertices[3].u, 0.5859375f);
    EXPECT_FLOAT_EQ(whole.vertices[0].v, 0.0f);
    EXPECT_FLOAT_EQ(whole.vertices[3].v, 0.78125f);

    // Source rectangle 100..200 × 50..150 gives u 100/512 = 0.1953125 to 200/512 = 0.390625, and v
    // 50/256 = 0.1953125 to 150/256 = 0.5859375.
    const gfx::Rect rect{100, 50, 200, 150};
    ASSERT_EQ(renderer.QueueRect(device.get(), 0, 0, 0, 100, 100, texture, &rect, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    const SpriteQuad& part = LastQueued();
    EXPECT_FLOAT_EQ(part.vertices[0].u, 0.1953125f);
    EXPECT_FLOAT_EQ(part.vertices[2].u, 0.390625f);
    EXPECT_FLOAT_EQ(part.vertices[0].v, 0.1953125f);
    EXPECT_FLOAT_EQ(part.vertices[1].v, 0.5859375f);
}

// In the cases below, flag bit 0 swaps u, bit 1 swaps v, and 3 swaps both. Positions are the same
// in every case.
struct FlipCase {
    int32_t flags;
    std::array<VertexExpectation, 4> expected;
};

class FlipTest : public SpriteCoreTest, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(FlipTest, FlipsSwapTextureCoordinatesButKeepTheCorners) {
    Texture* texture = MakeTexture(64, 64);
    // A 10 × 20 rectangle at the origin covers x -0.5..9.5 and y -0.5..19.5.
    ASSERT_EQ(renderer.DrawRect(device.get(), 0, 0, 0, 10, 20, texture, nullptr, 255, 255, 255, 1.0f,
                                GetParam().flags),
              kStatusOk);
    ExpectVertices(ScreenQuadContents(renderer).data(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FlipTest,
    ::testing::Values(
        FlipCase{0, {{{-0.5f, -0.5f, 0, 0}, {-0.5f, 19.5f, 0, 1}, {9.5f, -0.5f, 1, 0}, {9.5f, 19.5f, 1, 1}}}},
        FlipCase{1, {{{-0.5f, -0.5f, 1, 0}, {-0.5f, 19.5f, 1, 1}, {9.5f, -0.5f, 0, 0}, {9.5f, 19.5f, 0, 1}}}},
        FlipCase{2, {{{-0.5f, -0.5f, 0, 1}, {-0.5f, 19.5f, 0, 0}, {9.5f, -0.5f, 1, 1}, {9.5f, 19.5f, 1, 0}}}},
        // Half a turn: each corner shows the opposite texel corner.
        FlipCase{3,
                 {{{-0.5f, -0.5f, 1, 1}, {-0.5f, 19.5f, 1, 0}, {9.5f, -0.5f, 0, 1}, {9.5f, 19.5f, 0, 0}}}}));

// The expected bounds of the turned 40 × 20 half-extent quad, plus where vertex 0 lands.
struct RightAngleCase {
    float angle;
    float minX, maxX, minY, maxY;
    // Where the texture's top-left corner (vertex 0) lands.
    float firstX, firstY;
};

class RightAngleTest : public SpriteCoreTest, public ::testing::WithParamInterface<RightAngleCase> {};

TEST_P(RightAngleTest, TurnedByExactRightAnglesGivesExactCorners) {
    Texture* texture = MakeTexture(64, 64);
    const RightAngleCase& c = GetParam();
    // Centred at (100, 100), shifted to 99.5. Unturned it spans x 59.5–139.5 and y 79.5–119.5; a
    // quarter turn swaps the two spans.
    ASSERT_EQ(renderer.QueueSprite(device.get(), 0, 100, 100, 40, 20, c.angle, texture, nullptr, 255, 255,
                                   255, 0, 1.0f),
              kStatusOk);
    const auto& v = LastQueued().vertices;
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (const VertexScreen& vertex : v) {
        minX = std::min(minX, vertex.x);
        maxX = std::max(maxX, vertex.x);
        minY = std::min(minY, vertex.y);
        maxY = std::max(maxY, vertex.y);
    }
    // The stretch from the square to the rectangle still goes through sine and cosine.
    EXPECT_NEAR(minX, c.minX, 1e-4f);
    EXPECT_NEAR(maxX, c.maxX, 1e-4f);
    EXPECT_NEAR(minY, c.minY, 1e-4f);
    EXPECT_NEAR(maxY, c.maxY, 1e-4f);
    EXPECT_NEAR(v[0].x, c.firstX, 1e-4f);
    EXPECT_NEAR(v[0].y, c.firstY, 1e-4f);

    // A square gets its corners exactly: no rounding from sine and cosine.
    ASSERT_EQ(renderer.QueueSprite(device.get(), 0, 100, 100, 40, 40, c.angle, texture, nullptr, 255, 255,
                                   255, 0, 1.0f),
              kStatusOk);
    const auto& square = LastQueued().vertices;
    // With equal half extents every turn of a right angle lands on 59.5 or 139.5 exactly, not just
    // within a tolerance.
    for (const VertexScreen& vertex : square) {
        EXPECT_TRUE(vertex.x == 59.5f || vertex.x == 139.5f) << vertex.x;
        EXPECT_TRUE(vertex.y == 59.5f || vertex.y == 139.5f) << vertex.y;
    }
    // When the rectangle's vertex 0 is on the left (59.5, or 79.5 when turned), the square's is at
    // 59.5; otherwise it is at 139.5. At 3π/2 that gives 59.5.
    EXPECT_EQ(square[0].x, c.firstX == 59.5f || c.firstX == 79.5f ? 59.5f : 139.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, RightAngleTest,
    ::testing::Values(RightAngleCase{0.0f, 59.5f, 139.5f, 79.5f, 119.5f, 59.5f, 79.5f},
                      // A quarter turn clockwise: the top-left goes to the top-right.
                      RightAngleCase{kHalfPi, 79.5f, 119.5f, 59.5f, 139.5f, 119.5f, 59.5f},
                      RightAngleCase{kPi, 59.5f, 139.5f, 79.5f, 119.5f, 139.5f, 119.5f},
                      RightAngleCase{kThreeHalvesPi, 79.5f, 119.5f, 59.5f, 139.5f, 79.5f, 139.5f}));

TEST_F(SpriteCoreTest, TurnedSpriteRotatesItsCornersClockwiseAboutTheShiftedCentre) {
    Texture* texture = MakeTexture(64, 64);
    const float angle = 0.5235988f;  // 30 degrees
    const float hw = 60.0f;
    const float hh = 25.0f;
    ASSERT_EQ(renderer.DrawSprite(device.get(), 0, 300, 200, hw, hh, angle, texture, nullptr, 255, 255, 255,
                                  0, 1.0f),
              kStatusOk);
    const auto drawn = ScreenQuadContents(renderer);
    // Corner offsets in texture order, turned by the standard rotation of a y-down screen.
    const float offsets[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, -hh}, {hw, hh}};
    // For vertex 0, (-60, -25) at 30° gives x = 299.5 - 51.96 + 12.5 ≈ 260.04 and y = 199.5 - 30 -
    // 21.65 ≈ 147.85.
    for (int i = 0; i < 4; ++i) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        EXPECT_NEAR(drawn[i].x, 299.5 + offsets[i][0] * c - offsets[i][1] * s, 1e-3);
        EXPECT_NEAR(drawn[i].y, 199.5 + offsets[i][0] * s + offsets[i][1] * c, 1e-3);
    }
}

TEST_F(SpriteCoreTest, FractionRuleUsesWholePixelsOfTheImage) {
    Texture* texture = MakeTexture(256, 256);
    // The lower three quarters of the image.
    ASSERT_EQ(renderer.DrawImagePart(device.get(), 0, 0.0f, 0.25f, 1.0f, 1.0f, 0, 0, 256, 192, texture, 255,
                                     255, 255, 1.0f),
              kStatusOk);
    ExpectVertices(ScreenQuadContents(renderer).data(), {{{-0.5f, -0.5f, 0, 0.25f},
                                                          {-0.5f, 191.5f, 0, 1},
                                                          {255.5f, -0.5f, 1, 0.25f},
                                                          {255.5f, 191.5f, 1, 1}}});

    // 100 x 0.3 = 30 pixels of a 100-pixel image on a 128-pixel surface.
    UseDevice(PowerOfTwoCaps());
    Texture* small = MakeTexture(100, 100);
    // 0.3 × 100 = 30 pixels. 0.999 × 100 = 99.9 is cut to 99 whole pixels, so u ends at 99/128,
    // not 99.9/128.
    ASSERT_EQ(renderer.QueueImageRegion(device.get(), 0, 0.3f, 0.5f, 0.999f, 1.0f, 5, 5, 10, 10, small, 255,
                                        255, 255, 1.0f),
              kStatusOk);
    EXPECT_FLOAT_EQ(LastQueued().vertices[0].u, 30.0f / 128.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[0].v, 50.0f / 128.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[3].u, 99.0f / 128.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[3].v, 100.0f / 128.0f);

    // Columns 0.25..0.5 give u 25/128..50/128, and v spans the image's full 100 rows.
    ASSERT_EQ(
        renderer.QueueImageColumns(device.get(), 0, 5, 5, 10, 10, 0.25f, 0.5f, small, 255, 255, 255, 1.0f),
        kStatusOk);
    EXPECT_FLOAT_EQ(LastQueued().vertices[0].u, 25.0f / 128.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[0].v, 0.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[3].u, 50.0f / 128.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[3].v, 100.0f / 128.0f);

    // Width fraction 0.5 and height fraction 0.25, both from the top-left corner: u 0..50/128 and
    // v 0..25/128.
    ASSERT_EQ(renderer.QueueImagePart(device.get(), 0, 0.5f, 0.25f, 5, 5, 10, 10, small, 255, 255, 255, 1.0f),
              kStatusOk);
    EXPECT_FLOAT_EQ(LastQueued().vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[0].v, 0.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[3].u, 50.0f / 128.0f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[3].v, 25.0f / 128.0f);
}

TEST_F(SpriteCoreTest, SpriteSectionTurnsAColumnRangeAndTakesFlips) {
    UseDevice(PowerOfTwoCaps());
    Texture* texture = MakeTexture(100, 100);
    // Sizes 40 × 20 become half extents 20 × 10 about (49.5, 59.5). Columns 0.25..0.5 map to u
    // 25/128..50/128, and flip 1 reverses them.
    ASSERT_EQ(renderer.QueueSpriteSection(device.get(), 0, 50, 60, 40, 20, 0.25f, 0.5f, 0.0f, texture, 255,
                                          255, 255, 1, 1.0f),
              kStatusOk);
    // Sized half extents 20 x 10; flip bit 0 swaps the columns.
    ExpectVertices(LastQueued().vertices.data(), {{{29.5f, 49.5f, 50.0f / 128, 0},
                                                   {29.5f, 69.5f, 50.0f / 128, 100.0f / 128},
                                                   {69.5f, 49.5f, 25.0f / 128, 0},
                                                   {69.5f, 69.5f, 25.0f / 128, 100.0f / 128}}});
}

TEST_F(SpriteCoreTest, TextureQuadTakesTheGivenCornersLessHalfAPixel) {
    Texture* texture = MakeTexture(64, 64);
    const Vector3 corners[4] = {{10, 10, 5}, {12, 40, 5}, {50, 8, 5}, {55, 45, 5}};
    // Each corner moves back half a pixel. The corners' own z of 5 is ignored and vertices carry z
    // = 10. A null corner array fails.
    ASSERT_EQ(renderer.QueueTextureQuad(device.get(), 0, corners, texture, 255, 255, 255, 1.0f), kStatusOk);
    ExpectVertices(LastQueued().vertices.data(),
                   {{{9.5f, 9.5f, 0, 0}, {11.5f, 39.5f, 0, 1}, {49.5f, 7.5f, 1, 0}, {54.5f, 44.5f, 1, 1}}});
    EXPECT_EQ(LastQueued().vertices[0].z, 10.0f);
    EXPECT_EQ(renderer.QueueTextureQuad(device.get(), 0, nullptr, texture, 255, 255, 255, 1.0f), kStatusFail);
}

// ---- Colour ----------------------------------------------------------------------------------

struct AlphaCase {
    // The alpha passed in and the byte expected at bits 24–31 of the diffuse colour.
    float alpha;
    uint32_t byte;
};

class AlphaByteTest : public SpriteCoreTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(AlphaByteTest, AlphaByteIsTheLowByteOfTheTruncatedProduct) {
    Texture* texture = MakeTexture(32, 32);
    ASSERT_EQ(renderer.QueueRect(device.get(), 0, 0, 0, 4, 4, texture, nullptr, 0x12, 0x34, 0x56,
                                 GetParam().alpha, 0),
              kStatusOk);
    EXPECT_EQ(LastQueued().vertices[0].diffuse, (GetParam().byte << 24) | 0x123456u);
}

// 0.5 × 255 = 127.5 gives 127, and 0.999 gives 254.745 → 254. 2.0 gives 510 = 0x1FE, whose low
// byte is 254. -0.5 gives -127, whose low byte is 0x81.
INSTANTIATE_TEST_SUITE_P(Alphas, AlphaByteTest,
                         ::testing::Values(AlphaCase{1.0f, 255}, AlphaCase{0.5f, 127}, AlphaCase{0.0f, 0},
                                           AlphaCase{0.999f, 254}, AlphaCase{2.0f, 254},
                                           AlphaCase{-0.5f, 0x81}, AlphaCase{NAN, 0}, AlphaCase{1e20f, 0}));

TEST_F(SpriteCoreTest, AdditiveModeScalesTheColourOnlyInTheCoresThatApplyIt) {
    Texture* texture = MakeTexture(64, 64);
    // Mode 3 with alpha 0.5 halves each channel: 200 → 100, 100 → 50, 50 → 25. The alpha byte is
    // 127 either way.
    const uint32_t scaled = (127u << 24) | (100u << 16) | (50u << 8) | 25u;
    const uint32_t kept = (127u << 24) | (200u << 16) | (100u << 8) | 50u;
    const Vector3 corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};

    ASSERT_EQ(renderer.QueueImageColumns(device.get(), 3, 0, 0, 8, 8, 0, 1, texture, 200, 100, 50, 0.5f),
              kStatusOk);
    EXPECT_EQ(LastQueued().vertices[0].diffuse, scaled);
    // The record keeps the blend mode it was queued with.
    EXPECT_EQ(LastQueued().statePreset, 3);
    ASSERT_EQ(renderer.QueueImageRegion(device.get(), 3, 0, 0, 1, 1, 0, 0, 8, 8, texture, 200, 100, 50, 0.5f),
              kStatusOk);
    EXPECT_EQ(LastQueued().vertices[0].diffuse, scaled);
    ASSERT_EQ(renderer.QueueImagePart(device.get(), 3, 1, 1, 0, 0, 8, 8, texture, 200, 100, 50, 0.5f),
              kStatusOk);
    EXPECT_EQ(LastQueued().vertices[0].diffuse, scaled);
    ASSERT_EQ(renderer.QueueTextureQuad(device.get(), 3, corners, texture, 200, 100, 50, 0.5f), kStatusOk);
    EXPECT_EQ(LastQueued().vertices[0].diffuse, scaled);
    ASSERT_EQ(renderer.DrawImagePart(device.get(), 3, 0, 0, 1, 1, 0, 0, 8, 8, texture, 200, 100, 50, 0.5f),
              kStatusOk);
    EXPECT_EQ(ScreenQuadContents(renderer)[0].diffuse, scaled);

    // The rectangle and sprite cores keep the colour, also in additive mode.
    ASSERT_EQ(renderer.QueueRect(device.get(), 3, 0, 0, 8, 8, texture, nullptr, 200, 100, 50, 0.5f, 0),
              kStatusOk);
    EXPECT_EQ(LastQueued().vertices[0].diffuse, kept);
    ASSERT_EQ(renderer.QueueSprite(device.get(), 3, 0, 0, 8, 8, 0, texture, nullptr, 200, 100, 50, 0, 0.5f),
              kStatusOk);
    EXPECT_EQ(LastQueued().vertices[0].diffuse, kept);
    ASSERT_EQ(
        renderer.QueueSpriteSection(device.get(), 3, 0, 0, 8, 8, 0, 1, 0, texture, 200, 100, 50, 0, 0.5f),
        kStatusOk);
    EXPECT_EQ(LastQueued().vertices[0].diffuse, kept);
    // Other modes leave it alone in every core.
    ASSERT_EQ(renderer.QueueImageColumns(device.get(), 0, 0, 0, 8, 8, 0, 1, texture, 200, 100, 50, 0.5f),
              kStatusOk);
    EXPECT_EQ(LastQueued().vertices[0].diffuse, kept);
}

// ---- Forwarding sizes ------------------------------------------------------------------------

struct NaturalCase {
    // Texture size, the size argument, and the half extents expected from it.
    int32_t width, height;
    float size;
    float halfWidth, halfHeight;
};

class NaturalSizeTest : public SpriteCoreTest, public ::testing::WithParamInterface<NaturalCase> {};

TEST_P(NaturalSizeTest, NaturalAspectHalfExtents) {
    const NaturalCase& c = GetParam();
    Texture* texture = MakeTexture(c.width, c.height);
    // v[3] - v[0] is the full width and height, so it is checked against twice each half extent.
    ASSERT_EQ(
        renderer.QueueTextureSprite(device.get(), 0, 400, 300, c.size, 0, texture, 255, 255, 255, 0, 1.0f),
        kStatusOk);
    const auto& v = LastQueued().vertices;
    EXPECT_FLOAT_EQ(v[3].x - v[0].x, 2 * c.halfWidth);
    EXPECT_FLOAT_EQ(v[3].y - v[0].y, 2 * c.halfHeight);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NaturalSizeTest,
                         ::testing::Values(NaturalCase{200, 100, -1.0f, 100, 50},  // its own pixel size
                                           NaturalCase{200, 100, 50.0f, 50, 25},
                                           NaturalCase{100, 100, 30.0f, 30, 30},
                                           NaturalCase{100, 200, 50.0f, 25, 50}));

TEST_F(SpriteCoreTest, SizedForwardingOfZeroSizeGivesADegenerateQuad) {
    Texture* texture = MakeTexture(64, 64);
    // Zero width and height put every corner at the shifted centre 99.5, even turned by 0.3.
    ASSERT_EQ(renderer.QueueTextureSpriteSized(device.get(), 0, 100, 100, 0, 0, 0.3f, texture, 255, 255, 255,
                                               0, 1.0f),
              kStatusOk);
    for (const VertexScreen& vertex : LastQueued().vertices) {
        EXPECT_FLOAT_EQ(vertex.x, 99.5f);
        EXPECT_FLOAT_EQ(vertex.y, 99.5f);
    }
    // Full size 30 × 10 gives half extents 15 × 5: x starts at 99.5 - 15 = 84.5 and y ends at 99.5
    // + 5 = 104.5.
    ASSERT_EQ(renderer.QueueTextureSpriteSized(device.get(), 0, 100, 100, 30, 10, 0, texture, 255, 255, 255,
                                               0, 1.0f),
              kStatusOk);
    EXPECT_FLOAT_EQ(LastQueued().vertices[0].x, 84.5f);
    EXPECT_FLOAT_EQ(LastQueued().vertices[3].y, 104.5f);
}

TEST_F(SpriteCoreTest, AnimationOperationsWithoutAnimationFailAndDrawNothing) {
    Matrix4 world;
    MatrixIdentity(&world);
    gfx::Device* d = device.get();
    // The log is cleared so that the DrawPrimitive count covers only the calls below.
    device->ClearCallLog();
    // Animation -1 fails in every draw and queue form, queues no record and issues no draw.
    EXPECT_EQ(renderer.DrawAnimImage(d, 0, 0, 0, 10, 10, -1, 0.5f, 255, 255, 255, 1.0f, 0), kStatusFail);
    EXPECT_EQ(renderer.QueueAnimImage(d, 0, 0, 0, 10, 10, -1, 0.5f, 255, 255, 255, 1.0f, 0), kStatusFail);
    EXPECT_EQ(renderer.DrawAnimSprite(d, 0, 0, 0, 10, 0, -1, 0.5f, 255, 255, 255, 0, 1.0f), kStatusFail);
    EXPECT_EQ(renderer.QueueAnimSprite(d, 0, 0, 0, 10, 0, -1, 0.5f, 255, 255, 255, 0, 1.0f), kStatusFail);
    EXPECT_EQ(renderer.DrawAnimFrameSprite(d, 0, 0, 0, 10, 0, -1, 0, 255, 255, 255, 0, 1.0f), kStatusFail);
    EXPECT_EQ(renderer.QueueAnimFrameSprite(d, 0, 0, 0, 10, 0, -1, 0, 255, 255, 255, 0, 1.0f), kStatusFail);
    EXPECT_EQ(renderer.QueueAnimSpriteHalfSize(d, 0, 0, 0, 10, 10, 0, -1, 0.5f, 255, 255, 255, 0, 1.0f),
              kStatusFail);
    EXPECT_EQ(renderer.QueueAnimSpriteSized(d, 0, 0, 0, 10, 10, 0, -1, 0.5f, 255, 255, 255, 0, 1.0f),
              kStatusFail);
    EXPECT_EQ(renderer.DrawAnimSpriteClipped(d, 0, 0, 0, 10, 10, 0, -1, 0.5f, 255, 255, 255, 0, 1.0f),
              kStatusFail);
    EXPECT_EQ(renderer.QueueAnimSpriteClipped(d, 0, 0, 0, 10, 10, 0, -1, 0.5f, 255, 255, 255, 0, 1.0f),
              kStatusFail);
    EXPECT_EQ(renderer.DrawAnimQuad3D(d, &world, 1.0f, -1, 0.5f, 0xFFFFFF, 0), kStatusFail);
    EXPECT_EQ(QueuedCount(), 0u);
    EXPECT_EQ(CountCalls("DrawPrimitive"), 0u);
}

// ---- Failures --------------------------------------------------------------------------------

TEST_F(SpriteCoreTest, MissingTextureOrDeviceFailsWhereTheOperationTestsIt) {
    Texture* texture = MakeTexture(32, 32);
    gfx::Device* d = device.get();
    // A null texture fails in both the immediate and queued forms.
    EXPECT_EQ(renderer.DrawRect(d, 0, 0, 0, 4, 4, nullptr, nullptr, 255, 255, 255, 1.0f, 0), kStatusFail);
    EXPECT_EQ(renderer.QueueRect(d, 0, 0, 0, 4, 4, nullptr, nullptr, 255, 255, 255, 1.0f, 0), kStatusFail);
    EXPECT_EQ(renderer.QueueSprite(d, 0, 0, 0, 4, 4, 0, nullptr, nullptr, 255, 255, 255, 0, 1.0f),
              kStatusFail);
    EXPECT_EQ(renderer.QueueImage(d, 0, 0, 0, 4, 4, nullptr, 255, 255, 255, 1.0f, 0), kStatusFail);

    // A rectangle drawn without a device fails instead of reaching for it.
    EXPECT_EQ(renderer.DrawRect(nullptr, 0, 0, 0, 4, 4, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusFail);
    EXPECT_EQ(renderer.DrawSprite(nullptr, 0, 0, 0, 4, 4, 0, texture, nullptr, 255, 255, 255, 0, 1.0f),
              kStatusFail);
    EXPECT_EQ(renderer.QueueSprite(nullptr, 0, 0, 0, 4, 4, 0, texture, nullptr, 255, 255, 255, 0, 1.0f),
              kStatusFail);
    EXPECT_EQ(
        renderer.QueueSpriteClipped(nullptr, 0, 0, 0, 4, 4, 0, texture, nullptr, 255, 255, 255, 0, 1.0f),
        kStatusFail);
    EXPECT_EQ(renderer.QueueSpriteSection(nullptr, 0, 0, 0, 4, 4, 0, 1, 0, texture, 255, 255, 255, 0, 1.0f),
              kStatusFail);
    EXPECT_EQ(renderer.DrawImagePart(nullptr, 0, 0, 0, 1, 1, 0, 0, 4, 4, texture, 255, 255, 255, 1.0f),
              kStatusFail);
    EXPECT_EQ(renderer.DrawScreenOverlay(nullptr, 800, 600), kStatusFail);
    // The failed calls above must have queued nothing.
    EXPECT_EQ(QueuedCount(), 0u);

    // Queued rectangles and regions do not need it.
    EXPECT_EQ(renderer.QueueRect(nullptr, 0, 0, 0, 4, 4, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    EXPECT_EQ(renderer.QueueImageColumns(nullptr, 0, 0, 0, 4, 4, 0, 1, texture, 255, 255, 255, 1.0f),
              kStatusOk);
    EXPECT_EQ(QueuedCount(), 2u);
}

// ---- Immediate output ------------------------------------------------------------------------

TEST_F(SpriteCoreTest, ImmediateDrawSetsItsBlendStatesDrawsAndRestoresThem) {
    Texture* texture = MakeTexture(32, 32);
    // States the caller had in force.
    device->SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendOne);
    device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendZero);
    device->SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::kTopSelectArg1);
    device->SetRenderState(gfx::RenderState::ZEnable, gfx::kZTrue);
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);

    struct Case {
        int32_t blendMode;
        std::vector<std::string> blendCalls;
    };
    // Modes 0 and 3 set their blend factors and alpha operation first. Mode 1 sets none. After
    // that every mode turns off depth and depth writes, enables blending and sets the vertex
    // format.
    const Case cases[] = {
        {0,
         {"SetRenderState(SrcBlend, 5)", "SetRenderState(DestBlend, 6)",
          "SetTextureStageState(0, AlphaOp, 4)"}},
        {3,
         {"SetRenderState(SrcBlend, 5)", "SetRenderState(DestBlend, 2)",
          "SetTextureStageState(0, AlphaOp, 4)"}},
        {1, {}},  // other modes draw with the blend factors in force
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blendMode);
        device->ClearCallLog();
        ASSERT_EQ(renderer.DrawRect(device.get(), c.blendMode, 0, 0, 4, 4, texture, nullptr, 255, 255, 255,
                                    1.0f, 0),
                  kStatusOk);
        std::vector<std::string> expected = c.blendCalls;
        for (const char* call : {"SetRenderState(ZEnable, 0)", "SetRenderState(ZWriteEnable, 0)",
                                 "SetRenderState(AlphaBlendEnable, 1)", "SetVertexShader(0x00000144)"}) {
            expected.push_back(call);
        }
        const std::vector<std::string> calls = StateAndDrawCalls();
        // Three calls follow the expected list: the texture, the stream source, and the draw.
        ASSERT_GE(calls.size(), expected.size() + 3);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(calls[i], expected[i]);
        EXPECT_EQ(calls[expected.size()].rfind("SetTexture(0, tex", 0), 0u) << calls[expected.size()];
        // A stride of 28 bytes: seven 4-byte fields per screen vertex (x, y, z, rhw, diffuse, u,
        // v).
        EXPECT_NE(calls[expected.size() + 1].find(", 28)"), std::string::npos) << calls[expected.size() + 1];
        EXPECT_EQ(calls[expected.size() + 2], "DrawPrimitive(TriangleStrip, 0, 2)");
        // Every state is back to the caller's.
        EXPECT_EQ(RenderStateOf(gfx::RenderState::SrcBlend), gfx::kBlendOne);
        EXPECT_EQ(RenderStateOf(gfx::RenderState::DestBlend), gfx::kBlendZero);
        EXPECT_EQ(StageStateOf(0, gfx::StageState::AlphaOp), gfx::kTopSelectArg1);
        EXPECT_EQ(RenderStateOf(gfx::RenderState::ZEnable), gfx::kZTrue);
        EXPECT_EQ(RenderStateOf(gfx::RenderState::ZWriteEnable), 1u);
        EXPECT_EQ(RenderStateOf(gfx::RenderState::AlphaBlendEnable), 0u);
    }
}

TEST_F(SpriteCoreTest, ImmediateDrawWithoutBufferDrawsNothingAndALockFailureFails) {
    Texture* texture = MakeTexture(32, 32);
    // Without CreateLayers there is no buffer to fill. The draw reports success and issues
    // nothing.
    SpriteRenderer withoutLayers;
    EXPECT_EQ(withoutLayers.DrawRect(device.get(), 0, 0, 0, 4, 4, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    EXPECT_EQ(CountCalls("DrawPrimitive"), 0u);

    // The first draw creates the device buffer, so the failing Lock below reaches an existing
    // buffer.
    ASSERT_EQ(renderer.DrawRect(device.get(), 0, 0, 0, 4, 4, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    device->FailCalls("VertexBuffer::Lock", 1);
    device->ClearCallLog();
    EXPECT_EQ(renderer.DrawRect(device.get(), 0, 0, 0, 4, 4, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusFail);
    EXPECT_EQ(CountCalls("DrawPrimitive"), 0u);

    // A buffer that cannot get a device buffer draws nothing and is not an error.
    renderer.ReleaseLayers();
    // After the release the next draw must create a buffer again. With creation failing, that draw
    // is skipped but still reports success.
    device->FailCalls("CreateVertexBuffer", 2);
    EXPECT_EQ(renderer.DrawRect(device.get(), 0, 0, 0, 4, 4, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    EXPECT_EQ(CountCalls("DrawPrimitive"), 0u);
}

TEST_F(SpriteCoreTest, LayersAreCreatedOnceAndComeBackAfterARelease) {
    VertexBufferManager& buffers = g_Application->GetVertexBufferManager();
    const int32_t screen = renderer.GetScreenQuadBuffer();
    const int32_t world = renderer.GetWorldQuadBuffer();
    ASSERT_GE(screen, 0);
    ASSERT_GE(world, 0);
    // A second CreateLayers keeps both handles and adds no buffer, so the manager still holds 2.
    renderer.CreateLayers();
    EXPECT_EQ(renderer.GetScreenQuadBuffer(), screen);
    EXPECT_EQ(renderer.GetWorldQuadBuffer(), world);
    EXPECT_EQ(buffers.GetCount(), 2);
    EXPECT_EQ(buffers.GetVertexBuffer(screen)->GetLayout(), 2);
    EXPECT_EQ(buffers.GetVertexBuffer(world)->GetLayout(), 1);
    EXPECT_EQ(buffers.GetVertexBuffer(screen)->GetVertexCount(), 4);
    EXPECT_EQ(buffers.GetVertexBuffer(screen)->HasBuffer(), 0);  // made at the first draw

    Texture* texture = MakeTexture(32, 32);
    ASSERT_EQ(renderer.DrawRect(device.get(), 0, 0, 0, 4, 4, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    EXPECT_EQ(buffers.GetVertexBuffer(screen)->HasBuffer(), 1);
    // Release drops the device buffer but keeps the handle, and the next draw creates exactly one
    // new buffer.
    renderer.ReleaseLayers();
    EXPECT_EQ(renderer.GetScreenQuadBuffer(), screen);
    EXPECT_EQ(buffers.GetVertexBuffer(screen)->HasBuffer(), 0);
    device->ClearCallLog();
    ASSERT_EQ(renderer.DrawRect(device.get(), 0, 0, 0, 4, 4, texture, nullptr, 255, 255, 255, 1.0f, 0),
              kStatusOk);
    EXPECT_EQ(CountCalls("CreateVertexBuffer"), 1u);
    EXPECT_EQ(CountCalls("DrawPrimitive"), 1u);
    renderer.RecreateLayers();
    EXPECT_EQ(buffers.GetCount(), 2);
}

TEST_F(SpriteCoreTest, ScreenOverlayDrawsTheBlankTextureAtDepthOneWhereTheDepthIsBelow) {
    TextureManager& manager = g_Application->GetTextureManager();
    // The overlay draws with the texture registered under BlankTextureId.
    BlankTextureId = manager.AddTexture("BLANK.BMP", 0, -1, nullptr, 0, 32, 32, nullptr, 0, 0, 0, 0);
    // The caller's depth function and disabled depth test, which the overlay changes for its draw
    // and must restore.
    device->SetRenderState(gfx::RenderState::ZFunc, gfx::kCmpLessEqual);
    device->SetRenderState(gfx::RenderState::ZEnable, gfx::kZFalse);
    device->ClearCallLog();
    ASSERT_EQ(renderer.DrawScreenOverlay(device.get(), 800, 600), kStatusOk);
    const auto drawn = ScreenQuadContents(renderer);
    ExpectVertices(
        drawn.data(),
        {{{-0.5f, -0.5f, 0, 0}, {-0.5f, 599.5f, 0, 1}, {799.5f, -0.5f, 1, 0}, {799.5f, 599.5f, 1, 1}}});
    for (const VertexScreen& vertex : drawn) {
        // The full 800 × 600 screen at depth 1.0. With the depth test on and the function set
        // here, it covers only pixels where the depth test passes.
        EXPECT_EQ(vertex.z, 1.0f);
        EXPECT_EQ(vertex.diffuse, 0xFFFFFFFFu);
    }
    const std::vector<std::string> calls = StateAndDrawCalls();
    const std::vector<std::string> expectedStart = {"SetRenderState(SrcBlend, 5)",
                                                    "SetRenderState(DestBlend, 6)",
                                                    "SetTextureStageState(0, AlphaOp, 4)",
                                                    "SetRenderState(ZEnable, 1)",
                                                    "SetRenderState(ZWriteEnable, 1)",
                                                    "SetRenderState(AlphaBlendEnable, 1)",
                                                    "SetRenderState(ZFunc, 5)",
                                                    "SetVertexShader(0x00000144)"};
    ASSERT_GE(calls.size(), expectedStart.size());
    for (size_t i = 0; i < expectedStart.size(); ++i) EXPECT_EQ(calls[i], expectedStart[i]);
    EXPECT_EQ(RenderStateOf(gfx::RenderState::ZFunc), gfx::kCmpLessEqual);
    EXPECT_EQ(RenderStateOf(gfx::RenderState::ZEnable), gfx::kZFalse);

    // The global goes back to -1 so later tests do not see the texture id. With no blank texture
    // the overlay fails.
    BlankTextureId = -1;
    EXPECT_EQ(renderer.DrawScreenOverlay(device.get(), 800, 600), kStatusFail);
}

TEST_F(SpriteCoreTest, Quad3DIsAUnitQuadInTheWorldTransform) {
    Texture* texture = MakeTexture(64, 64);
    Matrix4 world;
    // The translation (1, 2, 3) must reach the device's world transform, in row 3 of the matrix.
    MatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
    device->ClearCallLog();
    ASSERT_EQ(renderer.DrawTextureQuad3D(device.get(), &world, 0.5f, texture, 0x00332211u, 1), kStatusOk);
    const auto drawn = BufferContents<VertexColoured>(renderer.GetWorldQuadBuffer());
    const float expected[4][4] = {
        {-0.5f, 0.5f, 1, 0}, {-0.5f, -0.5f, 1, 1}, {0.5f, 0.5f, 0, 0}, {0.5f, -0.5f, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].x, expected[i][0]);
        EXPECT_EQ(drawn[i].y, expected[i][1]);
        EXPECT_EQ(drawn[i].z, 0.0f);
        EXPECT_EQ(drawn[i].u, expected[i][2]);
        EXPECT_EQ(drawn[i].v, expected[i][3]);
        // Red comes from the low byte of the colour.
        EXPECT_EQ(drawn[i].diffuse, 0x7F112233u);
    }
    gfx::Matrix set;
    device->GetTransform(gfx::TransformType::World, &set);
    EXPECT_EQ(set.m[3][0], 1.0f);
    EXPECT_EQ(set.m[3][2], 3.0f);
    EXPECT_EQ(CountCalls("SetMaterial"), 1u);
    EXPECT_EQ(Calls("SetVertexShader"), std::vector<std::string>{"SetVertexShader(0x00000142)"});
    ASSERT_EQ(CountCalls("SetStreamSource"), 1u);
    // A stride of 24 bytes: six 4-byte fields (x, y, z, diffuse, u, v).
    EXPECT_NE(Calls("SetStreamSource")[0].find(", 24)"), std::string::npos);
    EXPECT_EQ(CountCalls("SetRenderState"), 0u);  // the caller's states stand

    // A null matrix, texture or device each fail.
    EXPECT_EQ(renderer.DrawTextureQuad3D(device.get(), nullptr, 1.0f, texture, 0, 0), kStatusFail);
    EXPECT_EQ(renderer.DrawTextureQuad3D(device.get(), &world, 1.0f, nullptr, 0, 0), kStatusFail);
    EXPECT_EQ(renderer.DrawTextureQuad3D(nullptr, &world, 1.0f, texture, 0, 0), kStatusFail);
}

}  // namespace
