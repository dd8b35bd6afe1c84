#pragma once
// Comic cut scenes (".anm" files): a tree of picture objects, each with seven keyframe tracks, an
// optional text block and sounds on its keys; evaluated and drawn at a time t in seconds. The
// editing operations and the registry of many comics by name are in comic_registry.h.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"

namespace gfx {
class Device;
}
class FileReader;

// The easing of one channel of a keyframe segment (taken from the segment's end key).
struct ComicEase {
    // 0 linear, 1 hold, any other value the Hermite curve.
    int32_t mode = 0;
    // End tangent (x along time, y along the value); z has no effect.
    Vector3 p1{1.0f, 0.0f, 0.0f};
    // Start tangent.
    Vector3 p2{1.0f, 0.0f, 0.0f};

    // The curve from a (s = 0) to b (s = 1).
    float Evaluate(float a, float b, float s) const;
    // The value of the segment by mode: linear, hold, or the curve.
    float Interpolate(float a, float b, float s) const;
};

class ComicVectorKey {
  public:
    virtual ~ComicVectorKey() = default;
    std::string soundName;
    int32_t soundId = -1;
    // x and y are animated; z is carried unchanged.
    Vector3 value;
    float time = 0.0f;
    ComicEase easeX;
    ComicEase easeY;
};

class ComicScalarKey {
  public:
    virtual ~ComicScalarKey() = default;
    std::string soundName;
    int32_t soundId = -1;
    float value = 0.0f;
    float time = 0.0f;
    ComicEase ease;
};

class ComicColorKey {
  public:
    virtual ~ComicColorKey() = default;
    std::string soundName;
    int32_t soundId = -1;
    // 0x00BBGGRR.
    uint32_t colour = 0x00FFFFFF;
    float time = 0.0f;
    ComicEase easeR;
    ComicEase easeG;
    ComicEase easeB;
};

// A sound cue of an object: the sound plays when a draw passes its time.
struct ComicKey {
    int32_t soundId = -1;
    float time = 0.0f;
};

// The seven tracks, in the order of the object's fields.
enum ComicTrack : int32_t {
    kComicTrackPosition = 0,
    kComicTrackSize = 1,
    kComicTrackScale = 2,
    kComicTrackAlpha = 3,
    kComicTrackColour = 4,
    kComicTrackRotation = 5,
    kComicTrackFrame = 6,
    kComicTrackCount = 7,
};

// The index of the last key whose time is not greater than t, by bisection; -1 when the track is
// empty, t lies before the first key, or the bisection cannot go on (an unsorted track).
template <typename Key>
int32_t FindComicKey(const std::vector<std::unique_ptr<Key>>& track, float t) {
    const auto count = static_cast<int32_t>(track.size());
    if (count == 0) return -1;
    int32_t hi = count - 1;
    int32_t lo = 0;
    int32_t mid = hi / 2;
    const auto time = [&](int32_t i) { return track[static_cast<size_t>(i)]->time; };
    for (;;) {
        const float k = time(mid);
        int32_t next = mid;
        if (k == t) return mid;
        if (!(k < t) && !(k > t)) return -1;
        if (k < t) {
            if (mid == count - 1 || time(mid + 1) > t) return mid;
            lo = mid;
            if (hi - lo < 2) lo = hi;
            next = (lo + hi) / 2;
        } else {
            if (mid >= 1 && !(time(mid - 1) > t)) return mid - 1;
            hi = mid;
            if (hi - lo < 2) hi = lo;
            next = (lo + hi) / 2;
        }
        if (next == mid || next < 0 || next >= count) return -1;
        mid = next;
    }
}

// Where a comic queues its pictures, texts and sounds: the screen manager's sprite queue, the
// application's fonts and sounds. Tests put a recorder in its place.
class ComicPainter {
  public:
    ComicPainter() = default;
    virtual ~ComicPainter() = default;
    ComicPainter(const ComicPainter&) = delete;
    ComicPainter& operator=(const ComicPainter&) = delete;

    virtual void QueueAnimation(gfx::Device* device, int32_t blend, float x, float y, float width, float height,
                                float angle, int32_t animation, float fraction, uint32_t colour, float alpha);
    virtual void QueueTexture(gfx::Device* device, int32_t blend, float x, float y, float width, float height,
                              float angle, int32_t texture, uint32_t colour, float alpha);
    virtual void DrawText(int32_t font, int32_t blend, float x, float y, const char* text, uint32_t colour,
                          float alpha, float scale, float angle);
    virtual float TextWidth(int32_t font, const char* text);
    virtual float TextHeight(int32_t font, const char* text);
    virtual void PlaySound(int32_t soundId, const Vector3& at);
    // The sound catalogue: a name's id (-1 none) and an id's length in seconds.
    virtual int32_t FindSound(const char* name);
    virtual float SoundLength(int32_t soundId);

    // The painter of the running game.
    static ComicPainter& Default();
};

class Comic;

class ComicObject {
  public:
    ComicObject();
    virtual ~ComicObject();
    ComicObject(const ComicObject&) = delete;
    ComicObject& operator=(const ComicObject&) = delete;

    // One object record from the stream the holder points at; kStatusFail without a stream or
    // for a damaged record (the fields read so far are kept).
    int32_t Read(FILE* const* holder);
    // The record from a bounded reader; `depth` is the object's nesting level (1 at the top).
    int32_t ReadFrom(FileReader& reader, int32_t depth);
    // kStatusFail without a stream or when a write falls short.
    int32_t Write(FILE* const* holder) const;
    void Clear();

    int32_t Prepare();
    int32_t LoadTexture();
    int32_t ReleaseTexture();
    int32_t BindSounds(Comic* comic);
    int32_t RebuildSoundCues();
    int32_t Evaluate(float t);
    int32_t Draw(gfx::Device* device, float t, float alphaMultiplier, const Vector3& drawOffset, float baseScale);
    int32_t DrawWith(ComicPainter& painter, gfx::Device* device, float t, float alphaMultiplier,
                     const Vector3& drawOffset, float baseScale);
    int32_t PlaySoundCues(ComicPainter& painter, float t0, float t1, const Vector3& position) const;
    float GetDuration() const;
    int32_t StretchTime(float start, float oldLength, float newLength);
    uint32_t CountObjects() const;
    ComicObject* GetNthObject(int32_t n);

    int32_t FindOrCreatePicture();
    int32_t LayoutText();

    // Track values at t, clamped as drawing uses them.
    Vector3 PositionAt(float t) const;
    Vector3 SizeAt(float t) const;
    float ScaleAt(float t) const;
    float AlphaAt(float t) const;
    uint32_t ColourAt(float t) const;
    float RotationAt(float t) const;
    float FrameAt(float t) const;

    // ---- Editing -------------------------------------------------------------------------------
    int32_t DeleteChild(const ComicObject* object);
    ComicObject* FindBySerial(int32_t serialNumber);
    int32_t GetChildCount() const { return static_cast<int32_t>(children.size()); }
    ComicObject* GetChild(int32_t index) const;
    // Takes the child over and makes this object its parent; its index.
    int32_t AddChild(std::unique_ptr<ComicObject> child);
    Vector3 GetPictureSize() const;
    int32_t HitTest(float x, float y, float z, float t, float alphaMultiplier, float offsetX, float offsetY,
                    float offsetZ);

    // Per-track keys: count, time, the index of the key at t (-1 none), a new default key at t
    // in time order (-1 for t < 0 or an existing time), removal by index (never the first key)
    // or at exactly t, and the value of a key by index.
    int32_t GetKeyCount(int32_t track) const;
    float GetKeyTime(int32_t track, int32_t index) const;
    int32_t FindKeyIndex(int32_t track, float t) const;
    int32_t AddKeyAt(int32_t track, float t);
    int32_t RemoveKey(int32_t track, int32_t index);
    int32_t RemoveKeyAtTime(int32_t track, float t);
    int32_t SetVectorKeyValue(int32_t track, int32_t index, float x, float y, float z);
    int32_t SetScalarKeyValue(int32_t track, int32_t index, float value);
    int32_t SetColourKeyValue(int32_t index, uint32_t colour);
    ComicVectorKey* GetVectorKey(int32_t track, int32_t index) const;
    ComicScalarKey* GetScalarKey(int32_t track, int32_t index) const;
    ComicColorKey* GetColourKey(int32_t index) const;
    int32_t AddKeysAt(float t);
    int32_t RemoveKeysAt(float t);

    // World values at t (each evaluates first).
    Vector3 GetWorldRight(float t);
    Vector3 GetWorldUp(float t);
    Vector3 GetScreenPosition(float t);
    float GetDrawnWidth(float t);
    float GetDrawnHeight(float t);
    Vector3 GetDrawnSize(float t);
    float GetWorldScale(float t);
    float GetWorldAlpha(float t);
    float GetWorldAngle(float t);
    uint32_t GetWorldColour(float t);
    float GetFrameValue(float t) const { return FrameAt(t); }

    int32_t tag = -1;
    std::string name;
    int32_t pickable = 0;
    std::vector<ComicKey> soundCues;
    int32_t serial = 0;
    float lastEvaluatedTime = -1.0f;
    Vector3 offset;
    Matrix4 worldMatrix;
    Matrix4 inverseWorldMatrix;
    float worldScale = 1.0f;
    uint32_t worldColour = 0x00FFFFFF;
    float worldAlpha = 1.0f;
    float drawnWidth = 10.0f;
    float drawnHeight = 10.0f;
    ComicObject* parent = nullptr;
    int32_t normalBlend = 1;
    std::string picture;
    int32_t textureKind = 2;
    int32_t animated = 0;
    int32_t pictureIndex = -1;
    int32_t frameCount = 1;
    int32_t frameFiles = 0;
    float baseScale = 1.0f;
    int32_t textId = -1;
    int32_t textNormalBlend = 1;
    float textBoxWidth = 10.0f;
    float textBoxHeight = 10.0f;
    std::vector<std::string> textLines;
    float textScale = 1.0f;
    std::string font;
    int32_t fontIndex = -1;
    int32_t horizontalAlign = 1;
    int32_t verticalAlign = 1;
    std::vector<std::unique_ptr<ComicObject>> children;
    std::vector<std::unique_ptr<ComicVectorKey>> positionKeys;
    std::vector<std::unique_ptr<ComicVectorKey>> sizeKeys;
    std::vector<std::unique_ptr<ComicScalarKey>> scaleKeys;
    std::vector<std::unique_ptr<ComicScalarKey>> alphaKeys;
    std::vector<std::unique_ptr<ComicColorKey>> colourKeys;
    std::vector<std::unique_ptr<ComicScalarKey>> rotationKeys;
    std::vector<std::unique_ptr<ComicScalarKey>> frameKeys;

  private:
    std::vector<std::unique_ptr<ComicScalarKey>>* ScalarTrack(int32_t track);
    const std::vector<std::unique_ptr<ComicScalarKey>>* ScalarTrack(int32_t track) const;
    std::vector<std::unique_ptr<ComicVectorKey>>* VectorTrack(int32_t track);
    const std::vector<std::unique_ptr<ComicVectorKey>>* VectorTrack(int32_t track) const;
    bool WriteRecord(FILE* stream) const;
    // Transforms a local point by the world matrix at t.
    Vector3 TransformAt(float t, const Vector3& point);
};

class Comic {
  public:
    explicit Comic(const char* fileName);
    virtual ~Comic();
    Comic(const Comic&) = delete;
    Comic& operator=(const Comic&) = delete;

    // 0 for a file that cannot be opened (the comic stays empty); kStatusFail for a damaged
    // file, keeping the objects read before the damage.
    int32_t Load();
    // Reads the objects from a bounded reader (as Load does from the file).
    int32_t LoadFrom(FileReader& reader);
    // kStatusFail when the file cannot be opened or a write falls short.
    int32_t Save() const;
    int32_t PrepareResources();
    int32_t BindSounds();
    int32_t LoadTextures();
    int32_t ReleaseTextures();
    float GetDuration() const;
    int32_t Draw(gfx::Device* device, float t, float alphaMultiplier, const Vector3& drawOffset);
    int32_t DrawAtTime(gfx::Device* device, float fraction, float alphaMultiplier, const Vector3& drawOffset);
    uint32_t CountObjects() const;
    ComicObject* GetNthObject(int32_t n);
    int32_t StretchForVoice(float t, float gap, float length);
    const char* GetName() const { return name.empty() ? nullptr : name.c_str(); }

    // ---- Editing -------------------------------------------------------------------------------
    void SetName(const char* fileName) { name = fileName != nullptr ? fileName : ""; }
    std::unique_ptr<ComicObject> CreateObject() const { return std::make_unique<ComicObject>(); }
    int32_t AddObject(std::unique_ptr<ComicObject> object);
    int32_t InsertObject(int32_t index, std::unique_ptr<ComicObject> object);
    int32_t SwapObjects(const ComicObject* a, const ComicObject* b);
    int32_t SwapObjectsAt(int32_t i, int32_t j);
    ComicObject* GetObject(int32_t index) const;
    int32_t GetObjectCount() const { return static_cast<int32_t>(objects.size()); }
    ComicObject* FindObjectBySerial(int32_t serial);
    int32_t IndexOfSerial(int32_t serial) const;
    // Hands the object back to the caller; null out of range.
    std::unique_ptr<ComicObject> DetachObjectAt(int32_t index);
    int32_t DeleteObjectAt(int32_t index);
    int32_t DeleteObject(const ComicObject* object);
    void ResetEvaluation();
    int32_t HitTest(float x, float y, float z, float t, float alphaMultiplier, const Vector3& hitOffset);

    // Not owned; null draws with the default painter.
    void SetPainter(ComicPainter* newPainter) { painter = newPainter; }
    ComicPainter& Painter() const { return painter != nullptr ? *painter : ComicPainter::Default(); }

  private:
    std::string name;
    std::vector<std::unique_ptr<ComicObject>> objects;
    ComicPainter* painter = nullptr;
};

// The registry of many comics by name, indexed by their upper-cased first letter.
class ComicNameBucket {
  public:
    virtual ~ComicNameBucket() = default;
    signed char letter = 0;
    std::vector<int32_t> indexes;
};

class ComicRegistry {
  public:
    ComicRegistry();
    virtual ~ComicRegistry() = default;
    ComicRegistry(const ComicRegistry&) = delete;
    ComicRegistry& operator=(const ComicRegistry&) = delete;

    int32_t Add(const char* fileName);
    Comic* Find(const char* name) const;
    int32_t IndexOf(const char* name) const;
    Comic* GetComic(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(comics.size()); }
    int32_t LoadAll();
    int32_t SaveAll();
    void Clear();

  private:
    std::vector<std::unique_ptr<Comic>> comics;
    std::vector<std::unique_ptr<ComicNameBucket>> buckets;
};
