// The operations of a mesh that work on its arrays: texture-mapping completion, bounds, radius,
// the picking ray test and texture rescaling.
#include <cmath>
#include <map>
#include <utility>

#include "core/status.h"
#include "render/material.h"
#include "render/mesh.h"

int32_t Mesh::CompleteVertexData() {
    const size_t positionCount = positions.size();
    if (texCoords.size() < 2 * positionCount) texCoords.resize(2 * positionCount, 0.0f);
    if (normals.size() < positionCount) normals.resize(positionCount, Vector3());
    if (texIndices.size() < indices.size()) return kStatusFail;

    // Every vertex takes the coordinates of the last corner that uses it.
    for (size_t c = 0; c < indices.size(); ++c) {
        const uint32_t i = indices[c];
        if (i >= positionCount) continue;
        const uint64_t k = 2ull * texIndices[c];
        if (k + 1 >= texVertCoords.size()) return kStatusFail;
        texCoords[2 * size_t{i}] = texVertCoords[k];
        texCoords[2 * size_t{i} + 1] = texVertCoords[k + 1];
    }

    // Corners whose coordinates differ from their vertex's get a vertex of their own, shared by all
    // corners of that vertex with the same texture vertex.
    if (positionCount == 0) return kStatusOk;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<size_t>> groups;
    for (size_t c = 0; c < indices.size(); ++c) {
        if (indices[c] < positionCount) groups[{indices[c], texIndices[c]}].push_back(c);
    }
    for (size_t c = 0; c < indices.size(); ++c) {
        const uint64_t k = 2ull * texIndices[c];
        if (k + 1 >= texVertCoords.size()) return kStatusFail;
        const uint32_t i = indices[c];
        if (i >= positionCount) continue;  // also corners already moved to a split vertex
        const float u = texVertCoords[k];
        const float v = texVertCoords[k + 1];
        if (texCoords[2 * size_t{i}] == u && texCoords[2 * size_t{i} + 1] == v) continue;
        const auto m = static_cast<uint32_t>(positions.size());
        positions.push_back(positions[i]);
        texCoords.push_back(u);
        texCoords.push_back(v);
        normals.push_back(normals[i]);
        for (size_t corner : groups[{i, texIndices[c]}]) indices[corner] = m;
    }
    return kStatusOk;
}

BoundingBox* Mesh::ComputeBoundingBox() {
    boundingBox.Clear();
    if (positions.empty()) return &boundingBox;
    Vector3 lo = positions[0];
    Vector3 hi = positions[0];
    for (const Vector3& p : positions) {
        if (p.x < lo.x) {
            lo.x = p.x;
        } else if (p.x > hi.x) {
            hi.x = p.x;
        }
        if (p.y < lo.y) {
            lo.y = p.y;
        } else if (p.y > hi.y) {
            hi.y = p.y;
        }
        if (p.z < lo.z) {
            lo.z = p.z;
        } else if (p.z > hi.z) {
            hi.z = p.z;
        }
    }
    boundingBox.SetMinMax(lo, hi);
    return &boundingBox;
}

float Mesh::GetRadius(const Matrix4* matrix) {
    if (matrix == nullptr) return 0.0f;
    float radius = 0.0f;
    for (const Vector3& p : positions) {
        Vector4 v;
        Vec3Transform(&v, &p, matrix);
        const float length = Vector3(v.x, v.y, v.z).Length();
        if (length > radius) radius = length;
    }
    return radius;
}

int32_t Mesh::IntersectRay(const Vector3* origin, const Vector3* direction, float* distance) {
    if (origin == nullptr || direction == nullptr) return 0;
    const Vector3& o = *origin;
    const Vector3& d = *direction;
    float best = distance != nullptr ? *distance : -1.0f;

    // Nearest face plane of the box in front of the origin.
    float tmin = -1.0f;
    const Vector3& lo = boundingBox.corners[0];
    const Vector3& hi = boundingBox.corners[6];
    const float oc[3] = {o.x, o.y, o.z};
    const float dc[3] = {d.x, d.y, d.z};
    const float loc[3] = {lo.x, lo.y, lo.z};
    const float hic[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (!(std::fabs(dc[axis]) > 0.00001f)) continue;
        for (float plane : {loc[axis], hic[axis]}) {
            const float t = (plane - oc[axis]) / dc[axis];
            if (t >= 0.0f && (t < tmin || tmin < 0.0f)) tmin = t;
        }
    }
    if (tmin < 0.0f) return 0;
    if (best >= 0.0f && !(tmin < best)) return 0;
    if (!(d.Length() > 0.00001f)) return 0;

    int32_t result = 0;
    const size_t triangles = indices.size() / 3;
    for (size_t f = 0; f < triangles; ++f) {
        if (f >= faceNormals.size()) continue;
        const Vector3& n = faceNormals[f];
        const float dn = DotProduct(n, d);
        if (!(dn < 0.00001f)) continue;
        const auto i0 = static_cast<int32_t>(indices[3 * f]);
        const auto i1 = static_cast<int32_t>(indices[3 * f + 1]);
        const auto i2 = static_cast<int32_t>(indices[3 * f + 2]);
        const auto count = static_cast<int64_t>(positions.size());
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) continue;
        const Vector3& p0 = positions[static_cast<size_t>(i0)];
        const Vector3& p1 = positions[static_cast<size_t>(i1)];
        const Vector3& p2 = positions[static_cast<size_t>(i2)];
        const float t = (DotProduct(n, p0) - DotProduct(n, o)) / dn;
        if (!(t >= 0.0f)) continue;
        const Vector3 q = o + d * t;
        // Inside or on an edge: a ray through the edge two triangles share must hit one of them.
        // The slack, for rounding, is two millionths of the triangle's height over each edge; a
        // degenerate triangle has no inside.
        const Vector3 area = CrossProduct(p1 - p0, p2 - p0);
        const float areaSquared = DotProduct(area, area);
        if (!(areaSquared > 0.0f)) continue;
        const float slack = -1e-6f * areaSquared;
        if (!(DotProduct(area, CrossProduct(p1 - p0, q - p0)) >= slack &&
              DotProduct(area, CrossProduct(p2 - p1, q - p1)) >= slack &&
              DotProduct(area, CrossProduct(p0 - p2, q - p2)) >= slack)) {
            continue;
        }
        if (best >= 0.0f && !(t < best)) continue;
        best = t;
        result = 1;
    }
    if (distance != nullptr) *distance = best;
    return result;
}

int32_t Mesh::ApplyTexture(int32_t textureHandle) {
    float scaleU = 1.0f;
    float scaleV = 1.0f;
    if (!GetTextureCoordinateScale(textureHandle, &scaleU, &scaleV)) return kStatusOk;
    for (size_t i = 0; i < texCoords.size(); ++i) texCoords[i] *= (i % 2 == 0) ? scaleU : scaleV;
    // The expanded form reads its coordinates through the texture vertices: scale those too (the
    // texture indices stay as they are).
    for (size_t i = 0; i < texVertCoords.size(); ++i) texVertCoords[i] *= (i % 2 == 0) ? scaleU : scaleV;
    RestoreDeviceObjects();
    return kStatusOk;
}
