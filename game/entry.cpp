#include "game/entry.h"

#include "core/application.h"

int RunGame(int /*argc*/, char** /*argv*/) {
    Application* app = g_Application;
    if (app == nullptr) return 0;
    // A start that fails has said why (message box or stderr); it is not a success.
    if (app->Create() < 0) return 1;
    return app->Run();
}
