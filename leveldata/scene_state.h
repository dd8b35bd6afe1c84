#pragma once
// The state of the scene drawing that the world and the level write and the scene objects read.

#include <cstdint>

// ARGB ambient colour of the 3D scene, set by the world's drawing before it draws.
extern uint32_t g_SceneAmbient;

// Written by the level while a scene opens (0..1 each): the book-opening animation (1 when the
// book is open), the fading of the pages and the pop-up unfold of the scene objects; the glow
// strength and pulse phase of the closed book.
extern float g_BookOpenProgress;
extern float g_BookPagesProgress;
extern float g_SceneUnfoldProgress;
extern float g_BookGlowLevel;
extern float g_BookGlowPhase;
// The next free light index after the decoration effects have taken theirs in the current pass.
extern int32_t g_SceneLightCount;
