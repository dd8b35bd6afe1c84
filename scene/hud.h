#pragma once
// The HUD frame over a scene: the layout table's reference positions and their anchoring to the
// back buffer, the view-button positions and the pixel tests of its images.

#include <cstdint>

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

// Pixel-exact test of one layout entry at its place: its image exists, the point lies in its
// rectangle and on an opaque pixel.
int32_t HitTestHudEntry(int32_t entry, int32_t x, int32_t y);
// The same for a texture at a screen position.
int32_t HitTestTextureAt(int32_t texture, int32_t left, int32_t top, int32_t x, int32_t y);

inline constexpr float kPenaltyLength = 8.0f;
inline constexpr float kSweepPause = 60.0f;
inline constexpr float kSweepLength = 3.3f;
