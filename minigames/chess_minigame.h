#pragma once
// The chess knight: a knight on the bottom-right square of a chessboard is led by knight's
// jumps, landing only on the squares a fixed table allows, to the top-left square. A chosen
// jump slides two squares along its long leg, then one along its short leg; the hint jumps the
// knight along a fixed route without the knight's rule.

#include <array>
#include <memory>

#include "core/vector3.h"
#include "minigames/minigame.h"

class ChessMinigame : public Minigame {
  public:
    static constexpr int32_t kStartSquare = 63;
    static constexpr int32_t kGoalSquare = 0;
    static constexpr float kMoveRate = 5.0f;
    static constexpr float kWinRate = 1.3f;
    static constexpr float kWinEnd = 2.1f;

    explicit ChessMinigame(const char* title);
    ~ChessMinigame() override;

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

    // Top-left corner of the square ((boardLeft, boardTop) outside 0..63), and its centre.
    Vector3 SquareCorner(int32_t square) const;
    Vector3 SquareCentre(int32_t square) const;
    // The square under the board point (whole pixels); -1 off the board.
    int32_t SquareAt(int32_t bx, int32_t by) const;
    // An allowed square one knight's jump from the knight.
    bool IsLegalTarget(int32_t square) const;
    using Minigame::GetImageId;

    Vector3 knightPosition;
    int32_t knightSquare = kStartSquare;
    int32_t targetSquare = -1;
    float moveTime = 0.0f;
    float boardLeft = 190.0f;
    float boardTop = 13.0f;
    float squareWidth = 52.0f;
    float squareHeight = 52.0f;
    float highlightPhase = 0.0f;
    int32_t hoverSquare = -1;
    std::array<int32_t, 64> allowedSquares{};
    std::array<int32_t, 64> lightSquares{};

  private:
    // Board input and the targets: no win running, no move animated, the knight not home.
    bool Idle() const;
};
