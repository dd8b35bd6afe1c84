#pragma once
// The hover label of a HUD button: a caption from the main text table placed at an offset from
// the button, faded in while the pointer is on the button.

#include <cstdint>

#include "core/vector3.h"

class HudMarker {
  public:
    HudMarker(int32_t textNumber, const Vector3& offset, int32_t alignX, int32_t alignY)
        : textNumber(textNumber), offset(offset), alignX(alignX), alignY(alignY) {}
    virtual ~HudMarker() = default;
    HudMarker(const HudMarker&) = delete;
    HudMarker& operator=(const HudMarker&) = delete;

    int32_t textNumber = -1;
    Vector3 offset;
    int32_t alignX = 0;
    int32_t alignY = 0;
    // The pointer is on the button this frame, and was on it before this frame's move.
    int32_t hovered = 0;
    int32_t wasHovered = 0;
};
