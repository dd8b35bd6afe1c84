// The test fixtures' process hook in the top folder's binary, whose process objects are the
// game's own (game/globals.cpp).

#include "fixtures/flow_globals.h"
#include "game/frame.h"
#include "tests/standin/process_objects.h"

void ResetTestGlobals() {
    g_LogoIndex = 0;
    g_LogoTimer = 0.0f;
    g_LogoDelay = 0.0f;
    g_LowFpsPromptArmed = 1;
    g_CpuClockMhz = -1;
    ResetFlowGlobals();
}
