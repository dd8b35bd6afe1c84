#pragma once
// The node kinds of a ".3D" scene besides the plain mesh node: path nodes, helper nodes that
// draw nothing themselves, camera nodes that publish a camera record, and nodes carrying one or
// two three-float keys per animation frame.

#include <cstdint>

#include "render/key_lists.h"
#include "render/scene_frame.h"

class PathFrame : public SceneFrame {
public:
    explicit PathFrame(const char* name);

    // The point at a fraction of the path of the frame's path mesh; (0, 0, 0) without one.
    Vector3* GetPathPointAtIndex(Vector3* out, int32_t index, float fraction) const;
    Vector3* GetPathPointAtTime(Vector3* out, float t, float fraction) const;
    // The path's length truncated toward zero; 0 without a path mesh.
    uint32_t GetPathLengthAtIndex(int32_t index) const;
    uint32_t GetPathLengthAtTime(float t) const;
};

class HelperFrame : public SceneFrame {
public:
    using DrawCallback = void (*)(SceneFrame* node, gfx::Device* device, float factor, int32_t pass,
                                  int32_t twoSided);

    explicit HelperFrame(const char* name);

    // The node has no meshes and no material: only the children take part.
    int32_t InitDeviceObjects() override;
    int32_t InvalidateDeviceObjects() override;
    int32_t RestoreDeviceObjects() override;
    // Passes the world matrix on and calls the draw callback when one is set; nothing of the
    // node's own is drawn, whatever its name.
    int32_t RenderAtTimeFaded(float t, int32_t reserved, gfx::Device* device, const Matrix4* parent, float factor,
                              int32_t pass, int32_t twoSided) override;
    int32_t RenderAtIndexFaded(int32_t index, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                               float factor, int32_t pass, int32_t twoSided) override;
    int32_t RenderAtTime(float t, int32_t reserved, gfx::Device* device, const Matrix4* parent, int32_t pass,
                         int32_t twoSided) override;
    int32_t RenderAtIndex(int32_t index, int32_t reserved, gfx::Device* device, const Matrix4* parent, int32_t pass,
                          int32_t twoSided) override;

    void SetDrawCallback(DrawCallback callback) { drawCallback = callback; }

private:
    int32_t RenderHelper(const Pass& pass, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                         int32_t renderPass, int32_t twoSided);

    DrawCallback drawCallback = nullptr;
};

class CameraFrame : public HelperFrame {
public:
    explicit CameraFrame(const char* name);

    // Besides the transform pass, publishes the node's view (eye at its origin, looking along its
    // local -z with its local y up) as the camera record with the node's id.
    int32_t UpdateTransformsAtTime(float t, int32_t a, int32_t b, const Matrix4* parent) override;
    int32_t UpdateTransformsAtIndex(int32_t index, int32_t a, int32_t b, const Matrix4* parent) override;

private:
    void PublishRecord() const;
};

class VectorTrackFrame : public HelperFrame {
public:
    explicit VectorTrackFrame(const char* name);
    ~VectorTrackFrame() override;

    int32_t Clear() override;
    // The largest of the mesh, matrix and key counts.
    int32_t GetAnimationLength() const override;
    FrameKeyList& Keys() { return keys; }
    const FrameKeyList& Keys() const { return keys; }

private:
    FrameKeyList keys;
};

class DualVectorTrackFrame : public VectorTrackFrame {
public:
    explicit DualVectorTrackFrame(const char* name);
    ~DualVectorTrackFrame() override;

    int32_t Clear() override;
    int32_t GetAnimationLength() const override;
    SecondKeyList& SecondKeys() { return secondKeys; }
    const SecondKeyList& SecondKeys() const { return secondKeys; }

private:
    SecondKeyList secondKeys;
};
