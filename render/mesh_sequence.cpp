/*
 * Draws open paths as line strips and keeps one mesh for each animation frame. PathMesh reuses
 * Mesh's arrays but treats the positions as consecutive points: one vertex per point, a line strip
 * of count minus one segments, and a cached arc length used to find the point at a fraction of the
 * way along. MeshSequence owns its frame meshes, picks one by frame index or by time, and forwards
 * bounds, radius, ray tests, drawing and device calls to it. It returns null, 0 or kStatusFail
 * when it has no meshes. Adding a mesh brings every frame to the majority primitive kind and
 * colour tags, and reapplies the material colours across the frames.
 */
#include "render/mesh_sequence.h"

#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "image/animation_manager.h"
#include "platform/gfx_device.h"
#include "render/key_lists.h"
#include "render/material.h"
#include "render/vertex_buffer.h"

// ---- PathMesh ---------------------------------------------------------------------------------

PathMesh::PathMesh(ColorFunction colorFunction) : Mesh(colorFunction) {
    // Lines together with isPath keep Mesh::SetPrimitiveKind from ever moving this mesh off lines;
    // the unlit tag starts clear.
    primitiveKind = kLines;
    unlitColorTag = 0;
    isPath = 1;
}

int32_t PathMesh::CreateVertexBuffer() {
    if (vertexBufferHandle >= 0) return kStatusOk;
    primitiveKind = kLines;
    if (positions.empty()) return kStatusOk;
    // One vertex per point, whatever the index array holds.
    vertexBufferHandle = g_Application->GetVertexBufferManager().CreateSceneBuffer(
        static_cast<int32_t>(positions.size()), GetLayout(), 1, -1, nullptr);
    ownsVertexBuffer = 1;
    return kStatusOk;
}

int32_t PathMesh::FillVertexBuffer() {
    VertexBuffer* buffer = g_Application->GetVertexBufferManager().GetVertexBuffer(vertexBufferHandle);
    if (buffer == nullptr) return kStatusOk;
    primitiveKind = kLines;
    const auto count = static_cast<int32_t>(positions.size());
    // A strip through n points has n - 1 segments, so 5 points draw 4.
    buffer->SetUsedCount(count - 1);
    buffer->SetVertexCount(count);
    const int32_t layout = GetLayout();
    buffer->SetLayout(layout);
    gfx::VertexBuffer* device = buffer->GetBuffer();
    if (device == nullptr) return kStatusOk;
    const auto stride = static_cast<size_t>(VertexLayoutSize(layout));
    gfx::VertexBufferDesc desc;
    uint8_t* data = nullptr;
    // Uses the same checks as Mesh's lock: the description must be readable, the buffer must hold
    // stride times the point count, and the lock must succeed.
    if (device->GetDesc(&desc) < 0 || desc.size < stride * positions.size() || device->Lock(0, 0, &data, 0) < 0) {
        return kStatusFail;
    }
    const bool hasNormal = layout == 0 || layout == 5;
    const bool hasColour = layout == 1 || layout == 5;
    std::vector<Vector3> written;
    std::vector<uint32_t> colours;
    for (size_t i = 0; i < positions.size(); ++i) {
        uint8_t* out = data + i * stride;
        auto put = [&out](const void* value, size_t size) {
            std::memcpy(out, value, size);
            out += size;
        };
        put(&positions[i], sizeof(Vector3));
        if (hasNormal) {
            Vector3 normal;
            // A near-zero normal is replaced by the point's direction from the origin; a point
            // past the end of normals gets the default normal.
            if (i < normals.size()) {
                normal = normals[i].Length() > 0.00001f ? normals[i] : NormalizeVector(positions[i]);
            }
            put(&normal, sizeof(Vector3));
        }
        if (hasColour) {
            // Reuse is always on, so repeated points share the colour from the function's first
            // call for that position.
            const uint32_t colour = VertexColour(positions[i], written, colours, true);
            if (colorFunction != nullptr) {
                written.push_back(positions[i]);
                colours.push_back(colour);
            }
            put(&colour, 4);
        }
        // Missing coordinates are written as zero.
        float uv[2] = {0.0f, 0.0f};
        if (2 * i + 1 < texCoords.size()) {
            uv[0] = texCoords[2 * i];
            uv[1] = texCoords[2 * i + 1];
        }
        put(uv, sizeof uv);
    }
    device->Unlock();
    return kStatusOk;
}

int32_t PathMesh::Render(int32_t /*value*/, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    VertexBuffer* buffer = g_Application->GetVertexBufferManager().GetVertexBuffer(vertexBufferHandle);
    if (buffer == nullptr) return kStatusOk;
    // Unlike Mesh::Render there is no camera box test, and a device buffer that exists but is
    // marked unfilled is drawn as it is; only a missing one is created and filled.
    if (buffer->HasBuffer() == 0) {
        buffer->Create();
        if (FillVertexBuffer() == kStatusOk && buffer->HasBuffer() != 0) vertexBufferFilled = 1;
    }
    if (buffer->HasBuffer() == 0) return kStatusOk;
    device->SetVertexShader(buffer->GetFvf());
    device->SetStreamSource(0, buffer->GetBuffer(), static_cast<uint32_t>(buffer->GetVertexSize()));
    uint32_t lighting = 0;
    if (unlitColorTag != 0) {
        device->GetRenderState(gfx::RenderState::Lighting, &lighting);
        device->SetRenderState(gfx::RenderState::Lighting, 0);
    }
    // Nothing is drawn if the kind is not lines, yet the lighting state is still restored.
    if (primitiveKind == kLines) {
        device->DrawPrimitive(gfx::PrimitiveType::LineStrip, 0, static_cast<uint32_t>(buffer->GetUsedCount()));
    }
    if (unlitColorTag != 0) device->SetRenderState(gfx::RenderState::Lighting, lighting);
    return kStatusOk;
}

float PathMesh::GetLength() {
    // Computed once while lengthComputed is clear, then cached. For the points (0,0,0), (3,4,0)
    // and (3,4,2) the length is 5 + 2 = 7.
    if (lengthComputed == 0) {
        float length = 0.0f;
        for (size_t i = 1; i < positions.size(); ++i) length += (positions[i] - positions[i - 1]).Length();
        pathLength = length;
        lengthComputed = 1;
    }
    return pathLength;
}

Vector3* PathMesh::GetPointAt(Vector3* out, float fraction) {
    if (out == nullptr) return nullptr;
    const size_t n = positions.size();
    if (n < 2) {
        *out = Vector3();
        return out;
    }
    // Fractions at or below zero, and NaN, give the first point; 1 or more gives the last.
    if (!(fraction > 0.0f)) {
        *out = positions[0];
        return out;
    }
    if (fraction >= 1.0f) {
        *out = positions[n - 1];
        return out;
    }
    // Walks the segments, subtracting their lengths. With the points above and fraction 0.5, d is
    // 3.5, which falls in the first segment of length 5 at 0.7 of the way, giving (2.1, 2.8, 0). A
    // zero-length segment yields its start point.
    float d = GetLength() * fraction;
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vector3 s = positions[i + 1] - positions[i];
        const float length = s.Length();
        if (d <= length) {
            *out = length <= 0.0f ? positions[i] : positions[i] + s * (d / length);
            return out;
        }
        d -= length;
    }
    *out = Vector3();
    return out;
}

// ---- MeshSequence -----------------------------------------------------------------------------

Mesh* MeshSequence::GetAtIndex(int32_t index) const {
    // An empty sequence gives null, which the forwarding methods below turn into null, 0 or
    // kStatusFail.
    if (frameMeshes.empty()) return nullptr;
    return frameMeshes[static_cast<size_t>(ClampFrameIndex(index, GetCount()))].get();
}

Mesh* MeshSequence::GetAtTime(float t) const {
    if (frameMeshes.empty()) return nullptr;
    return frameMeshes[static_cast<size_t>(FrameIndexAtTime(GetCount(), t))].get();
}

BoundingBox* MeshSequence::GetBoundsAtTime(float t) const {
    Mesh* mesh = GetAtTime(t);
    return mesh != nullptr ? mesh->GetBoundingBox() : nullptr;
}

BoundingBox* MeshSequence::GetBoundsAtIndex(int32_t index) const {
    Mesh* mesh = GetAtIndex(index);
    return mesh != nullptr ? mesh->GetBoundingBox() : nullptr;
}

BoundingBox* MeshSequence::ComputeBoundsAtIndex(int32_t index) {
    Mesh* mesh = GetAtIndex(index);
    return mesh != nullptr ? mesh->ComputeBoundingBox() : nullptr;
}

float MeshSequence::GetRadiusAtIndex(int32_t index, const Matrix4* matrix) const {
    Mesh* mesh = GetAtIndex(index);
    return mesh != nullptr ? mesh->GetRadius(matrix) : 0.0f;
}

float MeshSequence::GetRadiusAtTime(float t, const Matrix4* matrix) const {
    Mesh* mesh = GetAtTime(t);
    return mesh != nullptr ? mesh->GetRadius(matrix) : 0.0f;
}

int32_t MeshSequence::IntersectRayAtTime(const Vector3* origin, const Vector3* direction, float t,
                                         float* distance) {
    Mesh* mesh = GetAtTime(t);
    return mesh != nullptr ? mesh->IntersectRay(origin, direction, distance) : 0;
}

int32_t MeshSequence::IntersectRayAtIndex(const Vector3* origin, const Vector3* direction, int32_t index,
                                          float* distance) {
    Mesh* mesh = GetAtIndex(index);
    return mesh != nullptr ? mesh->IntersectRay(origin, direction, distance) : 0;
}

int32_t MeshSequence::InitDeviceObjects() {
    // Each frame mesh holds its own buffers, so every frame is initialised, not just the current
    // one.
    for (auto& mesh : frameMeshes) mesh->InitDeviceObjects();
    return kStatusOk;
}

int32_t MeshSequence::InvalidateDeviceObjects() {
    for (auto& mesh : frameMeshes) mesh->InvalidateDeviceObjects();
    return kStatusOk;
}

int32_t MeshSequence::RestoreDeviceObjects() {
    for (auto& mesh : frameMeshes) mesh->RestoreDeviceObjects();
    return kStatusOk;
}

int32_t MeshSequence::RenderAtIndex(int32_t index, int32_t value, gfx::Device* device) {
    Mesh* mesh = GetAtIndex(index);
    return mesh != nullptr ? mesh->Render(value, device) : kStatusFail;
}

int32_t MeshSequence::RenderAtTime(float t, int32_t value, gfx::Device* device) {
    Mesh* mesh = GetAtTime(t);
    return mesh != nullptr ? mesh->Render(value, device) : kStatusFail;
}

int32_t MeshSequence::Clear() {
    // Destroys the owned meshes. Resetting materialIndex makes the next SetMaterial apply even a
    // repeated index.
    materialIndex = -1;
    frameMeshes.clear();
    return kStatusOk;
}

int32_t MeshSequence::Add(std::unique_ptr<Mesh> mesh) {
    // A null mesh is refused with -1. After the push the kind and tags are unified, then
    // materialIndex is reset so that SetMaterial cannot return early and resamples the colours
    // over the new frame count. The result is one less than GetCount().
    if (!mesh) return -1;
    frameMeshes.push_back(std::move(mesh));
    UnifyPrimitiveKind();
    UnifyUnlitColorTag();
    UnifyLitColorTag();
    const int32_t material = materialIndex;
    materialIndex = -1;
    SetMaterial(material);
    return GetCount() - 1;
}

int32_t MeshSequence::BindTextures(int32_t animationHandle, int32_t textureHandle) {
    // With an animation, frame i of n samples the middle of its slice at (i + 0.5) / n, so 4
    // frames read 0.125, 0.375, 0.625 and 0.875. A negative animation handle gives every frame
    // textureHandle. Each ApplyTexture rescales the coordinates and restores that mesh's device
    // objects.
    const auto n = static_cast<float>(frameMeshes.size());
    for (size_t i = 0; i < frameMeshes.size(); ++i) {
        int32_t handle = textureHandle;
        if (animationHandle >= 0) {
            float t = (static_cast<float>(i) + 0.5f) / n;
            if (t > 1.0f) t = 1.0f;
            handle = g_Application->GetAnimationManager().GetTextureIndexAt(animationHandle, t);
        }
        frameMeshes[i]->ApplyTexture(handle);
    }
    return kStatusOk;
}

void MeshSequence::SetPrimitiveKind(int32_t kind) {
    for (auto& mesh : frameMeshes) mesh->SetPrimitiveKind(kind);
}

void MeshSequence::SetUnlitColorTag(int32_t value) {
    for (auto& mesh : frameMeshes) mesh->SetUnlitColorTag(value);
}

void MeshSequence::SetLitColorTag(int32_t value) {
    for (auto& mesh : frameMeshes) mesh->SetLitColorTag(value);
}

void MeshSequence::SetDiffuseColor(uint32_t colour) {
    for (auto& mesh : frameMeshes) mesh->SetDiffuseColor(colour);
}

int32_t MeshSequence::UnifyPrimitiveKind() {
    // A kind wins only with strictly more meshes than each other group, and ties fall back to
    // kIndexed: 2 lines, 2 expanded and 1 other give kIndexed. Kinds other than lines and expanded
    // are counted together.
    int32_t lines = 0, expanded = 0, other = 0;
    for (const auto& mesh : frameMeshes) {
        const int32_t kind = mesh->GetPrimitiveKind();
        if (kind == Mesh::kLines) {
            ++lines;
        } else if (kind == Mesh::kExpanded) {
            ++expanded;
        } else {
            ++other;
        }
    }
    int32_t winner = Mesh::kIndexed;
    if (lines > expanded && lines > other) winner = Mesh::kLines;
    if (expanded > lines && expanded > other) winner = Mesh::kExpanded;
    // One differing mesh sends the winner to all of them. Meshes already of that kind return early
    // and path meshes stay lines, so the returned winner need not match every mesh.
    for (const auto& mesh : frameMeshes) {
        if (mesh->GetPrimitiveKind() != winner) {
            SetPrimitiveKind(winner);
            break;
        }
    }
    return winner;
}

int32_t MeshSequence::UnifyUnlitColorTag() {
    int32_t with = 0;
    for (const auto& mesh : frameMeshes) with += mesh->HasUnlitColorTag() != 0 ? 1 : 0;
    // The tag wins only with more than half the frames, so 2 of 4 gives 0. Any nonzero tag counts
    // as set, but a tag other than 1 still differs from the winner and triggers the reset.
    const int32_t winner = with > GetCount() - with ? 1 : 0;
    for (const auto& mesh : frameMeshes) {
        if (mesh->HasUnlitColorTag() != winner) {
            SetUnlitColorTag(winner);
            break;
        }
    }
    return winner;
}

int32_t MeshSequence::UnifyLitColorTag() {
    int32_t with = 0;
    for (const auto& mesh : frameMeshes) with += mesh->HasLitColorTag() != 0 ? 1 : 0;
    // Uses the same majority rule as the unlit tag.
    const int32_t winner = with > GetCount() - with ? 1 : 0;
    for (const auto& mesh : frameMeshes) {
        if (mesh->HasLitColorTag() != winner) {
            SetLitColorTag(winner);
            break;
        }
    }
    return winner;
}

void MeshSequence::SetMaterial(int32_t material) {
    // A repeated index returns early, which is why Add and Clear reset materialIndex.
    if (material == materialIndex) return;
    materialIndex = material;
    const MaterialManager& materials = g_Application->GetMaterialManager();
    const size_t n = frameMeshes.size();
    // Frames spread evenly over 0 to 1 inclusive: 3 frames sample 0, 0.5 and 1, and a single frame
    // samples 0. Unlike BindTextures, the first and last frames sit on the ends.
    const float step = n >= 2 ? static_cast<float>(n - 1) : 1.0f;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / step;
        frameMeshes[i]->SetDiffuseColor(materials.GetDiffuseColorAtTime(material, t));
        frameMeshes[i]->SetSpecularColor(materials.GetSpecularColorAtTime(material, t));
    }
}
