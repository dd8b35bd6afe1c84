#pragma once
// Handles of the pictures (sprite-sheet animations) and models (".3D" scenes) that the find-list
// entries and the inventory definitions show: resolved by name, registered or loaded when absent,
// and released again around level changes and device resets.

#include <cstdint>
#include <string>

// The animation of that name, registered when absent and loaded; -1 for an empty name, without
// an application, or when it cannot be made.
int32_t ResolveAnimationHandle(const std::string& name);
// The scene of that name, loaded when absent, with its device objects made; -1 as above.
int32_t ResolveSceneHandle(const std::string& name);
// Release the animation (its textures) or the scene's device objects; the handle becomes -1.
void ReleaseAnimationHandle(int32_t& handle);
void ReleaseSceneHandle(int32_t& handle);
