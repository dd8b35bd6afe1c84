#pragma once
// The globals of the game's frame and the view callbacks of its two passes.

#include <cstdint>

#include "flow/game_flow.h"  // g_LogoTimer

struct CameraRecord;

// The logo sequence, the low-frame-rate prompt and the measured clock.
extern int32_t g_LogoIndex;
extern float g_LogoDelay;
extern int32_t g_LowFpsPromptArmed;
extern int32_t g_CpuClockMhz;

// The view callbacks of the two passes (the main scene and the world's magnifier).
int32_t SetSceneCameraAndLight(uint32_t time, CameraRecord* record);
int32_t SetWorldCameraAndLight(uint32_t time, CameraRecord* record);
