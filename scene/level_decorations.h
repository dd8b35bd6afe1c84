#pragma once
// The decorations of the 3D scenes: a fixed table says, for each scene title of each book, which
// numbered anchor frames of the scene objects' models to look for ("Lamp01", "Lamp02", ...) and
// which effects to put on each anchor found. The builder itself is Level::CreateObjectDecorations
// and Level::RecreateDecorations (scene/level.h).

#include <cstdint>

class Level;

// Models and animations the table names, registered at start-up; -1 until then (an effect with a
// missing model draws nothing).
// Light meshes: "data\nautilus01\lamp01_light.3D", "data\nautilus02\lamp01_light.3D",
// "data\romeo01\lampa01_light01.3D" and "..._light02.3D", "data\treasureisland02\kamin01_light.3D",
// "data\ivanhoe01\zarovnya01_light01.3D", "data\musketeers04\kamin01_light.3D",
// "data\holmes01\lamp01_light01.3D" and "..._light02.3D", "data\holmes01\lampwall01_light01.3D"
// and "..._light02.3D", "data\holmes03\lamp01_up.3D" and "data\holmes03\lamp01_down.3D".
extern int32_t g_NautilusRoomLampLightScene;
extern int32_t g_NautilusBridgeLampLightScene;
extern int32_t g_RomeoLampaLightScenes[2];
extern int32_t g_TreasureKaminLightScene;
extern int32_t g_IvanhoeZarovnyaLightScene;
extern int32_t g_MusketeersKaminLightScene;
extern int32_t g_HolmesLampLightScenes[2];
extern int32_t g_HolmesLampWallLightScenes[2];
extern int32_t g_MoriartyLampUpScene;
extern int32_t g_MoriartyLampDownScene;
// The waterfall "data\romeo01\back01_water01.3D".
extern int32_t g_RomeoWaterfallScene;
// The lamp centre sprite "data\lamp_center01.jpg" (one frame) and the fish sprite sheets
// "data\fish\fish01.png" .. "fish03.png".
extern int32_t g_LampCenterAnimation;
extern int32_t g_FishAnimations[3];

// One row of the table: in the scene `title` (Windows-1251) of book `book`, every anchor
// `prefix` + a number of at least two digits gets the effects `create` appends to the level.
struct DecorationRow {
    int32_t book = 0;
    const char* title = nullptr;
    const char* prefix = nullptr;
    void (*create)(Level& level, int32_t objectIndex, int32_t frameId) = nullptr;
};

// The rows in table order, and their count.
const DecorationRow* GetDecorationRows(int32_t* count);

// Anchors are numbered from 1 up to this at most; the first missing number ends the row.
constexpr int32_t kMaxDecorationAnchor = 100;
