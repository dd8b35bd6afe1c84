#pragma once
// The geometry of one scene node in one animation frame, and the vertex and index buffers it is
// drawn from.
//
// Indexed form (kinds 2 and 0): one vertex per position with its normal and texture coordinates,
// three position indices per triangle. Expanded form (kind 1): every triangle corner is a vertex
// of its own, with the triangle's face normal and the corner's texture vertex.

#include <cstdint>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"

namespace gfx {
class Device;
}

class Mesh {
public:
    using ColorFunction = uint32_t (*)();

    // Primitive kinds.
    static constexpr int32_t kLines = 0;           // indexed line list (line strip for a path)
    static constexpr int32_t kExpanded = 1;        // triangle list, one vertex per corner
    static constexpr int32_t kIndexed = 2;         // indexed triangle list

    explicit Mesh(ColorFunction colorFunction = nullptr);
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Rescales the texture coordinates from the texture's image onto its surface; refills.
    virtual int32_t ApplyTexture(int32_t textureHandle);
    // Creates missing buffers and fills the owned ones that have a device buffer.
    virtual int32_t InitDeviceObjects();
    // Drops the device buffers and forgets that they were filled.
    virtual int32_t InvalidateDeviceObjects();
    virtual int32_t RestoreDeviceObjects();
    // Draws the mesh when its box may be visible under the device's world transform.
    virtual int32_t Render(int32_t value, gfx::Device* device);
    // Empties the arrays and forgets the buffers (which stay registered in their managers).
    virtual int32_t Clear();
    // Gives every vertex exactly one pair of texture coordinates, splitting shared vertices.
    virtual int32_t CompleteVertexData();
    virtual int32_t CreateVertexBuffer();
    virtual int32_t FillVertexBuffer();
    virtual int32_t CreateIndexBuffer();
    virtual int32_t FillIndexBuffer();
    // 1 when a triangle is hit nearer than *distance (any hit when it is negative or null); the
    // nearest ray parameter is written back.
    virtual int32_t IntersectRay(const Vector3* origin, const Vector3* direction, float* distance);
    // Largest distance from the origin of the positions taken through the matrix.
    virtual float GetRadius(const Matrix4* matrix);
    virtual BoundingBox* ComputeBoundingBox();
    virtual BoundingBox* GetBoundingBox() { return &boundingBox; }

    void SetPrimitiveKind(int32_t kind);
    void SetUnlitColorTag(int32_t value);
    void SetLitColorTag(int32_t value);
    void SetDiffuseColor(uint32_t colour);
    void SetSpecularColor(uint32_t colour);
    int32_t GetPrimitiveKind() const { return primitiveKind; }
    int32_t HasUnlitColorTag() const { return unlitColorTag; }
    int32_t HasLitColorTag() const { return litColorTag; }
    // 1 for a path mesh.
    int32_t GetKind() const { return isPath; }
    uint32_t GetDiffuseColor() const { return diffuseColor; }
    uint32_t GetSpecularColor() const { return specularColor; }
    // The vertex layout the tags select: 1 for "[C]", else 5 for "[NM]", else 0.
    int32_t GetLayout() const;

    int32_t GetVertexBufferHandle() const { return vertexBufferHandle; }
    int32_t GetIndexBufferHandle() const { return indexBufferHandle; }
    // Takes over another mesh's buffers without filling them.
    void ShareBuffers(int32_t vertexHandle, int32_t indexHandle);
    void SetVertexBufferHandle(int32_t handle) { vertexBufferHandle = handle; }
    void SetIndexBufferHandle(int32_t handle) { indexBufferHandle = handle; }
    int32_t OwnsVertexBuffer() const { return ownsVertexBuffer; }
    int32_t OwnsIndexBuffer() const { return ownsIndexBuffer; }
    int32_t IsVertexBufferFilled() const { return vertexBufferFilled; }
    int32_t IsIndexBufferFilled() const { return indexBufferFilled; }

    std::vector<Vector3>& Positions() { return positions; }
    std::vector<Vector3>& Normals() { return normals; }
    std::vector<float>& TexCoords() { return texCoords; }
    std::vector<uint32_t>& Indices() { return indices; }
    std::vector<Vector3>& FaceNormals() { return faceNormals; }
    std::vector<float>& TexVertCoords() { return texVertCoords; }
    std::vector<uint32_t>& TexIndices() { return texIndices; }
    const std::vector<Vector3>& Positions() const { return positions; }
    const std::vector<Vector3>& Normals() const { return normals; }
    const std::vector<float>& TexCoords() const { return texCoords; }
    const std::vector<uint32_t>& Indices() const { return indices; }
    const std::vector<Vector3>& FaceNormals() const { return faceNormals; }
    const std::vector<float>& TexVertCoords() const { return texVertCoords; }
    const std::vector<uint32_t>& TexIndices() const { return texIndices; }

protected:
    // The colour of a vertex whose position is `position`, given the vertices written so far
    // (`written` positions with their `colours`); `reuse` lets equal positions share a colour.
    uint32_t VertexColour(const Vector3& position, const std::vector<Vector3>& written,
                          const std::vector<uint32_t>& colours, bool reuse) const;
    // The vertex buffer, created and filled when it has no device buffer or is not filled yet.
    bool PrepareVertexBuffer(bool refillWhenUnfilled);

    ColorFunction colorFunction = nullptr;
    int32_t vertexBufferFilled = 0;
    int32_t indexBufferFilled = 0;
    int32_t ownsVertexBuffer = 0;
    int32_t ownsIndexBuffer = 0;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<float> texCoords;
    std::vector<uint32_t> indices;
    std::vector<Vector3> faceNormals;
    std::vector<float> texVertCoords;
    std::vector<uint32_t> texIndices;
    int32_t vertexBufferHandle = -1;
    int32_t indexBufferHandle = -1;
    int32_t primitiveKind = kIndexed;
    int32_t unlitColorTag = 0;
    int32_t litColorTag = 0;
    uint32_t diffuseColor = 0;
    uint32_t specularColor = 0;
    int32_t isPath = 0;
    BoundingBox boundingBox;
};
