#pragma once
// The round puzzle: nine pieces of a round picture in nine slots on three outer circles of three
// slots each, and a central circle through slots 8, 3 and 1. A click near a circle turns its three
// pieces one place along it (left button clockwise, others anticlockwise) over 2/3 second.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class RoundPiece {
  public:
    explicit RoundPiece(int32_t number) : image(number), slot(number), home(number) {}
    virtual ~RoundPiece() = default;
    std::unique_ptr<RoundPiece> Clone() const { return std::make_unique<RoundPiece>(*this); }

    // Piece number 0..8; drawn with image + 1 of the list.
    int32_t image = 0;
    int32_t slot = 0;
    int32_t home = 0;
    // Turn of the picture in radians; 0 in its home slot.
    float angle = 0.0f;
    // Centre on the board.
    Vector3 position;
};

class RoundPuzzleMinigame : public Minigame {
  public:
    static constexpr int32_t kSlotCount = 9;
    static constexpr int32_t kCircleCount = 4;
    static constexpr float kCircleRadius = 57.0f;
    // A click farther than this from every centre turns nothing.
    static constexpr float kReach = 100.0f;
    static constexpr float kTurnRate = 1.5f;
    static constexpr float kWinRate = 0.6f;
    static constexpr float kWinEnd = 1.3f;
    static constexpr int32_t kImageBackground = 0;
    static constexpr int32_t kImageGlow = 10;

    explicit RoundPuzzleMinigame(const char* title);
    ~RoundPuzzleMinigame() override;

    int32_t Restart() override;
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover, SceneObject** highlight) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    // The three slots of a circle in its clockwise order.
    static std::array<int32_t, 3> CircleSlots(int32_t circle);
    // Where slot s lies on circle r, on the board.
    Vector3 SlotPlace(int32_t slot, int32_t circle) const;
    // The picture's turn of a piece of the home at rest in the slot, in radians.
    static float RestAngle(int32_t slot, int32_t home);
    // Moves the three pieces of the circle one place at once (+1 clockwise).
    void MoveCircle(int32_t circle, int32_t direction);
    // The circle under the screen point: the nearest centre closer than kReach; -1 for none.
    int32_t CircleAt(int32_t x, int32_t y) const;
    // Pieces lying in their home slots.
    int32_t HomeCount() const;

    int32_t turningCircle = -1;
    // Progress of the running turn; below 0 when none runs.
    float turnProgress = 0.0f;
    int32_t turnDirection = 0;
    int32_t hoverCircle = -1;
    std::array<Vector3, kCircleCount> circleCentres = {Vector3(292, 283, 0), Vector3(488, 283, 0),
                                                       Vector3(389, 114, 0), Vector3(389, 228, 0)};
    // Entry s is the piece in slot s.
    std::vector<std::unique_ptr<RoundPiece>> pieces;

  private:
    // Restart's first steps: every piece home, no hover, no turn, no win sequence.
    void BuildSolved();
};
