/*
 * Builds materials by resolving a texture name to an animation or texture handle, then applies
 * them to texture stage 0 and the device material at draw time. The constructor tries uppercase
 * JPG variants and the original spellings, with and without the folder, first among the animations
 * and then among the textures, and registers the texture when nothing matches. All four Apply
 * variants go through one routine that prefers override handles and can fade the values.
 * MaterialManager owns the materials by index and turns a bad index into the default material, and
 * a draw with a bad index into ApplyDefault's failure status.
 */
#include "render/material.h"

#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "image/animation_manager.h"
#include "image/texture_manager.h"
#include "platform/files.h"
#include "platform/gfx_device.h"

namespace {

// Uppercases so that the JPG swap matches extensions in any case, e.g. "wood.Png" as well as
// "wood.PNG".
std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& ch : out) ch = platform::AsciiUpper(ch);
    return out;
}

// Replaces the first ".PNG", ".BMP" or ".TGA" (tried in this order, each only when every copy
// holds it) with ".JPG" in every copy. False when none of them is in every copy.
bool ReplaceExtensionWithJpg(std::vector<std::string*>& copies) {
    for (const char* extension : {".PNG", ".BMP", ".TGA"}) {
        bool inAll = true;
        for (const std::string* copy : copies) inAll = inAll && copy->find(extension) != std::string::npos;
        if (!inAll) continue;
        // E.g. "WOOD.PNG": find gives the dot, +1 skips it, and the three letters become "JPG",
        // giving "WOOD.JPG".
        for (std::string* copy : copies) copy->replace(copy->find(extension) + 1, 3, "JPG");
        return true;
    }
    return false;
}

// Tries the names in order and returns the first handle the animation or texture manager finds
// (any value >= 0), or -1 when none match.
int32_t FindFirst(const std::vector<const std::string*>& names, bool animations) {
    for (const std::string* name : names) {
        const int32_t handle = animations ? g_Application->GetAnimationManager().FindByName(name->c_str())
                                          : g_Application->GetTextureManager().FindByName(name->c_str());
        if (handle >= 0) return handle;
    }
    return -1;
}

}  // namespace

uint32_t ColorChannelByte(float c) {
    // Checked after the multiplication, so a huge finite c whose product overflows to infinity
    // also gives 0.
    if (!std::isfinite(c * 255.0f)) return 0;
    const double whole = std::fmod(std::trunc(static_cast<double>(c * 255.0f)), 256.0);
    auto low = static_cast<int32_t>(whole);
    // fmod keeps the sign, so a negative result is moved into 0..255: c = -0.5 gives -127.5, then
    // -127, then 129. Above range, c = 1.5 gives 382, then 126.
    if (low < 0) low += 256;
    return static_cast<uint32_t>(low) & 0xFFu;
}

uint32_t ColorValueToArgb(const gfx::ColorValue& colour) {
    // Alpha goes in the top byte, then red, green and blue, e.g. opaque red (1, 0, 0, 1) gives
    // 0xFFFF0000.
    return (ColorChannelByte(colour.a) << 24) | (ColorChannelByte(colour.r) << 16) | (ColorChannelByte(colour.g) << 8) |
           ColorChannelByte(colour.b);
}

bool GetTextureCoordinateScale(int32_t textureHandle, float* scaleU, float* scaleV) {
    Texture* texture = g_Application->GetTextureManager().GetTexture(textureHandle);
    if (texture == nullptr) return false;
    const int32_t surfaceWidth = texture->GetSurfaceWidth();
    const int32_t surfaceHeight = texture->GetSurfaceHeight();
    *scaleU = (surfaceWidth != 0 && !texture->IsScaledX())
                  ? static_cast<float>(texture->GetWidth()) / static_cast<float>(surfaceWidth)
                  : 1.0f;
    *scaleV = (surfaceHeight != 0 && !texture->IsScaledY())
                  ? static_cast<float>(texture->GetHeight()) / static_cast<float>(surfaceHeight)
                  : 1.0f;
    return true;
}

// ---- Material ---------------------------------------------------------------------------------

Material::Material(const char* textureName, const char* folder) {
    // Reserved before the null check, so even a material without a name has its keyframe storage
    // ready.
    keyframes.reserve(20);
    // With no name, both the animation and the texture handle stay -1.
    if (textureName == nullptr) return;
    const std::string name = textureName;
    const bool hasFolder = folder != nullptr;
    // The folder is prefixed as given with no separator added, so it joins directly onto the name.
    const std::string path = hasFolder ? std::string(folder) + name : name;
    std::string upperName = Upper(name);
    std::string upperPath = Upper(path);

    // Only these uppercase copies are rewritten to JPG, while name and path keep their original
    // spelling.
    std::vector<std::string*> copies = {&upperName};
    if (hasFolder) copies.push_back(&upperPath);
    std::vector<const std::string*> candidates;
    // After a swap, the uppercase JPG names are tried before the original spellings, e.g. "a.png"
    // with no folder tries "A.JPG" and then "a.png".
    if (ReplaceExtensionWithJpg(copies)) {
        candidates = hasFolder ? std::vector<const std::string*>{&upperName, &upperPath, &name, &path}
                               : std::vector<const std::string*>{&upperName, &name};
    } else {
        candidates = hasFolder ? std::vector<const std::string*>{&name, &path}
                               : std::vector<const std::string*>{&name};
    }
    // Animations take precedence: when one matches, no texture is looked up and the texture handle
    // stays -1.
    animation = FindFirst(candidates, true);
    if (animation >= 0) return;
    texture = FindFirst(candidates, false);
    if (texture >= 0) return;

    // Nothing is registered under any candidate, so the texture is registered under the full path
    // as given, not under its JPG form.
    TextureManager& textures = g_Application->GetTextureManager();
    // A name containing "[B]" is registered through AddAlphaTexture, and any other name through
    // AddTexture.
    if (name.find("[B]") != std::string::npos) {
        texture = textures.AddAlphaTexture(path.c_str(), 1, 0, -1, nullptr, 0, 0, nullptr, 1);
    } else {
        texture = textures.AddTexture(path.c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 1, 0, 0, 1);
    }
}

int32_t Material::AddKeyframe(gfx::Material keyframe) {
    keyframes.push_back(keyframe);
    return kStatusOk;
}

// Reuses the owned allocation when there is one, and null drops it so that Values falls back to
// the application's default.
int32_t Material::SetMaterial(const gfx::Material* values) {
    if (values == nullptr) {
        ownMaterial.reset();
    } else if (ownMaterial) {
        *ownMaterial = *values;
    } else {
        ownMaterial = std::make_unique<gfx::Material>(*values);
    }
    return kStatusOk;
}

const gfx::Material& Material::Values() const {
    return ownMaterial ? *ownMaterial : g_Application->GetDefaultMaterial();
}

gfx::Material* Material::GetMaterialAtTime(gfx::Material* out, float /*t*/) const {
    if (out != nullptr) *out = g_Application->GetDefaultMaterial();
    return out;
}

gfx::Material* Material::GetMaterialAtIndex(gfx::Material* out, int32_t /*index*/) const {
    if (out != nullptr) *out = g_Application->GetDefaultMaterial();
    return out;
}

// The colours come from Values(), which is the own material when one is set; the time and index
// are not used.
uint32_t Material::GetDiffuseColorAtTime(float /*t*/) const { return ColorValueToArgb(Values().diffuse); }
uint32_t Material::GetDiffuseColorAtIndex(int32_t /*index*/) const { return ColorValueToArgb(Values().diffuse); }
uint32_t Material::GetSpecularColorAtTime(float /*t*/) const { return ColorValueToArgb(Values().specular); }
uint32_t Material::GetSpecularColorAtIndex(int32_t /*index*/) const { return ColorValueToArgb(Values().specular); }

// E.g. with 5 keyframes, index 2 gives 0.5, and index 9 clamps to 4 and gives 1.0.
float Material::GetTimeAtIndex(int32_t index) const {
    const int32_t count = GetKeyframeCount();
    if (count < 2) return 0.0f;
    if (index < 0) index = 0;
    if (index > count - 1) index = count - 1;
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

void Material::SetStageTexture(float t, gfx::Device* device) const {
    // Overrides win when non-negative, and any animation wins over any texture, so a texture
    // override has no effect while an animation handle is set.
    const int32_t effectiveAnimation = overrideAnimation >= 0 ? overrideAnimation : animation;
    if (effectiveAnimation >= 0) {
        device->SetTexture(0, g_Application->GetAnimationManager().GetDeviceTextureAt(effectiveAnimation, t));
    } else {
        const int32_t effectiveTexture = overrideTexture >= 0 ? overrideTexture : texture;
        device->SetTexture(0, g_Application->GetTextureManager().GetDeviceTexture(effectiveTexture));
    }
}

// Stage 0 is bound before the material is set, and the status of SetMaterial is returned. The fade
// is clamped to 0..1, with NaN counting as 0.
int32_t Material::Apply(float t, gfx::Device* device, const float* fade) {
    if (device == nullptr) return kStatusOk;
    SetStageTexture(t, device);
    if (fade == nullptr) return device->SetMaterial(Values());
    float factor = *fade;
    if (!(factor >= 0.0f)) factor = 0.0f;
    if (factor > 1.0f) factor = 1.0f;
    gfx::Material faded = Values();
    // Every channel, alpha included, and the specular power are scaled; e.g. fade 0.5 turns
    // diffuse (1, 0.8, 0.4, 1) into (0.5, 0.4, 0.2, 0.5).
    for (gfx::ColorValue* colour : {&faded.diffuse, &faded.ambient, &faded.specular, &faded.emissive}) {
        colour->r *= factor;
        colour->g *= factor;
        colour->b *= factor;
        colour->a *= factor;
    }
    faded.power *= factor;
    return device->SetMaterial(faded);
}

int32_t Material::ApplyAtTime(float t, gfx::Device* device) { return Apply(t, device, nullptr); }
// The index is turned into a time through the keyframe count, so with fewer than two keyframes
// every index draws at time 0.
int32_t Material::ApplyAtIndex(int32_t index, gfx::Device* device) {
    return Apply(GetTimeAtIndex(index), device, nullptr);
}
int32_t Material::ApplyAtTimeFaded(float t, gfx::Device* device, float fade) { return Apply(t, device, &fade); }
int32_t Material::ApplyAtIndexFaded(int32_t index, gfx::Device* device, float fade) {
    return Apply(GetTimeAtIndex(index), device, &fade);
}

// Only the material's own handles are loaded, not the overrides; a texture that is already loaded
// is not recreated, and the result is always kStatusOk.
int32_t Material::LoadTextures() {
    if (SpriteSheetAnimation* anim = g_Application->GetAnimationManager().GetAnimation(animation)) anim->Load();
    if (Texture* tex = g_Application->GetTextureManager().GetTexture(texture)) {
        if (!tex->IsLoaded()) tex->CreateDeviceTexture();
    }
    return kStatusOk;
}

// ---- MaterialManager --------------------------------------------------------------------------

int32_t MaterialManager::Add(const char* textureName, const char* folder) {
    // The handle is the position in the list, and it stays valid until Clear empties the list.
    materials.push_back(std::make_unique<Material>(textureName, folder));
    return GetCount() - 1;
}

Material* MaterialManager::GetMaterial(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return materials[static_cast<size_t>(index)].get();
}

int32_t MaterialManager::Clear() {
    materials.clear();
    return kStatusOk;
}

int32_t MaterialManager::LoadTextures(int32_t index) {
    Material* material = GetMaterial(index);
    // A bad index is not an error here and gives kStatusOk, while the Apply calls below report it.
    return material != nullptr ? material->LoadTextures() : kStatusOk;
}

int32_t MaterialManager::ApplyAtTime(int32_t index, float t, gfx::Device* device) {
    Material* material = GetMaterial(index);
    // A bad index still changes device state through ApplyDefault and returns its failure status.
    return material != nullptr ? material->ApplyAtTime(t, device) : ApplyDefault(device);
}

int32_t MaterialManager::ApplyAtTimeFaded(int32_t index, float t, gfx::Device* device, float fade) {
    Material* material = GetMaterial(index);
    return material != nullptr ? material->ApplyAtTimeFaded(t, device, fade) : ApplyDefault(device);
}

int32_t MaterialManager::ApplyAtIndex(int32_t index, int32_t frame, gfx::Device* device) {
    Material* material = GetMaterial(index);
    return material != nullptr ? material->ApplyAtIndex(frame, device) : ApplyDefault(device);
}

int32_t MaterialManager::ApplyAtIndexFaded(int32_t index, int32_t frame, gfx::Device* device, float fade) {
    Material* material = GetMaterial(index);
    return material != nullptr ? material->ApplyAtIndexFaded(frame, device, fade) : ApplyDefault(device);
}

// Returns kStatusFail even after it has set the device, so a fallback draw reads as a failure;
// without a device nothing is set.
int32_t MaterialManager::ApplyDefault(gfx::Device* device) {
    if (device != nullptr) {
        device->SetTexture(0, nullptr);
        device->SetMaterial(g_Application->GetDefaultMaterial());
    }
    return kStatusFail;
}

gfx::Material* MaterialManager::GetMaterialAtTime(gfx::Material* out, int32_t index, float t) const {
    if (const Material* material = GetMaterial(index)) return material->GetMaterialAtTime(out, t);
    // A bad index fills out with the default material, the same result a valid material gives.
    if (out != nullptr) *out = g_Application->GetDefaultMaterial();
    return out;
}

gfx::Material* MaterialManager::GetMaterialAtIndex(gfx::Material* out, int32_t index, int32_t frame) const {
    if (const Material* material = GetMaterial(index)) return material->GetMaterialAtIndex(out, frame);
    if (out != nullptr) *out = g_Application->GetDefaultMaterial();
    return out;
}

uint32_t MaterialManager::GetDiffuseColorAtTime(int32_t index, float t) const {
    if (const Material* material = GetMaterial(index)) return material->GetDiffuseColorAtTime(t);
    return ColorValueToArgb(g_Application->GetDefaultMaterial().diffuse);
}

uint32_t MaterialManager::GetDiffuseColorAtIndex(int32_t index, int32_t frame) const {
    if (const Material* material = GetMaterial(index)) return material->GetDiffuseColorAtIndex(frame);
    return ColorValueToArgb(g_Application->GetDefaultMaterial().diffuse);
}

uint32_t MaterialManager::GetSpecularColorAtTime(int32_t index, float t) const {
    if (const Material* material = GetMaterial(index)) return material->GetSpecularColorAtTime(t);
    return ColorValueToArgb(g_Application->GetDefaultMaterial().specular);
}

uint32_t MaterialManager::GetSpecularColorAtIndex(int32_t index, int32_t frame) const {
    if (const Material* material = GetMaterial(index)) return material->GetSpecularColorAtIndex(frame);
    return ColorValueToArgb(g_Application->GetDefaultMaterial().specular);
}

int32_t MaterialManager::SetMaterial(int32_t index, const gfx::Material* values) {
    Material* material = GetMaterial(index);
    // Null values are passed on and reset the material to the default.
    if (material == nullptr) return kStatusFail;
    return material->SetMaterial(values);
}

int32_t MaterialManager::SetOverrideAnimation(int32_t index, int32_t handle) {
    Material* material = GetMaterial(index);
    if (material == nullptr) return -1;
    // The previous override is returned so that a caller can restore it; -1 is both the bad-index
    // result and the value meaning no override.
    const int32_t previous = material->GetOverrideAnimation();
    material->SetOverrideAnimation(handle);
    return previous;
}

int32_t MaterialManager::SetOverrideTexture(int32_t index, int32_t handle) {
    Material* material = GetMaterial(index);
    if (material == nullptr) return -1;
    const int32_t previous = material->GetOverrideTexture();
    material->SetOverrideTexture(handle);
    return previous;
}
