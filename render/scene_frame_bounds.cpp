// Bounds and picking of the scene nodes: per-frame bounding radii, world boxes, the picking ray
// test and sliding a point against the boxes of a subtree.
#include <cmath>

#include "core/application.h"
#include "core/status.h"
#include "render/scene_frame.h"

namespace {

// Runs the point through Vec3Transform and keeps x, y and z of the four-component result. The w
// component is dropped, not divided by, so the mapping is affine in p.
Vector3 TransformXyz(const Vector3& p, const Matrix4& m) {
    Vector4 v;
    Vec3Transform(&v, &p, &m);
    return Vector3(v.x, v.y, v.z);
}

// An empty list gives 0. Otherwise the index goes through ClampFrameIndex with the list length
// before the lookup.
float RadiusAt(const std::vector<float>& list, int32_t index) {
    if (list.empty()) return 0.0f;
    return list[static_cast<size_t>(ClampFrameIndex(index, static_cast<int32_t>(list.size())))];
}

// Works like RadiusAt, but FrameIndexAtTime picks the entry from the time t and the list length.
// An empty list gives 0.
float RadiusAtTime(const std::vector<float>& list, float t) {
    if (list.empty()) return 0.0f;
    return list[static_cast<size_t>(FrameIndexAtTime(static_cast<int32_t>(list.size()), t))];
}

// The radius about the node's origin of a sphere holding the mesh box, in the node's own frame;
// 0 without a mesh. The stored radii are measured after the node's matrix, in its parent's frame.
float LocalBoxRadius(const BoundingBox* box) {
    if (box == nullptr) return 0.0f;
    float largest = 0.0f;
    // Corners are compared by squared length and the root is taken once at the end. Corners (1, 2,
    // 2) and (0, 0, 1) give squares 9 and 1, so the radius is 3.
    for (const Vector3& corner : box->corners) largest = std::fmax(largest, DotProduct(corner, corner));
    return std::sqrt(largest);
}

}  // namespace

// Stores one frame's radii read from the file: a and c join the by-index and by-time subtree
// lists, and b and d join the mesh lists. Setting boundsGiven makes ComputeBounds keep these
// lists, and makes the subtree radius getters return them instead of working them out.
void SceneFrame::AddBounds(float a, float b, float c, float d) {
    boundsGiven = 1;
    radiusByIndex.push_back(a);
    meshRadiusByIndex.push_back(b);
    radiusByTime.push_back(c);
    meshRadiusByTime.push_back(d);
    // Only the larger of the by-index and by-time radii feeds the range. A negative minRadius
    // counts as no value yet.
    const float v = a > c ? a : c;
    if (minRadius < 0.0f || minRadius > v) minRadius = v;
    if (maxRadius < v) maxRadius = v;
}

// Without given bounds, this rebuilds the four radius lists with one entry per frame of the
// subtree's animation length. Each entry is the larger of the mesh radius and the children's
// largest radius under this node's own matrix, and the smallest and largest entries are tracked.
// Mesh bounds are computed per index in both cases.
void SceneFrame::ComputeBounds() {
    const int32_t n = GetSubtreeAnimationLength();
    if (boundsGiven != 0) {
        for (int32_t i = 0; i < n; ++i) meshes.ComputeBoundsAtIndex(i);
    } else {
        radiusByIndex.clear();
        radiusByTime.clear();
        meshRadiusByIndex.clear();
        meshRadiusByTime.clear();
        // A negative length reserves nothing, and the loop below then does not run.
        const auto frames = static_cast<size_t>(n > 0 ? n : 0);
        for (std::vector<float>* list : {&radiusByIndex, &radiusByTime, &meshRadiusByIndex, &meshRadiusByTime}) {
            list->reserve(frames);
        }
        // minRadius starts negative so that the first frame sets it.
        minRadius = -1.0f;
        maxRadius = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            // Maps frame i to a time from 0 to 1 across the frames: with n = 5, frame 2 gives s =
            // 0.5. A single frame uses s = 0.
            const float s = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            meshes.ComputeBoundsAtIndex(i);

            const Matrix4* local = matrices.GetAtIndex(i);
            float m = meshes.GetRadiusAtIndex(i, local);
            float c = children.GetMaxRadiusAtIndex(i, local);
            float v = c >= m ? c : m;
            radiusByIndex.push_back(v);
            meshRadiusByIndex.push_back(m);
            if (minRadius < 0.0f || v < minRadius) minRadius = v;
            if (v > maxRadius) maxRadius = v;

            local = matrices.GetAtTime(s);
            m = meshes.GetRadiusAtTime(s, local);
            c = children.GetMaxRadiusAtTime(s, local);
            v = c >= m ? c : m;
            radiusByTime.push_back(v);
            meshRadiusByTime.push_back(m);
            // minRadius was already set from this frame's by-index value, so no unset check is
            // needed here.
            if (v < minRadius) minRadius = v;
            if (v > maxRadius) maxRadius = v;
        }
    }
    // Each child's own bounds are computed after this node's lists are done.
    children.ComputeBounds();
}

float SceneFrame::GetBoundingRadiusAtIndex(int32_t index) const { return RadiusAt(radiusByIndex, index); }
float SceneFrame::GetBoundingRadiusAtTime(float t) const { return RadiusAtTime(radiusByTime, t); }
float SceneFrame::GetMeshRadiusAtIndex(int32_t index) const { return RadiusAt(meshRadiusByIndex, index); }
float SceneFrame::GetMeshRadiusAtTime(float t) const { return RadiusAtTime(meshRadiusByTime, t); }

// With given bounds the stored list answers. Otherwise the radius is worked out now under w, which
// is this frame's matrix times parentMatrix, or the frame's matrix alone when parentMatrix is
// null. The result is the larger of the mesh radius and the children's largest.
float SceneFrame::GetSubtreeRadiusAtIndex(int32_t index, const Matrix4* parentMatrix) const {
    if (boundsGiven != 0) return RadiusAt(radiusByIndex, index);
    // Copying first leaves w as the local matrix when there is no parent matrix to multiply in.
    Matrix4 w = *matrices.GetAtIndex(index);
    if (parentMatrix != nullptr) MatrixMultiply(&w, matrices.GetAtIndex(index), parentMatrix);
    const float m = meshes.GetRadiusAtIndex(index, &w);
    const float c = children.GetMaxRadiusAtIndex(index, &w);
    return c > m ? c : m;
}

// Same steps as GetSubtreeRadiusAtIndex, with the matrix and radii chosen by time t.
float SceneFrame::GetSubtreeRadiusAtTime(float t, const Matrix4* parentMatrix) const {
    if (boundsGiven != 0) return RadiusAtTime(radiusByTime, t);
    Matrix4 w = *matrices.GetAtTime(t);
    if (parentMatrix != nullptr) MatrixMultiply(&w, matrices.GetAtTime(t), parentMatrix);
    const float m = meshes.GetRadiusAtTime(t, &w);
    const float c = children.GetMaxRadiusAtTime(t, &w);
    return c > m ? c : m;
}

// Gathers this node's mesh box and every child's box at time t in this node's frame. It then maps
// all the corners once through the local matrix times parentMatrix. A null out gives null.
BoundingBox* SceneFrame::GetWorldBoundingBoxAtTime(BoundingBox* out, float t, const Matrix4* parentMatrix) const {
    if (out == nullptr) return nullptr;
    Matrix4 w = *matrices.GetAtTime(t);
    if (parentMatrix != nullptr) MatrixMultiply(&w, matrices.GetAtTime(t), parentMatrix);
    BoundingBox box;
    if (const BoundingBox* own = meshes.GetBoundsAtTime(t)) box = *own;
    for (const auto& child : children) {
        BoundingBox childBox;
        // Children get no parent matrix, so their corners come back in this node's frame rather
        // than the outer one. The single transform below then takes own and child corners the rest
        // of the way together.
        child->GetWorldBoundingBoxAtTime(&childBox, t, nullptr);
        box.MergeCorners(childBox.corners);
    }
    // Corners are transformed one by one, so the eight results need not form an axis-aligned box.
    for (Vector3& corner : box.corners) corner = TransformXyz(corner, w);
    *out = box;
    return out;
}

// Maps the eight corners of this node's own mesh box, without the children, through matrix into
// out. If out, the mesh box or matrix is null, out comes back untouched.
BoundingBox* SceneFrame::GetTransformedBoxAtIndex(BoundingBox* out, int32_t index, const Matrix4* matrix) const {
    const BoundingBox* own = meshes.GetBoundsAtIndex(index);
    if (out == nullptr || own == nullptr || matrix == nullptr) return out;
    for (int i = 0; i < 8; ++i) out->corners[i] = TransformXyz(own->corners[i], *matrix);
    return out;
}

// Same as GetTransformedBoxAtIndex, with the mesh box chosen by time t.
BoundingBox* SceneFrame::GetTransformedBoxAtTime(BoundingBox* out, float t, const Matrix4* matrix) const {
    const BoundingBox* own = meshes.GetBoundsAtTime(t);
    if (out == nullptr || own == nullptr || matrix == nullptr) return out;
    for (int i = 0; i < 8; ++i) out->corners[i] = TransformXyz(own->corners[i], *matrix);
    return out;
}

// The pointer leads to the corner array of the mesh sequence's box for this frame, not to a copy.
// It is null when there is no mesh box.
const Vector3* SceneFrame::GetMeshBoxAtIndex(int32_t index) const {
    const BoundingBox* box = meshes.GetBoundsAtIndex(index);
    return box != nullptr ? box->corners : nullptr;
}

const Vector3* SceneFrame::GetMeshBoxAtTime(float t) const {
    const BoundingBox* box = meshes.GetBoundsAtTime(t);
    return box != nullptr ? box->corners : nullptr;
}

// Tests a world ray against this node's meshes at time t, skipping the mesh test when the ray
// misses a sphere around the mesh box. It then tests the children under this node's world matrix.
// When given, best holds the nearest hit parameter so far, with a negative value meaning none.
// Returns 1 if this node's meshes or any child report a hit.
int32_t SceneFrame::IntersectRayBounds(const Vector3* origin, const Vector3* direction, const Matrix4* parentMatrix,
                                       float t, float* best) {
    if (origin == nullptr || direction == nullptr || parentMatrix == nullptr) return 0;
    int32_t result = 0;
    Matrix4 w;
    MatrixMultiply(&w, matrices.GetAtTime(t), parentMatrix);
    Matrix4 inverse;
    // Without an inverse the ray cannot be taken into this node's frame: its own test is left
    // out, and the children decide for themselves.
    if (MatrixInverse(&inverse, nullptr, &w) != nullptr) {
        const Vector3 o = TransformXyz(*origin, inverse);
        // d is the image of direction under the same affine map, so o + s*d maps back to origin +
        // s*direction. The parameter s therefore means the same in every node's frame as in *best.
        const Vector3 d = TransformXyz(*origin + *direction, inverse) - o;
        // The ray is in the node's frame here, so the sphere must be too.
        const float r = LocalBoxRadius(meshes.GetBoundsAtTime(t));
        // Solves |o + s*d|² = r² for s. Example: o = (0, 0, -5), d = (0, 0, 1) and r = 1 give a =
        // 1, b = -10, c = 24 and discriminant 4, so s1 = 4 and s2 = 6.
        const float a = DotProduct(d, d);
        const float b = 2.0f * DotProduct(o, d);
        const float c = DotProduct(o, o) - r * r;
        const float discriminant = b * b - 4.0f * a * c;
        if (!(discriminant < 0.0f)) {
            const float root = std::sqrt(discriminant);
            const float s1 = (-b - root) / (2.0f * a);
            const float s2 = (-b + root) / (2.0f * a);
            const float smin = s1 < s2 ? s1 : s2;
            const float smax = s1 < s2 ? s2 : s1;
            // The meshes are tested in three cases: no best is kept and the sphere is not wholly
            // behind the origin, best holds no hit yet, or the sphere starts nearer than the best
            // hit.
            const bool test = (best == nullptr && smax >= 0.0f) || (best != nullptr && *best < 0.0f) ||
                              (best != nullptr && smax >= 0.0f && smin < *best);
            if (test) result = meshes.IntersectRayAtTime(&o, &d, t, best);
        }
    }
    // Children are tested even when this node's sphere is missed, because that sphere holds only
    // this node's mesh box, not the subtree.
    if (children.IntersectRayBounds(origin, direction, &w, t, best) != 0) result = 1;
    return result;
}

// ---- Sliding against boxes --------------------------------------------------------------------

int32_t SceneFrame::SlideAgainstBoxes(const Vector3* start, const Vector3* end, float margin,
                                      const Matrix4* parentMatrix, float t, Vector3* out,
                                      std::vector<SlideBox>* boxes) {
    // With boxes given, this appends this node's world box grown by margin, recurses and returns
    // 0. Otherwise it moves a point from start toward end, stopping at and sliding along the boxes
    // gathered from the children; this node's own box is not among them. out receives the final
    // point, and 1 is returned, only when a box was met.
    Matrix4 w = *matrices.GetAtTime(t);
    if (parentMatrix != nullptr) MatrixMultiply(&w, matrices.GetAtTime(t), parentMatrix);
    if (boxes != nullptr) {
        // Collect this node's box (world space, grown by the margin) and those below.
        if (const BoundingBox* own = meshes.GetBoundsAtTime(t)) {
            Vector3 corners[8];
            for (int i = 0; i < 8; ++i) corners[i] = TransformXyz(own->corners[i], w);
            // The world box is the axis-aligned hull of the eight transformed corners.
            Vector3 lo = corners[0];
            Vector3 hi = corners[0];
            for (const Vector3& p : corners) {
                lo = Vector3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
                hi = Vector3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
            }
            SlideBox slide;
            slide.box.SetMinMax(lo - Vector3(margin, margin, margin), hi + Vector3(margin, margin, margin));
            // Normals point out of the box: faces 0 and 1 are the low and high x sides, 2 and 3
            // the y sides, and 4 and 5 the z sides. The slide loop picks each face's plane by this
            // order.
            slide.normals[0] = Vector3(-1, 0, 0);
            slide.normals[1] = Vector3(1, 0, 0);
            slide.normals[2] = Vector3(0, -1, 0);
            slide.normals[3] = Vector3(0, 1, 0);
            slide.normals[4] = Vector3(0, 0, -1);
            slide.normals[5] = Vector3(0, 0, 1);
            boxes->push_back(slide);
        }
        children.SlideAgainstBoxes(start, end, margin, &w, t, out, boxes);
        return 0;
    }
    if (start == nullptr || end == nullptr) return 0;

    std::vector<SlideBox> collected;
    collected.reserve(20);
    children.SlideAgainstBoxes(start, end, margin, &w, t, out, &collected);

    Vector3 position = *start;
    Vector3 move = *end - *start;
    const float firstLength = move.Length();
    bool met = false;
    // At most 16 contacts are handled, and the walk stops once the remaining move is under a tenth
    // of the first length; whatever is left then is not applied. A zero-length move never enters
    // the loop and returns 0.
    for (int step = 0; step < 16 && firstLength > 0.0f && move.Length() >= firstLength / 10.0f; ++step) {
        // A value of nearest above 1 means no face is met within the move.
        float nearest = 2.0f;
        Vector3 normal;
        for (const SlideBox& slide : collected) {
            const Vector3& lo = slide.box.Min();
            const Vector3& hi = slide.box.Max();
            for (int f = 0; f < 6; ++f) {
                const Vector3& n = slide.normals[f];
                // Only faces whose outward normal opposes the move can be entered.
                if (!(DotProduct(n, move) < -0.00001f)) continue;
                const int axis = f / 2;
                const float plane = (f % 2 == 0) ? (axis == 0 ? lo.x : axis == 1 ? lo.y : lo.z)
                                                 : (axis == 0 ? hi.x : axis == 1 ? hi.y : hi.z);
                const float from = axis == 0 ? position.x : axis == 1 ? position.y : position.z;
                const float along = axis == 0 ? move.x : axis == 1 ? move.y : move.z;
                // s is the fraction of the move that reaches this face's plane.
                const float s = (plane - from) / along;
                if (!(s >= 0.0f && s <= 1.0f) || !(s < nearest)) continue;
                const Vector3 q = position + move * s;
                // The crossing point must lie within the face, which is tested on the two other
                // axes.
                const bool inside = (axis == 0 || (q.x >= lo.x && q.x <= hi.x)) &&
                                    (axis == 1 || (q.y >= lo.y && q.y <= hi.y)) &&
                                    (axis == 2 || (q.z >= lo.z && q.z <= hi.z));
                if (!inside) continue;
                nearest = s;
                normal = n;
            }
        }
        // No face was met, so the rest of the move is applied in full.
        if (nearest > 1.0f) {
            position += move;
            move = Vector3();
            break;
        }
        met = true;
        // Moves to the contact and keeps only the part of the rest that runs along the face.
        // Example: from (0, 0, 0) with move (2, 0, 2) against the low-x face at x = 1, s is 0.5
        // and the point reaches (1, 0, 1). The rest, (1, 0, 1), loses its x part and leaves (0, 0,
        // 1).
        position += move * nearest;
        Vector3 rest = move * (1.0f - nearest);
        rest -= normal * DotProduct(normal, rest);
        move = rest;
    }
    if (met && out != nullptr) *out = position;
    return met ? 1 : 0;
}
