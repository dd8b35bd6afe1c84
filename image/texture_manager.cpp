/*
 * Keeps the application's textures in an append-only list whose index is the handle. Beside it
 * sits a name index of handles kept in name order for bisection lookups. Each Add constructs its
 * texture without throwing, and Append stores it, then enters its handle through name_index
 * helpers that read names back via GetTexture. The bulk operations walk the list in handle order
 * and skip empty slots. DeleteAll releases device textures before the objects are destroyed.
 */
#include "image/texture_manager.h"

#include <new>

#include "core/status.h"
#include "image/name_index.h"

namespace {

// Reserved room of both lists.
constexpr size_t kReserved = 1000;

}  // namespace

// Reserving room means the first thousand registrations do not reallocate either list.
TextureManager::TextureManager() {
    textures.reserve(kReserved);
    nameIndex.reserve(kReserved);
}

TextureManager::~TextureManager() { DeleteAll(); }

// ReleaseAll runs first so each device texture is dropped while its owner still exists.
void TextureManager::DeleteAll() {
    ReleaseAll();
    for (auto& texture : textures) texture.reset();
    textures.clear();
    nameIndex.clear();
}

// The handle is the size before the push, so the first texture gets 0. The raw pointer is taken
// before the move empties the argument. A null texture from a failed allocation is still stored
// and its handle returned. InsertSorted refuses it, so it never appears in the name index, and
// GetTexture returns null for it.
int32_t TextureManager::Append(std::unique_ptr<Texture> texture) {
    const int32_t handle = static_cast<int32_t>(textures.size());
    const Texture* raw = texture.get();
    textures.push_back(std::move(texture));
    InsertSorted(raw, handle);
    return handle;
}

int32_t TextureManager::AddTexture(const char* name, int32_t preload, int32_t releaseLevel, const char* fileName,
                                   int32_t hasFile, int32_t width, int32_t height, TextureCreationHook creationHook,
                                   int32_t forcePowerOfTwo, int32_t renderTarget, int32_t unused,
                                   int32_t nearestPowerOfTwo) {
    // With nothrow new, an allocation failure arrives here as a null pointer instead of an
    // exception.
    return Append(std::unique_ptr<Texture>(new (std::nothrow) Texture(name, preload, releaseLevel, fileName, hasFile,
                                                                      width, height, creationHook, forcePowerOfTwo,
                                                                      renderTarget, unused, nearestPowerOfTwo)));
}

int32_t TextureManager::AddMipFileTexture(const char* name, int32_t levelCount, int32_t preload, int32_t releaseLevel,
                                          const char* fileName, int32_t width, int32_t height,
                                          TextureCreationHook creationHook, int32_t nearestPowerOfTwo) {
    return Append(std::unique_ptr<Texture>(new (std::nothrow) MipFileTexture(
        name, levelCount, preload, releaseLevel, fileName, width, height, creationHook, nearestPowerOfTwo)));
}

int32_t TextureManager::AddAlphaTexture(const char* name, int32_t levelCount, int32_t preload, int32_t releaseLevel,
                                        const char* fileName, int32_t width, int32_t height,
                                        TextureCreationHook creationHook, int32_t nearestPowerOfTwo) {
    return Append(std::unique_ptr<Texture>(new (std::nothrow) AlphaTexture(
        name, levelCount, preload, releaseLevel, fileName, width, height, creationHook, nearestPowerOfTwo)));
}

int32_t TextureManager::FindByName(const char* name) const {
    // Null or empty names, and an empty registry, give -1 without a search.
    if (name == nullptr || name[0] == '\0' || textures.empty()) return -1;
    // The key is upper-cased so that it compares with strcmp against the stored upper-cased names.
    const std::string key = UpperCaseName(name);
    return name_index::Find(nameIndex, key.c_str(), [this](int32_t handle) -> const char* {
        const Texture* texture = GetTexture(handle);
        return texture != nullptr ? texture->GetName().c_str() : nullptr;
    });
}

Texture* TextureManager::GetTexture(int32_t handle) const {
    // Also null for a valid handle whose slot holds no texture.
    if (handle < 0 || handle >= static_cast<int32_t>(textures.size())) return nullptr;
    return textures[static_cast<size_t>(handle)].get();
}

gfx::Texture* TextureManager::GetDeviceTexture(int32_t handle) const {
    Texture* texture = GetTexture(handle);
    return texture != nullptr ? texture->GetDeviceTexture() : nullptr;
}

int32_t TextureManager::ReleaseAll() {
    for (auto& texture : textures) {
        // Empty slots are skipped. The texture's own result is ignored, so the call returns
        // kStatusOk.
        if (texture) texture->Release();
    }
    return kStatusOk;
}

int32_t TextureManager::ReloadAll() {
    for (auto& texture : textures) {
        if (texture) texture->Reload();
    }
    return kStatusOk;
}

int32_t TextureManager::InsertSorted(const Texture* texture, int32_t handle) {
    if (texture == nullptr) return kStatusFail;
    // The position is looked up before the insert, using names read through GetTexture, so the new
    // handle lands where the order stays sorted.
    const size_t position = name_index::InsertPosition(nameIndex, texture->GetName().c_str(),
                                                       [this](int32_t h) -> const char* {
                                                           const Texture* t = GetTexture(h);
                                                           return t != nullptr ? t->GetName().c_str() : nullptr;
                                                       });
    nameIndex.insert(nameIndex.begin() + static_cast<ptrdiff_t>(position), handle);
    return kStatusOk;
}

int32_t TextureManager::ApplyReleaseLevels() {
    for (auto& texture : textures) {
        if (!texture) continue;
        // Any positive release level drops the device texture. A level of 0 makes a missing one
        // only for preloaded textures, and ignores whether creation succeeded. Loaded textures
        // with level 0 are left alone.
        if (texture->GetReleaseLevel() > 0) {
            texture->Release();
        } else if (!texture->IsLoaded() && texture->GetPreload() != 0) {
            texture->CreateDeviceTexture();
        }
    }
    return kStatusOk;
}

int32_t TextureManager::UpdateColorKeys() {
    for (auto& texture : textures) {
        if (texture) texture->UpdateColorKey();
    }
    return kStatusOk;
}

int32_t TextureManager::SortByName() {
    // Handles are read back through GetTexture, so a null slot is sorted by a null name.
    name_index::AppendAllAndSort(nameIndex, static_cast<int32_t>(textures.size()), [this](int32_t h) -> const char* {
        const Texture* t = GetTexture(h);
        return t != nullptr ? t->GetName().c_str() : nullptr;
    });
    return kStatusOk;
}
