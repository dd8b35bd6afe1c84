#pragma once
// The crossbow gallery: a crossbow at the bottom of the board turns after the pointer and shoots
// an arrow at a press. Behind three fences three rows of figures glide along wide arcs: a back
// row of targets and two front rows of decoys. An arrow sticks in the first figure whose hit
// line it crosses; a target so hit fades out, and the board is solved when every target is gone.

#include <memory>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

// One figure of the gallery: a target or a decoy on its arc around a pivot far below the board.
class ArrowItem {
  public:
    virtual ~ArrowItem() = default;
    std::unique_ptr<ArrowItem> Clone() const { return std::make_unique<ArrowItem>(*this); }
    // Drops the oldest stuck arrows until at most n are left.
    void TrimStuckArrows(int32_t n);

    // Up and right of the figure turned by its angle (y down).
    Vector3 Up() const;
    Vector3 Right() const;
    // The hit line's centre: `hitLineHeight` above the base point.
    Vector3 HitLineCentre() const;

    float opacity = 1.0f;
    int32_t isHit = 0;
    float angle = 0.0f;
    float angularSpeed = 0.0f;
    float radius = 0.0f;
    Vector3 pivot;
    int32_t imageSlot = -1;
    int32_t hitLineLeft = 0;
    int32_t hitLineRight = 0;
    int32_t hitLineHeight = 53;
    // Per stuck arrow: hit point minus the hit line's centre, and its image variant 0 to 2.
    std::vector<Vector3> stuckOffsets;
    std::vector<int32_t> stuckVariants;
};

class ArrowsMinigame : public Minigame {
  public:
    static constexpr float kWinRate = 0.6f;
    static constexpr float kWinEnd = 1.2f;
    static constexpr float kArrowSpeed = 900.0f;
    // The crossbow's pivot in board coordinates.
    static constexpr float kPivotX = 400.0f;
    static constexpr float kPivotY = 380.0f;
    // Image slots; the crossbow's holds an animation.
    static constexpr int32_t kCrossbowSlot = 5;
    static constexpr int32_t kTargetSlot = 11;
    static constexpr int32_t kFirstDecoySlot = 12;

    explicit ArrowsMinigame(const char* title);
    ~ArrowsMinigame() override;

    int32_t Restart() override;
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // The figure's hit line from p1 to p2 with its image width; false without its texture.
    bool HitLine(const ArrowItem& item, Vector3* p1, Vector3* p2) const;
    // Every target hit and faded out.
    bool AllTargetsGone() const;
    using Minigame::GetImageId;

    int32_t targetCount = 9;
    int32_t decoyCount = 12;
    std::vector<std::unique_ptr<ArrowItem>> targets;
    std::vector<std::unique_ptr<ArrowItem>> decoys;
    int32_t crossbowState = 0;
    float crossbowFrame = 0.0f;
    float aimAngle = 0.0f;
    int32_t arrowState = 0;
    float arrowSpeed = 0.0f;
    float arrowAngle = 0.0f;
    Vector3 arrowDirection;
    Vector3 arrowPosition;

  private:
    // The figure's texture, resident; null when missing.
    Texture* FigureTexture(const ArrowItem& item) const;
    // Turns the crossbow toward the screen point; the direction from the pivot in board pixels.
    Vector3 Aim(int32_t x, int32_t y);
    void MoveFigures(float dt);
    void MoveArrow(float dt);
    void StepCrossbow(float dt);
    // Marks the target hit with its burst of sparkles around its hit line's centre.
    void BurstOver(const ArrowItem& item) const;
    void DrawFigures(gfx::Device* device, const std::vector<const ArrowItem*>& figures, float a, float f,
                     int32_t fenceTop) const;
};
