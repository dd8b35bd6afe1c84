#pragma once
// The application's registry of animations, organised like the TextureManager: an owning list
// (the position is the handle, -1 none) and a name index sorted by the upper-cased names.
// The frame queries take a handle so that callers need not hold animation pointers.

#include <cstdint>
#include <memory>
#include <vector>

#include "image/animation.h"

class AnimationManager {
public:
    AnimationManager();
    virtual ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // Deletes every animation; their textures stay registered in the TextureManager.
    void DeleteAll();

    int32_t AddSpriteSheetAnimation(const char* name, int32_t frameCount, int32_t preload, int32_t releaseLevel,
                                    int32_t textureKind, int32_t mipLevels, int32_t forcePowerOfTwo,
                                    int32_t nearestPowerOfTwo);
    int32_t AddFrameFileAnimation(const char* name, int32_t frameCount, int32_t preload, int32_t releaseLevel,
                                  int32_t textureKind, int32_t mipLevels, int32_t forcePowerOfTwo,
                                  int32_t nearestPowerOfTwo);

    int32_t FindByName(const char* name) const;
    int32_t GetCount() const { return static_cast<int32_t>(animations.size()); }
    SpriteSheetAnimation* GetAnimation(int32_t handle) const;
    SpriteSheetAnimation* FindAnimation(const char* name) const { return GetAnimation(FindByName(name)); }

    // Frame queries by handle: null (or -1) for a bad handle.
    gfx::Texture* GetDeviceTexture(int32_t handle, int32_t frame) const;
    gfx::Texture* GetDeviceTextureAt(int32_t handle, float t) const;
    Texture* GetTexture(int32_t handle, int32_t frame) const;
    Texture* GetTextureAt(int32_t handle, float t) const;
    Texture* GetFrameTexture(int32_t handle, int32_t frame, gfx::Rect* rect) const;
    Texture* GetFrameTextureAt(int32_t handle, float t, gfx::Rect* rect) const;
    int32_t GetTextureIndexAt(int32_t handle, float t) const;
    const AnimationFrame* GetFrame(int32_t handle, int32_t frame) const;
    const AnimationFrame* GetFrameAt(int32_t handle, float t) const;

    int32_t InsertSorted(const SpriteSheetAnimation* animation, int32_t handle);
    int32_t SortByName();
    const std::vector<int32_t>& GetNameIndex() const { return nameIndex; }

private:
    int32_t Append(std::unique_ptr<SpriteSheetAnimation> animation);

    std::vector<std::unique_ptr<SpriteSheetAnimation>> animations;
    std::vector<int32_t> nameIndex;
};
