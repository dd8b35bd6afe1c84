#pragma once
// A node of a loaded ".3D" scene: a name with drawing tags, one local matrix and one mesh per
// animation frame, a material, per-frame bounding radii and owned children.
//
// Every tree operation comes in an index form (clamped animation-frame index) and a time form
// (normalised t): the node's world matrix is its local matrix at that index or time times the
// parent's world matrix, and is passed on to the children.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"
#include "render/frame_list.h"
#include "render/key_lists.h"
#include "render/mesh_sequence.h"

namespace gfx {
class Device;
}

// A box met by SlideAgainstBoxes: world-space bounds and the outward normals of its six faces
// (-x, +x, -y, +y, -z, +z).
struct SlideBox {
    BoundingBox box;
    Vector3 normals[6];
};

class SceneFrame {
public:
    // Kind codes.
    static constexpr int32_t kPlain = 0;
    static constexpr int32_t kPath = 1;
    static constexpr int32_t kHelper = 2;
    static constexpr int32_t kCamera = 3;
    static constexpr int32_t kVectorTrack = 4;
    static constexpr int32_t kDualVectorTrack = 5;

    // A null name becomes "UnknownFrame%03i" with a process-wide counter.
    explicit SceneFrame(const char* name);
    virtual ~SceneFrame();
    SceneFrame(const SceneFrame&) = delete;
    SceneFrame& operator=(const SceneFrame&) = delete;

    // ---- Virtual operations -------------------------------------------------------------------
    virtual int32_t BindMaterialTextures();
    virtual int32_t InitDeviceObjects();
    virtual int32_t InvalidateDeviceObjects();
    virtual int32_t RestoreDeviceObjects();
    virtual int32_t RenderFaded(int32_t reserved, gfx::Device* device, const Matrix4* parent, float factor,
                                int32_t pass, int32_t twoSided);
    virtual int32_t Render(int32_t reserved, gfx::Device* device, const Matrix4* parent, int32_t pass,
                           int32_t twoSided);
    // Pass 0 draws the nodes without "[T]", pass 1 those with it; the whole subtree is visited in
    // both. 0x80004005 for a null device.
    virtual int32_t RenderAtTimeFaded(float t, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                      float factor, int32_t pass, int32_t twoSided);
    virtual int32_t RenderAtIndexFaded(int32_t index, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                       float factor, int32_t pass, int32_t twoSided);
    virtual int32_t RenderAtTime(float t, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                 int32_t pass, int32_t twoSided);
    virtual int32_t RenderAtIndex(int32_t index, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                  int32_t pass, int32_t twoSided);
    virtual int32_t UpdateTransforms(int32_t a, int32_t b, const Matrix4* parent);
    virtual int32_t UpdateTransformsAtTime(float t, int32_t a, int32_t b, const Matrix4* parent);
    virtual int32_t UpdateTransformsAtIndex(int32_t index, int32_t a, int32_t b, const Matrix4* parent);
    // Empties the radius lists, the name, the meshes and the children (the matrices stay).
    virtual int32_t Clear();
    // Picking: 1 when the ray hits the node's mesh (tested when the ray meets its bounding
    // sphere) or any node below. `best` keeps the nearest hit's ray parameter.
    virtual int32_t IntersectRayBounds(const Vector3* origin, const Vector3* direction, const Matrix4* parent,
                                       float t, float* best);
    virtual int32_t SlideAgainstBoxes(const Vector3* start, const Vector3* end, float margin, const Matrix4* parent,
                                      float t, Vector3* out, std::vector<SlideBox>* boxes);
    // max(number of meshes, number of matrices).
    virtual int32_t GetAnimationLength() const;

    // ---- Naming -------------------------------------------------------------------------------
    void SetName(const char* name);
    // Null after Clear.
    const char* GetName() const { return hasName ? name.c_str() : nullptr; }
    int32_t GetType() const { return type; }
    int32_t GetId() const { return id; }
    int32_t GetMaterial() const { return material; }
    SceneFrame* GetParent() const { return parent; }
    int32_t IsTransparentPass() const { return transparentPass; }
    int32_t IsAmbientFull() const { return ambientFull; }
    const Matrix4& GetWorld() const { return world; }

    // ---- Tree ---------------------------------------------------------------------------------
    // Takes ownership of the node on success and returns its list index. -1 (ownership stays with
    // the caller) for null, a node with a parent, or a node of a loaded scene.
    int32_t AddChild(SceneFrame* node);
    SceneFrame* GetChild(int32_t index) const { return children.GetAt(index); }
    int32_t GetChildCount() const { return children.GetCount(); }
    int32_t FindChildIndexByName(const char* childName) const { return children.FindIndexByName(childName); }
    FrameList& Children() { return children; }
    void SortChildren() { children.SortByName(); }

    // ---- Searches over the subtree (this node first) ------------------------------------------
    SceneFrame* FindByName(const char* text);
    SceneFrame* FindByNamePart(const char* text);
    SceneFrame* FindById(int32_t nodeId);
    int32_t FindNamedPositionAtTime(const char* key, float t, const Matrix4* parentMatrix, Vector3* out) const;
    int32_t FindNamedPositionAtIndex(const char* key, int32_t index, const Matrix4* parentMatrix, Vector3* out) const;
    int32_t FindWorldMatrixAtTime(int32_t key, float t, const Matrix4* parentMatrix, Matrix4* out) const;
    int32_t FindWorldMatrixAtIndex(int32_t key, int32_t index, const Matrix4* parentMatrix, Matrix4* out) const;
    int32_t FindPositionAtTime(int32_t key, float t, const Matrix4* parentMatrix, Vector3* out) const;
    int32_t FindPositionAtIndex(int32_t key, int32_t index, const Matrix4* parentMatrix, Vector3* out) const;

    int32_t GetSubtreeAnimationLength() const;

    // ---- Tracks and meshes --------------------------------------------------------------------
    MatrixTrack& Matrices() { return matrices; }
    const MatrixTrack& Matrices() const { return matrices; }
    MeshSequence& Meshes() { return meshes; }
    const MeshSequence& Meshes() const { return meshes; }

    // ---- Mesh flags and colours ---------------------------------------------------------------
    void SetPrimitiveKind(int32_t kind) { meshes.SetPrimitiveKind(kind); }
    void SetPrimitiveKindTree(int32_t kind);
    void SetCFlag(int32_t value) { meshes.SetUnlitColorTag(value); }
    int32_t SetCFlagOwn(int32_t value);
    void SetCFlagTree(int32_t value);
    void SetNmFlag(int32_t value);
    int32_t SetNmFlagOwn(int32_t value);
    void SetNmFlagTree(int32_t value);
    int32_t IsNmTagged();
    // Alpha byte trunc(255 x alpha) (low 8 bits); the colour of every mesh of the subtree.
    void SetVertexColour(uint8_t r, uint8_t g, uint8_t b, float alpha);
    // Stores a handle of 0 or more; always passes it to the meshes.
    void SetMaterial(int32_t handle);
    void SetTag(int32_t value) { tag = value; }
    void SetTagTree(int32_t value);
    int32_t GetTag() const { return tag; }
    // For "[T]" nodes: tints the material toward (r, g, b) by the factor (clamped to 0..1).
    void BlendMaterialColourAtTime(float t, float factor, float r, float g, float b);
    void BlendMaterialColourAtIndex(int32_t index, float factor, float r, float g, float b);
    void ResetMaterialColour();

    // ---- Bounds -------------------------------------------------------------------------------
    // Radii supplied by the file for the next animation frame.
    void AddBounds(float a, float b, float c, float d);
    // Fills the radius lists from the meshes (unless the file gave them) and the mesh boxes,
    // through the whole subtree.
    void ComputeBounds();
    float GetBoundingRadiusAtIndex(int32_t index) const;
    float GetBoundingRadiusAtTime(float t) const;
    float GetMeshRadiusAtIndex(int32_t index) const;
    float GetMeshRadiusAtTime(float t) const;
    float GetSubtreeRadiusAtIndex(int32_t index, const Matrix4* parentMatrix) const;
    float GetSubtreeRadiusAtTime(float t, const Matrix4* parentMatrix) const;
    float GetMinRadius() const { return minRadius; }
    float GetMaxRadius() const { return maxRadius; }
    int32_t IsBoundsGiven() const { return boundsGiven; }
    const std::vector<float>& RadiusByIndex() const { return radiusByIndex; }
    const std::vector<float>& RadiusByTime() const { return radiusByTime; }
    const std::vector<float>& MeshRadiusByIndex() const { return meshRadiusByIndex; }
    const std::vector<float>& MeshRadiusByTime() const { return meshRadiusByTime; }
    // The subtree's box in the parent's frame (identity for null), as eight corners.
    BoundingBox* GetWorldBoundingBoxAtTime(BoundingBox* out, float t, const Matrix4* parentMatrix) const;
    BoundingBox* GetTransformedBoxAtIndex(BoundingBox* out, int32_t index, const Matrix4* matrix) const;
    BoundingBox* GetTransformedBoxAtTime(BoundingBox* out, float t, const Matrix4* matrix) const;
    // The mesh's eight box corners; null without a mesh.
    const Vector3* GetMeshBoxAtIndex(int32_t index) const;
    const Vector3* GetMeshBoxAtTime(float t) const;

protected:
    // Which form a render or transform pass takes.
    struct Pass {
        bool byTime = true;
        float t = 0.0f;
        int32_t index = 0;
        bool faded = false;
        float factor = 1.0f;
    };
    const Matrix4* LocalMatrix(const Pass& pass) const;
    // world = local x parent (identity for a null parent).
    void ComputeWorld(const Pass& pass, const Matrix4* parentMatrix);
    // The children's render of the same form.
    int32_t RenderChildren(const Pass& pass, int32_t reserved, gfx::Device* device, int32_t renderPass,
                           int32_t twoSided);
    int32_t RenderNode(const Pass& pass, int32_t reserved, gfx::Device* device, const Matrix4* parentMatrix,
                       int32_t renderPass, int32_t twoSided);
    void DrawOwnMeshes(const Pass& pass, int32_t reserved, gfx::Device* device, int32_t renderPass);
    void BlendMaterialColour(bool byTime, float t, int32_t index, float factor, float r, float g, float b);
    template <typename Key, typename Match, typename Out>
    int32_t FindWorld(const Key& key, const Pass& pass, const Matrix4* parentMatrix, Out* out, Match match) const;

    int32_t type = kPlain;
    Matrix4 world;

private:
    int32_t ambientFull = 0;
    int32_t transparentPass = 0;
    int32_t material = -1;
    std::vector<float> radiusByIndex;
    std::vector<float> radiusByTime;
    std::vector<float> meshRadiusByIndex;
    std::vector<float> meshRadiusByTime;
    MeshSequence meshes;
    MatrixTrack matrices;
    FrameList children;
    std::string name;
    bool hasName = false;
    int32_t id = 0;
    SceneFrame* parent = nullptr;
    float minRadius = 0.0f;
    float maxRadius = 0.0f;
    int32_t tag = 0;
    int32_t nmFlag = 0;
    int32_t boundsGiven = 0;

    static int32_t nextId;
    static int32_t nextUnnamed;
};
