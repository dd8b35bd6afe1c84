#pragma once
// Materials of the ".3D" scenes: a texture or an animated texture for texture stage 0 plus device
// material values, and the application's list of them (a material's handle is its index).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx_types.h"

namespace gfx {
class Device;
}

// A colour as an ARGB word: each channel becomes the integer part of c x 255, of which only the
// low 8 bits are kept.
uint32_t ColorValueToArgb(const gfx::ColorValue& colour);
// One channel of that conversion: the low 8 bits of trunc(c x 255) (0 for a value that is not finite).
uint32_t ColorChannelByte(float c);

// The factors that map texture coordinates given over a texture's image onto its surface (1 on an
// axis the image was resampled along, or while the surface size is unknown). False when the
// handle names no texture.
bool GetTextureCoordinateScale(int32_t textureHandle, float* scaleU, float* scaleV);

class Material {
public:
    // Resolves the texture name (null: none) against the registered animations and textures,
    // registering the texture when nothing matches. The folder may be null.
    Material(const char* textureName, const char* folder);
    virtual ~Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    int32_t AddKeyframe(gfx::Material keyframe);
    int32_t GetKeyframeCount() const { return static_cast<int32_t>(keyframes.size()); }
    // A copy becomes the material's own values; null returns to the default material.
    int32_t SetMaterial(const gfx::Material* values);
    bool HasOwnMaterial() const { return ownMaterial != nullptr; }
    // The application's default material (the time and index are not used).
    gfx::Material* GetMaterialAtTime(gfx::Material* out, float t) const;
    gfx::Material* GetMaterialAtIndex(gfx::Material* out, int32_t index) const;
    uint32_t GetDiffuseColorAtTime(float t) const;
    uint32_t GetDiffuseColorAtIndex(int32_t index) const;
    uint32_t GetSpecularColorAtTime(float t) const;
    uint32_t GetSpecularColorAtIndex(int32_t index) const;

    // Set texture stage 0 and the device material; 0 without a device (nothing touched).
    int32_t ApplyAtTime(float t, gfx::Device* device);
    int32_t ApplyAtIndex(int32_t index, gfx::Device* device);
    // The values are scaled by the fade (clamped to 0..1) for this draw only.
    int32_t ApplyAtTimeFaded(float t, gfx::Device* device, float fade);
    int32_t ApplyAtIndexFaded(int32_t index, gfx::Device* device, float fade);
    // The time an animation frame index stands for: index / (keyframes - 1), clamped; 0 with fewer
    // than two keyframes.
    float GetTimeAtIndex(int32_t index) const;
    // Loads the animation or the device texture of the material's own handles.
    int32_t LoadTextures();

    int32_t GetOverrideAnimation() const { return overrideAnimation; }
    void SetOverrideAnimation(int32_t handle) { overrideAnimation = handle; }
    int32_t GetOverrideTexture() const { return overrideTexture; }
    void SetOverrideTexture(int32_t handle) { overrideTexture = handle; }
    int32_t GetAnimationIndex() const { return animation; }
    int32_t GetTextureIndex() const { return texture; }

private:
    const gfx::Material& Values() const;
    void SetStageTexture(float t, gfx::Device* device) const;
    int32_t Apply(float t, gfx::Device* device, const float* fade);

    std::unique_ptr<gfx::Material> ownMaterial;
    std::vector<gfx::Material> keyframes;
    int32_t animation = -1;
    int32_t texture = -1;
    int32_t overrideAnimation = -1;
    int32_t overrideTexture = -1;
};

class MaterialManager {
public:
    MaterialManager() { materials.reserve(1000); }
    virtual ~MaterialManager() { Clear(); }
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;

    // Builds and appends a material; returns its index.
    int32_t Add(const char* textureName, const char* folder);
    Material* GetMaterial(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(materials.size()); }
    int32_t Clear();
    int32_t LoadTextures(int32_t index);

    // A bad index falls back to ApplyDefault.
    int32_t ApplyAtTime(int32_t index, float t, gfx::Device* device);
    int32_t ApplyAtTimeFaded(int32_t index, float t, gfx::Device* device, float fade);
    int32_t ApplyAtIndex(int32_t index, int32_t frame, gfx::Device* device);
    int32_t ApplyAtIndexFaded(int32_t index, int32_t frame, gfx::Device* device, float fade);
    // Clears texture stage 0 and sets the default material; always 0x80004005.
    int32_t ApplyDefault(gfx::Device* device);

    // A bad index gives the default material and its colours.
    gfx::Material* GetMaterialAtTime(gfx::Material* out, int32_t index, float t) const;
    gfx::Material* GetMaterialAtIndex(gfx::Material* out, int32_t index, int32_t frame) const;
    uint32_t GetDiffuseColorAtTime(int32_t index, float t) const;
    uint32_t GetDiffuseColorAtIndex(int32_t index, int32_t frame) const;
    uint32_t GetSpecularColorAtTime(int32_t index, float t) const;
    uint32_t GetSpecularColorAtIndex(int32_t index, int32_t frame) const;
    // 0x80004005 for a bad index.
    int32_t SetMaterial(int32_t index, const gfx::Material* values);
    // Return the previous override; -1 for a bad index.
    int32_t SetOverrideAnimation(int32_t index, int32_t handle);
    int32_t SetOverrideTexture(int32_t index, int32_t handle);

private:
    std::vector<std::unique_ptr<Material>> materials;
};
