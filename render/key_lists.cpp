/*
 * Implements the per-frame key and matrix containers, which map a clamped index, or a normalised
 * time through FrameIndexAtTime, to one stored entry. An empty key list yields null, and an empty
 * matrix track yields the application's identity matrix.
 */
#include "render/key_lists.h"

#include <cmath>

#include "core/application.h"

int32_t FrameIndexAtTime(int32_t count, float t) {
    if (count <= 0) return 0;
    if (!(t >= 0.0f)) t = 0.0f;  // also NaN
    if (t > 1.0f) t = 1.0f;
    // E.g. count 4 and t 0.6 give trunc(2.4) = 2, while t 1 gives 4, which is capped to 3 below.
    const auto index = static_cast<int64_t>(static_cast<double>(count) * static_cast<double>(t));
    return index >= count ? count - 1 : static_cast<int32_t>(index);
}

int32_t KeyList::Add(std::unique_ptr<FrameKey> key) {
    if (!key) return -1;
    keys.push_back(std::move(key));
    return GetCount() - 1;
}

FrameKey* KeyList::GetAtIndex(int32_t index) const {
    // Ruled out first, since the result of ClampFrameIndex is used directly as a vector index.
    if (keys.empty()) return nullptr;
    return keys[static_cast<size_t>(ClampFrameIndex(index, GetCount()))].get();
}

FrameKey* KeyList::GetAtTime(float t) const {
    if (keys.empty()) return nullptr;
    return keys[static_cast<size_t>(FrameIndexAtTime(GetCount(), t))].get();
}

int32_t KeyList::Clear() {
    keys.clear();
    return 0;
}

int32_t MatrixTrack::Add(const Matrix4* matrix) {
    if (matrix == nullptr) return -1;
    matrices.push_back(*matrix);
    return GetCount() - 1;
}

const Matrix4* MatrixTrack::GetAtIndex(int32_t index) const {
    if (matrices.empty()) return &g_Application->GetIdentityMatrix();
    // The pointer points into the vector, so a later Add that reallocates may invalidate it.
    return &matrices[static_cast<size_t>(ClampFrameIndex(index, GetCount()))];
}

const Matrix4* MatrixTrack::GetAtTime(float t) const {
    if (matrices.empty()) return &g_Application->GetIdentityMatrix();
    return &matrices[static_cast<size_t>(FrameIndexAtTime(GetCount(), t))];
}
