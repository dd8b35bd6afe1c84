/*
 * Implements the scene-tree node: naming with the "[T]" and "[A]" drawing tags, child insertion
 * and subtree searches, the device-object lifecycle, rendering and transform updates, and flag and
 * colour changes that run over the meshes and children. Each public render form builds a Pass and
 * funnels into RenderNode, which writes the node's world matrix, draws the node's own meshes and
 * then hands that world matrix to the children. The stored world is shared state: ComputeWorld
 * must run before DrawOwnMeshes and RenderChildren read it. The FindWorld searches work on local
 * copies and leave the stored world matrices untouched.
 */
#include "render/scene_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/application.h"
#include "core/status.h"
#include "platform/gfx_device.h"
#include "render/material.h"
#include "render/scene_loader.h"

// Process-wide counters that are never reset, so each constructed frame gets the next id even
// after Clear.
int32_t SceneFrame::nextId = 0;
int32_t SceneFrame::nextUnnamed = 0;

namespace {

// Copies the bytes element for element in the same order; the matrix is not transposed or
// converted.
gfx::Matrix ToDevice(const Matrix4& m) {
    gfx::Matrix out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

// Null and zero-length strings count the same, so every search returns nothing for either.
bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

}  // namespace

// SetName runs first so the tag flags are set from the start; world stays identity until the first
// render or update pass.
SceneFrame::SceneFrame(const char* frameName) {
    SetName(frameName);
    id = nextId++;
    world = g_Application->GetIdentityMatrix();
}

SceneFrame::~SceneFrame() { SceneFrame::Clear(); }

// Example: a null name with nextUnnamed at 7 gives "UnknownFrame007", and at 1234 gives
// "UnknownFrame1234". The tags are searched anywhere in the name, so "Glass[T]" sets
// transparentPass to 1. Each call recomputes both flags from the new name.
void SceneFrame::SetName(const char* newName) {
    if (newName != nullptr) {
        name = newName;
    } else {
        char buffer[100];
        std::snprintf(buffer, sizeof buffer, "UnknownFrame%03i", nextUnnamed);
        ++nextUnnamed;
        name = buffer;
    }
    hasName = true;
    transparentPass = name.find("[T]") != std::string::npos ? 1 : 0;
    ambientFull = name.find("[A]") != std::string::npos ? 1 : 0;
}

// Keeps the matrices, material, id, tag and parent link. Because hasName becomes false, GetName
// returns null and the name searches skip this node. FindById still finds it.
int32_t SceneFrame::Clear() {
    radiusByIndex.clear();
    radiusByTime.clear();
    meshRadiusByIndex.clear();
    meshRadiusByTime.clear();
    name.clear();
    hasName = false;
    meshes.Clear();
    children.Clear();
    return kStatusOk;
}

// ---- Tree -------------------------------------------------------------------------------------

int32_t SceneFrame::AddChild(SceneFrame* node) {
    // The checks run before ownership is taken, so on -1 the caller still owns the node. The
    // ancestor walk catches a root, which has no parent: with root R and child C, C->AddChild(R)
    // passes the first check, then the walk C, R meets R and returns -1.
    if (node == nullptr || node->parent != nullptr) return -1;
    // A node cannot become its own descendant.
    for (const SceneFrame* above = this; above != nullptr; above = above->parent) {
        if (above == node) return -1;
    }
    SceneLoader& loader = g_Application->GetSceneLoader();
    // A node whose id the scene loader already resolves is refused. The parent link is set before
    // the list insert, and the loader is told only after the insert.
    if (loader.FindNodeById(node->id) != nullptr) return -1;
    node->parent = this;
    const int32_t index = children.Add(std::unique_ptr<SceneFrame>(node));
    loader.NoteChildAdded(this, node);
    return index;
}

// An exact match, with this node tested before its children.
SceneFrame* SceneFrame::FindByName(const char* text) {
    if (Empty(text)) return nullptr;
    if (hasName && std::strcmp(name.c_str(), text) == 0) return this;
    return children.FindByName(text);
}

// A substring match. Because the tags are part of the name, "Door" matches "FrontDoor[T]", and
// searching "[T]" finds a transparent node.
SceneFrame* SceneFrame::FindByNamePart(const char* text) {
    if (Empty(text)) return nullptr;
    if (hasName && std::strstr(name.c_str(), text) != nullptr) return this;
    return children.FindByNamePart(text);
}

// Does not look at hasName, so cleared nodes can still be found by id.
SceneFrame* SceneFrame::FindById(int32_t nodeId) {
    if (id == nodeId) return this;
    return children.FindById(nodeId);
}

const Matrix4* SceneFrame::LocalMatrix(const Pass& pass) const {
    return pass.byTime ? matrices.GetAtTime(pass.t) : matrices.GetAtIndex(pass.index);
}

// The local matrix pointer is dereferenced without a check. The result is kept in world for the
// draw calls and the children.
void SceneFrame::ComputeWorld(const Pass& pass, const Matrix4* parentMatrix) {
    const Matrix4* local = LocalMatrix(pass);
    if (parentMatrix == nullptr) {
        world = *local;
    } else {
        MatrixMultiply(&world, local, parentMatrix);
    }
}

// A depth-first search with this node first; the first match writes out and returns 1, and 0 means
// no node matched. The position form carries the origin (0, 0, 0) through w and keeps x, y and z,
// dropping the fourth component without a divide.
template <typename Key, typename Match, typename Out>
int32_t SceneFrame::FindWorld(const Key& key, const Pass& pass, const Matrix4* parentMatrix, Out* out,
                              Match match) const {
    Matrix4 w = *LocalMatrix(pass);
    if (parentMatrix != nullptr) MatrixMultiply(&w, LocalMatrix(pass), parentMatrix);
    if (match(*this, key)) {
        if constexpr (std::is_same_v<Out, Matrix4>) {
            *out = w;
        } else {
            const Vector3 origin;
            Vector4 p;
            Vec3Transform(&p, &origin, &w);
            *out = Vector3(p.x, p.y, p.z);
        }
        return 1;
    }
    for (const auto& child : children) {
        if (child->FindWorld(key, pass, &w, out, match) != 0) return 1;
    }
    return 0;
}

namespace {

// A node with a null name (after Clear) never matches.
bool NameMatches(const SceneFrame& node, const char* const& key) {
    return node.GetName() != nullptr && std::strcmp(node.GetName(), key) == 0;
}
bool IdMatches(const SceneFrame& node, const int32_t& key) { return node.GetId() == key; }

}  // namespace

// A named search needs a non-empty key; the id forms accept any id.
int32_t SceneFrame::FindNamedPositionAtTime(const char* key, float t, const Matrix4* parentMatrix,
                                            Vector3* out) const {
    if (Empty(key) || out == nullptr) return 0;
    return FindWorld(key, Pass{true, t, 0}, parentMatrix, out, NameMatches);
}

int32_t SceneFrame::FindNamedPositionAtIndex(const char* key, int32_t index, const Matrix4* parentMatrix,
                                             Vector3* out) const {
    if (Empty(key) || out == nullptr) return 0;
    return FindWorld(key, Pass{false, 0.0f, index}, parentMatrix, out, NameMatches);
}

int32_t SceneFrame::FindWorldMatrixAtTime(int32_t key, float t, const Matrix4* parentMatrix, Matrix4* out) const {
    if (out == nullptr) return 0;
    return FindWorld(key, Pass{true, t, 0}, parentMatrix, out, IdMatches);
}

int32_t SceneFrame::FindWorldMatrixAtIndex(int32_t key, int32_t index, const Matrix4* parentMatrix,
                                           Matrix4* out) const {
    if (out == nullptr) return 0;
    return FindWorld(key, Pass{false, 0.0f, index}, parentMatrix, out, IdMatches);
}

int32_t SceneFrame::FindPositionAtTime(int32_t key, float t, const Matrix4* parentMatrix, Vector3* out) const {
    if (out == nullptr) return 0;
    return FindWorld(key, Pass{true, t, 0}, parentMatrix, out, IdMatches);
}

int32_t SceneFrame::FindPositionAtIndex(int32_t key, int32_t index, const Matrix4* parentMatrix,
                                        Vector3* out) const {
    if (out == nullptr) return 0;
    return FindWorld(key, Pass{false, 0.0f, index}, parentMatrix, out, IdMatches);
}

// Example: 10 meshes and 1 matrix give 10.
int32_t SceneFrame::GetAnimationLength() const {
    return std::max(meshes.GetCount(), matrices.GetCount());
}

int32_t SceneFrame::GetSubtreeAnimationLength() const {
    return std::max(GetAnimationLength(), children.GetMaxAnimationLength());
}

// ---- Device objects ---------------------------------------------------------------------------

int32_t SceneFrame::BindMaterialTextures() {
    // When the manager returns no material for the handle (as with the default -1), the own meshes
    // are skipped but the children are still bound.
    if (const Material* own = g_Application->GetMaterialManager().GetMaterial(material)) {
        meshes.BindTextures(own->GetAnimationIndex(), own->GetTextureIndex());
    }
    children.BindMaterialTextures();
    return kStatusOk;
}

// Loads the material's textures, then the meshes' objects, then the children's. Their return
// values are ignored and kStatusOk is always returned.
int32_t SceneFrame::InitDeviceObjects() {
    g_Application->GetMaterialManager().LoadTextures(material);
    meshes.InitDeviceObjects();
    children.InitDeviceObjects();
    return kStatusOk;
}

int32_t SceneFrame::InvalidateDeviceObjects() {
    meshes.InvalidateDeviceObjects();
    children.InvalidateDeviceObjects();
    return kStatusOk;
}

int32_t SceneFrame::RestoreDeviceObjects() {
    meshes.RestoreDeviceObjects();
    children.RestoreDeviceObjects();
    return kStatusOk;
}

// ---- Rendering --------------------------------------------------------------------------------

void SceneFrame::DrawOwnMeshes(const Pass& pass, int32_t reserved, gfx::Device* device, int32_t renderPass) {
    // Pass 0 draws the nodes with transparentPass 0 and pass 1 the "[T]" nodes. RenderNode still
    // visits the children in both passes. The material is applied before the world transform and
    // the draw.
    if (transparentPass != renderPass) return;
    MaterialManager& materials = g_Application->GetMaterialManager();
    if (pass.byTime) {
        if (pass.faded) {
            materials.ApplyAtTimeFaded(material, pass.t, device, pass.factor);
        } else {
            materials.ApplyAtTime(material, pass.t, device);
        }
    } else if (pass.faded) {
        materials.ApplyAtIndexFaded(material, pass.index, device, pass.factor);
    } else {
        materials.ApplyAtIndex(material, pass.index, device);
    }
    device->SetTransform(gfx::TransformType::World, ToDevice(world));
    if (pass.byTime) {
        meshes.RenderAtTime(pass.t, reserved, device);
    } else {
        meshes.RenderAtIndex(pass.index, reserved, device);
    }
}

// Passes &world, so ComputeWorld must already have run for this pass.
int32_t SceneFrame::RenderChildren(const Pass& pass, int32_t reserved, gfx::Device* device, int32_t renderPass,
                                   int32_t twoSided) {
    if (pass.byTime) {
        return pass.faded
                   ? children.RenderAtTimeFaded(pass.t, reserved, device, &world, pass.factor, renderPass, twoSided)
                   : children.RenderAtTime(pass.t, reserved, device, &world, renderPass, twoSided);
    }
    return pass.faded
               ? children.RenderAtIndexFaded(pass.index, reserved, device, &world, pass.factor, renderPass, twoSided)
               : children.RenderAtIndex(pass.index, reserved, device, &world, renderPass, twoSided);
}

// A null device fails before any render state changes. local is copied before ComputeWorld
// overwrites world.
int32_t SceneFrame::RenderNode(const Pass& pass, int32_t reserved, gfx::Device* device, const Matrix4* parentMatrix,
                               int32_t renderPass, int32_t twoSided) {
    if (device == nullptr) return kStatusFail;
    const Matrix4 local = *LocalMatrix(pass);
    ComputeWorld(pass, parentMatrix);
    uint32_t savedAmbient = 0;
    if (ambientFull != 0) {
        device->GetRenderState(gfx::RenderState::Ambient, &savedAmbient);
        device->SetRenderState(gfx::RenderState::Ambient, 0xFFFFFFFFu);
    }
    // Compares only the signs of the x and y diagonal entries. Scale (-1, 1, 1) counts as mirrored
    // and gets clockwise culling; (-1, -1, 1) does not.
    const bool mirrored = (local.At(0, 0) < 0.0f) != (local.At(1, 1) < 0.0f);
    int32_t result = kStatusOk;
    // The changed cull mode stays in force while the children draw and is restored only after
    // them.
    if (twoSided != 0 || mirrored) {
        uint32_t savedCull = 0;
        device->GetRenderState(gfx::RenderState::CullMode, &savedCull);
        device->SetRenderState(gfx::RenderState::CullMode, twoSided != 0 ? gfx::kCullNone : gfx::kCullCw);
        DrawOwnMeshes(pass, reserved, device, renderPass);
        result = RenderChildren(pass, reserved, device, renderPass, twoSided);
        device->SetRenderState(gfx::RenderState::CullMode, savedCull);
    } else {
        DrawOwnMeshes(pass, reserved, device, renderPass);
        // The plain index form lets its children draw under the ambient they came with.
        if (ambientFull != 0 && !pass.byTime && !pass.faded) {
            device->SetRenderState(gfx::RenderState::Ambient, savedAmbient);
        }
        result = RenderChildren(pass, reserved, device, renderPass, twoSided);
    }
    // In the cull branch and in the time or faded forms, the children drew under full ambient.
    // This call restores the caller's value in every case.
    if (ambientFull != 0) device->SetRenderState(gfx::RenderState::Ambient, savedAmbient);
    return result;
}

// Render and RenderFaded are the time forms at t = 0.
int32_t SceneFrame::RenderFaded(int32_t reserved, gfx::Device* device, const Matrix4* parentMatrix, float factor,
                                int32_t pass, int32_t twoSided) {
    return RenderAtTimeFaded(0.0f, reserved, device, parentMatrix, factor, pass, twoSided);
}

int32_t SceneFrame::Render(int32_t reserved, gfx::Device* device, const Matrix4* parentMatrix, int32_t pass,
                           int32_t twoSided) {
    return RenderAtTime(0.0f, reserved, device, parentMatrix, pass, twoSided);
}

int32_t SceneFrame::RenderAtTimeFaded(float t, int32_t reserved, gfx::Device* device, const Matrix4* parentMatrix,
                                      float factor, int32_t pass, int32_t twoSided) {
    return RenderNode(Pass{true, t, 0, true, factor}, reserved, device, parentMatrix, pass, twoSided);
}

int32_t SceneFrame::RenderAtIndexFaded(int32_t index, int32_t reserved, gfx::Device* device,
                                       const Matrix4* parentMatrix, float factor, int32_t pass, int32_t twoSided) {
    return RenderNode(Pass{false, 0.0f, index, true, factor}, reserved, device, parentMatrix, pass, twoSided);
}

int32_t SceneFrame::RenderAtTime(float t, int32_t reserved, gfx::Device* device, const Matrix4* parentMatrix,
                                 int32_t pass, int32_t twoSided) {
    return RenderNode(Pass{true, t, 0, false, 1.0f}, reserved, device, parentMatrix, pass, twoSided);
}

int32_t SceneFrame::RenderAtIndex(int32_t index, int32_t reserved, gfx::Device* device, const Matrix4* parentMatrix,
                                  int32_t pass, int32_t twoSided) {
    return RenderNode(Pass{false, 0.0f, index, false, 1.0f}, reserved, device, parentMatrix, pass, twoSided);
}

int32_t SceneFrame::UpdateTransforms(int32_t a, int32_t b, const Matrix4* parentMatrix) {
    return UpdateTransformsAtTime(0.0f, a, b, parentMatrix);
}

// Recomputes the world matrices down the subtree without drawing. a and b are not used here; they
// are passed to the children unchanged.
int32_t SceneFrame::UpdateTransformsAtTime(float t, int32_t a, int32_t b, const Matrix4* parentMatrix) {
    ComputeWorld(Pass{true, t, 0}, parentMatrix);
    return children.UpdateTransformsAtTime(t, a, b, &world);
}

int32_t SceneFrame::UpdateTransformsAtIndex(int32_t index, int32_t a, int32_t b, const Matrix4* parentMatrix) {
    ComputeWorld(Pass{false, 0.0f, index}, parentMatrix);
    return children.UpdateTransformsAtIndex(index, a, b, &world);
}

// ---- Mesh flags and colours -------------------------------------------------------------------

void SceneFrame::SetPrimitiveKindTree(int32_t kind) {
    SetPrimitiveKind(kind);
    children.SetPrimitiveKindTree(kind);
}

// Touches only this node's meshes; SetCFlagTree also covers the children.
int32_t SceneFrame::SetCFlagOwn(int32_t value) {
    SetCFlag(value);
    return kStatusOk;
}

void SceneFrame::SetCFlagTree(int32_t value) {
    SetCFlag(value);
    children.SetCFlagTree(value);
}

// Stores the value and sets it on the meshes.
void SceneFrame::SetNmFlag(int32_t value) {
    nmFlag = value;
    meshes.SetLitColorTag(value);
}

// Stores the value only for a node without meshes.
int32_t SceneFrame::SetNmFlagOwn(int32_t value) {
    if (meshes.GetCount() == 0) {
        nmFlag = value;
    } else {
        meshes.SetLitColorTag(value);
    }
    return kStatusOk;
}

void SceneFrame::SetNmFlagTree(int32_t value) {
    SetNmFlagOwn(value);
    children.SetNmFlagTree(value);
}

// With meshes, the unified mesh tag is returned and nmFlag is not read, so nmFlag matters only for
// nodes without meshes.
int32_t SceneFrame::IsNmTagged() {
    if (meshes.GetCount() == 0) return nmFlag;
    return meshes.UnifyLitColorTag();
}

void SceneFrame::SetVertexColour(uint8_t r, uint8_t g, uint8_t b, float alpha) {
    // Packed as alpha, red, green, blue from high byte to low. Example: r 255, g 128, b 0 with an
    // alpha byte of 0x7F gives 0x7FFF8000.
    const uint32_t colour = (ColorChannelByte(alpha) << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    meshes.SetDiffuseColor(colour);
    children.SetVertexColour(r, g, b, alpha);
}

void SceneFrame::SetMaterial(int32_t handle) {
    // A negative handle keeps the stored material but still goes to the meshes.
    if (handle >= 0) material = handle;
    meshes.SetMaterial(handle);
}

void SceneFrame::SetTagTree(int32_t value) {
    tag = value;
    children.SetTagTree(value);
}

// Only "[T]" nodes are tinted, but the blend still recurses through every child.
void SceneFrame::BlendMaterialColour(bool byTime, float t, int32_t index, float factor, float r, float g, float b) {
    if (transparentPass != 0) {
        // The negated test also turns NaN into 0.
        if (!(factor >= 0.0f)) factor = 0.0f;
        if (factor > 1.0f) factor = 1.0f;
        MaterialManager& materials = g_Application->GetMaterialManager();
        gfx::Material values;
        if (byTime) {
            materials.GetMaterialAtTime(&values, material, t);
        } else {
            materials.GetMaterialAtIndex(&values, material, index);
        }
        for (gfx::ColorValue* c : {&values.ambient, &values.diffuse, &values.specular, &values.emissive}) {
            // Moves each channel the factor's share of the way to the target: 0.8 toward 0 at
            // factor 0.25 gives 0.6. Alpha is left unchanged.
            c->r += (r - c->r) * factor;
            c->g += (g - c->g) * factor;
            c->b += (b - c->b) * factor;
        }
        materials.SetMaterial(material, &values);
    }
    // Children get the clamped factor only when this node clamped it; each "[T]" child clamps it
    // again for itself.
    if (byTime) {
        children.BlendMaterialColourAtTime(t, factor, r, g, b);
    } else {
        children.BlendMaterialColourAtIndex(index, factor, r, g, b);
    }
}

void SceneFrame::BlendMaterialColourAtTime(float t, float factor, float r, float g, float b) {
    BlendMaterialColour(true, t, 0, factor, r, g, b);
}

void SceneFrame::BlendMaterialColourAtIndex(int32_t index, float factor, float r, float g, float b) {
    BlendMaterialColour(false, 0.0f, index, factor, r, g, b);
}

void SceneFrame::ResetMaterialColour() {
    // The reset reaches every child, whatever this node's tag.
    if (transparentPass != 0) g_Application->GetMaterialManager().SetMaterial(material, nullptr);
    children.ResetMaterialColour();
}
