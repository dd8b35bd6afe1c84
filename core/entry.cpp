#include "core/entry.h"

#include "core/application.h"

int RunGame(int /*argc*/, char** /*argv*/) {
    Application* app = g_Application;
    if (app == nullptr) return 1;
    return 0;
}
