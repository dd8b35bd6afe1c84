#include "core/entry.h"

#include "core/application.h"
#include "core/game_options.h"

int RunGame(int /*argc*/, char** /*argv*/) {
    Application* app = g_Application;
    if (app == nullptr) return 1;
    // The core services: the main pack, then the options (no "settings.dat" is read yet, so
    // the defaults stand and only the cursor choice is applied).
    app->OpenPack("data.grp");
    g_GameOptions.Read(nullptr);
    return 0;
}
