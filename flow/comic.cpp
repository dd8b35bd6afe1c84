/*
 * Loads, saves, animates and draws comics. A Comic owns a list of top-level ComicObjects, and each
 * object owns its child objects and seven keyframe tracks; ReadFrom and WriteRecord walk one
 * binary record layout in the same field order. After loading, PrepareResources finds or registers
 * each object's picture and font and fits its text. BindSounds then resolves sound names on keys
 * and may stretch the whole timeline so voice lines fit, and LoadTextures makes the images ready.
 * Each frame, Draw evaluates every object at time t by combining its keyed transform with its
 * parent's world matrix, scale, alpha and colour, queues its sprite and text through a
 * ComicPainter, then plays the sound cues passed since the previous evaluated time.
 */
#include "flow/comic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/atomic_file.h"
#include "core/file_reader.h"
#include "core/folders.h"
#include "core/status.h"
#include "flow/screen_manager.h"
#include "flow/text_fitting.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/font.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"

namespace {

// Every ComicObject takes the next number.
int32_t g_ComicSerialCounter = 0;

// Children nested deeper than this end the data.
constexpr int32_t kMaxComicDepth = 64;
// The fewest bytes each record can take: an object with empty strings and no keys, and each
// key with an empty sound name.
constexpr uint64_t kObjectRecordBytes = 96;
// A vector key takes 4 bytes of time, 12 of value, 28 for each of its two eases (one int and six
// floats) and a 4-byte string length: 76 in all. The scalar and colour sizes are summed the same
// way, and the 96 object bytes are eighteen 4-byte fields plus seven track counts.
constexpr uint64_t kVectorKeyBytes = 76;
constexpr uint64_t kScalarKeyBytes = 40;
constexpr uint64_t kColourKeyBytes = 96;

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// Pulls out the byte at the given bit shift. For example, shift 8 of 0x00112233 gives 0x22.
uint8_t Channel(uint32_t colour, int shift) { return static_cast<uint8_t>((colour >> shift) & 0xFF); }

// ---- Finding keys --------------------------------------------------------------------------------

// The segment from key i to key i + 1 at t: false when t does not lie past key i or there is no
// next key. A segment whose length is not positive jumps to its end key (s = 1).
template <typename Key>
const Key* Segment(const std::vector<std::unique_ptr<Key>>& track, int32_t i, float t, float* s) {
    const Key* k = track[static_cast<size_t>(i)].get();
    if (!(t > k->time) || static_cast<size_t>(i) + 1 >= track.size()) return nullptr;
    const Key* e = track[static_cast<size_t>(i) + 1].get();
    // Keys at times 1 and 3 with t = 2 give s = (2 - 1) / 2 = 0.5.
    const float length = e->time - k->time;
    *s = length > 0.0f ? (t - k->time) / length : 1.0f;
    return e;
}

// A track with no key found for t gives 0. Past the last key, the last key's value holds.
// Otherwise the next key's ease blends the two values by s.
float ScalarTrackValue(const std::vector<std::unique_ptr<ComicScalarKey>>& track, float t) {
    const int32_t i = FindComicKey(track, t);
    if (i < 0) return 0.0f;
    float s = 0.0f;
    const ComicScalarKey* k = track[static_cast<size_t>(i)].get();
    const ComicScalarKey* e = Segment(track, i, t, &s);
    return e != nullptr ? e->ease.Interpolate(k->value, e->value, s) : k->value;
}

// Only x and y are eased, each with its own curve. z is always taken from the earlier key.
Vector3 VectorTrackValue(const std::vector<std::unique_ptr<ComicVectorKey>>& track, float t) {
    const int32_t i = FindComicKey(track, t);
    if (i < 0) return Vector3();
    float s = 0.0f;
    const ComicVectorKey* k = track[static_cast<size_t>(i)].get();
    const ComicVectorKey* e = Segment(track, i, t, &s);
    if (e == nullptr) return k->value;
    return Vector3(e->easeX.Interpolate(k->value.x, e->value.x, s), e->easeY.Interpolate(k->value.y, e->value.y, s),
                   k->value.z);
}

// NaN and negative values become 0, and values above 255 become 255. The result is truncated, not
// rounded, so 127.9 packs as 127.
uint32_t PackChannel(float value, int shift) {
    if (!(value > 0.0f)) value = 0.0f;
    value = std::min(value, 255.0f);
    return static_cast<uint32_t>(value) << shift;
}

// ---- Reading -------------------------------------------------------------------------------------

bool ReadEase(FileReader& reader, ComicEase& ease) {
    return reader.ReadI32(ease.mode) && reader.ReadF32(ease.p1.x) && reader.ReadF32(ease.p1.y) &&
           reader.ReadF32(ease.p1.z) && reader.ReadF32(ease.p2.x) && reader.ReadF32(ease.p2.y) &&
           reader.ReadF32(ease.p2.z);
}

// A sound is stored by name only. The id is reset to -1 here and resolved later by BindSounds.
bool ReadSound(FileReader& reader, std::string& soundName, int32_t& soundId) {
    soundId = -1;
    soundName.clear();
    return reader.ReadCountedString(soundName);
}

bool ReadKey(FileReader& reader, ComicVectorKey& key) {
    return reader.ReadF32(key.time) && reader.ReadF32(key.value.x) && reader.ReadF32(key.value.y) &&
           reader.ReadF32(key.value.z) && ReadEase(reader, key.easeX) && ReadEase(reader, key.easeY) &&
           ReadSound(reader, key.soundName, key.soundId);
}

bool ReadKey(FileReader& reader, ComicScalarKey& key) {
    return reader.ReadF32(key.time) && reader.ReadF32(key.value) && ReadEase(reader, key.ease) &&
           ReadSound(reader, key.soundName, key.soundId);
}

bool ReadKey(FileReader& reader, ComicColorKey& key) {
    return reader.ReadF32(key.time) && reader.ReadU32(key.colour) && ReadEase(reader, key.easeR) &&
           ReadEase(reader, key.easeG) && ReadEase(reader, key.easeB) && ReadSound(reader, key.soundName, key.soundId);
}

// A count of records of at least `least` bytes each that fits in what remains.
bool ReadCount(FileReader& reader, uint64_t least, uint32_t* count) {
    // The count times the smallest record size must fit in the bytes left, so a corrupt count
    // fails before anything is allocated. Ten vector keys need at least 760 remaining bytes. A u32
    // count times these small sizes cannot overflow 64 bits.
    return reader.ReadU32(*count) && static_cast<uint64_t>(*count) * least <= reader.Remaining();
}

template <typename Key>
bool ReadTrack(FileReader& reader, uint64_t least, std::vector<std::unique_ptr<Key>>& track) {
    uint32_t count = 0;
    if (!ReadCount(reader, least, &count)) return false;
    // The count has already passed ReadCount, so this reservation is bounded by the file size.
    track.reserve(std::max<size_t>(5, count));
    for (uint32_t i = 0; i < count; ++i) {
        auto key = std::make_unique<Key>();
        const bool ok = ReadKey(reader, *key);
        // On failure, keys read so far stay in the track, and the failed key is dropped.
        if (!ok) return false;
        track.push_back(std::move(key));
    }
    return true;
}

// Turns the stored picture path into a data-relative path. If the upper-cased path contains both
// TITLES and .JPG, the first .JPG becomes .PNG and the upper-cased path is returned. Any other
// path keeps its original case.
std::string NormalisePicture(const std::string& text) {
    std::string result = MakeDataRelativePath(text.c_str(), 1);
    std::string upper = result;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const size_t jpg = upper.find(".JPG");
    if (upper.find("TITLES") != std::string::npos && jpg != std::string::npos) {
        upper.replace(jpg, 4, ".PNG");
        return upper;
    }
    return result;
}

// ---- Writing -------------------------------------------------------------------------------------

class Out {
  public:
    explicit Out(FILE* target) : stream(target) {}
    void Bytes(const void* data, size_t size) {
        if (size != 0 && std::fwrite(data, 1, size, stream) != size) ok = false;
    }
    void I32(int32_t v) { Bytes(&v, 4); }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void F32(float v) { Bytes(&v, 4); }
    // Strings are a u32 byte count followed by the bytes, with no terminator, which matches
    // ReadCountedString on the reading side.
    void String(const std::string& text) {
        U32(static_cast<uint32_t>(text.size()));
        Bytes(text.data(), text.size());
    }
    void Ease(const ComicEase& e) {
        I32(e.mode);
        F32(e.p1.x);
        F32(e.p1.y);
        F32(e.p1.z);
        F32(e.p2.x);
        F32(e.p2.y);
        F32(e.p2.z);
    }
    // Each Key overload writes the same field order its ReadKey counterpart reads. soundId is not
    // stored; it is rebuilt from the name.
    void Key(const ComicVectorKey& k) {
        F32(k.time);
        F32(k.value.x);
        F32(k.value.y);
        F32(k.value.z);
        Ease(k.easeX);
        Ease(k.easeY);
        String(k.soundName);
    }
    void Key(const ComicScalarKey& k) {
        F32(k.time);
        F32(k.value);
        Ease(k.ease);
        String(k.soundName);
    }
    void Key(const ComicColorKey& k) {
        F32(k.time);
        U32(k.colour);
        Ease(k.easeR);
        Ease(k.easeG);
        Ease(k.easeB);
        String(k.soundName);
    }
    template <typename K>
    void Track(const std::vector<std::unique_ptr<K>>& track) {
        U32(static_cast<uint32_t>(track.size()));
        for (const auto& key : track) Key(*key);
    }
    bool Ok() const { return ok; }

  private:
    FILE* stream;
    bool ok = true;
};

}  // namespace

// ---- Painter -------------------------------------------------------------------------------------

void ComicPainter::QueueAnimation(gfx::Device* device, int32_t blend, float x, float y, float width, float height,
                                  float angle, int32_t animation, float fraction, uint32_t colour, float alpha) {
    // Colour is passed as three separate bytes from shifts 0, 8 and 16. The top byte of colour is
    // not used.
    if (g_ScreenManager == nullptr) return;
    g_ScreenManager->QueueAnimSpriteClipped(device, blend, x, y, width, height, angle, animation, fraction,
                                            Channel(colour, 0), Channel(colour, 8), Channel(colour, 16), 0, alpha);
}

void ComicPainter::QueueTexture(gfx::Device* device, int32_t blend, float x, float y, float width, float height,
                                float angle, int32_t texture, uint32_t colour, float alpha) {
    // The texture index is turned into a Texture pointer through the application's texture manager
    // before queueing.
    if (g_ScreenManager == nullptr || g_Application == nullptr) return;
    Texture* picture = g_Application->GetTextureManager().GetTexture(texture);
    g_ScreenManager->QueueTextureSpriteClipped(device, blend, x, y, width, height, angle, picture, Channel(colour, 0),
                                               Channel(colour, 8), Channel(colour, 16), 0, alpha);
}

void ComicPainter::DrawText(int32_t font, int32_t blend, float x, float y, const char* text, uint32_t colour,
                            float alpha, float scale, float angle) {
    if (g_Application == nullptr) return;
    g_Application->GetFontManager().DrawTextRotated(font, blend, x, y, text, colour, alpha, 0, 0, scale, angle);
}

float ComicPainter::TextWidth(int32_t font, const char* text) {
    // With no application, measurement reports 0 width, and 0 height below.
    return g_Application != nullptr ? static_cast<float>(g_Application->GetFontManager().GetTextWidth(font, text))
                                    : 0.0f;
}

float ComicPainter::TextHeight(int32_t font, const char* text) {
    return g_Application != nullptr ? static_cast<float>(g_Application->GetFontManager().GetTextHeight(font, text))
                                    : 0.0f;
}

void ComicPainter::PlaySound(int32_t soundId, const Vector3& at) {
    if (g_Application != nullptr) g_Application->PlaySound(soundId, at, -1, -1, 0);
}

int32_t ComicPainter::FindSound(const char* name) {
    return g_Application != nullptr ? g_Application->FindSound(name) : -1;
}

float ComicPainter::SoundLength(int32_t soundId) {
    return g_Application != nullptr ? g_Application->GetSoundLength(soundId) : 0.0f;
}

// A function-local static, built on first use and shared by every object drawn without a comic.
ComicPainter& ComicPainter::Default() {
    static ComicPainter painter;
    return painter;
}

// ---- Ease ----------------------------------------------------------------------------------------

float ComicEase::Evaluate(float a, float b, float s) const {
    // s at or below 0, or NaN, returns a; s at or above 1 returns b. The curve is only evaluated
    // strictly inside the segment.
    if (!(s > 0.0f)) return a;
    if (s >= 1.0f) return b;
    double u = s;
    const double x1 = p1.x;
    const double x2 = p2.x;
    // The time axis is a Hermite cubic from 0 to 1 with tangents p2.x at the start and p1.x at the
    // end: A u³ + (3 - 2·p2.x - p1.x) u² + p2.x·u = s. A is its cubic coefficient, and the
    // equation is divided by A to get the monic form SolveCubic takes.
    const double A = x2 + x1 - 2.0;
    if (std::fabs(A) > 0.00001) {
        double roots[3] = {0.0, 0.0, 0.0};
        const int32_t kind = SolveCubic(roots, (3.0 - 2.0 * x2 - x1) / A, x2 / A, -static_cast<double>(s) / A);
        const int32_t count = kind == 3 ? 3 : (kind == 2 ? 2 : 1);
        bool found = false;
        double best = 0.0;
        for (int32_t i = 0; i < count; ++i) {
            const double r = roots[i];
            if (!(r >= 0.0 && r <= 1.0)) continue;
            // Of the roots inside [0, 1], the one nearest s is kept. When there is none, or A is
            // near zero, u stays equal to s.
            if (!found || std::fabs(r - s) < std::fabs(best - s)) best = r;
            found = true;
        }
        if (found) u = best;
    }
    const double u2 = u * u;
    const double u3 = u * u2;
    // Hermite basis in u. a and b are the end values, p2.y is the start tangent and p1.y is the
    // end tangent.
    const double result = (2.0 * u3 - 3.0 * u2 + 1.0) * a + (-2.0 * u3 + 3.0 * u2) * b +
                          (u3 - 2.0 * u2 + u) * static_cast<double>(p2.y) + (u3 - u2) * static_cast<double>(p1.y);
    return static_cast<float>(result);
}

float ComicEase::Interpolate(float a, float b, float s) const {
    // Mode 0 is linear, mode 1 holds the start value until the segment ends, and any other mode
    // uses the eased curve.
    if (mode == 0) return a + (b - a) * s;
    if (mode == 1) return a;
    return Evaluate(a, b, s);
}

// ---- ComicObject -----------------------------------------------------------------------------------

ComicObject::ComicObject() : serial(g_ComicSerialCounter++) {
    MatrixIdentity(&worldMatrix);
    MatrixIdentity(&inverseWorldMatrix);
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "Obj %02i", serial + 1);
    name = buffer;
    children.reserve(5);
    positionKeys.reserve(5);
    sizeKeys.reserve(5);
    scaleKeys.reserve(5);
    alphaKeys.reserve(5);
    colourKeys.reserve(5);
    rotationKeys.reserve(5);
    frameKeys.reserve(5);
    soundCues.reserve(5);
    textLines.reserve(5);
}

ComicObject::~ComicObject() = default;

// Only strings, containers and the parent link are reset. Clearing children destroys the owned
// subtree. Numeric fields keep their values until ReadFrom overwrites them.
void ComicObject::Clear() {
    name.clear();
    soundCues.clear();
    parent = nullptr;
    picture.clear();
    textLines.clear();
    font.clear();
    children.clear();
    positionKeys.clear();
    sizeKeys.clear();
    scaleKeys.clear();
    alphaKeys.clear();
    colourKeys.clear();
    rotationKeys.clear();
    frameKeys.clear();
}

int32_t ComicObject::Read(FILE* const* holder) {
    if (holder == nullptr || *holder == nullptr) return kStatusFail;
    FileReader reader(*holder);
    return ReadFrom(reader, 1);
}

// Field order here defines the record layout and must match WriteRecord exactly. Children come
// between the alignment fields and the seven tracks.
int32_t ComicObject::ReadFrom(FileReader& reader, int32_t depth) {
    Clear();
    std::string text;
    const bool head = reader.ReadI32(normalBlend) && reader.ReadI32(pickable) && reader.ReadI32(tag) &&
                      reader.ReadCountedString(name) && reader.ReadCountedString(text);
    if (!head) return kStatusFail;
    picture = NormalisePicture(text);
    text.clear();
    const bool body = reader.ReadI32(textureKind) && reader.ReadI32(animated) && reader.ReadI32(frameCount) &&
                      reader.ReadI32(frameFiles) && reader.ReadI32(textId) && reader.ReadI32(textNormalBlend) &&
                      reader.ReadF32(textBoxWidth) && reader.ReadF32(textBoxHeight) &&
                      reader.ReadCountedString(text);
    if (!body) return kStatusFail;
    // The font path goes through MakeDataRelativePath with 0, where the picture path went through
    // NormalisePicture.
    font = MakeDataRelativePath(text.c_str(), 0);
    if (!reader.ReadI32(horizontalAlign) || !reader.ReadI32(verticalAlign)) return kStatusFail;

    uint32_t childCount = 0;
    if (!ReadCount(reader, kObjectRecordBytes, &childCount)) return kStatusFail;
    // An object at depth 64 may still be read but may not have children, so nesting never exceeds
    // 64 levels.
    if (childCount > 0 && depth >= kMaxComicDepth) return kStatusFail;
    for (uint32_t i = 0; i < childCount; ++i) {
        auto child = std::make_unique<ComicObject>();
        child->parent = this;
        const int32_t result = child->ReadFrom(reader, depth + 1);
        // The child's ReadFrom starts with Clear, which sets parent to null, so the link is set
        // again here after reading.
        child->parent = this;
        // A child that failed to read is still kept, so everything allocated so far stays owned by
        // this tree.
        children.push_back(std::move(child));
        if (result != kStatusOk) return kStatusFail;
    }
    // Tracks are stored as position, size, scale, alpha, rotation, frame, then colour.
    const bool keys = ReadTrack(reader, kVectorKeyBytes, positionKeys) && ReadTrack(reader, kVectorKeyBytes, sizeKeys) &&
                      ReadTrack(reader, kScalarKeyBytes, scaleKeys) && ReadTrack(reader, kScalarKeyBytes, alphaKeys) &&
                      ReadTrack(reader, kScalarKeyBytes, rotationKeys) &&
                      ReadTrack(reader, kScalarKeyBytes, frameKeys) && ReadTrack(reader, kColourKeyBytes, colourKeys);
    return keys ? kStatusOk : kStatusFail;
}

bool ComicObject::WriteRecord(FILE* stream) const {
    Out out(stream);
    out.I32(normalBlend);
    out.I32(pickable);
    out.I32(tag);
    out.String(name);
    out.String(picture);
    out.I32(textureKind);
    out.I32(animated);
    out.I32(frameCount);
    out.I32(frameFiles);
    out.I32(textId);
    out.I32(textNormalBlend);
    out.F32(textBoxWidth);
    out.F32(textBoxHeight);
    out.String(font);
    out.I32(horizontalAlign);
    out.I32(verticalAlign);
    out.U32(static_cast<uint32_t>(children.size()));
    // The header is checked before recursing, so a failed write does not go on to write children.
    // Each child uses its own Out on the same stream.
    if (!out.Ok()) return false;
    for (const auto& child : children) {
        if (!child->WriteRecord(stream)) return false;
    }
    out.Track(positionKeys);
    out.Track(sizeKeys);
    out.Track(scaleKeys);
    out.Track(alphaKeys);
    out.Track(rotationKeys);
    out.Track(frameKeys);
    out.Track(colourKeys);
    return out.Ok();
}

int32_t ComicObject::Write(FILE* const* holder) const {
    if (holder == nullptr || *holder == nullptr) return kStatusFail;
    return WriteRecord(*holder) ? kStatusOk : kStatusFail;
}

// ---- Resources -----------------------------------------------------------------------------------

int32_t ComicObject::FindOrCreatePicture() {
    // The index is reset first, so an empty picture or a missing application leaves the object
    // with no picture.
    pictureIndex = -1;
    if (picture.empty() || g_Application == nullptr) return kStatusOk;
    if (animated != 0) {
        AnimationManager& animations = g_Application->GetAnimationManager();
        pictureIndex = animations.FindByName(picture.c_str());
        if (pictureIndex < 0) {
            // A nonzero frameFiles registers the animation from separate frame files. Otherwise
            // frameCount frames are taken from one sprite sheet.
            pictureIndex = frameFiles != 0
                               ? animations.AddFrameFileAnimation(picture.c_str(), frameCount, 0, -1, textureKind, 1, 0, 0)
                               : animations.AddSpriteSheetAnimation(picture.c_str(), frameCount, 0, -1, textureKind, 1, 0, 0);
        }
    } else {
        TextureManager& textures = g_Application->GetTextureManager();
        pictureIndex = textures.FindByName(picture.c_str());
        if (pictureIndex < 0) {
            // Only texture kinds 0 and 2 are registered. Any other kind that is not already loaded
            // leaves the index negative.
            if (textureKind == 0) {
                pictureIndex = textures.AddTexture(picture.c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
            } else if (textureKind == 2) {
                pictureIndex = textures.AddAlphaTexture(picture.c_str(), 1, 0, -1, nullptr, 0, 0, nullptr, 0);
            }
        }
    }
    // Every negative manager result is normalised to -1, so later checks only need pictureIndex >=
    // 0.
    if (pictureIndex < 0) pictureIndex = -1;
    return kStatusOk;
}

int32_t ComicObject::LayoutText() {
    textLines.clear();
    if (g_Application == nullptr) return kStatusOk;
    FontManager& fonts = g_Application->GetFontManager();
    // The font is looked up by file and added when missing. A font that still cannot be found
    // leaves fontIndex at -1, and no text is laid out or drawn.
    fontIndex = font.empty() ? -1 : fonts.FindByFile(font.c_str());
    if (fontIndex < 0 && !font.empty()) fontIndex = fonts.AddFontFile(nullptr, font.c_str());
    if (fontIndex < 0) {
        fontIndex = -1;
        return kStatusOk;
    }
    if (Font* loaded = fonts.GetFont(fontIndex); loaded != nullptr && !loaded->IsAtlasLoaded()) loaded->LoadAtlas();
    const char* text = textId >= 0 ? g_Application->GetText(textId) : nullptr;
    if (text == nullptr) return kStatusOk;
    // FitTextLines splits the text into lines that fit the text box and may lower textScale.
    // Starting from 1 keeps a previous layout's scale from carrying over.
    textScale = 1.0f;
    FitTextLines(text, &textLines, &textScale, FontMeasure(fontIndex), textBoxWidth, textBoxHeight, 1.0f);
    return kStatusOk;
}

int32_t ComicObject::Prepare() {
    // Status results are ignored. Picture, text and then each child are prepared in turn, and the
    // whole pass always reports kStatusOk.
    FindOrCreatePicture();
    LayoutText();
    for (const auto& child : children) child->Prepare();
    return kStatusOk;
}

int32_t ComicObject::LoadTexture() {
    if (pictureIndex >= 0 && g_Application != nullptr) {
        if (animated != 0) {
            if (auto* animation = g_Application->GetAnimationManager().GetAnimation(pictureIndex)) animation->EnsureLoaded();
        } else if (Texture* texture = g_Application->GetTextureManager().GetTexture(pictureIndex)) {
            texture->EnsureLoaded();
        }
    }
    for (const auto& child : children) child->LoadTexture();
    return kStatusOk;
}

int32_t ComicObject::ReleaseTexture() {
    if (pictureIndex >= 0 && g_Application != nullptr) {
        if (animated != 0) {
            if (auto* animation = g_Application->GetAnimationManager().GetAnimation(pictureIndex)) animation->Release();
        } else if (Texture* texture = g_Application->GetTextureManager().GetTexture(pictureIndex)) {
            texture->Release();
        }
    }
    for (const auto& child : children) child->ReleaseTexture();
    return kStatusOk;
}

// ---- Sounds --------------------------------------------------------------------------------------

namespace {

template <typename Key>
void BindTrack(std::vector<std::unique_ptr<Key>>& track, Comic* comic) {
    // Sound lookups go through the comic's painter when one is given, and through the shared
    // default painter otherwise.
    ComicPainter& sounds = comic != nullptr ? comic->Painter() : ComicPainter::Default();
    for (size_t i = 0; i < track.size(); ++i) {
        Key& key = *track[i];
        key.soundId = -1;
        if (key.soundName.empty()) continue;
        key.soundId = sounds.FindSound(key.soundName.c_str());
        // Only names containing voice_ stretch the timeline, and only when a comic is given.
        if (comic == nullptr || key.soundName.find("voice_") == std::string::npos) continue;
        // The gap runs to the next key in this same track. For the last key it is -1, and
        // StretchForVoice then measures to the end of the comic.
        const float gap = i + 1 < track.size() ? track[i + 1]->time - key.time : -1.0f;
        const float length = sounds.SoundLength(key.soundId);
        // The stretch may move this track's keys: read the time first.
        comic->StretchForVoice(key.time, gap, length);
    }
}

template <typename Key>
void AppendCues(const std::vector<std::unique_ptr<Key>>& track, std::vector<ComicKey>& cues) {
    for (const auto& key : track) {
        // A cue holds a copy of the key's time. Key times moved later by a stretch are not
        // reflected in cues until RebuildSoundCues runs again.
        if (key->soundId >= 0) cues.push_back(ComicKey{key->soundId, key->time});
    }
}

}  // namespace

// Each track is bound, this object's cues are rebuilt, then each child is bound. A voice stretch
// can move key times in any object of the comic.
int32_t ComicObject::BindSounds(Comic* comic) {
    BindTrack(positionKeys, comic);
    BindTrack(sizeKeys, comic);
    BindTrack(scaleKeys, comic);
    BindTrack(alphaKeys, comic);
    BindTrack(rotationKeys, comic);
    BindTrack(frameKeys, comic);
    BindTrack(colourKeys, comic);
    RebuildSoundCues();
    for (const auto& child : children) child->BindSounds(comic);
    return kStatusOk;
}

int32_t ComicObject::RebuildSoundCues() {
    soundCues.clear();
    AppendCues(positionKeys, soundCues);
    AppendCues(sizeKeys, soundCues);
    AppendCues(scaleKeys, soundCues);
    AppendCues(alphaKeys, soundCues);
    AppendCues(rotationKeys, soundCues);
    AppendCues(frameKeys, soundCues);
    AppendCues(colourKeys, soundCues);
    return kStatusOk;
}

int32_t ComicObject::PlaySoundCues(ComicPainter& painter, float t0, float t1, const Vector3& position) const {
    if (!(t1 > t0)) return kStatusOk;
    for (const ComicKey& cue : soundCues) {
        const float c = cue.time;
        // Cues fire in the window (t0, t1]. Cues at or before 0 use [t0, t1) instead, so a cue at
        // time 0 fires when playback steps from 0 to 0.016. Nothing fires when t1 is not past t0,
        // for example after a rewind.
        const bool passed = c <= 0.0f ? (t0 <= c && c < t1) : (t0 < c && c <= t1);
        if (passed) painter.PlaySound(cue.soundId, position);
    }
    return kStatusOk;
}

// ---- Evaluation ----------------------------------------------------------------------------------

Vector3 ComicObject::PositionAt(float t) const { return VectorTrackValue(positionKeys, t); }

Vector3 ComicObject::SizeAt(float t) const {
    Vector3 size = VectorTrackValue(sizeKeys, t);
    // Negative and NaN widths and heights become 0. z is passed through unchanged.
    if (!(size.x >= 0.0f)) size.x = 0.0f;
    if (!(size.y >= 0.0f)) size.y = 0.0f;
    return size;
}

float ComicObject::ScaleAt(float t) const {
    const float scale = ScalarTrackValue(scaleKeys, t);
    return scale >= 0.0f ? scale : 0.0f;
}

float ComicObject::AlphaAt(float t) const {
    const float alpha = ScalarTrackValue(alphaKeys, t);
    // Alpha is clamped to [0, 1], and NaN becomes 0.
    if (!(alpha > 0.0f)) return 0.0f;
    return std::min(alpha, 1.0f);
}

uint32_t ComicObject::ColourAt(float t) const {
    const int32_t i = FindComicKey(colourKeys, t);
    // With no colour key, the result is 0x00FFFFFF: 255 in each of the three low bytes.
    if (i < 0) return 0x00FFFFFF;
    const ComicColorKey* k = colourKeys[static_cast<size_t>(i)].get();
    float s = 0.0f;
    const ComicColorKey* e = Segment(colourKeys, i, t, &s);
    const uint32_t a = k->colour;
    const uint32_t b = e != nullptr ? e->colour : a;
    // Each byte is eased on its own. The byte at shift 0 uses easeR, shift 8 uses easeG and shift
    // 16 uses easeB. With no next key, the earlier key's byte is kept. The top byte of the result
    // is always 0.
    const auto channel = [&](int shift, const ComicEase* ease) {
        const auto av = static_cast<float>(Channel(a, shift));
        const float value = ease != nullptr ? ease->Interpolate(av, static_cast<float>(Channel(b, shift)), s) : av;
        return PackChannel(value, shift);
    };
    return channel(0, e != nullptr ? &e->easeR : nullptr) | channel(8, e != nullptr ? &e->easeG : nullptr) |
           channel(16, e != nullptr ? &e->easeB : nullptr);
}

float ComicObject::RotationAt(float t) const { return ScalarTrackValue(rotationKeys, t); }

float ComicObject::FrameAt(float t) const { return ScalarTrackValue(frameKeys, t); }

int32_t ComicObject::Evaluate(float t) {
    // Results are cached by t alone. Changing baseScale or offset only takes effect the next time
    // t differs from the last evaluated time.
    if (t == lastEvaluatedTime) return kStatusOk;
    const Vector3 pos = PositionAt(t);
    const float angle = RotationAt(t);
    const float sc = ScaleAt(t) * baseScale;
    worldColour = ColourAt(t);
    worldAlpha = AlphaAt(t);
    worldScale = sc;
    Matrix4 reference;
    MatrixIdentity(&reference);
    if (parent != nullptr) {
        // The parent is evaluated first, so its world matrix, scale, alpha and colour are current
        // for this t before they are combined with this object's own.
        parent->Evaluate(t);
        reference = parent->worldMatrix;
        worldScale *= parent->worldScale;
        worldAlpha *= parent->worldAlpha;
        uint32_t mixed = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const float own = static_cast<float>(Channel(worldColour, shift)) / 255.0f;
            const float theirs = static_cast<float>(Channel(parent->worldColour, shift)) / 255.0f;
            // Channels multiply as fractions. An own byte of 255 and a parent byte of 128 give
            // 255/255 × 128/255 × 255 = 128.
            mixed |= PackChannel(own * theirs * 255.0f, shift);
        }
        worldColour = mixed;
    }
    const Vector3 size = SizeAt(t);
    drawnWidth = size.x * worldScale;
    drawnHeight = size.y * worldScale;

    Matrix4 rotation, scaling, place, shift;
    MatrixRotationZ(&rotation, angle);
    // The matrix uses this object's own scale. The parent's scale enters through the reference
    // matrix, while drawnWidth and drawnHeight use the combined worldScale.
    MatrixScaling(&scaling, sc, sc, sc);
    MatrixTranslation(&place, pos.x * baseScale, pos.y * baseScale, 0.0f);
    MatrixTranslation(&shift, offset.x, offset.y, 0.0f);
    worldMatrix = rotation.Multiply(scaling).Multiply(place).Multiply(shift).Multiply(reference);
    // When the matrix cannot be inverted, for example at scale 0, the inverse falls back to
    // identity.
    if (MatrixInverse(&inverseWorldMatrix, nullptr, &worldMatrix) == nullptr) MatrixIdentity(&inverseWorldMatrix);
    lastEvaluatedTime = t;
    return kStatusOk;
}

Vector3 ComicObject::TransformAt(float t, const Vector3& point) {
    Evaluate(t);
    Vector4 out;
    Vec3Transform(&out, &point, &worldMatrix);
    return Vector3(out.x, out.y, out.z);
}

Vector3 ComicObject::GetScreenPosition(float t) {
    Vector3 p = TransformAt(t, Vector3());
    p.z = 0.0f;
    return p;
}

Vector3 ComicObject::GetWorldRight(float t) {
    return NormalizeVector(TransformAt(t, Vector3(1.0f, 0.0f, 0.0f)) - TransformAt(t, Vector3()));
}

Vector3 ComicObject::GetWorldUp(float t) {
    // Up is taken along negative y.
    return NormalizeVector(TransformAt(t, Vector3(0.0f, -1.0f, 0.0f)) - TransformAt(t, Vector3()));
}

// Returns the angle of the transformed x axis in [0, 2π). acos is used when the direction is
// nearer vertical and asin when it is nearer horizontal. A near-zero direction gives 0.
float ComicObject::GetWorldAngle(float t) {
    const Vector3 d = TransformAt(t, Vector3(1.0f, 0.0f, 0.0f)) - TransformAt(t, Vector3());
    if (!(d.Length() > 0.00001f)) return 0.0f;
    const Vector3 n = NormalizeVector(d);
    float angle = 0.0f;
    if (std::fabs(n.y) >= std::fabs(n.x)) {
        angle = std::acos(std::clamp(n.x, -1.0f, 1.0f));
        // For example, n = (0, -1) gives acos(0) = π/2, and y < 0 turns it into 3π/2.
        if (n.y < 0.0f) angle = kTwoPi - angle;
    } else {
        angle = std::asin(std::clamp(n.y, -1.0f, 1.0f));
        // For example, n = (-1, 0) gives asin(0) = 0, and x < 0 turns it into π.
        if (n.x < 0.0f) angle = kPi - angle;
        if (angle < 0.0f) angle += kTwoPi;
    }
    return angle;
}

float ComicObject::GetDrawnWidth(float t) {
    Evaluate(t);
    return drawnWidth;
}

float ComicObject::GetDrawnHeight(float t) {
    Evaluate(t);
    return drawnHeight;
}

Vector3 ComicObject::GetDrawnSize(float t) {
    Evaluate(t);
    return Vector3(drawnWidth, drawnHeight, 0.0f);
}

float ComicObject::GetWorldScale(float t) {
    Evaluate(t);
    return worldScale;
}

float ComicObject::GetWorldAlpha(float t) {
    Evaluate(t);
    return worldAlpha;
}

uint32_t ComicObject::GetWorldColour(float t) {
    Evaluate(t);
    return worldColour;
}

// ---- Drawing -------------------------------------------------------------------------------------

int32_t ComicObject::Draw(gfx::Device* device, float t, float alphaMultiplier, const Vector3& drawOffset,
                          float scale) {
    return DrawWith(ComicPainter::Default(), device, t, alphaMultiplier, drawOffset, scale);
}

int32_t ComicObject::DrawWith(ComicPainter& painter, gfx::Device* device, float t, float alphaMultiplier,
                              const Vector3& drawOffset, float scale) {
    baseScale = scale;
    // The previous evaluated time is saved before this draw evaluates t, so sound cues cover
    // exactly the span since the last draw.
    const float prior = lastEvaluatedTime;
    offset = drawOffset;
    // Sounds play at the draw offset unless the object is visible, in which case they play at its
    // screen position.
    Vector3 soundAt = drawOffset;
    const float a = GetWorldAlpha(t) * alphaMultiplier;
    // An object whose alpha is too small is skipped along with all its children, but its own sound
    // cues still play.
    if (a > 0.00001f) {
        const uint32_t colour = worldColour;
        const float angle = GetWorldAngle(t);
        const Vector3 p = GetScreenPosition(t);
        soundAt = p;
        if (pictureIndex >= 0) {
            const int32_t blend = normalBlend != 0 ? 0 : 3;
            if (animated != 0) {
                const float frame = FrameAt(t);
                // Only the fractional part of the frame key reaches the animation, wrapped into
                // [0, 1). Both 2.75 and -0.25 give 0.75.
                float f = frame - std::floor(frame);
                if (f >= 1.0f) f -= 1.0f;
                if (f < 0.0f) f += 1.0f;
                painter.QueueAnimation(device, blend, p.x, p.y, drawnWidth, drawnHeight, angle, pictureIndex, f, colour,
                                       a);
            } else {
                painter.QueueTexture(device, blend, p.x, p.y, drawnWidth, drawnHeight, angle, pictureIndex, colour, a);
            }
        }
        if (textId >= 0 && fontIndex >= 0) {
            const float s = worldScale;
            // Text is scaled by the world scale times the fitted textScale. Line height is
            // measured from the glyph W.
            const float g = s * textScale;
            const float boxW = s * textBoxWidth;
            const float boxH = s * textBoxHeight;
            const Vector3 right = GetWorldRight(t);
            const Vector3 up = GetWorldUp(t);
            const float lineHeight = painter.TextHeight(fontIndex, "W") * g;
            const float total = static_cast<float>(textLines.size()) * lineHeight;
            Vector3 cursor = p;
            // Vertical align 0 starts at the top of the box. Align 2 makes the last line end at
            // the bottom: a 100-high box with three 20-high lines starts 10 above centre and ends
            // 50 below it. Any other value centres the block.
            if (verticalAlign == 0) {
                cursor += up * (boxH / 2.0f);
            } else if (verticalAlign == 2) {
                cursor += up * (total - boxH / 2.0f);
            } else {
                cursor += up * (total / 2.0f);
            }
            const int32_t blend = textNormalBlend != 0 ? 0 : 3;
            for (const std::string& line : textLines) {
                Vector3 start = cursor;
                cursor -= up * lineHeight;
                const float w = painter.TextWidth(fontIndex, line.c_str()) * g;
                // Horizontal align 0 starts each line at the box's left edge, align 2 ends it at
                // the right edge, and any other value centres it on p.
                if (horizontalAlign == 0) {
                    start -= right * (boxW / 2.0f);
                } else if (horizontalAlign == 2) {
                    start += right * (boxW / 2.0f - w);
                } else {
                    start -= right * (w / 2.0f);
                }
                // The text angle is passed negated.
                painter.DrawText(fontIndex, blend, start.x, start.y, line.c_str(), worldColour, a, g, -angle);
            }
        }
        // Children get no offset and a base scale of 1. Their placement comes through this
        // object's world matrix.
        for (const auto& child : children) child->DrawWith(painter, device, t, alphaMultiplier, Vector3(), 1.0f);
    }
    PlaySoundCues(painter, prior, t, soundAt);
    return kStatusOk;
}

// ---- Time ----------------------------------------------------------------------------------------

namespace {

template <typename Key>
float LastKeyTime(const std::vector<std::unique_ptr<Key>>& track) {
    // The last key's time stands for the track's end. An empty track counts as 0.
    return track.empty() ? 0.0f : track.back()->time;
}

template <typename Key>
void StretchTrack(std::vector<std::unique_ptr<Key>>& track, float t, float g, float n) {
    const float end = t + g;
    const float delta = n - g;
    for (auto& key : track) {
        if (key->time >= end) {
            key->time += delta;
        } else if (key->time >= t) {
            // Keys in [t, t + g) are scaled to fit [t, t + n), and keys at or past t + g shift by
            // n - g. With t = 2, g = 1 and n = 3, a key at 2.5 moves to 3.5, a key at 3 moves to
            // 5, and a key at 1 stays.
            key->time = (key->time - t) * n / g + t;
        }
    }
}

}  // namespace

float ComicObject::GetDuration() const {
    float duration = 0.0f;
    for (float last : {LastKeyTime(positionKeys), LastKeyTime(sizeKeys), LastKeyTime(scaleKeys), LastKeyTime(alphaKeys),
                       LastKeyTime(colourKeys), LastKeyTime(rotationKeys), LastKeyTime(frameKeys)}) {
        duration = std::max(duration, last);
    }
    for (const auto& child : children) duration = std::max(duration, child->GetDuration());
    return duration;
}

int32_t ComicObject::StretchTime(float t, float g, float n) {
    // Negative or NaN start times and gaps or lengths near zero leave the keys untouched. This
    // also keeps the division in StretchTrack away from zero. Children are not visited here.
    if (!(t >= 0.0f && g > 0.00001f && n > 0.00001f)) return kStatusOk;
    StretchTrack(positionKeys, t, g, n);
    StretchTrack(sizeKeys, t, g, n);
    StretchTrack(scaleKeys, t, g, n);
    StretchTrack(alphaKeys, t, g, n);
    StretchTrack(colourKeys, t, g, n);
    StretchTrack(rotationKeys, t, g, n);
    StretchTrack(frameKeys, t, g, n);
    return kStatusOk;
}

uint32_t ComicObject::CountObjects() const {
    // The count includes this object itself.
    uint32_t count = 1;
    for (const auto& child : children) count += child->CountObjects();
    return count;
}

// Numbers objects in pre-order with this object as 0. For a root whose children are A (alone) and
// B (with one child), 1 is A, 2 is B and 3 is B's child.
ComicObject* ComicObject::GetNthObject(int32_t n) {
    if (n < 0) return nullptr;
    if (n == 0) return this;
    int32_t remaining = n - 1;
    for (const auto& child : children) {
        const auto count = static_cast<int32_t>(child->CountObjects());
        if (remaining < count) return child->GetNthObject(remaining);
        remaining -= count;
    }
    return nullptr;
}

// ---- Comic ---------------------------------------------------------------------------------------

Comic::Comic(const char* fileName) : name(fileName != nullptr ? fileName : "") { objects.reserve(5); }

Comic::~Comic() = default;

// Like ReadFrom, an object that failed to read is kept in the list before the failure is reported.
int32_t Comic::LoadFrom(FileReader& reader) {
    objects.clear();
    uint32_t count = 0;
    if (!ReadCount(reader, kObjectRecordBytes, &count)) return kStatusFail;
    for (uint32_t i = 0; i < count; ++i) {
        auto object = std::make_unique<ComicObject>();
        const int32_t result = object->ReadFrom(reader, 1);
        objects.push_back(std::move(object));
        if (result != kStatusOk) return kStatusFail;
    }
    return kStatusOk;
}

int32_t Comic::Load() {
    objects.clear();
    // A missing application, an empty name or a file that cannot be opened all leave an empty
    // comic and still report kStatusOk.
    if (g_Application == nullptr || name.empty()) return kStatusOk;
    FILE* stream = g_Application->OpenFile(name.c_str(), "rb", 0);
    if (stream == nullptr) return kStatusOk;
    FileReader reader(stream);
    const int32_t result = LoadFrom(reader);
    g_Application->CloseFile(stream);
    return result;
}

int32_t Comic::Save() const {
    if (g_Application == nullptr || name.empty()) return kStatusFail;
    const std::string path = g_Application->PerUserDataPath(name.c_str());
    if (path.empty()) return kStatusFail;
    // The finished file replaces the old one in one step; a failed write leaves it as it was.
    AtomicFile file(path);
    FILE* stream = file.Stream();
    if (stream == nullptr) return kStatusFail;
    Out out(stream);
    out.U32(static_cast<uint32_t>(objects.size()));
    bool ok = out.Ok();
    // Once one write fails, no later objects are written, and the failure is marked before Commit.
    for (const auto& object : objects) ok = ok && object->Write(&stream) == kStatusOk;
    if (!ok) file.MarkFailed();
    return file.Commit() ? kStatusOk : kStatusFail;
}

int32_t Comic::PrepareResources() {
    for (const auto& object : objects) object->Prepare();
    return kStatusOk;
}

int32_t Comic::BindSounds() {
    for (size_t i = 0; i < objects.size(); ++i) objects[i]->BindSounds(this);
    return kStatusOk;
}

int32_t Comic::LoadTextures() {
    for (const auto& object : objects) object->LoadTexture();
    return kStatusOk;
}

int32_t Comic::ReleaseTextures() {
    for (const auto& object : objects) object->ReleaseTexture();
    return kStatusOk;
}

float Comic::GetDuration() const {
    float duration = 0.0f;
    for (const auto& object : objects) duration = std::max(duration, object->GetDuration());
    return duration;
}

int32_t Comic::Draw(gfx::Device* device, float t, float alphaMultiplier, const Vector3& drawOffset) {
    float scale = 1.0f;
    if (g_Application != nullptr && g_Application->IsWideScreen() != 0) {
        // On wide screens, drawing scales with the width. A width of 1280 gives 1.25.
        scale = static_cast<float>(g_Application->GetWidth()) / 1024.0f;
    }
    ComicPainter& target = Painter();
    for (const auto& object : objects) object->DrawWith(target, device, t, alphaMultiplier, drawOffset, scale);
    return kStatusOk;
}

int32_t Comic::DrawAtTime(gfx::Device* device, float fraction, float alphaMultiplier, const Vector3& drawOffset) {
    // fraction is a share of the whole duration: 0.5 of an 8-second comic draws at t = 4.
    return Draw(device, fraction * GetDuration(), alphaMultiplier, drawOffset);
}

uint32_t Comic::CountObjects() const {
    uint32_t count = 0;
    for (const auto& object : objects) count += object->CountObjects();
    return count;
}

ComicObject* Comic::GetNthObject(int32_t n) {
    if (n < 0) return nullptr;
    // Indexes run across the top-level objects in order, each counting its whole subtree.
    int32_t remaining = n;
    for (const auto& object : objects) {
        const auto count = static_cast<int32_t>(object->CountObjects());
        if (remaining < count) return object->GetNthObject(remaining);
        remaining -= count;
    }
    return nullptr;
}

int32_t Comic::StretchForVoice(float t, float gap, float length) {
    // A gap that is not positive, such as -1 for the last key of a track, reaches to the comic's
    // end. For a 10-second comic with t = 7 that is 3.
    if (!(gap > 0.0f)) gap = GetDuration() - t;
    if (!(t >= 0.0f) || !(gap > 0.00001f) || !(length > 0.00001f)) return kStatusOk;
    // Every object in every subtree is visited once by index, because StretchTime does not recurse
    // into children.
    for (auto n = static_cast<int32_t>(CountObjects()) - 1; n >= 0; --n) {
        if (ComicObject* object = GetNthObject(n)) object->StretchTime(t, gap, length);
    }
    return kStatusOk;
}
