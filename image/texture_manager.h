#pragma once
// The application's registry of textures. A texture is registered once under its name and
// addressed by its handle, the index into the list (-1 for none). Entries are only appended,
// so a handle stays valid until DeleteAll. A name index, sorted by the stored (upper-cased)
// names with strcmp, answers lookups by bisection.

#include <cstdint>
#include <memory>
#include <vector>

#include "image/texture.h"

class TextureManager {
public:
    TextureManager();
    virtual ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Releases every device texture, then deletes every texture and empties both lists.
    void DeleteAll();

    // Register a texture with the constructor arguments of its class; returns the new handle.
    // Nothing looks for an existing name: callers use FindByName first.
    int32_t AddTexture(const char* name, int32_t preload, int32_t releaseLevel, const char* fileName,
                       int32_t hasFile, int32_t width, int32_t height, TextureCreationHook creationHook,
                       int32_t forcePowerOfTwo, int32_t renderTarget, int32_t unused, int32_t nearestPowerOfTwo);
    int32_t AddMipFileTexture(const char* name, int32_t levelCount, int32_t preload, int32_t releaseLevel,
                              const char* fileName, int32_t width, int32_t height, TextureCreationHook creationHook,
                              int32_t nearestPowerOfTwo);
    int32_t AddAlphaTexture(const char* name, int32_t levelCount, int32_t preload, int32_t releaseLevel,
                            const char* fileName, int32_t width, int32_t height, TextureCreationHook creationHook,
                            int32_t nearestPowerOfTwo);

    // The handle of the texture with this name (ASCII case-insensitive), or -1.
    int32_t FindByName(const char* name) const;
    int32_t GetCount() const { return static_cast<int32_t>(textures.size()); }
    // Null for a handle outside the list.
    Texture* GetTexture(int32_t handle) const;
    Texture* FindTexture(const char* name) const { return GetTexture(FindByName(name)); }
    // The device texture, made on first use; null for a bad handle.
    gfx::Texture* GetDeviceTexture(int32_t handle) const;
    gfx::Texture* FindDeviceTexture(const char* name) const { return GetDeviceTexture(FindByName(name)); }

    // Device loss: ReleaseAll drops every device texture (they come back on next use);
    // ReloadAll re-creates those that still hold one. Both return 0.
    int32_t ReleaseAll();
    int32_t ReloadAll();

    // Enters a handle into the name index at its place; kStatusFail for a null texture.
    int32_t InsertSorted(const Texture* texture, int32_t handle);
    // Releases textures with a release level above 0, makes preloaded ones that have none.
    int32_t ApplyReleaseLevels();
    int32_t UpdateColorKeys();
    // Appends every handle to the name index and bubble-sorts it.
    int32_t SortByName();

    const std::vector<int32_t>& GetNameIndex() const { return nameIndex; }

private:
    int32_t Append(std::unique_ptr<Texture> texture);

    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<int32_t> nameIndex;
};
