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
