#pragma once
// The meshes of one scene node, one per animation frame, addressed by frame index or normalised
// time; and the path mesh, a mesh whose positions form a polyline drawn as a line strip.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/mesh.h"

class PathMesh : public Mesh {
public:
    explicit PathMesh(ColorFunction colorFunction = nullptr);

    int32_t Render(int32_t value, gfx::Device* device) override;
    // A path has no texture mapping to complete and no index buffer.
    int32_t CompleteVertexData() override { return 0; }
    int32_t CreateVertexBuffer() override;
    int32_t FillVertexBuffer() override;
    int32_t CreateIndexBuffer() override { return 0; }
    int32_t FillIndexBuffer() override { return 0; }

    // The sum of the segment lengths, computed at the first call.
    float GetLength();
    // The point at the fraction of the path's length (first point at 0 or below, last at 1 or
    // above, (0, 0, 0) for fewer than two points).
    Vector3* GetPointAt(Vector3* out, float fraction);

private:
    int32_t lengthComputed = 0;
    float pathLength = 0.0f;
};

class MeshSequence {
public:
    MeshSequence() = default;
    virtual ~MeshSequence() { MeshSequence::Clear(); }
    MeshSequence(const MeshSequence&) = delete;
    MeshSequence& operator=(const MeshSequence&) = delete;

    virtual BoundingBox* GetBoundsAtTime(float t) const;
    virtual BoundingBox* GetBoundsAtIndex(int32_t index) const;
    virtual int32_t IntersectRayAtTime(const Vector3* origin, const Vector3* direction, float t, float* distance);
    virtual int32_t IntersectRayAtIndex(const Vector3* origin, const Vector3* direction, int32_t index,
                                        float* distance);
    virtual int32_t InitDeviceObjects();
    virtual int32_t InvalidateDeviceObjects();
    virtual int32_t RestoreDeviceObjects();
    // 0x80004005 for an empty sequence.
    virtual int32_t RenderAtIndex(int32_t index, int32_t value, gfx::Device* device);
    virtual int32_t RenderAtTime(float t, int32_t value, gfx::Device* device);
    virtual int32_t Clear();

    // Appends (taking ownership), makes kind and tags uniform by majority and gives the new mesh
    // the material's colours. -1 for null.
    int32_t Add(std::unique_ptr<Mesh> mesh);
    int32_t GetCount() const { return static_cast<int32_t>(frameMeshes.size()); }
    Mesh* GetAtIndex(int32_t index) const;
    Mesh* GetAtTime(float t) const;
    BoundingBox* ComputeBoundsAtIndex(int32_t index);
    float GetRadiusAtIndex(int32_t index, const Matrix4* matrix) const;
    float GetRadiusAtTime(float t, const Matrix4* matrix) const;
    // Mesh i of n takes the animation's texture at (i + 0.5) / n when the animation handle is set,
    // else the texture handle, and rescales its coordinates to it.
    int32_t BindTextures(int32_t animationHandle, int32_t textureHandle);

    void SetPrimitiveKind(int32_t kind);
    void SetUnlitColorTag(int32_t value);
    void SetLitColorTag(int32_t value);
    void SetDiffuseColor(uint32_t colour);
    int32_t UnifyPrimitiveKind();
    int32_t UnifyUnlitColorTag();
    int32_t UnifyLitColorTag();
    // Gives mesh i of n the material's colours at t = i / (n - 1).
    void SetMaterial(int32_t materialIndex);
    int32_t GetMaterial() const { return materialIndex; }

private:
    std::vector<std::unique_ptr<Mesh>> frameMeshes;
    int32_t materialIndex = -1;
};
