#include "core/application.h"

Application::Application() {
    textTable.reserve(100);
    lineTable.reserve(100);
    if (g_Application == nullptr) g_Application = this;
}

Application::~Application() {
    if (g_Application == this) g_Application = nullptr;
}
