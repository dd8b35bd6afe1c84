/*
 * Keeps the application's animations in an owning vector whose position is the handle, plus a name
 * index of handles kept in name order by the name_index helpers, which read each name back through
 * GetAnimation. An Add call builds an animation, Append places it at the end and InsertSorted
 * slots its handle into the index. Nothing here removes a single entry, so handles stay valid
 * until DeleteAll empties both lists. Each per-frame query resolves the handle through
 * GetAnimation and forwards to the animation's virtual method, answering null or -1 for a bad
 * handle.
 */
#include "image/animation_manager.h"

#include <new>

#include "core/status.h"
#include "image/name_index.h"
#include "image/texture.h"

namespace {

// Reserving space only avoids early regrowth; the lists still grow past 1000 entries.
constexpr size_t kReserved = 1000;

}  // namespace

AnimationManager::AnimationManager() {
    animations.reserve(kReserved);
    nameIndex.reserve(kReserved);
}

AnimationManager::~AnimationManager() { DeleteAll(); }

void AnimationManager::DeleteAll() {
    for (auto& animation : animations) animation.reset();
    animations.clear();
    // The name index is cleared with the list, since every handle in it referred to a slot that no
    // longer exists.
    nameIndex.clear();
}

int32_t AnimationManager::Append(std::unique_ptr<SpriteSheetAnimation> animation) {
    // The handle is the list size before the push: the third animation added gets handle 2.
    const int32_t handle = static_cast<int32_t>(animations.size());
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    const SpriteSheetAnimation* raw = animation.get();
    animations.push_back(std::move(animation));
    // A null animation from a failed allocation still takes a slot and its handle is returned, but
    // InsertSorted leaves it out of the name index.
    InsertSorted(raw, handle);
    return handle;
}

int32_t AnimationManager::AddSpriteSheetAnimation(const char* name, int32_t frameCount, int32_t preload,
                                                  int32_t releaseLevel, int32_t textureKind, int32_t mipLevels,
                                                  int32_t forcePowerOfTwo, int32_t nearestPowerOfTwo) {
    // With std::nothrow, a failed allocation yields null instead of throwing, and Append stores
    // that null.
    return Append(std::unique_ptr<SpriteSheetAnimation>(new (std::nothrow) SpriteSheetAnimation(
        name, frameCount, preload, releaseLevel, textureKind, mipLevels, forcePowerOfTwo, nearestPowerOfTwo)));
}

int32_t AnimationManager::AddFrameFileAnimation(const char* name, int32_t frameCount, int32_t preload,
                                                int32_t releaseLevel, int32_t textureKind, int32_t mipLevels,
                                                int32_t forcePowerOfTwo, int32_t nearestPowerOfTwo) {
    // Stored through the base pointer; the base's virtual destructor lets DeleteAll destroy the
    // frame-file part too.
    return Append(std::unique_ptr<SpriteSheetAnimation>(new (std::nothrow) FrameFileAnimation(
        name, frameCount, preload, releaseLevel, textureKind, mipLevels, forcePowerOfTwo, nearestPowerOfTwo)));
}

int32_t AnimationManager::FindByName(const char* name) const {
    // A null or empty name, or an empty registry, finds nothing without searching.
    if (name == nullptr || name[0] == '\0' || animations.empty()) return -1;
    // Upper-cased to match the upper-cased names the animations store.
    const std::string key = UpperCaseName(name);
    // The lambda maps a handle to its stored name, giving null for an empty slot, so the search
    // can compare names through handles.
    return name_index::Find(nameIndex, key.c_str(), [this](int32_t handle) -> const char* {
        const SpriteSheetAnimation* animation = GetAnimation(handle);
        return animation != nullptr ? animation->GetName().c_str() : nullptr;
    });
}

SpriteSheetAnimation* AnimationManager::GetAnimation(int32_t handle) const {
    // The only bounds check: -1 and handles past the end give null, so every forwarding query
    // below is covered by it.
    if (handle < 0 || handle >= static_cast<int32_t>(animations.size())) return nullptr;
    return animations[static_cast<size_t>(handle)].get();
}

gfx::Texture* AnimationManager::GetDeviceTexture(int32_t handle, int32_t frame) const {
    SpriteSheetAnimation* animation = GetAnimation(handle);
    return animation != nullptr ? animation->GetDeviceTexture(frame) : nullptr;
}

gfx::Texture* AnimationManager::GetDeviceTextureAt(int32_t handle, float t) const {
    SpriteSheetAnimation* animation = GetAnimation(handle);
    return animation != nullptr ? animation->GetDeviceTextureAt(t) : nullptr;
}

Texture* AnimationManager::GetTexture(int32_t handle, int32_t frame) const {
    SpriteSheetAnimation* animation = GetAnimation(handle);
    return animation != nullptr ? animation->GetTexture(frame) : nullptr;
}

Texture* AnimationManager::GetTextureAt(int32_t handle, float t) const {
    SpriteSheetAnimation* animation = GetAnimation(handle);
    return animation != nullptr ? animation->GetTextureAt(t) : nullptr;
}

Texture* AnimationManager::GetFrameTexture(int32_t handle, int32_t frame, gfx::Rect* rect) const {
    SpriteSheetAnimation* animation = GetAnimation(handle);
    return animation != nullptr ? animation->GetFrameTexture(frame, rect) : nullptr;
}

Texture* AnimationManager::GetFrameTextureAt(int32_t handle, float t, gfx::Rect* rect) const {
    SpriteSheetAnimation* animation = GetAnimation(handle);
    return animation != nullptr ? animation->GetFrameTextureAt(t, rect) : nullptr;
}

int32_t AnimationManager::GetTextureIndexAt(int32_t handle, float t) const {
    SpriteSheetAnimation* animation = GetAnimation(handle);
    // -1 for a bad handle matches the value a sprite sheet itself answers.
    return animation != nullptr ? animation->GetTextureIndexAt(t) : -1;
}

const AnimationFrame* AnimationManager::GetFrame(int32_t handle, int32_t frame) const {
    const SpriteSheetAnimation* animation = GetAnimation(handle);
    return animation != nullptr ? animation->GetFrame(frame) : nullptr;
}

const AnimationFrame* AnimationManager::GetFrameAt(int32_t handle, float t) const {
    const SpriteSheetAnimation* animation = GetAnimation(handle);
    return animation != nullptr ? animation->GetFrameAt(t) : nullptr;
}

int32_t AnimationManager::InsertSorted(const SpriteSheetAnimation* animation, int32_t handle) {
    // Nothing is inserted for a null animation, so the index never holds a handle without a name.
    if (animation == nullptr) return kStatusFail;
    // The position is found among the names of the handles already in the index, so the index
    // stays sorted after the insert.
    const size_t position = name_index::InsertPosition(nameIndex, animation->GetName().c_str(),
                                                       [this](int32_t h) -> const char* {
                                                           const SpriteSheetAnimation* a = GetAnimation(h);
                                                           return a != nullptr ? a->GetName().c_str() : nullptr;
                                                       });
    // Inserting shifts every later entry one place along.
    nameIndex.insert(nameIndex.begin() + static_cast<ptrdiff_t>(position), handle);
    return kStatusOk;
}

int32_t AnimationManager::SortByName() {
    // Hands the full animation count and the same name lookup to name_index, and always reports
    // kStatusOk.
    name_index::AppendAllAndSort(nameIndex, static_cast<int32_t>(animations.size()), [this](int32_t h) -> const char* {
        const SpriteSheetAnimation* a = GetAnimation(h);
        return a != nullptr ? a->GetName().c_str() : nullptr;
    });
    return kStatusOk;
}
