#pragma once
// The menu layout: a design frame of 1024 x 768 units mapped to the back buffer, with its own
// scale and left margin on a wide screen.

#include <cstdint>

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

struct Vector3;

// The application's assets as the menu screens read them; empty answers without an application.
const char* MenuText(int32_t number);
// The size of the text in font 0.
void MeasureMenuText(const char* text, float* width, float* height);
// The pixel size of the named texture; false when it is not registered.
bool MenuPictureSize(const char* name, int32_t* width, int32_t* height);
bool IsMenuPictureOpaque(const char* name, int32_t x, int32_t y);
void PlayMenuSoundAt(int32_t wellKnownSound, const Vector3& at);
// The mouse cursor's position; (0, 0) without an application.
void MenuCursor(int32_t* x, int32_t* y);
