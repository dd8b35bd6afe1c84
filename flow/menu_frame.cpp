#include "flow/menu_frame.h"

#include "core/application.h"
#include "render/index_buffer.h"
#include "render/vertex_buffer.h"

MenuFrame CurrentMenuFrame() {
    MenuFrame frame;
    if (g_Application == nullptr) return frame;
    const auto width = static_cast<float>(g_Application->GetWidth());
    const auto height = static_cast<float>(g_Application->GetHeight());
    frame.sx = width / 1024.0f;
    frame.sy = frame.sx;
    if (g_Application->IsWideScreen() != 0) {
        frame.wide = 1;
        frame.sx = width / 1280.0f * 0.9375f;
        frame.offset = width * 320.0f / 2560.0f;
        frame.sy = height / 720.0f * 0.9375f;
    }
    return frame;
}

void ReleaseDeviceBuffers() {
    if (g_Application == nullptr) return;
    g_Application->GetVertexBufferManager().InvalidateDeviceObjects();
    g_Application->GetIndexBufferPool().InvalidateDeviceObjects();
}
