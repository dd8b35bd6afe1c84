#pragma once
// The menu layout: a design frame of 1024 x 768 units mapped to the back buffer, with its own
// scale and left margin on a wide screen.

struct MenuFrame {
    float sx = 1.0f;
    float sy = 1.0f;
    float offset = 0.0f;
    int wide = 0;
};

// The frame of the current back buffer (scale 1 without an application).
MenuFrame CurrentMenuFrame();

// Every vertex and index buffer releases its device buffer (re-created on the next use).
void ReleaseDeviceBuffers();
