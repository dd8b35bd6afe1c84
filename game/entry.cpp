#include "game/entry.h"

#include "core/application.h"

int RunGame(int /*argc*/, char** /*argv*/) {
    Application* app = g_Application;
    if (app == nullptr) return 0;
    if (app->Create() < 0) return 0;
    return app->Run();
}
