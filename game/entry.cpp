#include "game/entry.h"

#include "core/application.h"
#include "game/startup_checks.h"

int RunGame(int /*argc*/, char** /*argv*/) {
    Application* app = g_Application;
    if (app == nullptr) return 0;
    if (!FindGameData(*app)) return 1;
    // Held until the game has ended and saved; the system releases it however the process ends.
    platform::FileLock lock;
    if (!LockUserFolder(lock)) return 1;
    // A start that fails has said why (message box or stderr); it is not a success.
    if (app->Create() < 0) return 1;
    return app->Run();
}
