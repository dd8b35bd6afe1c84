#include "render/clipped_sprite.h"

#include <algorithm>
#include <cmath>

#include "core/vector3.h"

namespace {

constexpr float kEpsilon = 0.00001f;

struct ClipRegion {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    bool Contains(const Vector3& p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};

// (numerator / divisor), or -1 (never a candidate) when the divisor is 0.
float SafeRatio(float numerator, float divisor) {
    return divisor != 0.0f ? numerator / divisor : -1.0f;
}

// True when some point of the side P0 + s d (s in 0..1) where it meets one of the region's
// boundary lines lies inside the region: the side already touches it.
bool SideTouchesRegion(const ClipRegion& region, const Vector3& p0, const Vector3& d) {
    if (std::fabs(d.x) > kEpsilon) {
        for (float boundary : {region.left, region.right}) {
            const float s = std::clamp((boundary - p0.x) / d.x, 0.0f, 1.0f);
            if (region.Contains(p0 + s * d)) return true;
        }
    }
    if (std::fabs(d.y) > kEpsilon) {
        for (float boundary : {region.top, region.bottom}) {
            const float s = std::clamp((boundary - p0.y) / d.y, 0.0f, 1.0f);
            if (region.Contains(p0 + s * d)) return true;
        }
    }
    return false;
}

// The least t in 0..1 by which the side P1-P0 moved along e touches the region; -1 for none.
float TouchDistance(const ClipRegion& region, const Vector3& p1, const Vector3& p0, const Vector3& d,
                    const Vector3& e) {
    float candidates[12];
    std::fill(std::begin(candidates), std::end(candidates), -1.0f);
    const Vector3 n = NormalizeVector(e);
    const bool alongX = std::fabs(n.x) > kEpsilon;
    const bool alongY = std::fabs(n.y) > kEpsilon;

    // Through a corner of the region: K = P0 + s d + t e.
    if (alongX && alongY) {
        const Vector3 corners[4] = {{region.left, region.top, 0.0f},
                                    {region.left, region.bottom, 0.0f},
                                    {region.right, region.top, 0.0f},
                                    {region.right, region.bottom, 0.0f}};
        const float q = d.x / e.x - d.y / e.y;
        if (std::fabs(q) > kEpsilon) {
            for (int i = 0; i < 4; ++i) {
                const Vector3& k = corners[i];
                const float s = (k.x / e.x - p0.x / e.x - k.y / e.y + p0.y / e.y) / q;
                if (s >= 0.0f && s <= 1.0f) {
                    float t = ((k.x - p0.x) - d.x * s) / e.x;
                    if (t > -1.0f && t < 0.0f) t = 0.0f;
                    candidates[i] = t;
                }
            }
        }
    }

    const Vector3* ends[4] = {&p1, &p0, &p1, &p0};
    // An end of the side reaching a vertical boundary within the region's height.
    for (int i = 0; i < 4; ++i) {
        const Vector3& p = *ends[i];
        if (alongX) {
            const float boundary = i < 2 ? region.left : region.right;
            const float t = (boundary - p.x) / e.x;
            const float y = p.y + t * e.y;
            candidates[4 + i] = (y >= region.top && y <= region.bottom) ? t : -1.0f;
        } else {
            const float boundary = i < 2 ? region.top : region.bottom;
            candidates[4 + i] = SafeRatio(boundary - p.y, e.y);
        }
    }
    // An end of the side reaching a horizontal boundary within the region's width.
    for (int i = 0; i < 4; ++i) {
        const Vector3& p = *ends[i];
        if (alongY) {
            const float boundary = i < 2 ? region.top : region.bottom;
            const float t = (boundary - p.y) / e.y;
            const float x = p.x + t * e.x;
            candidates[8 + i] = (x >= region.left && x <= region.right) ? t : -1.0f;
        } else {
            const float boundary = i < 2 ? region.left : region.right;
            candidates[8 + i] = SafeRatio(boundary - p.x, e.x);
        }
    }

    float best = -1.0f;
    for (float t : candidates) {
        if (t >= 0.0f && t <= 1.0f && (best < 0.0f || t < best)) best = t;
    }
    return best;
}

}  // namespace

void ClipSpriteQuad(VertexScreen* vertices, float backBufferWidth, float backBufferHeight) {
    const float m = kSpriteClipMargin;
    const ClipRegion region{-m, -m, backBufferWidth + m, backBufferHeight + m};
    Vector3 positions[4];
    for (int i = 0; i < 4; ++i) positions[i] = {vertices[i].x, vertices[i].y, vertices[i].z};

    // The passes top, bottom, left, right: the side's end points P1 and P0 move towards the
    // vertex `towards` (e = towards - P1); the v (top, bottom) or u (left, right) of both ends
    // follows from P1's value towards that vertex's.
    struct Side {
        int p1;
        int p0;
        int towards;
        bool alongV;
    };
    static constexpr Side kPasses[4] = {{0, 2, 1, true}, {1, 3, 0, true}, {0, 1, 2, false}, {2, 3, 0, false}};
    for (const Side& pass : kPasses) {
        Vector3& p1 = positions[pass.p1];
        Vector3& p0 = positions[pass.p0];
        if (region.Contains(p1) || region.Contains(p0)) continue;
        const Vector3 side = p1 - p0;
        if (SideTouchesRegion(region, p0, side)) continue;
        const Vector3 e = positions[pass.towards] - p1;
        const float t = TouchDistance(region, p1, p0, side, e);
        if (t < 0.0f || t == 1.0f) continue;

        float VertexScreen::*coordinate = pass.alongV ? &VertexScreen::v : &VertexScreen::u;
        const float from = vertices[pass.p1].*coordinate;
        const float to = vertices[pass.towards].*coordinate;
        vertices[pass.p1].*coordinate = vertices[pass.p0].*coordinate = from + t * (to - from);
        p1 += t * e;
        p0 += t * e;
    }

    float minX = region.right, maxX = region.left, minY = region.bottom, maxY = region.top;
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = positions[i].x;
        vertices[i].y = positions[i].y;
        vertices[i].z = positions[i].z;
        minX = std::min(minX, positions[i].x);
        maxX = std::max(maxX, positions[i].x);
        minY = std::min(minY, positions[i].y);
        maxY = std::max(maxY, positions[i].y);
    }
    // Wholly off the screen: collapse onto vertex 0, so that it covers no pixel.
    if (minX >= backBufferWidth + m / 2.0f || maxX <= -m / 2.0f || minY >= backBufferHeight + m / 2.0f ||
        maxY <= -m / 2.0f) {
        for (int i = 1; i < 4; ++i) {
            vertices[i].x = vertices[0].x;
            vertices[i].y = vertices[0].y;
            vertices[i].z = vertices[0].z;
        }
    }
}
