/*
 * Builds a mesh's device vertex and index buffers from its position, normal, texture and index
 * arrays, and draws them. The buffers are created through the application's vertex buffer manager
 * and index buffer pool, and this code holds them only by handle. Ownership flags decide whether
 * InitDeviceObjects may fill a buffer, and filled flags record whether its contents still match
 * the arrays. The primitive kind sets the data form: indexed triangles share one vertex per
 * position, expanded triangles give each corner its own vertex and use no indices, and lines turn
 * each triangle into three index pairs. Setters that change the layout invalidate the buffers,
 * while colour setters only clear the filled flag so that the next Render refills.
 */
#include "render/mesh.h"

#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "platform/gfx_device.h"
#include "render/camera.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/vertex_buffer.h"

namespace {

VertexBufferManager& Vertices() { return g_Application->GetVertexBufferManager(); }
IndexBufferPool& IndexPool() { return g_Application->GetIndexBufferPool(); }

// Narrows a container size to int32_t, clamping anything above the largest int32_t value to that
// value so that a huge array never wraps to a negative count.
int32_t CountOf(size_t n) { return n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(n); }

// Writes the components of one vertex in order.
class VertexWriter {
public:
    // Writes raw bytes through memcpy, so the target needs no alignment. The cursor is never
    // checked against an end, so the caller must provide room for the whole vertex.
    explicit VertexWriter(uint8_t* data) : cursor(data) {}
    void Float(float value) { Put(&value); }
    void Word(uint32_t value) { Put(&value); }
    // Three floats, 12 bytes, in x, y, z order.
    void Vec(const Vector3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }

private:
    template <typename T>
    void Put(const T* value) {
        std::memcpy(cursor, value, sizeof(T));
        cursor += sizeof(T);
    }
    uint8_t* cursor;
};

// Locks the whole buffer when it holds at least `bytes` bytes.
uint8_t* LockVertices(gfx::VertexBuffer* buffer, uint64_t bytes) {
    gfx::VertexBufferDesc desc;
    uint8_t* data = nullptr;
    // Returns nullptr when the description can't be read or the buffer is smaller than bytes, so
    // the fill loops cannot run past its end. A non-null result leaves the buffer locked until the
    // caller unlocks it.
    if (buffer->GetDesc(&desc) < 0 || desc.size < bytes) return nullptr;
    if (buffer->Lock(0, 0, &data, 0) < 0) return nullptr;
    return data;
}

// Same checks as LockVertices, for an index buffer: nullptr unless the buffer holds at least bytes
// and locks, and a non-null result must be followed by Unlock.
uint8_t* LockIndices(gfx::IndexBuffer* buffer, uint64_t bytes) {
    gfx::IndexBufferDesc desc;
    uint8_t* data = nullptr;
    if (buffer->GetDesc(&desc) < 0 || desc.size < bytes) return nullptr;
    if (buffer->Lock(0, 0, &data, 0) < 0) return nullptr;
    return data;
}

}  // namespace

// Starts the flat colours from the application's default material, so coloured layouts get a
// defined colour even without a colour function or a material.
Mesh::Mesh(ColorFunction colorFunction) : colorFunction(colorFunction) {
    const gfx::Material& fallback = g_Application->GetDefaultMaterial();
    diffuseColor = ColorValueToArgb(fallback.diffuse);
    specularColor = ColorValueToArgb(fallback.specular);
}

// Clear only empties the arrays and forgets the handles; the buffers themselves are not released
// here.
Mesh::~Mesh() { Mesh::Clear(); }

int32_t Mesh::GetLayout() const {
    // The unlit tag wins when both tags are set. In the fill code, layout 0 carries a normal, 1 a
    // colour, and 5 both.
    if (unlitColorTag != 0) return 1;
    if (litColorTag != 0) return 5;
    return 0;
}

int32_t Mesh::Clear() {
    positions.clear();
    normals.clear();
    texCoords.clear();
    indices.clear();
    faceNormals.clear();
    texVertCoords.clear();
    texIndices.clear();
    // Resetting the handles to -1 makes the next CreateVertexBuffer and CreateIndexBuffer allocate
    // new buffers instead of reusing the forgotten ones.
    vertexBufferHandle = -1;
    indexBufferHandle = -1;
    vertexBufferFilled = 0;
    indexBufferFilled = 0;
    ownsVertexBuffer = 0;
    ownsIndexBuffer = 0;
    boundingBox.Clear();
    return kStatusOk;
}

void Mesh::ShareBuffers(int32_t vertexHandle, int32_t indexHandle) {
    // Clearing both ownership flags keeps InitDeviceObjects from overwriting the other mesh's
    // data. PrepareVertexBuffer and Render still fill a shared buffer that has no device buffer or
    // is marked unfilled.
    vertexBufferHandle = vertexHandle;
    indexBufferHandle = indexHandle;
    ownsVertexBuffer = 0;
    ownsIndexBuffer = 0;
}

// ---- Buffers ----------------------------------------------------------------------------------

int32_t Mesh::CreateVertexBuffer() {
    // A handle of 0 or more, owned or shared, means a buffer already exists.
    if (vertexBufferHandle >= 0) return kStatusOk;
    // Expanded meshes need one vertex per corner, so 12 indices give 12 vertices; the other kinds
    // need one vertex per position.
    const int32_t count = CountOf(primitiveKind == kExpanded ? indices.size() : positions.size());
    // With no vertices no buffer is made and the handle stays -1.
    if (count < 1) return kStatusOk;
    vertexBufferHandle = Vertices().CreateSceneBuffer(count, GetLayout(), 1, -1, nullptr);
    ownsVertexBuffer = 1;
    return kStatusOk;
}

int32_t Mesh::CreateIndexBuffer() {
    if (indexBufferHandle >= 0) return kStatusOk;
    int32_t count = 0;
    // Only indexed and line meshes get an index buffer; expanded ones keep count 0 and return
    // without one. Lines need two indices per corner: 6 indices (2 triangles) become 12, one pair
    // for each of the 6 edges.
    if (primitiveKind == kIndexed) count = CountOf(indices.size());
    if (primitiveKind == kLines) count = CountOf(indices.size() * 2);
    if (count < 1) return kStatusOk;
    indexBufferHandle = IndexPool().CreateSceneBuffer(count, 1, 1, -1, nullptr);
    ownsIndexBuffer = 1;
    return kStatusOk;
}

uint32_t Mesh::VertexColour(const Vector3& position, const std::vector<Vector3>& written,
                            const std::vector<uint32_t>& colours, bool reuse) const {
    // Without a colour function every vertex gets the diffuse colour and the history is ignored.
    // With reuse, the first earlier vertex at an equal position lends its colour, which costs a
    // search over all written vertices for each vertex. Otherwise the function is called anew.
    if (colorFunction == nullptr) return diffuseColor;
    if (reuse) {
        for (size_t i = 0; i < written.size(); ++i) {
            if (written[i].Equals(position)) return colours[i];
        }
    }
    return colorFunction();
}

int32_t Mesh::FillVertexBuffer() {
    VertexBuffer* buffer = Vertices().GetVertexBuffer(vertexBufferHandle);
    if (buffer == nullptr) return kStatusOk;
    // Line meshes draw three segments per triangle, so 12 indices give 4 triangles and a used
    // count of 12 segments; triangle meshes use 4.
    const int32_t triangles = CountOf(indices.size() / 3);
    buffer->SetUsedCount(primitiveKind == kLines ? triangles * 3 : triangles);
    const bool expanded = primitiveKind == kExpanded;
    const size_t count = expanded ? indices.size() : positions.size();
    buffer->SetVertexCount(CountOf(count));
    const int32_t layout = GetLayout();
    buffer->SetLayout(layout);
    gfx::VertexBuffer* device = buffer->GetBuffer();
    if (device == nullptr) return kStatusOk;
    // The stride is the byte size of one vertex in this layout, and the lock checks that the
    // device buffer holds stride times count bytes.
    const uint64_t stride = static_cast<uint64_t>(VertexLayoutSize(layout));
    uint8_t* data = LockVertices(device, stride * count);
    if (data == nullptr) return kStatusFail;

    // Each vertex is written as its position, then a normal if the layout has one, then a 32-bit
    // colour if it has one, then u and v.
    const bool hasNormal = layout == 0 || layout == 5;
    const bool hasColour = layout == 1 || layout == 5;
    // Colours of the vertices written so far, for a colour function (unused otherwise).
    std::vector<Vector3> written;
    std::vector<uint32_t> colours;
    for (size_t c = 0; c < count; ++c) {
        Vector3 position;
        Vector3 normal;
        float u = 0.0f;
        float v = 0.0f;
        // Corner c reads position indices[c], the face normal of triangle c / 3, and texture
        // vertex k = texIndices[c], whose u and v sit at 2k and 2k+1 in texVertCoords. Any index
        // out of range leaves the default value in place.
        if (expanded) {
            const uint32_t p = indices[c];
            if (p < positions.size()) position = positions[p];
            if (c / 3 < faceNormals.size()) normal = faceNormals[c / 3];
            if (c < texIndices.size()) {
                const uint64_t k = 2ull * texIndices[c];
                if (k + 1 < texVertCoords.size()) {
                    u = texVertCoords[k];
                    v = texVertCoords[k + 1];
                }
            }
        } else {
            // Here count equals positions.size(), so c is always in range; normals and coordinates
            // are optional, and missing ones stay at their defaults.
            position = positions[c];
            if (c < normals.size()) normal = normals[c];
            if (2 * c + 1 < texCoords.size()) {
                u = texCoords[2 * c];
                v = texCoords[2 * c + 1];
            }
        }
        VertexWriter out(data + c * stride);
        out.Vec(position);
        if (hasNormal) out.Vec(normal);
        if (hasColour) {
            // Equal positions share a colour only for non-expanded data in layout 1; in expanded
            // form each corner calls the colour function. The history is kept only when a function
            // exists, because without one VertexColour never reads it.
            const uint32_t colour = VertexColour(position, written, colours, !expanded && layout == 1);
            if (colorFunction != nullptr) {
                written.push_back(position);
                colours.push_back(colour);
            }
            out.Word(colour);
        }
        out.Float(u);
        out.Float(v);
    }
    device->Unlock();
    return kStatusOk;
}

int32_t Mesh::FillIndexBuffer() {
    // Expanded meshes draw without indices, so there is nothing to fill.
    if (primitiveKind == kExpanded) return kStatusOk;
    IndexBuffer* buffer = IndexPool().GetIndexBuffer(indexBufferHandle);
    if (buffer == nullptr) return kStatusOk;
    // For lines each complete triangle writes six indices, so 6 indices give 12.
    const size_t count = primitiveKind == kLines ? indices.size() / 3 * 6 : indices.size();
    buffer->SetIndexCount(CountOf(primitiveKind == kLines ? indices.size() * 2 : indices.size()));
    gfx::IndexBuffer* device = buffer->GetBuffer();
    if (device == nullptr) return kStatusOk;
    // With 16-bit indices only the low 16 bits of each index are stored.
    const bool wide = buffer->Uses32BitIndices() != 0;
    uint8_t* data = LockIndices(device, static_cast<uint64_t>(count) * (wide ? 4u : 2u));
    if (data == nullptr) return kStatusFail;
    size_t at = 0;
    auto put = [&](uint32_t index) {
        if (wide) {
            std::memcpy(data + at * 4, &index, 4);
        } else {
            const auto low = static_cast<uint16_t>(index & 0xFFFFu);
            std::memcpy(data + at * 2, &low, 2);
        }
        ++at;
    };
    if (primitiveKind == kIndexed) {
        for (uint32_t index : indices) put(index);
    } else if (primitiveKind == kLines) {
        // Triangle (a, b, c) becomes segments a-b, b-c and c-a; an incomplete trailing triangle is
        // skipped.
        for (size_t f = 0; f + 2 < indices.size(); f += 3) {
            const uint32_t a = indices[f], b = indices[f + 1], c = indices[f + 2];
            put(a);
            put(b);
            put(b);
            put(c);
            put(c);
            put(a);
        }
    }
    device->Unlock();
    return kStatusOk;
}

int32_t Mesh::InitDeviceObjects() {
    // Buffers are created only when no handle exists, so buffers taken through ShareBuffers are
    // kept. Only owned buffers that have a device buffer and are not yet filled get filled. The
    // filled flag is set only on success, so a failed fill is retried on the next call.
    if (vertexBufferHandle < 0) CreateVertexBuffer();
    VertexBuffer* vb = Vertices().GetVertexBuffer(vertexBufferHandle);
    if (ownsVertexBuffer != 0 && vb != nullptr && vb->HasBuffer() != 0 && vertexBufferFilled == 0) {
        if (FillVertexBuffer() == kStatusOk) vertexBufferFilled = 1;
    }
    if (indexBufferHandle < 0) CreateIndexBuffer();
    IndexBuffer* ib = IndexPool().GetIndexBuffer(indexBufferHandle);
    if (ownsIndexBuffer != 0 && ib != nullptr && ib->HasBuffer() != 0 && indexBufferFilled == 0) {
        if (FillIndexBuffer() == kStatusOk) indexBufferFilled = 1;
    }
    return kStatusOk;
}

int32_t Mesh::InvalidateDeviceObjects() {
    // The flags drop before the release so that whichever path next gets a device buffer refills
    // it from the arrays. Buffers are released by handle, whether owned or shared.
    vertexBufferFilled = 0;
    indexBufferFilled = 0;
    if (VertexBuffer* vb = Vertices().GetVertexBuffer(vertexBufferHandle)) vb->Release();
    if (IndexBuffer* ib = IndexPool().GetIndexBuffer(indexBufferHandle)) ib->Release();
    return kStatusOk;
}

int32_t Mesh::RestoreDeviceObjects() {
    // Invalidating first clears the filled flags, so InitDeviceObjects does not skip the owned
    // buffers as already filled.
    InvalidateDeviceObjects();
    return InitDeviceObjects();
}

bool Mesh::PrepareVertexBuffer(bool refillWhenUnfilled) {
    // Returns false when there is no buffer object. A missing device buffer is created and filled
    // whatever the ownership; an existing one is refilled only when asked and when marked
    // unfilled. The result says whether there is a device buffer to draw from, even if the fill
    // failed.
    VertexBuffer* vb = Vertices().GetVertexBuffer(vertexBufferHandle);
    if (vb == nullptr) return false;
    if (vb->HasBuffer() == 0) {
        vb->Create();
        if (FillVertexBuffer() == kStatusOk && vb->HasBuffer() != 0) vertexBufferFilled = 1;
    } else if (refillWhenUnfilled && vertexBufferFilled == 0) {
        if (FillVertexBuffer() == kStatusOk && vb->HasBuffer() != 0) vertexBufferFilled = 1;
    }
    return vb->HasBuffer() != 0;
}

int32_t Mesh::Render(int32_t /*value*/, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // A box the camera judges invisible returns kStatusFail without drawing, while a missing
    // vertex buffer returns kStatusOk.
    if (g_Application->GetCamera().IsBoxVisible(boundingBox.corners, 1) == 0) return kStatusFail;
    if (!PrepareVertexBuffer(true)) return kStatusOk;
    VertexBuffer* vb = Vertices().GetVertexBuffer(vertexBufferHandle);
    device->SetVertexShader(vb->GetFvf());
    device->SetStreamSource(0, vb->GetBuffer(), static_cast<uint32_t>(vb->GetVertexSize()));

    uint32_t lighting = 0;
    // Unlit meshes draw with lighting off; the previous state is saved here and restored after the
    // draw.
    if (unlitColorTag != 0) {
        device->GetRenderState(gfx::RenderState::Lighting, &lighting);
        device->SetRenderState(gfx::RenderState::Lighting, 0);
    }
    // The fill set the used count: triangles for indexed and expanded meshes, segments for lines.
    const auto primitives = static_cast<uint32_t>(vb->GetUsedCount());
    if (primitiveKind == kIndexed || primitiveKind == kLines) {
        IndexBuffer* ib = IndexPool().GetIndexBuffer(indexBufferHandle);
        if (ib != nullptr) {
            // Follows the same create-or-refill rule as PrepareVertexBuffer for the index buffer,
            // and always refills when it is marked unfilled.
            if (ib->HasBuffer() == 0) {
                ib->Create();
                if (FillIndexBuffer() == kStatusOk && ib->HasBuffer() != 0) indexBufferFilled = 1;
            } else if (indexBufferFilled == 0) {
                if (FillIndexBuffer() == kStatusOk) indexBufferFilled = 1;
            }
            if (ib->HasBuffer() != 0) {
                device->SetIndices(ib->GetBuffer(), 0);
                device->DrawIndexedPrimitive(
                    primitiveKind == kIndexed ? gfx::PrimitiveType::TriangleList : gfx::PrimitiveType::LineList, 0,
                    static_cast<uint32_t>(vb->GetVertexCount()), 0, primitives);
            }
        }
    } else if (primitiveKind == kExpanded) {
        // Expanded meshes draw straight from the vertex buffer, three vertices per triangle.
        device->DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, primitives);
    }
    if (unlitColorTag != 0) device->SetRenderState(gfx::RenderState::Lighting, lighting);
    return kStatusOk;
}

// ---- Flags and colours ------------------------------------------------------------------------

void Mesh::SetPrimitiveKind(int32_t kind) {
    // A path mesh forces lines whatever kind is asked for, and does nothing if it already draws
    // lines. Any change invalidates the buffers so they are refilled in the new form.
    if (kind == primitiveKind) return;
    if (isPath != 0) {
        if (primitiveKind == kLines) return;
        primitiveKind = kLines;
    } else {
        primitiveKind = kind;
    }
    InvalidateDeviceObjects();
}

// A tag changes the vertex layout that GetLayout picks, so the buffers are invalidated.
void Mesh::SetUnlitColorTag(int32_t value) {
    if (value == unlitColorTag) return;
    unlitColorTag = value;
    InvalidateDeviceObjects();
}

// Like the unlit tag, this changes the layout and invalidates the buffers.
void Mesh::SetLitColorTag(int32_t value) {
    if (value == litColorTag) return;
    litColorTag = value;
    InvalidateDeviceObjects();
}

void Mesh::SetDiffuseColor(uint32_t colour) {
    if (colour == diffuseColor) return;
    diffuseColor = colour;
    // The colour is baked into the vertices only in coloured layouts without a colour function.
    // Clearing the flag lets PrepareVertexBuffer(true), called from Render, refill on the next
    // draw.
    if ((unlitColorTag != 0 || litColorTag != 0) && colorFunction == nullptr) vertexBufferFilled = 0;
}

void Mesh::SetSpecularColor(uint32_t colour) {
    if (colour == specularColor) return;
    specularColor = colour;
    // Only the unlit tag is tested here, so a mesh with only the lit tag keeps its buffer marked
    // filled.
    if (unlitColorTag != 0 && colorFunction == nullptr) vertexBufferFilled = 0;
}
