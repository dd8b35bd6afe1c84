// Clipped sprites: sides wholly outside the back buffer pushed in with their texture
// coordinates, and the collapse of quads wholly off the screen (800 x 600 back buffer).

#include <cmath>

#include "core/status.h"
#include "render/clipped_sprite.h"
#include "sprite_fixture.h"

namespace {

// Every quad these tests queue uses a 256 × 128 texture. Both sizes are powers of two, so u and v
// run from 0 to 1 across the whole image.
class SpriteClipTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        renderer.CreateLayers();
        texture = MakeTexture(256, 128);  // the image fills its surface
    }

    // Returns the record that was just queued. Tests that queue again while still holding the old
    // result copy it first, as in PushedSidesKeepThePictureInPlaceForTurnedSprites.
    const SpriteQuad& QueueClipped(float cx, float cy, float hw, float hh, float angle, int32_t flip = 0) {
        EXPECT_EQ(renderer.QueueSpriteClipped(device.get(), 0, cx, cy, hw, hh, angle, texture, nullptr, 255,
                                              255, 255, flip, 1.0f),
                  kStatusOk);
        return LastQueued();
    }
    // The same arguments through the unclipped core, for comparison with the clipped result.
    const SpriteQuad& QueueUnclipped(float cx, float cy, float hw, float hh, float angle, int32_t flip = 0) {
        EXPECT_EQ(renderer.QueueSprite(device.get(), 0, cx, cy, hw, hh, angle, texture, nullptr, 255, 255,
                                       255, flip, 1.0f),
                  kStatusOk);
        return LastQueued();
    }

    SpriteRenderer renderer;
    Texture* texture = nullptr;
};

// Compares positions only, exactly. It ignores texture coordinates and colour, which clipping may
// change.
bool SamePositions(const SpriteQuad& a, const SpriteQuad& b) {
    for (int i = 0; i < 4; ++i) {
        if (a.vertices[i].x != b.vertices[i].x || a.vertices[i].y != b.vertices[i].y) return false;
    }
    return true;
}

// Half extents of 120 × 60 reach at most sqrt(120² + 60²) ≈ 134 from (400, 300) at any angle, so
// the quad stays on screen and clipping must change no byte of it.
TEST_F(SpriteClipTest, SpriteInsideTheScreenIsLeftAsTheSpriteCoreMakesIt) {
    for (float angle : {0.0f, 0.3f, 2.0f}) {
        const SpriteQuad& clipped = QueueClipped(400, 300, 120, 60, angle, 3);
        const SpriteQuad& plain = QueueUnclipped(400, 300, 120, 60, angle, 3);
        EXPECT_EQ(std::memcmp(clipped.vertices.data(), plain.vertices.data(), sizeof clipped.vertices), 0);
    }
}

// Half width 1000 puts the sides at x = -600.5 and 1399.5. They are pushed to the margin at -10
// and 810, and u is taken from the same fraction of the width: (-10 + 600.5) / 2000 = 0.29525 and
// (810 + 600.5) / 2000 = 0.70525.
TEST_F(SpriteClipTest, WideSpriteIsCutToTheMarginWithInterpolatedU) {
    const SpriteQuad& quad = QueueClipped(400, 300, 1000, 100, 0.0f);
    ExpectVertices(quad.vertices.data(),
                   {{{-10.0f, 199.5f, 0.29525f, 0},
                     {-10.0f, 399.5f, 0.29525f, 1},
                     {810.0f, 199.5f, 0.70525f, 0},
                     {810.0f, 399.5f, 0.70525f, 1}}},
                   1e-3f);
}

TEST_F(SpriteClipTest, TallFlippedSpriteIsCutWithInterpolatedV) {
    // Flipped vertically: v runs from 1 at the top to 0 at the bottom.
    const SpriteQuad& quad = QueueClipped(400, 300, 100, 1000, 0.0f, 2);
    // Top = (-10 + 700.5) / 2000 = 0.34525, so the top v is 0.65475. Bottom = (1299.5 - 610) /
    // 2000 = 0.34475, and that is the bottom v.
    const float top = (-10.0f - (299.5f - 1000.0f)) / 2000.0f;     // fraction cut from the top
    const float bottom = ((299.5f + 1000.0f) - 610.0f) / 2000.0f;  // and from the bottom
    ExpectVertices(quad.vertices.data(),
                   {{{299.5f, -10.0f, 0, 1 - top},
                     {299.5f, 610.0f, 0, bottom},
                     {499.5f, -10.0f, 1, 1 - top},
                     {499.5f, 610.0f, 1, bottom}}},
                   1e-3f);
}

TEST_F(SpriteClipTest, QuadsWhollyOffTheScreenCollapseOntoVertexZero) {
    struct Case {
        float cx, cy;
        bool collapsed;
    };
    // Half size 50: the right edge lies at cx + 49.5.
    const Case cases[] = {{-500, 300, true}, {-53.5f, 300, false}, {-55.5f, 300, true},
                          {1400, 300, true}, {400, -700, true},    {400, 1300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + ", " + std::to_string(c.cy));
        const SpriteQuad& quad = QueueClipped(c.cx, c.cy, 50, 50, 0.0f);
        // Collapsed means all four corners share vertex 0's position, which makes both triangles
        // of the strip empty.
        bool allAtFirst = true;
        for (const VertexScreen& vertex : quad.vertices) {
            allAtFirst = allAtFirst && vertex.x == quad.vertices[0].x && vertex.y == quad.vertices[0].y;
        }
        EXPECT_EQ(allAtFirst, c.collapsed);
    }
}

TEST_F(SpriteClipTest, RightEdgeAtMinusFourStaysAndAtMinusSixCollapses) {
    // A sprite of width 100 whose right edge lies at x = -4 (centre -53.5 + 49.5 = -4).
    const SpriteQuad& near = QueueClipped(-53.5f, 300, 50, 50, 0.0f);
    EXPECT_FLOAT_EQ(near.vertices[2].x, -4.0f);
    EXPECT_FLOAT_EQ(near.vertices[0].x, -10.0f);  // its left side is pushed to the margin
    const SpriteQuad& far = QueueClipped(-55.5f, 300, 50, 50, 0.0f);
    // Collapsed, so the left and right corners coincide.
    EXPECT_EQ(far.vertices[2].x, far.vertices[0].x);
}

TEST_F(SpriteClipTest, TurnedSpriteWithOnlyACornerOutsideIsUnchanged) {
    // A quarter-pi turn puts the corners 50√2 ≈ 70.7 from the centre at 39.5. The left corner
    // reaches about -31, so only a corner crosses the margin and no whole side does.
    const SpriteQuad& clipped = QueueClipped(40, 300, 50, 50, 0.7853982f);
    const SpriteQuad& plain = QueueUnclipped(40, 300, 50, 50, 0.7853982f);
    EXPECT_LT(plain.vertices[1].x, -10.0f);  // the left corner sticks out of the region
    EXPECT_TRUE(SamePositions(clipped, plain));
}

// The affine map from screen position to texture coordinate of the unclipped quad.
struct TextureMap {
    // Origin at vertex 0. The u axis runs from vertex 0 to 2 and the v axis from vertex 0 to 1,
    // with the u and v values at the origin and their change along each axis.
    double ox, oy, ux, uy, vx, vy, u0, v0, du, dv;
    explicit TextureMap(const SpriteQuad& quad) {
        const VertexScreen& a = quad.vertices[0];
        const VertexScreen& b = quad.vertices[1];
        const VertexScreen& c = quad.vertices[2];
        ox = a.x, oy = a.y;
        ux = c.x - a.x, uy = c.y - a.y;  // direction of u
        vx = b.x - a.x, vy = b.y - a.y;  // direction of v
        u0 = a.u, v0 = a.v, du = c.u - a.u, dv = b.v - a.v;
    }
    // Solves p - origin = s·uAxis + t·vAxis by Cramer's rule; det is the cross product of the two
    // axes. For the wide unturned sprite, uAxis = (2000, 0) and vAxis = (0, 200), so s at x = -10
    // is 590.5 / 2000.
    void At(double x, double y, double* u, double* v) const {
        const double det = ux * vy - uy * vx;
        const double s = ((x - ox) * vy - (y - oy) * vx) / det;
        const double t = (ux * (y - oy) - uy * (x - ox)) / det;
        *u = u0 + s * du;
        *v = v0 + t * dv;
    }
};

TEST_F(SpriteClipTest, PushedSidesKeepThePictureInPlaceForTurnedSprites) {
    struct Case {
        float cx, cy, hw, hh, angle;
    };
    // Each case reaches past the screen on at least one side, at assorted angles. The last is
    // mostly off the left edge.
    const Case cases[] = {{400, 300, 1500, 200, 0.2f},  {400, 300, 200, 1500, 0.3f},
                          {400, 300, 1200, 1200, 0.5f}, {100, 500, 900, 300, 2.5f},
                          {700, 100, 2000, 50, 1.2f},   {400, 300, 1000, 1000, 0.0f},
                          {-300, 300, 400, 100, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hw) + " x " + std::to_string(c.hh) + " at " + std::to_string(c.angle));
        // Copied, so the unclipped vertices are held apart from the next queued record.
        const SpriteQuad plain = QueueUnclipped(c.cx, c.cy, c.hw, c.hh, c.angle);
        const SpriteQuad& clipped = QueueClipped(c.cx, c.cy, c.hw, c.hh, c.angle);
        const TextureMap map(plain);
        bool moved = false;
        for (int i = 0; i < 4; ++i) {
            double u = 0, v = 0;
            map.At(clipped.vertices[i].x, clipped.vertices[i].y, &u, &v);
            // Tolerance 2e-4 in u and v: a corner moved along its side must show the texel the
            // unclipped quad had at that position.
            EXPECT_NEAR(clipped.vertices[i].u, u, 2e-4) << "vertex " << i;
            EXPECT_NEAR(clipped.vertices[i].v, v, 2e-4) << "vertex " << i;
            moved = moved || clipped.vertices[i].x != plain.vertices[i].x ||
                    clipped.vertices[i].y != plain.vertices[i].y;
            // A clipped corner stays on the line of its side.
        }
        // Each case must actually move a corner, or the check above would only compare the quad
        // with itself.
        EXPECT_TRUE(moved);
    }
}

TEST_F(SpriteClipTest, ImmediateFormDrawsTheSameClippedVertices) {
    const SpriteQuad& queued = QueueClipped(400, 300, 1000, 100, 0.0f);
    // The immediate form writes its vertices into the screen quad buffer, which must equal the
    // queued record byte for byte.
    ASSERT_EQ(renderer.DrawSpriteClipped(device.get(), 0, 400, 300, 1000, 100, 0.0f, texture, nullptr, 255,
                                         255, 255, 0, 1.0f),
              kStatusOk);
    const auto drawn = ScreenQuadContents(renderer);
    EXPECT_EQ(std::memcmp(drawn.data(), queued.vertices.data(), sizeof drawn), 0);
    // The forwarding operation sizes by full width and height.
    ASSERT_EQ(renderer.QueueTextureSpriteClipped(device.get(), 0, 400, 300, 2000, 200, 0.0f, texture, 255,
                                                 255, 255, 0, 1.0f),
              kStatusOk);
    EXPECT_EQ(std::memcmp(LastQueued().vertices.data(), queued.vertices.data(), sizeof drawn), 0);
}

TEST_F(SpriteClipTest, ZeroSizeSpriteChangesNothing) {
    VertexScreen vertices[4];
    // All four corners are at one point far left of the screen, with u and v at 0.5.
    for (VertexScreen& vertex : vertices) vertex = VertexScreen{-500.0f, 300.0f, 10.0f, 1.0f, 0, 0.5f, 0.5f};
    // A quad with no extent is left exactly as it is, even though it lies beyond the margin.
    ClipSpriteQuad(vertices, 800, 600);
    for (const VertexScreen& vertex : vertices) {
        EXPECT_EQ(vertex.x, -500.0f);
        EXPECT_EQ(vertex.u, 0.5f);
        EXPECT_EQ(vertex.v, 0.5f);
    }
}

}  // namespace
