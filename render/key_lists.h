#pragma once
// Per-animation-frame containers of the scene nodes: three-float keys and local matrices.
//
// Entry i belongs to animation frame i. Queries by index clamp to the stored range; queries by
// normalised time t map t (clamped to 0..1) to the index trunc(count * t), capped at count - 1.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/matrix.h"
#include "image/animation.h"

// The frame index a normalised time selects among count entries (0 for an empty range).
int32_t FrameIndexAtTime(int32_t count, float t);
// Queries by index clamp with ClampFrameIndex (image/animation.h).

struct FrameKey {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// An owning list of keys; `reserve` entries are reserved at construction.
class KeyList {
public:
    explicit KeyList(size_t reserve) { keys.reserve(reserve); }
    virtual ~KeyList() = default;
    KeyList(const KeyList&) = delete;
    KeyList& operator=(const KeyList&) = delete;

    // Takes ownership; -1 (nothing stored) for null.
    int32_t Add(std::unique_ptr<FrameKey> key);
    // Null when the list is empty.
    FrameKey* GetAtIndex(int32_t index) const;
    FrameKey* GetAtTime(float t) const;
    virtual int32_t Clear();
    int32_t GetCount() const { return static_cast<int32_t>(keys.size()); }

private:
    std::vector<std::unique_ptr<FrameKey>> keys;
};

class FrameKeyList : public KeyList {
public:
    FrameKeyList() : KeyList(50) {}
};

class SecondKeyList : public KeyList {
public:
    SecondKeyList() : KeyList(10) {}
};

class MatrixTrack {
public:
    MatrixTrack() = default;
    virtual ~MatrixTrack() = default;

    // Appends a copy; returns its index (-1 for null).
    int32_t Add(const Matrix4* matrix);
    // The application's identity matrix when the track is empty.
    const Matrix4* GetAtIndex(int32_t index) const;
    const Matrix4* GetAtTime(float t) const;
    int32_t GetCount() const { return static_cast<int32_t>(matrices.size()); }

private:
    std::vector<Matrix4> matrices;
};
