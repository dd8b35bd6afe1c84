#pragma once
// Animated textures: numbered frames drawn by frame index or by a fraction t of the run.
//
// `SpriteSheetAnimation`: frames are equal rectangles cut from one or more part images
// ("<base>_part%02i<ext>"); the "<base>.DAT" layout file says where each frame lies.
// `FrameFileAnimation`: every frame is its own image file ("<base>_%02i<ext>").
// Neither holds pixels: the images are textures registered in the application's
// TextureManager, and the animation keeps their handles.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx_types.h"

namespace gfx {
class Texture;
}
class Texture;

// Texture kinds of the animation constructors.
constexpr int32_t kAnimTexturePlain = 0;
constexpr int32_t kAnimTextureMip = 1;   // sprite sheets register plain textures for this too
constexpr int32_t kAnimTextureAlpha = 2;

// One sprite-sheet frame: its pixel rectangle on its part image, and the part.
struct AnimationFrame {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t part = 0;
};

// Frame selection shared by the animations: an index clamped to 0..n-1, and a fraction t
// (NaN and below 0 count as 0, above 1 as 1) mapped to trunc(n * t), capped at n-1.
int32_t ClampFrameIndex(int32_t index, int32_t frameCount);
int32_t FrameIndexAt(float t, int32_t frameCount);

class SpriteSheetAnimation {
public:
    // frameCount is ignored (the ".DAT" file decides); mipLevels is taken as 1. textureKind 0 or
    // 1 registers the parts as Texture, 2 as AlphaTexture, others register nothing.
    SpriteSheetAnimation(const char* name, int32_t frameCount, int32_t preload, int32_t releaseLevel,
                         int32_t textureKind, int32_t mipLevels, int32_t forcePowerOfTwo,
                         int32_t nearestPowerOfTwo);
    virtual ~SpriteSheetAnimation();
    SpriteSheetAnimation(const SpriteSheetAnimation&) = delete;
    SpriteSheetAnimation& operator=(const SpriteSheetAnimation&) = delete;

    // ---- Virtual operations, in slot order ----------------------------------------------
    // x, y relative to the frame's top-left corner.
    virtual bool IsPixelOpaqueAt(float t, int32_t x, int32_t y);
    virtual bool IsAreaOpaqueAt(float t, float x, float y, float radius);
    virtual gfx::Texture* GetDeviceTexture(int32_t frame);
    virtual gfx::Texture* GetDeviceTextureAt(float t);
    virtual Texture* GetTexture(int32_t frame);
    virtual Texture* GetTextureAt(float t);
    // The frame's texture; writes the frame's pixel rectangle when `rect` is not null.
    virtual Texture* GetFrameTexture(int32_t frame, gfx::Rect* rect);
    virtual Texture* GetFrameTextureAt(float t, gfx::Rect* rect);
    // -1 for a sprite sheet; the frame's texture handle for frame files.
    virtual int32_t GetTextureIndexAt(float t);
    virtual int32_t EnsureLoaded();
    virtual int32_t Release();
    virtual int32_t Load();
    virtual int32_t GetFrameCount() const;

    // ---- Non-virtual ------------------------------------------------------------------------
    const std::string& GetName() const { return name; }
    // The record at the clamped index / at t; null when there are none (always for frame files).
    const AnimationFrame* GetFrame(int32_t frame) const;
    const AnimationFrame* GetFrameAt(float t) const;

    int32_t GetFrameWidth() const { return frameWidth; }
    int32_t GetFrameHeight() const { return frameHeight; }
    int32_t GetFirstTextureHandle() const { return firstTexture; }
    int32_t GetPartCount() const { return partCount; }
    // The texture handle of part p; -1 outside the parts.
    int32_t GetPartTextureHandle(int32_t part) const;

    // The "UnknownAnimTexture%03i" counter shared by both kinds (tests reset it).
    static void ResetUnnamedCounter(int32_t value = 0);

protected:
    struct DefaultTag {};
    // The base part of a frame-file animation: no frames, no parts, handle -1, no name.
    explicit SpriteSheetAnimation(DefaultTag);
    // Upper-cases the name (or makes the generated one) and splits it into base and extension;
    // false when the name has no image extension.
    bool SetNameAndSplit(const char* newName, std::string* base, std::string* extension);
    // Reads "<base>.DAT"; the part count stays 0 when it does not open.
    void ReadLayoutFile(const std::string& base);
    Texture* PartTexture(int32_t part) const;

    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t firstTexture = -1;
    int32_t partCount = 0;
    std::vector<std::unique_ptr<AnimationFrame>> frames;
    std::string name;
    // The handle of each part, in part order (a part may be registered elsewhere already).
    std::vector<int32_t> partTextures;
};

class FrameFileAnimation : public SpriteSheetAnimation {
public:
    // textureKind 0 Texture, 1 MipFileTexture, 2 AlphaTexture, others nothing; mipLevels below
    // 1 counts as 1.
    FrameFileAnimation(const char* name, int32_t frameCount, int32_t preload, int32_t releaseLevel,
                       int32_t textureKind, int32_t mipLevels, int32_t forcePowerOfTwo,
                       int32_t nearestPowerOfTwo);

    bool IsPixelOpaqueAt(float t, int32_t x, int32_t y) override;
    bool IsAreaOpaqueAt(float t, float x, float y, float radius) override;
    gfx::Texture* GetDeviceTexture(int32_t frame) override;
    gfx::Texture* GetDeviceTextureAt(float t) override;
    Texture* GetTexture(int32_t frame) override;
    Texture* GetTextureAt(float t) override;
    Texture* GetFrameTexture(int32_t frame, gfx::Rect* rect) override;
    Texture* GetFrameTextureAt(float t, gfx::Rect* rect) override;
    int32_t GetTextureIndexAt(float t) override;
    int32_t EnsureLoaded() override;
    int32_t Release() override;
    int32_t Load() override;
    int32_t GetFrameCount() const override { return frameCount; }

private:
    Texture* FrameTexture(int32_t frame) const;

    int32_t frameCount = 0;
};
