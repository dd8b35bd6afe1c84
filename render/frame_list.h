#pragma once
// The owning list of scene nodes: the children of a node, and the roots of the loaded scenes.
// It forwards every node operation to its entries in list order. A list can keep a second array,
// the positions of its entries in name order, for lookups by name (the loader's root list).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"

namespace gfx {
class Device;
}
class SceneFrame;
struct SlideBox;

class FrameList {
public:
    FrameList();
    virtual ~FrameList();
    FrameList(const FrameList&) = delete;
    FrameList& operator=(const FrameList&) = delete;

    // ---- Forwarding to every entry (the results of the entries are ignored) -------------------
    virtual int32_t BindMaterialTextures();
    virtual int32_t InitDeviceObjects();
    virtual int32_t InvalidateDeviceObjects();
    virtual int32_t RestoreDeviceObjects();
    virtual int32_t RenderFaded(int32_t reserved, gfx::Device* device, const Matrix4* parent, float factor,
                                int32_t pass, int32_t twoSided);
    virtual int32_t Render(int32_t reserved, gfx::Device* device, const Matrix4* parent, int32_t pass,
                           int32_t twoSided);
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
    // Deletes every entry.
    virtual int32_t Clear();
    virtual int32_t SlideAgainstBoxes(const Vector3* start, const Vector3* end, float margin, const Matrix4* parent,
                                      float t, Vector3* out, std::vector<SlideBox>* boxes);
    // 1 when any entry reports a hit (every entry is asked).
    virtual int32_t IntersectRayBounds(const Vector3* origin, const Vector3* direction, const Matrix4* parent,
                                       float t, float* best);

    // ---- Entries ------------------------------------------------------------------------------
    // Takes ownership; returns the list index, -1 for null.
    int32_t Add(std::unique_ptr<SceneFrame> node);
    SceneFrame* GetAt(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(nodes.size()); }
    // List index of the entry with exactly this name (this list only), -1 when none.
    int32_t FindIndexByName(const char* name) const;
    // Turning the name order on (or off) sorts once.
    void SetSorted(int32_t flag);
    int32_t IsSorted() const { return sorted; }
    const std::vector<int32_t>& GetSortedIndex() const { return sortedIndex; }
    // Puts the entries (or, with the name order kept, the sorted index) in name order and sorts
    // the whole tree below.
    void SortByName();

    // ---- Subtree searches (first match in list order) -----------------------------------------
    SceneFrame* FindByName(const char* name) const;
    SceneFrame* FindByNamePart(const char* text) const;
    SceneFrame* FindById(int32_t id) const;
    int32_t FindNamedPositionAtTime(const char* name, float t, const Matrix4* parent, Vector3* out) const;
    int32_t FindNamedPositionAtIndex(const char* name, int32_t index, const Matrix4* parent, Vector3* out) const;
    int32_t FindWorldMatrixAtTime(int32_t id, float t, const Matrix4* parent, Matrix4* out) const;
    int32_t FindWorldMatrixAtIndex(int32_t id, int32_t index, const Matrix4* parent, Matrix4* out) const;
    int32_t FindPositionAtTime(int32_t id, float t, const Matrix4* parent, Vector3* out) const;
    int32_t FindPositionAtIndex(int32_t id, int32_t index, const Matrix4* parent, Vector3* out) const;

    // ---- Maxima over the entries (0 for an empty list) ----------------------------------------
    int32_t GetMaxAnimationLength() const;
    float GetMaxRadiusAtIndex(int32_t index, const Matrix4* parent) const;
    float GetMaxRadiusAtTime(float t, const Matrix4* parent) const;

    // ---- Tree-wide setters --------------------------------------------------------------------
    int32_t ComputeBounds();
    int32_t SetVertexColour(uint8_t r, uint8_t g, uint8_t b, float alpha);
    int32_t SetNmFlagTree(int32_t value);
    int32_t SetPrimitiveKindTree(int32_t kind);
    int32_t SetCFlagTree(int32_t value);
    int32_t SetTagTree(int32_t value);
    int32_t BlendMaterialColourAtTime(float t, float factor, float r, float g, float b);
    int32_t BlendMaterialColourAtIndex(int32_t index, float factor, float r, float g, float b);
    int32_t ResetMaterialColour();

    // Iteration in list order.
    auto begin() const { return nodes.begin(); }
    auto end() const { return nodes.end(); }

private:
    enum class ProbeResult { Found, Greater, Less, NoName };
    // The shared bisection over the name order.
    ProbeResult Probe(const char* key, int32_t* position) const;
    void BubbleSort(std::vector<int32_t>& order) const;

    std::vector<std::unique_ptr<SceneFrame>> nodes;
    int32_t sorted = 0;
    std::vector<int32_t> sortedIndex;
};
