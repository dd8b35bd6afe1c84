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
