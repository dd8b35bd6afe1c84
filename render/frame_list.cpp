/*
 * Keeps owned scene nodes in insertion order and, while the sorted flag is set, a sortedIndex of
 * node positions in name order for binary lookup. Most methods forward one call to every node and
 * return kStatusOk whatever the nodes report; the Find searches stop at the first node reporting a
 * match, and the maxima fold the nodes' subtree values. Add keeps sortedIndex ordered as nodes
 * arrive, Probe is the binary search behind Add and FindIndexByName, and SortByName rebuilds the
 * order, as sortedIndex when sorted or by moving the nodes themselves when not, before each node
 * sorts its children.
 */
#include "render/frame_list.h"

#include <algorithm>
#include <cstring>

#include "core/status.h"
#include "render/scene_frame.h"

namespace {

// Null and a zero-length string both count as no name.
bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

bool HasName(const SceneFrame* node) { return node != nullptr && !Empty(node->GetName()); }

}  // namespace

FrameList::FrameList() = default;

FrameList::~FrameList() { FrameList::Clear(); }

// ---- Forwarding -------------------------------------------------------------------------------

int32_t FrameList::BindMaterialTextures() {
    // Node statuses are ignored here and in the other forwarding methods; the list reports
    // kStatusOk.
    for (auto& node : nodes) node->BindMaterialTextures();
    return kStatusOk;
}

int32_t FrameList::InitDeviceObjects() {
    for (auto& node : nodes) node->InitDeviceObjects();
    return kStatusOk;
}

int32_t FrameList::InvalidateDeviceObjects() {
    for (auto& node : nodes) node->InvalidateDeviceObjects();
    return kStatusOk;
}

int32_t FrameList::RestoreDeviceObjects() {
    for (auto& node : nodes) node->RestoreDeviceObjects();
    return kStatusOk;
}

int32_t FrameList::RenderFaded(int32_t reserved, gfx::Device* device, const Matrix4* parent, float factor,
                               int32_t pass, int32_t twoSided) {
    // The untimed overloads are the timed ones at time 0.
    return RenderAtTimeFaded(0.0f, reserved, device, parent, factor, pass, twoSided);
}

int32_t FrameList::Render(int32_t reserved, gfx::Device* device, const Matrix4* parent, int32_t pass,
                          int32_t twoSided) {
    return RenderAtTime(0.0f, reserved, device, parent, pass, twoSided);
}

int32_t FrameList::RenderAtTimeFaded(float t, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                     float factor, int32_t pass, int32_t twoSided) {
    for (auto& node : nodes) node->RenderAtTimeFaded(t, reserved, device, parent, factor, pass, twoSided);
    return kStatusOk;
}

int32_t FrameList::RenderAtIndexFaded(int32_t index, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                      float factor, int32_t pass, int32_t twoSided) {
    for (auto& node : nodes) node->RenderAtIndexFaded(index, reserved, device, parent, factor, pass, twoSided);
    return kStatusOk;
}

int32_t FrameList::RenderAtTime(float t, int32_t reserved, gfx::Device* device, const Matrix4* parent, int32_t pass,
                                int32_t twoSided) {
    for (auto& node : nodes) node->RenderAtTime(t, reserved, device, parent, pass, twoSided);
    return kStatusOk;
}

int32_t FrameList::RenderAtIndex(int32_t index, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                 int32_t pass, int32_t twoSided) {
    for (auto& node : nodes) node->RenderAtIndex(index, reserved, device, parent, pass, twoSided);
    return kStatusOk;
}

int32_t FrameList::UpdateTransforms(int32_t a, int32_t b, const Matrix4* parent) {
    return UpdateTransformsAtTime(0.0f, a, b, parent);
}

int32_t FrameList::UpdateTransformsAtTime(float t, int32_t a, int32_t b, const Matrix4* parent) {
    for (auto& node : nodes) node->UpdateTransformsAtTime(t, a, b, parent);
    return kStatusOk;
}

int32_t FrameList::UpdateTransformsAtIndex(int32_t index, int32_t a, int32_t b, const Matrix4* parent) {
    for (auto& node : nodes) node->UpdateTransformsAtIndex(index, a, b, parent);
    return kStatusOk;
}

int32_t FrameList::Clear() {
    // Drops the owned nodes and the index; the sorted flag stays as it was.
    nodes.clear();
    sortedIndex.clear();
    return kStatusOk;
}

int32_t FrameList::SlideAgainstBoxes(const Vector3* start, const Vector3* end, float margin, const Matrix4* parent,
                                     float t, Vector3* out, std::vector<SlideBox>* boxes) {
    // Every node receives the same out and boxes pointers, in list order.
    for (auto& node : nodes) node->SlideAgainstBoxes(start, end, margin, parent, t, out, boxes);
    return kStatusOk;
}

int32_t FrameList::IntersectRayBounds(const Vector3* origin, const Vector3* direction, const Matrix4* parent,
                                      float t, float* best) {
    int32_t hit = 0;
    // No early exit: every node is tested and may update the shared *best; the result is 1 if any
    // node hit.
    for (auto& node : nodes) {
        if (node->IntersectRayBounds(origin, direction, parent, t, best) != 0) hit = 1;
    }
    return hit;
}

// ---- Entries ----------------------------------------------------------------------------------

SceneFrame* FrameList::GetAt(int32_t index) const {
    // Out-of-range indices, negative ones included, give null.
    if (index < 0 || index >= GetCount()) return nullptr;
    return nodes[static_cast<size_t>(index)].get();
}

// Binary search of sortedIndex for key; callers make sure sortedIndex is not empty, since the
// first slot is read before any check. Found sets position to the matching slot, NoName stops at
// the first unnamed entry met, and otherwise position is the last slot probed and the result says
// whether key sorts after (Greater) or before (Less) it.
FrameList::ProbeResult FrameList::Probe(const char* key, int32_t* position) const {
    const auto n = static_cast<int32_t>(sortedIndex.size());
    int32_t lo = 0;
    int32_t hi = n - 1;
    int32_t mid = hi / 2;
    ProbeResult last = ProbeResult::Less;
    // The probe moves every step or stops; the bound only guards against a list changed meanwhile.
    for (int32_t guard = 0; guard < 64 + n; ++guard) {
        const SceneFrame* node = GetAt(sortedIndex[static_cast<size_t>(mid)]);
        if (!HasName(node)) {
            *position = mid;
            return ProbeResult::NoName;
        }
        const int cmp = std::strcmp(key, node->GetName());
        if (cmp == 0) {
            *position = mid;
            return ProbeResult::Found;
        }
        const int32_t previous = mid;
        if (cmp > 0) {
            last = ProbeResult::Greater;
            lo = mid;
            // Once at most two slots remain, lo jumps to hi so the next probe takes the upper slot
            // instead of repeating mid; with lo 0, hi 1, mid 0 and key greater, lo becomes 1 and
            // mid 1.
            if (hi - lo < 2) lo = hi;
        } else {
            last = ProbeResult::Less;
            hi = mid;
            // Mirror case: hi drops to lo, so the lower slot is probed next, or the search ends if
            // it was just probed.
            if (hi - lo < 2) hi = lo;
        }
        mid = (lo + hi) / 2;
        *position = previous;
        // mid repeating the slot just probed means nothing is left between lo and hi. Example:
        // names b, d, f and key e probe d (Greater, lo 1 becomes 2), then f (Less); mid stays 2,
        // returning Less at slot 2.
        if (mid == previous || mid < 0 || mid >= n) return last;
    }
    return last;
}

// A null node is rejected with -1 and not stored; otherwise it is appended to nodes and its
// position k returned, and only sortedIndex is ordered.
int32_t FrameList::Add(std::unique_ptr<SceneFrame> node) {
    if (!node) return -1;
    const SceneFrame* added = node.get();
    nodes.push_back(std::move(node));
    const int32_t k = GetCount() - 1;
    // Unsorted mode leaves sortedIndex untouched; SetSorted rebuilds it when sorting is switched
    // on.
    if (sorted == 0) return k;
    if (sortedIndex.empty()) {
        sortedIndex.push_back(k);
        return k;
    }
    // Unnamed nodes go to the end of the index.
    if (!HasName(added)) {
        sortedIndex.push_back(k);
        return k;
    }
    int32_t position = 0;
    switch (Probe(added->GetName(), &position)) {
        // An equal name is inserted before the existing slot, so duplicates are kept; Less also
        // inserts before the probed slot, so adding e to b, d, f lands at slot 2.
        case ProbeResult::Found:
        case ProbeResult::Less:
            sortedIndex.insert(sortedIndex.begin() + position, k);
            break;
        case ProbeResult::Greater:
            sortedIndex.insert(sortedIndex.begin() + position + 1, k);
            break;
        // The probe stopped at an unnamed entry, so the new node is appended instead.
        case ProbeResult::NoName:
            sortedIndex.push_back(k);
            break;
    }
    return k;
}

// Returns the node position, not the index slot. Unsorted mode scans for the first equal name;
// sorted mode maps the probed slot through sortedIndex, so with duplicate names whichever the
// probe reaches is returned.
int32_t FrameList::FindIndexByName(const char* name) const {
    if (Empty(name)) return -1;
    if (sorted == 0) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            const char* entryName = nodes[i]->GetName();
            if (entryName != nullptr && std::strcmp(entryName, name) == 0) return static_cast<int32_t>(i);
        }
        return -1;
    }
    if (sortedIndex.empty()) return -1;
    int32_t position = 0;
    if (Probe(name, &position) != ProbeResult::Found) return -1;
    return sortedIndex[static_cast<size_t>(position)];
}

void FrameList::SetSorted(int32_t flag) {
    if (flag == sorted) return;
    // The flag is stored first because SortByName reads it: switching on builds sortedIndex,
    // switching off reorders the nodes themselves by name.
    sorted = flag;
    SortByName();
}

// Sorts node positions by name. Unnamed entries never move and named ones cannot swap across them,
// so each run of named entries is sorted on its own: c, unnamed, b, a becomes c, unnamed, a, b.
void FrameList::BubbleSort(std::vector<int32_t>& order) const {
    auto nameOf = [this](int32_t i) { return nodes[static_cast<size_t>(i)]->GetName(); };
    const size_t n = order.size();
    bool allNamed = true;
    for (int32_t i : order) allNamed = allNamed && HasName(GetAt(i));
    if (allNamed) {
        // With every name present the passes below amount to a stable sort by name.
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return std::strcmp(nameOf(a), nameOf(b)) < 0; });
        return;
    }
    for (size_t pass = 0; pass + 1 < n; ++pass) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < n; ++i) {
            const SceneFrame* first = GetAt(order[i]);
            const SceneFrame* second = GetAt(order[i + 1]);
            if (!HasName(first) || !HasName(second)) continue;
            if (std::strcmp(first->GetName(), second->GetName()) > 0) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
        }
        // A pass without swaps means the order is final; at most n - 1 passes run.
        if (!swapped) break;
    }
}

void FrameList::SortByName() {
    std::vector<int32_t> order(nodes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    // order starts as the identity, so with zero or one node it is used as is.
    if (order.size() > 1) BubbleSort(order);
    if (sorted != 0) {
        sortedIndex = std::move(order);
    } else if (nodes.size() > 1) {
        std::vector<std::unique_ptr<SceneFrame>> reordered;
        reordered.reserve(nodes.size());
        for (int32_t i : order) reordered.push_back(std::move(nodes[static_cast<size_t>(i)]));
        nodes = std::move(reordered);
    }
    // Each node then sorts its own children.
    for (auto& node : nodes) node->SortChildren();
}

// ---- Subtree searches -------------------------------------------------------------------------

SceneFrame* FrameList::FindByName(const char* name) const {
    // Nodes search in list order and the first non-null result wins; an empty name returns null
    // without searching.
    if (Empty(name)) return nullptr;
    for (const auto& node : nodes) {
        if (SceneFrame* found = node->FindByName(name)) return found;
    }
    return nullptr;
}

SceneFrame* FrameList::FindByNamePart(const char* text) const {
    if (Empty(text)) return nullptr;
    for (const auto& node : nodes) {
        if (SceneFrame* found = node->FindByNamePart(text)) return found;
    }
    return nullptr;
}

SceneFrame* FrameList::FindById(int32_t id) const {
    if (id < 0) return nullptr;
    for (const auto& node : nodes) {
        if (SceneFrame* found = node->FindById(id)) return found;
    }
    return nullptr;
}

int32_t FrameList::FindNamedPositionAtTime(const char* name, float t, const Matrix4* parent, Vector3* out) const {
    if (Empty(name) || out == nullptr) return 0;
    for (const auto& node : nodes) {
        // Stops at the first node reporting a match; 0 when none does or when name or out is
        // missing.
        if (node->FindNamedPositionAtTime(name, t, parent, out) != 0) return 1;
    }
    return 0;
}

int32_t FrameList::FindNamedPositionAtIndex(const char* name, int32_t index, const Matrix4* parent,
                                            Vector3* out) const {
    if (Empty(name) || out == nullptr) return 0;
    for (const auto& node : nodes) {
        if (node->FindNamedPositionAtIndex(name, index, parent, out) != 0) return 1;
    }
    return 0;
}

int32_t FrameList::FindWorldMatrixAtTime(int32_t id, float t, const Matrix4* parent, Matrix4* out) const {
    // Unlike FindById, any id is passed on; only a null out is rejected.
    if (out == nullptr) return 0;
    for (const auto& node : nodes) {
        if (node->FindWorldMatrixAtTime(id, t, parent, out) != 0) return 1;
    }
    return 0;
}

int32_t FrameList::FindWorldMatrixAtIndex(int32_t id, int32_t index, const Matrix4* parent, Matrix4* out) const {
    if (out == nullptr) return 0;
    for (const auto& node : nodes) {
        if (node->FindWorldMatrixAtIndex(id, index, parent, out) != 0) return 1;
    }
    return 0;
}

int32_t FrameList::FindPositionAtTime(int32_t id, float t, const Matrix4* parent, Vector3* out) const {
    if (out == nullptr) return 0;
    for (const auto& node : nodes) {
        if (node->FindPositionAtTime(id, t, parent, out) != 0) return 1;
    }
    return 0;
}

int32_t FrameList::FindPositionAtIndex(int32_t id, int32_t index, const Matrix4* parent, Vector3* out) const {
    if (out == nullptr) return 0;
    for (const auto& node : nodes) {
        if (node->FindPositionAtIndex(id, index, parent, out) != 0) return 1;
    }
    return 0;
}

// ---- Maxima -----------------------------------------------------------------------------------

int32_t FrameList::GetMaxAnimationLength() const {
    int32_t longest = 0;
    for (const auto& node : nodes) longest = std::max(longest, node->GetSubtreeAnimationLength());
    return longest;
}

float FrameList::GetMaxRadiusAtIndex(int32_t index, const Matrix4* parent) const {
    float largest = 0.0f;
    for (const auto& node : nodes) {
        const float r = node->GetSubtreeRadiusAtIndex(index, parent);
        // Starting at 0 with a strict greater test means negative and NaN radii never win; an
        // empty list gives 0.
        if (r > largest) largest = r;
    }
    return largest;
}

float FrameList::GetMaxRadiusAtTime(float t, const Matrix4* parent) const {
    float largest = 0.0f;
    for (const auto& node : nodes) {
        const float r = node->GetSubtreeRadiusAtTime(t, parent);
        if (r > largest) largest = r;
    }
    return largest;
}

// ---- Tree-wide setters ------------------------------------------------------------------------

int32_t FrameList::ComputeBounds() {
    for (auto& node : nodes) node->ComputeBounds();
    return kStatusOk;
}

int32_t FrameList::SetVertexColour(uint8_t r, uint8_t g, uint8_t b, float alpha) {
    // Each tree-wide setter forwards its arguments unchanged to every node and ignores their
    // status.
    for (auto& node : nodes) node->SetVertexColour(r, g, b, alpha);
    return kStatusOk;
}

int32_t FrameList::SetNmFlagTree(int32_t value) {
    for (auto& node : nodes) node->SetNmFlagTree(value);
    return kStatusOk;
}

int32_t FrameList::SetPrimitiveKindTree(int32_t kind) {
    for (auto& node : nodes) node->SetPrimitiveKindTree(kind);
    return kStatusOk;
}

int32_t FrameList::SetCFlagTree(int32_t value) {
    for (auto& node : nodes) node->SetCFlagTree(value);
    return kStatusOk;
}

int32_t FrameList::SetTagTree(int32_t value) {
    for (auto& node : nodes) node->SetTagTree(value);
    return kStatusOk;
}

int32_t FrameList::BlendMaterialColourAtTime(float t, float factor, float r, float g, float b) {
    for (auto& node : nodes) node->BlendMaterialColourAtTime(t, factor, r, g, b);
    return kStatusOk;
}

int32_t FrameList::BlendMaterialColourAtIndex(int32_t index, float factor, float r, float g, float b) {
    for (auto& node : nodes) node->BlendMaterialColourAtIndex(index, factor, r, g, b);
    return kStatusOk;
}

int32_t FrameList::ResetMaterialColour() {
    for (auto& node : nodes) node->ResetMaterialColour();
    return kStatusOk;
}
