#pragma once
// Handles of the well-known scenes and animations that the staged start-up registers and the
// scene objects, flights and effects draw without naming files. Each is -1 until registered;
// users skip what is missing.

#include <cstdint>

// Scenes: the book cover "data\book01_open_close.3D", the pages "data\book01_pages01.3D" and
// the opening book "data\book01_pages01_open.3D".
extern int32_t g_BookCoverScene;
extern int32_t g_BookPagesScene;
extern int32_t g_BookOpeningScene;
// Animations: the sparkle "flare06.jpg", the arrival flash "data\effect\get_obj01.jpg" and the
// take-off glow "data\effect\get_obj02.png".
extern int32_t g_SparkleAnimation;
extern int32_t g_FlyArrivalAnimation;
extern int32_t g_FlyGlowAnimation;
// Decoration models: the butterflies "data\butterfly01.3D" .. "data\butterfly04.3D" and the
// caustics "data\caustic\effect_caustic01.3D"; the caustics animation "data\caustic\caust01.png"
// (32 frames).
extern int32_t g_ButterflyScenes[4];
extern int32_t g_CausticScene;
extern int32_t g_CausticAnimation;

// Find-list panels, TextureManager handles: the cell "data\Interface_Test_1\11.png", its veil
// "12.png", the label balloon's left end "14.png", right end "15.png" and middle "16.png", the
// counter badge "17.png" (with a right neighbour "18.png"), the joint between cells
// "United_01.png" and the counter digits "Count_00.png" .. "Count_09.png"; the tick animation
// "data\Interface_Test_1\check01.png" (15 frames).
extern int32_t g_FindCellTexture;
extern int32_t g_FindCellVeilTexture;
extern int32_t g_FindLabelLeftTexture;
extern int32_t g_FindLabelRightTexture;
extern int32_t g_FindLabelMiddleTexture;
extern int32_t g_FindCounterTexture;
extern int32_t g_FindCounterJoinedTexture;
extern int32_t g_FindCellJointTexture;
extern int32_t g_FindCounterDigitTextures[10];
extern int32_t g_FindTickAnimation;

// Fires and snow: the flame animation "data\flame\fire_flame01.png" (50 frames), the smoke
// animation "data\smoke\smoke02.bmp" (64 frames), the flame model "data\effect_sphere01.3D"
// (its frame "GeoSphere01[C]" carries the flame's material), the snowflake models
// "data\snowflake01.3D" .. "data\snowflake03.3D" and "data\interface_ball01.3D".
extern int32_t g_FireFlameAnimation;
extern int32_t g_SmokeAnimation;
extern int32_t g_FlameSphereScene;
extern int32_t g_SnowflakeScenes[3];
extern int32_t g_InterfaceBallScene;

// Page transitions: the overlay models "data\effect\effect03.3D" (A) and "data\effect\effect02.3D"
// (B), each with its material on the frame "Box08[C]"; the overlay animations of the opening
// "data\effect\env_st02.jpg" and of the closing "data\effect\env_st04.jpg" (20 frames each); the
// pillar animations "data\effect\env_st01.jpg" (opening) and "data\effect\env_st03.jpg"
// (closing), 50 frames each; the glyph textures "data\effect\symbols01.png" .. "symbols10.png".
extern int32_t g_PageOverlaySceneA;
extern int32_t g_PageOverlaySceneB;
extern int32_t g_PageOpenOverlayAnimation;
extern int32_t g_PageCloseOverlayAnimation;
extern int32_t g_PageOpenPillarAnimation;
extern int32_t g_PageClosePillarAnimation;
extern int32_t g_PageGlyphTextures[10];
// Decorations: the glow sphere "data\effect_sphere01.3D" with the material of its child
// "GeoSphere01[C]", the flat quad "data\effect_planar01.3D" with the material of its child "Box01",
// the flame animations "data\flame\candle_flame01.png" and "data\flame_action01.png" (sprite
// sheet), the glow animations "data\flame\candle_glow01.png", "candle_glow02.png",
// "lamp_glow01.png" and "lamp_glow02.png", and the fountain water "data\romeo01\fontan01_water01.3D".
extern int32_t g_GlowSphereScene;
extern int32_t g_GlowSphereMaterial;
extern int32_t g_FlatQuadScene;
extern int32_t g_FlatQuadMaterial;
extern int32_t g_CandleFlameAnimation;
extern int32_t g_TorchFlameAnimation;
extern int32_t g_CandleGlowAnimationA;
extern int32_t g_CandleGlowAnimationB;
extern int32_t g_LampGlowAnimationA;
extern int32_t g_LampGlowAnimationB;
extern int32_t g_FountainWaterScene;
// Inventory panel, TextureManager handle: the background "data\Interface_Test_1\09.png", whose
// opaque pixels make the tab area of the panel.
extern int32_t g_InventoryBackgroundTexture;
// The inventory's tab "data\Interface_Test_1\inv_but01.png", the slot frame
// "data\Interface_Test_1\13.png" (the hover glow and the veil of a slot) and the held item's
// backing at the pointer "data\mouse_inv.png".
extern int32_t g_InventoryTabTexture;
extern int32_t g_InventorySlotTexture;
extern int32_t g_HeldItemBackgroundTexture;
