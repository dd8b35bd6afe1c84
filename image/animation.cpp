/*
 * Gives frame lookup and texture access for two kinds of animation whose images are registered
 * with the texture manager. SpriteSheetAnimation reads a layout file next to its image that lists,
 * for each sheet part, the rectangles of its frames. It keeps the frames in one list in file
 * order, each naming its part, and registers one texture handle per part. FrameFileAnimation
 * instead registers one image per frame and addresses frame i as the first handle plus i. Both map
 * a frame number by clamping and a time in 0..1 through FrameIndexAt, and most queries return
 * null, false or -1 when there are no frames or no first handle.
 */
#include "image/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "image/texture.h"
#include "image/texture_manager.h"

namespace {

// The running number of animations made without a name, shared by both kinds.
int32_t g_unnamedAnimationCount = 0;

// Null when no application exists, so each caller checks it.
TextureManager* Textures() { return g_Application != nullptr ? &g_Application->GetTextureManager() : nullptr; }

// Frame files and sprite-sheet parts: registered names as the game builds them.
std::string NumberedName(const std::string& base, const char* format, int32_t number, const std::string& extension) {
    // With base ANIM, format "_part%02i" and number 3, the result is ANIM_part03 followed by the
    // extension. Numbers above 99 simply widen.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, format, static_cast<int>(number));
    return base + suffix + extension;
}

}  // namespace

// Needs a frameCount of at least 1: with 0 it returns -1, so callers test for an empty list or
// count first.
int32_t ClampFrameIndex(int32_t index, int32_t frameCount) {
    if (index < 0) return 0;
    if (index >= frameCount) return frameCount - 1;
    return index;
}

int32_t FrameIndexAt(float t, int32_t frameCount) {
    // NaN and negative times become 0, and times past 1 become 1. With 4 frames, t 0.5 gives 2,
    // and t 1.0 gives 4, which is pulled back to the last frame, 3.
    if (std::isnan(t) || t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    int32_t index = static_cast<int32_t>(static_cast<float>(frameCount) * t);
    if (index >= frameCount) index = frameCount - 1;
    return index;
}

void SpriteSheetAnimation::ResetUnnamedCounter(int32_t value) { g_unnamedAnimationCount = value; }

// Used by FrameFileAnimation, which needs no name, no layout file and no textures from this base.
SpriteSheetAnimation::SpriteSheetAnimation(DefaultTag) { frames.reserve(10); }

SpriteSheetAnimation::SpriteSheetAnimation(const char* newName, int32_t /*frameCount*/, int32_t preload,
                                           int32_t releaseLevel, int32_t textureKind, int32_t /*mipLevels*/,
                                           int32_t forcePowerOfTwo, int32_t nearestPowerOfTwo) {
    frames.reserve(10);
    std::string base;
    std::string extension;
    // A name without an image extension leaves the animation empty, with no layout, no parts and
    // no frames.
    if (!SetNameAndSplit(newName, &base, &extension)) return;
    ReadLayoutFile(base);
    TextureManager* manager = Textures();
    for (int32_t p = 0; p < partCount; ++p) {
        const std::string partName = NumberedName(base, "_part%02i", p, extension);
        int32_t handle = -1;
        // An existing texture of the same name is shared instead of being added again. Kinds
        // outside 0..2 or a missing manager still push -1, so partTextures stays indexed by part
        // number.
        if (manager != nullptr && textureKind >= 0 && textureKind <= 2) {
            handle = manager->FindByName(partName.c_str());
            if (handle < 0) {
                // The alpha kind is added with one mip level, and every other kind goes through
                // AddTexture. A sprite sheet does not use frameCount or mipLevels.
                handle = textureKind == kAnimTextureAlpha
                             ? manager->AddAlphaTexture(partName.c_str(), 1, preload, releaseLevel, nullptr, 0, 0,
                                                        nullptr, nearestPowerOfTwo)
                             : manager->AddTexture(partName.c_str(), preload, releaseLevel, nullptr, 1, 0, 0, nullptr,
                                                   forcePowerOfTwo, 0, 0, nearestPowerOfTwo);
            }
        }
        partTextures.push_back(handle);
        if (p == 0) firstTexture = handle;
    }
}

SpriteSheetAnimation::~SpriteSheetAnimation() = default;

bool SpriteSheetAnimation::SetNameAndSplit(const char* newName, std::string* base, std::string* extension) {
    if (newName != nullptr) {
        // Names are kept upper-case. Without a name, a numbered one is made from the counter
        // shared with FrameFileAnimation, which advances on each use.
        name = UpperCaseName(newName);
    } else {
        char generated[40];
        std::snprintf(generated, sizeof generated, "UnknownAnimTexture%03i", static_cast<int>(g_unnamedAnimationCount++));
        name = UpperCaseName(generated);
    }
    const size_t pos = FindImageExtension(name, extension);
    // base is the name up to the position FindImageExtension reports, and FindImageExtension also
    // writes the extension.
    if (pos == std::string::npos) return false;
    *base = name.substr(0, pos);
    return true;
}

void SpriteSheetAnimation::ReadLayoutFile(const std::string& base) {
    if (g_Application == nullptr) return;
    // The layout file is the base name with .DAT. If it cannot be opened, the sheet has no parts
    // and no frames.
    const std::string layoutName = base + ".DAT";
    FILE* stream = g_Application->OpenFile(layoutName.c_str(), "rb", 0);
    if (stream == nullptr) return;
    // A file that ends early reads the missing values as 0. A count above 1024 is cut to the
    // entries the rest of the file holds, so a damaged count cannot register thousands of
    // textures or frames.
    FileReader reader(stream);
    const auto readOr0 = [&reader]() {
        int32_t v = 0;
        if (!reader.ReadI32(v)) v = 0;
        return v;
    };
    const auto bounded = [&reader](int32_t count, uint64_t entrySize) {
        // A negative count reads as 0. For example, a count of 5000 with 120 bytes left and
        // 12-byte entries becomes 10.
        constexpr int32_t kTrustedCount = 1024;
        if (count < 0) return 0;
        if (count <= kTrustedCount) return count;
        return static_cast<int32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(count), reader.Remaining() / entrySize));
    };
    // The layout is frame width, frame height and part count, then for each part a frame count
    // followed by three values per frame. The first of these is skipped and the other two are left
    // and top.
    frameWidth = readOr0();
    frameHeight = readOr0();
    // Each part needs at least its 4-byte count, and each frame needs 12 bytes.
    partCount = bounded(readOr0(), 4);
    for (int32_t p = 0; p < partCount; ++p) {
        const int32_t count = bounded(readOr0(), 12);
        for (int32_t f = 0; f < count; ++f) {
            readOr0();
            const int32_t left = readOr0();
            const int32_t top = readOr0();
            auto frame = std::make_unique<AnimationFrame>();
            frame->left = left;
            frame->top = top;
            // Every frame has the same size. Right and bottom are summed in 64 bits before
            // narrowing.
            frame->right = static_cast<int32_t>(static_cast<int64_t>(left) + frameWidth);
            frame->bottom = static_cast<int32_t>(static_cast<int64_t>(top) + frameHeight);
            // Frames of all parts go into one flat list, and part records which texture holds this
            // frame.
            frame->part = p;
            frames.push_back(std::move(frame));
        }
    }
    g_Application->CloseFile(stream);
}

int32_t SpriteSheetAnimation::GetPartTextureHandle(int32_t part) const {
    // Any part out of range gives -1.
    if (part < 0 || part >= static_cast<int32_t>(partTextures.size())) return -1;
    return partTextures[static_cast<size_t>(part)];
}

Texture* SpriteSheetAnimation::PartTexture(int32_t part) const {
    TextureManager* manager = Textures();
    return manager != nullptr ? manager->GetTexture(GetPartTextureHandle(part)) : nullptr;
}

const AnimationFrame* SpriteSheetAnimation::GetFrame(int32_t frame) const {
    if (frames.empty()) return nullptr;
    // The empty check must come first, because ClampFrameIndex with 0 frames would give -1.
    return frames[static_cast<size_t>(ClampFrameIndex(frame, static_cast<int32_t>(frames.size())))].get();
}

const AnimationFrame* SpriteSheetAnimation::GetFrameAt(float t) const {
    if (frames.empty()) return nullptr;
    return frames[static_cast<size_t>(FrameIndexAt(t, static_cast<int32_t>(frames.size())))].get();
}

int32_t SpriteSheetAnimation::GetFrameCount() const { return static_cast<int32_t>(frames.size()); }

bool SpriteSheetAnimation::IsPixelOpaqueAt(float t, int32_t x, int32_t y) {
    const AnimationFrame* frame = GetFrameAt(t);
    if (frame == nullptr || firstTexture < 0) return false;
    // x and y are frame-local, and a pixel outside the frame's size is never opaque. In a frame at
    // left 64 and top 32, point (5, 7) tests texel (69, 39) of the part.
    const int64_t width = static_cast<int64_t>(frame->right) - frame->left;
    const int64_t height = static_cast<int64_t>(frame->bottom) - frame->top;
    if (x < 0 || x >= width || y < 0 || y >= height) return false;
    Texture* texture = PartTexture(frame->part);
    if (texture == nullptr) return false;
    return texture->IsPixelOpaque(static_cast<int32_t>(static_cast<int64_t>(frame->left) + x),
                                  static_cast<int32_t>(static_cast<int64_t>(frame->top) + y));
}

bool SpriteSheetAnimation::IsAreaOpaqueAt(float t, float x, float y, float radius) {
    const AnimationFrame* frame = GetFrameAt(t);
    if (frame == nullptr || firstTexture < 0) return false;
    Texture* texture = PartTexture(frame->part);
    if (texture == nullptr) return false;
    // The clip keeps the area test within this frame's rectangle, so neighbouring frames on the
    // same sheet do not count.
    const gfx::Rect clip{frame->left, frame->top, frame->right, frame->bottom};
    return texture->IsAreaOpaque(static_cast<float>(frame->left) + x, static_cast<float>(frame->top) + y, radius, &clip);
}

Texture* SpriteSheetAnimation::GetTexture(int32_t frame) {
    // The frame list is checked as non-empty, so GetFrame below cannot return null.
    if (firstTexture < 0 || frames.empty()) return nullptr;
    return PartTexture(GetFrame(frame)->part);
}

Texture* SpriteSheetAnimation::GetTextureAt(float t) {
    if (firstTexture < 0 || frames.empty()) return nullptr;
    return PartTexture(GetFrameAt(t)->part);
}

gfx::Texture* SpriteSheetAnimation::GetDeviceTexture(int32_t frame) {
    if (firstTexture < 0 || frames.empty()) return nullptr;
    TextureManager* manager = Textures();
    return manager != nullptr ? manager->GetDeviceTexture(GetPartTextureHandle(GetFrame(frame)->part)) : nullptr;
}

gfx::Texture* SpriteSheetAnimation::GetDeviceTextureAt(float t) {
    if (firstTexture < 0 || frames.empty()) return nullptr;
    TextureManager* manager = Textures();
    return manager != nullptr ? manager->GetDeviceTexture(GetPartTextureHandle(GetFrameAt(t)->part)) : nullptr;
}

namespace {

// Writes the frame's rectangle on the sheet when a rect is given. The frame must not be null.
Texture* WriteFrameRect(const AnimationFrame* frame, Texture* texture, gfx::Rect* rect) {
    if (rect != nullptr) *rect = gfx::Rect{frame->left, frame->top, frame->right, frame->bottom};
    return texture;
}

}  // namespace

Texture* SpriteSheetAnimation::GetFrameTexture(int32_t frame, gfx::Rect* rect) {
    if (firstTexture < 0 || frames.empty()) return nullptr;
    const AnimationFrame* record = GetFrame(frame);
    return WriteFrameRect(record, PartTexture(record->part), rect);
}

Texture* SpriteSheetAnimation::GetFrameTextureAt(float t, gfx::Rect* rect) {
    if (firstTexture < 0 || frames.empty()) return nullptr;
    const AnimationFrame* record = GetFrameAt(t);
    return WriteFrameRect(record, PartTexture(record->part), rect);
}

// A sheet has no single texture index per frame, so this always returns -1.
int32_t SpriteSheetAnimation::GetTextureIndexAt(float /*t*/) { return -1; }

int32_t SpriteSheetAnimation::EnsureLoaded() {
    for (int32_t p = 0; p < partCount; ++p) {
        if (Texture* texture = PartTexture(p)) texture->EnsureLoaded();
    }
    return kStatusOk;
}

int32_t SpriteSheetAnimation::Release() {
    for (int32_t p = 0; p < partCount; ++p) {
        if (Texture* texture = PartTexture(p)) texture->Release();
    }
    return kStatusOk;
}

// Creates device textures only for parts that are not loaded yet.
int32_t SpriteSheetAnimation::Load() {
    for (int32_t p = 0; p < partCount; ++p) {
        Texture* texture = PartTexture(p);
        if (texture != nullptr && !texture->IsLoaded()) texture->CreateDeviceTexture();
    }
    return kStatusOk;
}

// ---- Frame files ------------------------------------------------------------------------------

FrameFileAnimation::FrameFileAnimation(const char* newName, int32_t count, int32_t preload, int32_t releaseLevel,
                                       int32_t textureKind, int32_t mipLevels, int32_t forcePowerOfTwo,
                                       int32_t nearestPowerOfTwo)
    : SpriteSheetAnimation(DefaultTag{}), frameCount(count) {
    std::string base;
    std::string extension;
    if (!SetNameAndSplit(newName, &base, &extension)) return;
    // Fewer than one frame, a missing manager or a kind outside 0..2 leave firstTexture untouched
    // and register nothing.
    if (frameCount < 1) return;
    // Mip counts below 1 are raised to 1. The plain kind ignores them.
    if (mipLevels < 1) mipLevels = 1;
    TextureManager* manager = Textures();
    if (manager == nullptr || textureKind < 0 || textureKind > 2) return;
    for (int32_t i = 0; i < frameCount; ++i) {
        // Frame files are named base_00, base_01 and so on, each followed by the extension.
        const std::string frameName = NumberedName(base, "_%02i", i, extension);
        int32_t handle = -1;
        switch (textureKind) {
            case kAnimTexturePlain:
                handle = manager->AddTexture(frameName.c_str(), preload, releaseLevel, nullptr, 1, 0, 0, nullptr,
                                             forcePowerOfTwo, 0, 0, nearestPowerOfTwo);
                break;
            case kAnimTextureMip:
                handle = manager->AddMipFileTexture(frameName.c_str(), mipLevels, preload, releaseLevel, nullptr, 0, 0,
                                                    nullptr, nearestPowerOfTwo);
                break;
            default:
                handle = manager->AddAlphaTexture(frameName.c_str(), mipLevels, preload, releaseLevel, nullptr, 0, 0,
                                                  nullptr, nearestPowerOfTwo);
                break;
        }
        // Only the first handle is kept. Frame i is later found as firstTexture + i, so the
        // handles added here are taken to be consecutive.
        if (i == 0) firstTexture = handle;
    }
}

Texture* FrameFileAnimation::FrameTexture(int32_t frame) const {
    // Does not clamp. Callers pass an index that is already clamped or that comes from
    // FrameIndexAt.
    if (firstTexture < 0 || frameCount < 1) return nullptr;
    TextureManager* manager = Textures();
    return manager != nullptr ? manager->GetTexture(firstTexture + frame) : nullptr;
}

bool FrameFileAnimation::IsPixelOpaqueAt(float t, int32_t x, int32_t y) {
    // Each frame file is a whole image, so the coordinates are used as they are and the area test
    // below has no clip.
    Texture* texture = GetTextureAt(t);
    return texture != nullptr && texture->IsPixelOpaque(x, y);
}

bool FrameFileAnimation::IsAreaOpaqueAt(float t, float x, float y, float radius) {
    Texture* texture = GetTextureAt(t);
    return texture != nullptr && texture->IsAreaOpaque(x, y, radius, nullptr);
}

Texture* FrameFileAnimation::GetTexture(int32_t frame) {
    if (firstTexture < 0 || frameCount < 1) return nullptr;
    return FrameTexture(ClampFrameIndex(frame, frameCount));
}

Texture* FrameFileAnimation::GetTextureAt(float t) {
    if (firstTexture < 0 || frameCount < 1) return nullptr;
    return FrameTexture(FrameIndexAt(t, frameCount));
}

gfx::Texture* FrameFileAnimation::GetDeviceTexture(int32_t frame) {
    if (firstTexture < 0 || frameCount < 1) return nullptr;
    TextureManager* manager = Textures();
    return manager != nullptr ? manager->GetDeviceTexture(firstTexture + ClampFrameIndex(frame, frameCount)) : nullptr;
}

gfx::Texture* FrameFileAnimation::GetDeviceTextureAt(float t) {
    if (firstTexture < 0 || frameCount < 1) return nullptr;
    TextureManager* manager = Textures();
    return manager != nullptr ? manager->GetDeviceTexture(firstTexture + FrameIndexAt(t, frameCount)) : nullptr;
}

namespace {

Texture* WriteFileFrameRect(Texture* texture, gfx::Rect* rect) {
    if (texture != nullptr && rect != nullptr) {
        *rect = gfx::Rect{0, 0, std::min(texture->GetWidth(), texture->GetSurfaceWidth()),
                          std::min(texture->GetHeight(), texture->GetSurfaceHeight())};
    }
    return texture;
}

}  // namespace

Texture* FrameFileAnimation::GetFrameTexture(int32_t frame, gfx::Rect* rect) {
    return WriteFileFrameRect(GetTexture(frame), rect);
}

Texture* FrameFileAnimation::GetFrameTextureAt(float t, gfx::Rect* rect) {
    return WriteFileFrameRect(GetTextureAt(t), rect);
}

int32_t FrameFileAnimation::GetTextureIndexAt(float t) {
    if (firstTexture < 0 || frameCount < 1) return -1;
    // The handle of the frame at time t, or -1 when nothing was registered.
    return firstTexture + FrameIndexAt(t, frameCount);
}

int32_t FrameFileAnimation::EnsureLoaded() {
    // The loop stops at once if no first handle exists.
    for (int32_t i = 0; i < frameCount && firstTexture >= 0; ++i) {
        if (Texture* texture = FrameTexture(i)) texture->EnsureLoaded();
    }
    return kStatusOk;
}

int32_t FrameFileAnimation::Release() {
    for (int32_t i = 0; i < frameCount && firstTexture >= 0; ++i) {
        if (Texture* texture = FrameTexture(i)) texture->Release();
    }
    return kStatusOk;
}

int32_t FrameFileAnimation::Load() {
    for (int32_t i = 0; i < frameCount && firstTexture >= 0; ++i) {
        Texture* texture = FrameTexture(i);
        if (texture != nullptr && !texture->IsLoaded()) texture->CreateDeviceTexture();
    }
    return kStatusOk;
}
