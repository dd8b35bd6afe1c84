// The process-wide objects of a test binary below the top folder, built in the order of the
// game's own (game/globals.cpp) from the folders the binary links: the logger, the Application
// (with the managers of those folders, tests/standin/application_members.cpp), the options, and
// the singletons of scene/ and flow/ when it links them. CMake compiles this file into each such
// binary with VELLUMORA_LINKS_<FOLDER> defined for every folder it links.

#include "tests/standin/process_objects.h"

#include "core/application.h"
#include "core/game_options.h"
#include "core/logger.h"
#ifdef VELLUMORA_LINKS_SCENE
#include "scene/ambient_sound_manager.h"
#include "scene/game_world.h"
#endif
#ifdef VELLUMORA_LINKS_FLOW
#include "fixtures/flow_globals.h"
#include "flow/screen_manager.h"
#endif

void ResetTestGlobals() {
#ifdef VELLUMORA_LINKS_FLOW
    ResetFlowGlobals();
#endif
}

Logger* g_Logger = nullptr;
Application* g_Application = nullptr;
#ifdef VELLUMORA_LINKS_FLOW
ScreenManager* g_ScreenManager = nullptr;
#endif
#ifdef VELLUMORA_LINKS_SCENE
AmbientSoundManager* g_AmbientSoundManager = nullptr;
GameWorld* g_GameWorld = nullptr;
#endif

namespace {
Logger g_LoggerInstance;
Application g_ApplicationInstance;
}  // namespace

GameOptions g_GameOptions;

namespace {
#ifdef VELLUMORA_LINKS_FLOW
ScreenManager g_ScreenManagerInstance;
#endif
#ifdef VELLUMORA_LINKS_SCENE
AmbientSoundManager g_AmbientSoundManagerInstance;
GameWorld g_GameWorldInstance;
#endif
}  // namespace
