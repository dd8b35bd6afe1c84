// The process-wide objects, defined in one place so that they are built in this order before
// the entry point and destroyed in reverse order after it. The global pointers live here too,
// so that any use of them links these objects in.
#include "core/application.h"
#include "core/game_options.h"
#include "core/logger.h"
#include "flow/path_finder.h"
#include "flow/screen_manager.h"
#include "game/world_flow.h"
#include "leveldata/text_manager.h"
#include "scene/ambient_sound_manager.h"
#include "scene/game_world.h"

Logger* g_Logger = nullptr;
Application* g_Application = nullptr;
ScreenManager* g_ScreenManager = nullptr;
PathFinder* g_PathFinder = nullptr;
AmbientSoundManager* g_AmbientSoundManager = nullptr;
GameWorld* g_GameWorld = nullptr;

namespace {
Logger g_LoggerInstance;
Application g_ApplicationInstance;
}  // namespace

GameOptions g_GameOptions;

namespace {
ScreenManager g_ScreenManagerInstance;
PathFinder g_PathFinderInstance;
TextManager g_TextManagerInstance;
AmbientSoundManager g_AmbientSoundManagerInstance;
GameWorld g_GameWorldInstance;
GameWorldFlow g_WorldFlowInstance;
}  // namespace
