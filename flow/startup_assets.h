#pragma once
// The registrations of the staged start-up's asset stage: every well-known texture, animation
// and ".3D" scene gets its manager entry (no image is decoded; sprite-sheet layouts and scenes
// are read) and its handle goes into its slot. Images found later by name (control images, the
// scenes' material textures) are registered here with the kind and mip levels they need.

#include <cstdint>

enum class AssetKind : uint8_t {
    Texture,       // plain texture, the name is the file
    RenderTarget,  // 256 x 256 render target without a file
    MipFile,       // one file per mip level ("_mm%02i")
    Alpha,         // colour file plus "_a" alpha file
    SpriteSheet,   // animation from a ".DAT" layout and its parts
    FrameFile,     // animation of numbered frame files ("_%02i")
    Scene,         // ".3D" scene; -1 when the file is missing
    EffectScene,   // ".3D" scene whose device objects are made at once
    SceneMaterial, // the material of a root child (by name) of the last effect scene
    NoMaterialScene,  // ".3D" scene marked [NM] throughout; the handle is not kept
    MinigameScreens,  // the mini-game pictures, name made with the numbers 1.. count
};

// One registration. `count` is the mip-level count of MipFile and Alpha, the frame-count hint of
// SpriteSheet and the frame count of FrameFile; `textureKind` is an animation's texture kind
// (0 plain, 2 alpha). A null slot keeps no handle.
struct AssetRow {
    AssetKind kind = AssetKind::Texture;
    const char* name = nullptr;
    int32_t count = 0;
    int32_t textureKind = 0;
    int32_t preload = 0;
    int32_t* slot = nullptr;
};

// The tables in registration order, for the checks of the slots: the common images, the
// mini-game images and the effect and decoration assets.
struct AssetTable {
    const AssetRow* rows = nullptr;
    int32_t count = 0;
};
AssetTable GetCommonImageRows();
AssetTable GetMinigameImageRows();
AssetTable GetEffectAssetRows();

// Every slot of the registrations back to -1 (the handles of managers that are gone).
void ClearStartupAssetSlots();

// Performs every registration of the asset stage in order; always 0.
int32_t RegisterStartupAssets();
