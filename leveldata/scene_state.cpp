#include "leveldata/scene_state.h"

uint32_t g_SceneAmbient = 0x22222222u;
// A scene that has finished opening until a level writes them.
float g_BookOpenProgress = 1.0f;
float g_BookPagesProgress = 1.0f;
float g_SceneUnfoldProgress = 1.0f;
float g_BookGlowLevel = 0.0f;
float g_BookGlowPhase = 0.0f;
int32_t g_SceneLightCount = 1;
