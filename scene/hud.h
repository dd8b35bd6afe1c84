#pragma once
// The HUD frame over a scene: the layout table's reference positions and their anchoring to the
// back buffer, the view-button positions, the hover labels of the buttons and the miss-click
// records of the click penalty.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector3.h"

namespace gfx {
class Device;
}

// Entries of the HUD layout table the world uses.
enum HudEntry : int32_t {
    kHudBottomBar = 0,
    kHudEmblem = 1,
    kHudMagnifierButton = 2,
    kHudHintButton = 3,
    kHudTopBar = 4,
    kHudLeftBottomSide = 5,
    kHudRightBottomSide = 6,
    kHudLeftTopSide = 7,
    kHudRightTopSide = 8,
    kHudScreenOverlay = 10,
    kHudLabelLeft = 14,
    kHudLabelRight = 15,
    kHudLabelMiddle = 16,
    kHudLeftCorner = 63,
    kHudRightCorner = 64,
    kHudLogButton = 65,
    kHudMenuButton = 66,
    kHudChaptersButton = 67,
    kHudHintRecharge = 68,
    kHudPenaltyMain = 76,
    kHudPenaltyEarly = 77,
    kHudPenaltyClosing = 78,
    kHudPenaltyGlow = 79,
    kHudReplayBottomBar = 80,
};

enum class HudAnchor : int32_t { None, BottomCentred, TopCentred, BottomLeft, BottomRight };

// One entry's reference position (-1, -1 when placed by other rules) and anchoring rule.
struct HudLayoutEntry {
    int32_t x = -1;
    int32_t y = -1;
    HudAnchor anchor = HudAnchor::None;
};
HudLayoutEntry GetHudLayoutEntry(int32_t entry);

// A reference position turned into screen pixels for a back buffer of width x height.
void AnchorHudPoint(HudAnchor anchor, int32_t x, int32_t y, int32_t width, int32_t height, int32_t* outX,
                    int32_t* outY);
// The entry's top-left corner on the application's back buffer (entry 80 uses entry 0's place).
void GetHudPosition(int32_t entry, int32_t* x, int32_t* y);
// View button i (0..5): top-left corner on the back buffer.
void GetViewButtonPosition(int32_t index, int32_t* x, int32_t* y);

// The hover label of one HUD button.
class HudMarker {
  public:
    HudMarker() = default;
    virtual ~HudMarker() = default;
    HudMarker(const HudMarker&) = delete;
    HudMarker& operator=(const HudMarker&) = delete;

    // Queues the label near (x, y); kStatusFail without a device.
    int32_t Draw(float x, float y, float alpha, gfx::Device* device);

    float alpha = 0.0f;
    float hoverTime = 0.0f;
    int32_t hovered = 0;
    int32_t wasHovered = 0;
    int32_t textNumber = -1;
    Vector3 offset;
    int32_t alignX = 0;
    int32_t alignY = 0;
};

// The world's eleven markers: magnifier, hint, log, menu and chapters buttons, then the six view
// buttons.
std::vector<std::unique_ptr<HudMarker>> MakeHudMarkers();

// A recent scene click.
struct MissClick {
    float x = 0.0f;
    float y = 0.0f;
    float life = 0.0f;
};

// Pixel-exact test of one layout entry at its place: its image exists, the point lies in its
// rectangle and on an opaque pixel.
int32_t HitTestHudEntry(int32_t entry, int32_t x, int32_t y);
// The same for a texture at a screen position.
int32_t HitTestTextureAt(int32_t texture, int32_t left, int32_t top, int32_t x, int32_t y);

inline constexpr float kPenaltyLength = 8.0f;
inline constexpr float kSweepPause = 60.0f;
inline constexpr float kSweepLength = 3.3f;
