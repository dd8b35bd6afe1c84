/*
 * Defines the global ids of shared scenes, animations and textures declared in the header; every
 * one, including each element of the two arrays, starts at -1.
 */
#include "flow/well_known_assets.h"

int32_t g_BookCoverScene = -1;
int32_t g_BookPagesScene = -1;
int32_t g_BookOpeningScene = -1;
int32_t g_SparkleAnimation = -1;
int32_t g_FlyArrivalAnimation = -1;
int32_t g_FlyGlowAnimation = -1;
int32_t g_ButterflyScenes[4] = {-1, -1, -1, -1};
int32_t g_CausticScene = -1;
int32_t g_CausticAnimation = -1;
int32_t g_FindCellTexture = -1;
int32_t g_FindCellVeilTexture = -1;
int32_t g_FindLabelLeftTexture = -1;
int32_t g_FindLabelRightTexture = -1;
int32_t g_FindLabelMiddleTexture = -1;
int32_t g_FindCounterTexture = -1;
int32_t g_FindCounterJoinedTexture = -1;
int32_t g_FindCellJointTexture = -1;
// All ten elements are written out because a shorter initializer would leave the remaining ones at
// zero rather than -1.
int32_t g_FindCounterDigitTextures[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t g_FindTickAnimation = -1;
