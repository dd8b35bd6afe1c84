// The GUI managers of the Application.

#include <memory>

#include "core/application.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"

void Application::CreateGuiManagers() {
    mouseCursor = std::make_unique<MouseCursor>();
    guiManager = std::make_unique<GuiManager>();
}
