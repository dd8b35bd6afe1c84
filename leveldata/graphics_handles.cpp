/*
 * Turns asset names into handles held by the application's animation manager and scene loader, and
 * gives their graphics back. Resolving looks the name up first and only registers or loads on a
 * miss, so a name already known reuses its handle; then it loads the animation or makes the
 * scene's device objects. Releasing frees only the graphics and always resets the caller's handle
 * to -1.
 */
#include "leveldata/graphics_handles.h"

#include "core/application.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"

int32_t ResolveAnimationHandle(const std::string& name) {
    if (name.empty() || g_Application == nullptr) return -1;
    AnimationManager& animations = g_Application->GetAnimationManager();
    int32_t handle = animations.FindByName(name.c_str());
    // On a miss the name is registered as a new sprite-sheet animation with fixed arguments; its
    // handle is then fetched back, and a handle that yields no animation ends in -1.
    if (handle < 0) handle = animations.AddSpriteSheetAnimation(name.c_str(), 1, 0, -1, 2, 1, 0, 0);
    SpriteSheetAnimation* animation = animations.GetAnimation(handle);
    if (animation == nullptr) return -1;
    animation->Load();
    return handle;
}

int32_t ResolveSceneHandle(const std::string& name) {
    if (name.empty() || g_Application == nullptr) return -1;
    SceneLoader& loader = g_Application->GetSceneLoader();
    int32_t handle = loader.FindSceneByName(name.c_str());
    if (handle < 0) handle = loader.Load(name.c_str());
    SceneFrame* root = loader.GetScene(handle);
    if (root == nullptr) return -1;
    root->InitDeviceObjects();
    return handle;
}

void ReleaseAnimationHandle(int32_t& handle) {
    if (handle >= 0 && g_Application != nullptr) {
        if (SpriteSheetAnimation* animation = g_Application->GetAnimationManager().GetAnimation(handle)) {
            animation->Release();
        }
    }
    // Reset even when nothing was released, for instance without an application, so a second
    // release of the same variable does nothing.
    handle = -1;
}

void ReleaseSceneHandle(int32_t& handle) {
    if (handle >= 0 && g_Application != nullptr) {
        if (SceneFrame* root = g_Application->GetSceneLoader().GetScene(handle))
            root->InvalidateDeviceObjects();
    }
    // Same rule as the animation release: the handle becomes -1 whether or not a scene was found.
    handle = -1;
}
