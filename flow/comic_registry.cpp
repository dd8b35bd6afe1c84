// Editing of comics (the object tree, the keys, hit tests) and the registry of comics by name.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "flow/comic.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"

namespace {

template <typename Key>
int32_t AddTrackKey(std::vector<std::unique_ptr<Key>>& track, float t) {
    // The test is written as a negation so that a NaN time is rejected along with negative times.
    if (!(t >= 0.0f)) return -1;
    // The scan stops at the first key not earlier than t, so on a sorted track the new key lands
    // in time order. Example: times 0, 1, 3 and t = 2 stop at index 2, and the new key goes before
    // the key at 3.
    size_t at = 0;
    while (at < track.size() && track[at]->time < t) ++at;
    // A key with the same time can only sit where the scan stopped, so this one check keeps a
    // single key per time on a sorted track.
    if (at < track.size() && track[at]->time == t) return -1;
    auto key = std::make_unique<Key>();
    key->time = t;
    track.insert(track.begin() + static_cast<std::ptrdiff_t>(at), std::move(key));
    return static_cast<int32_t>(at);
}

// Index 0 is refused along with out-of-range indexes, so a non-empty track always keeps its first
// key.
template <typename Key>
int32_t RemoveTrackKey(std::vector<std::unique_ptr<Key>>& track, int32_t index) {
    if (index < 1 || index >= static_cast<int32_t>(track.size())) return kStatusFail;
    track.erase(track.begin() + index);
    return kStatusOk;
}

// Ownership stays with the track. The key object does not move when other keys are inserted or
// erased, so the pointer stays valid until that key itself is removed or the track is cleared.
template <typename Key>
Key* TrackKey(const std::vector<std::unique_ptr<Key>>& track, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(track.size())) return nullptr;
    return track[static_cast<size_t>(index)].get();
}

// Only ASCII a to z are changed, and null becomes an empty string. The registry compares names
// through this, so its matches ignore ASCII case only.
std::string Upper(const char* text) {
    std::string result = text != nullptr ? text : "";
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

}  // namespace

// ---- Object tree -----------------------------------------------------------------------------------

ComicObject* ComicObject::GetChild(int32_t index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return children[static_cast<size_t>(index)].get();
}

// A null child is refused with -1. The parent link is set before the move, while the pointer is
// still at hand.
int32_t ComicObject::AddChild(std::unique_ptr<ComicObject> child) {
    if (child == nullptr) return -1;
    child->parent = this;
    children.push_back(std::move(child));
    return GetChildCount() - 1;
}

// Searches depth first through the whole subtree, but never matches this object itself. Erasing
// the owning pointer destroys the match and all of its descendants. The result is 1 when found and
// 0 otherwise.
int32_t ComicObject::DeleteChild(const ComicObject* object) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->get() == object) {
            children.erase(it);
            return 1;
        }
        if ((*it)->DeleteChild(object) != 0) return 1;
    }
    return 0;
}

// Searches in pre-order, this object first and then each child in turn, so the first match wins
// when serials repeat.
ComicObject* ComicObject::FindBySerial(int32_t serialNumber) {
    if (serial == serialNumber) return this;
    for (const auto& child : children) {
        if (ComicObject* found = child->FindBySerial(serialNumber)) return found;
    }
    return nullptr;
}

// Uses the animation's frame size or the texture's size, loading the texture on demand so its
// width is known. When there is no picture, no application, or the lookup fails, the text box size
// is used instead. z is always 0.
Vector3 ComicObject::GetPictureSize() const {
    if (pictureIndex >= 0 && g_Application != nullptr) {
        if (animated != 0) {
            if (const auto* animation = g_Application->GetAnimationManager().GetAnimation(pictureIndex)) {
                return Vector3(static_cast<float>(animation->GetFrameWidth()),
                               static_cast<float>(animation->GetFrameHeight()), 0.0f);
            }
        } else if (Texture* texture = g_Application->GetTextureManager().GetTexture(pictureIndex)) {
            texture->EnsureLoaded();
            return Vector3(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()), 0.0f);
        }
    }
    return Vector3(textBoxWidth, textBoxHeight, 0.0f);
}

// Returns 1 only when the point falls on an opaque pixel of this object's own picture; children
// are not tested. The offset is stored before GetWorldAlpha evaluates the object at t, and the
// inverse world matrix is read after that evaluation.
int32_t ComicObject::HitTest(float x, float y, float z, float t, float m, float offsetX, float offsetY, float offsetZ) {
    if (pickable == 0 || pictureIndex < 0 || g_Application == nullptr) return 0;
    offset = Vector3(offsetX, offsetY, offsetZ);
    const float a = GetWorldAlpha(t) * m;
    // The combined alpha must exceed 0.5. A NaN value fails this test as well.
    if (!(a > 0.5f)) return 0;
    const Vector3 point(x, y, z);
    Vector4 local;
    Vec3Transform(&local, &point, &inverseWorldMatrix);
    // The box comes from the size track at t, not from the picture size or the drawn size.
    const Vector3 size = SizeAt(t);
    const float hw = size.x * 0.5f;
    const float hh = size.y * 0.5f;
    // A box this small is treated as a miss, which also keeps the divisions below from dividing by
    // zero.
    if (!(hw > 0.00001f && hh > 0.00001f)) return 0;
    // The box is half-open: the low edges count as inside and the high edges do not.
    if (!(-hw <= local.x && local.x < hw && -hh <= local.y && local.y < hh)) return 0;
    // Maps the box onto 0 to 1. Example: hw = 50 and local.x = 25 give u = 75 / 100 = 0.75, so a
    // 200-pixel-wide picture is sampled at px = 150.
    const float u = (local.x + hw) / (2.0f * hw);
    const float v = (local.y + hh) / (2.0f * hh);
    if (animated != 0) {
        SpriteSheetAnimation* animation = g_Application->GetAnimationManager().GetAnimation(pictureIndex);
        if (animation == nullptr) return 0;
        const float frame = FrameAt(t);
        // Keeps only the fractional part of the frame value, for example 2.3 gives about 0.3. The
        // two guards pull rounding results back into the range 0 to 1.
        float f = frame - std::floor(frame);
        if (f >= 1.0f) f -= 1.0f;
        if (f < 0.0f) f += 1.0f;
        const auto px = static_cast<int32_t>(RoundToNearest(static_cast<float>(animation->GetFrameWidth()) * u));
        const auto py = static_cast<int32_t>(RoundToNearest(static_cast<float>(animation->GetFrameHeight()) * v));
        return animation->IsPixelOpaqueAt(f, px, py) ? 1 : 0;
    }
    Texture* texture = g_Application->GetTextureManager().GetTexture(pictureIndex);
    if (texture == nullptr) return 0;
    const auto px = static_cast<int32_t>(RoundToNearest(static_cast<float>(texture->GetWidth()) * u));
    const auto py = static_cast<int32_t>(RoundToNearest(static_cast<float>(texture->GetHeight()) * v));
    return texture->IsPixelOpaque(px, py) ? 1 : 0;
}

// ---- Keys ------------------------------------------------------------------------------------------

std::vector<std::unique_ptr<ComicScalarKey>>* ComicObject::ScalarTrack(int32_t track) {
    // Only scale, alpha, rotation and frame are scalar tracks. Position, size, colour and unknown
    // numbers give null, which COMIC_ON_TRACK relies on to try the other key types.
    switch (track) {
        case kComicTrackScale: return &scaleKeys;
        case kComicTrackAlpha: return &alphaKeys;
        case kComicTrackRotation: return &rotationKeys;
        case kComicTrackFrame: return &frameKeys;
        default: return nullptr;
    }
}

// The non-const overload only returns a member's address, so casting away const here changes
// nothing.
const std::vector<std::unique_ptr<ComicScalarKey>>* ComicObject::ScalarTrack(int32_t track) const {
    return const_cast<ComicObject*>(this)->ScalarTrack(track);
}

std::vector<std::unique_ptr<ComicVectorKey>>* ComicObject::VectorTrack(int32_t track) {
    if (track == kComicTrackPosition) return &positionKeys;
    if (track == kComicTrackSize) return &sizeKeys;
    return nullptr;
}

const std::vector<std::unique_ptr<ComicVectorKey>>* ComicObject::VectorTrack(int32_t track) const {
    return const_cast<ComicObject*>(this)->VectorTrack(track);
}

// Runs `action` on the track of that number, whatever its key type; `fallback` for a bad number.
#define COMIC_ON_TRACK(track, action, fallback)                          \
    do {                                                                 \
        if (auto* vectors = VectorTrack(track)) return action(*vectors); \
        if (auto* scalars = ScalarTrack(track)) return action(*scalars); \
        if ((track) == kComicTrackColour) return action(colourKeys);     \
        return fallback;                                                 \
    } while (0)

// COMIC_ON_TRACK tries the vector tracks, then the scalar tracks, then colour. Each lambda is
// generic, so one body serves all three key types. An unknown track counts as 0 keys.
int32_t ComicObject::GetKeyCount(int32_t track) const {
    const auto count = [](const auto& keys) { return static_cast<int32_t>(keys.size()); };
    COMIC_ON_TRACK(track, count, 0);
}

// Gives 0 for a bad track or index, which cannot be told apart from a real key at time 0.
float ComicObject::GetKeyTime(int32_t track, int32_t index) const {
    const auto time = [index](const auto& keys) {
        const auto* key = TrackKey(keys, index);
        return key != nullptr ? key->time : 0.0f;
    };
    COMIC_ON_TRACK(track, time, 0.0f);
}

int32_t ComicObject::FindKeyIndex(int32_t track, float t) const {
    const auto find = [t](const auto& keys) { return FindComicKey(keys, t); };
    COMIC_ON_TRACK(track, find, -1);
}

// Gives -1 for an unknown track, for a negative t, or when t is already used on that track.
int32_t ComicObject::AddKeyAt(int32_t track, float t) {
    const auto add = [t](auto& keys) { return AddTrackKey(keys, t); };
    COMIC_ON_TRACK(track, add, -1);
}

int32_t ComicObject::RemoveKey(int32_t track, int32_t index) {
    const auto remove = [index](auto& keys) { return RemoveTrackKey(keys, index); };
    COMIC_ON_TRACK(track, remove, kStatusFail);
}

// FindComicKey returns the last key at or before t, so the time must be checked for an exact
// match. Example: with times 0, 1 and 3, t = 2 finds index 1 at time 1 and fails. A match at index
// 0 still fails inside RemoveTrackKey.
int32_t ComicObject::RemoveKeyAtTime(int32_t track, float t) {
    const int32_t index = FindKeyIndex(track, t);
    if (index < 0 || GetKeyTime(track, index) != t) return kStatusFail;
    return RemoveKey(track, index);
}

#undef COMIC_ON_TRACK

int32_t ComicObject::SetVectorKeyValue(int32_t track, int32_t index, float x, float y, float z) {
    ComicVectorKey* key = GetVectorKey(track, index);
    if (key == nullptr) return kStatusFail;
    key->value = Vector3(x, y, z);
    return kStatusOk;
}

int32_t ComicObject::SetScalarKeyValue(int32_t track, int32_t index, float value) {
    ComicScalarKey* key = GetScalarKey(track, index);
    if (key == nullptr) return kStatusFail;
    key->value = value;
    return kStatusOk;
}

int32_t ComicObject::SetColourKeyValue(int32_t index, uint32_t colour) {
    ComicColorKey* key = GetColourKey(index);
    if (key == nullptr) return kStatusFail;
    key->colour = colour;
    return kStatusOk;
}

// The keys are held through unique_ptr, so a const object still hands out a mutable key. The
// result is null for a non-vector track or a bad index.
ComicVectorKey* ComicObject::GetVectorKey(int32_t track, int32_t index) const {
    const auto* keys = VectorTrack(track);
    return keys != nullptr ? TrackKey(*keys, index) : nullptr;
}

ComicScalarKey* ComicObject::GetScalarKey(int32_t track, int32_t index) const {
    const auto* keys = ScalarTrack(track);
    return keys != nullptr ? TrackKey(*keys, index) : nullptr;
}

ComicColorKey* ComicObject::GetColourKey(int32_t index) const { return TrackKey(colourKeys, index); }

// Each track is handled on its own, and tracks that already have a key at t are left as they are.
// Per-track failures are ignored, so the result is always kStatusOk.
int32_t ComicObject::AddKeysAt(float t) {
    for (int32_t track = 0; track < kComicTrackCount; ++track) AddKeyAt(track, t);
    return kStatusOk;
}

// Tracks with no key exactly at t, and first keys, stay untouched. The result is always kStatusOk.
int32_t ComicObject::RemoveKeysAt(float t) {
    for (int32_t track = 0; track < kComicTrackCount; ++track) RemoveKeyAtTime(track, t);
    return kStatusOk;
}

// ---- Comic editing -----------------------------------------------------------------------------------

int32_t Comic::AddObject(std::unique_ptr<ComicObject> object) {
    // Appends at the top level. Unlike AddChild, the object's parent field is left unchanged.
    if (object == nullptr) return -1;
    objects.push_back(std::move(object));
    return GetObjectCount() - 1;
}

// An index equal to the count appends the object at the end.
int32_t Comic::InsertObject(int32_t index, std::unique_ptr<ComicObject> object) {
    if (object == nullptr || index < 0 || index > GetObjectCount()) return -1;
    objects.insert(objects.begin() + index, std::move(object));
    return index;
}

// Only top-level objects are considered, and the first position of each wins. A missing object
// gives -1. When a and b are the same object, i equals j and the swap changes nothing.
int32_t Comic::SwapObjects(const ComicObject* a, const ComicObject* b) {
    int32_t i = -1;
    int32_t j = -1;
    for (int32_t k = 0; k < GetObjectCount(); ++k) {
        if (objects[static_cast<size_t>(k)].get() == a && i < 0) i = k;
        if (objects[static_cast<size_t>(k)].get() == b && j < 0) j = k;
    }
    if (i < 0 || j < 0) return -1;
    return SwapObjectsAt(i, j);
}

int32_t Comic::SwapObjectsAt(int32_t i, int32_t j) {
    if (i < 0 || j < 0 || i >= GetObjectCount() || j >= GetObjectCount()) return kStatusFail;
    std::swap(objects[static_cast<size_t>(i)], objects[static_cast<size_t>(j)]);
    return kStatusOk;
}

ComicObject* Comic::GetObject(int32_t index) const {
    if (index < 0 || index >= GetObjectCount()) return nullptr;
    return objects[static_cast<size_t>(index)].get();
}

// Searches every tree in full, whereas IndexOfSerial looks only at top-level serials.
ComicObject* Comic::FindObjectBySerial(int32_t serial) {
    for (const auto& object : objects) {
        if (ComicObject* found = object->FindBySerial(serial)) return found;
    }
    return nullptr;
}

int32_t Comic::IndexOfSerial(int32_t serial) const {
    for (int32_t i = 0; i < GetObjectCount(); ++i) {
        if (objects[static_cast<size_t>(i)]->serial == serial) return i;
    }
    return -1;
}

// Moving the object out before the erase keeps it alive for the caller.
std::unique_ptr<ComicObject> Comic::DetachObjectAt(int32_t index) {
    if (index < 0 || index >= GetObjectCount()) return nullptr;
    std::unique_ptr<ComicObject> object = std::move(objects[static_cast<size_t>(index)]);
    objects.erase(objects.begin() + index);
    return object;
}

// Erasing destroys the object together with its whole subtree.
int32_t Comic::DeleteObjectAt(int32_t index) {
    if (index < 0 || index >= GetObjectCount()) return kStatusFail;
    objects.erase(objects.begin() + index);
    return kStatusOk;
}

// Top-level objects are checked first, then each tree is searched. After success the pointer
// passed in no longer refers to a live object.
int32_t Comic::DeleteObject(const ComicObject* object) {
    if (object == nullptr) return kStatusFail;
    for (int32_t i = 0; i < GetObjectCount(); ++i) {
        if (objects[static_cast<size_t>(i)].get() == object) return DeleteObjectAt(i);
    }
    for (const auto& top : objects) {
        if (top->DeleteChild(object) != 0) return kStatusOk;
    }
    return kStatusFail;
}

void Comic::ResetEvaluation() {
    // Visits objects in GetNthObject's numbering and stops at the first null.
    for (int32_t n = 0; ComicObject* object = GetNthObject(n); ++n) object->lastEvaluatedTime = 0.0f;
}

// Tests only top-level objects, in order, and returns 1 at the first hit.
int32_t Comic::HitTest(float x, float y, float z, float t, float alphaMultiplier, const Vector3& hitOffset) {
    for (const auto& object : objects) {
        if (object->HitTest(x, y, z, t, alphaMultiplier, hitOffset.x, hitOffset.y, hitOffset.z) != 0) return 1;
    }
    return 0;
}

// ---- Registry ----------------------------------------------------------------------------------------

ComicRegistry::ComicRegistry() {
    // Reserves capacity only; it sets no upper limit.
    comics.reserve(1000);
    buckets.reserve(50);
}

// Adds a Comic constructed from the file name without loading it, and files its index under the
// upper-cased first letter. A null or empty name goes to letter 0. Example: "intro.anm" is filed
// under 'I'. Duplicate names are kept and both are indexed.
int32_t ComicRegistry::Add(const char* fileName) {
    comics.push_back(std::make_unique<Comic>(fileName));
    const int32_t index = GetCount() - 1;
    const std::string upper = Upper(fileName);
    const auto letter = static_cast<signed char>(upper.empty() ? '\0' : upper[0]);
    ComicNameBucket* bucket = nullptr;
    for (const auto& candidate : buckets) {
        // A bucket is created only when no bucket matches, so each letter has at most one bucket.
        if (candidate->letter == letter) bucket = candidate.get();
    }
    if (bucket == nullptr) {
        buckets.push_back(std::make_unique<ComicNameBucket>());
        bucket = buckets.back().get();
        bucket->letter = letter;
        bucket->indexes.reserve(50);
    }
    bucket->indexes.push_back(index);
    return index;
}

// Matches the whole name, ignoring ASCII case, but only within the bucket of the first letter.
// When names repeat, the earliest index added wins. A null or empty name gives -1.
int32_t ComicRegistry::IndexOf(const char* name) const {
    if (name == nullptr || name[0] == '\0') return -1;
    const std::string upper = Upper(name);
    const auto letter = static_cast<signed char>(upper[0]);
    for (const auto& bucket : buckets) {
        if (bucket->letter != letter) continue;
        for (int32_t index : bucket->indexes) {
            const Comic* comic = GetComic(index);
            if (comic != nullptr && Upper(comic->GetName()) == upper) return index;
        }
    }
    return -1;
}

// IndexOf's -1 makes GetComic return null, so an unknown name gives null.
Comic* ComicRegistry::Find(const char* name) const { return GetComic(IndexOf(name)); }

Comic* ComicRegistry::GetComic(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return comics[static_cast<size_t>(index)].get();
}

// Results are ignored. A comic whose load fails or stops early is still prepared and bound with
// whatever objects it holds, and the result is always kStatusOk.
int32_t ComicRegistry::LoadAll() {
    for (const auto& comic : comics) {
        comic->Load();
        comic->PrepareResources();
        comic->BindSounds();
    }
    return kStatusOk;
}

// Failed saves are ignored, and the result is always kStatusOk.
int32_t ComicRegistry::SaveAll() {
    for (const auto& comic : comics) comic->Save();
    return kStatusOk;
}

// Destroys every comic, so pointers obtained earlier from Find or GetComic must not be used
// afterwards.
void ComicRegistry::Clear() {
    comics.clear();
    buckets.clear();
}
