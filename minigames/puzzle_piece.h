#pragma once
// A movable picture piece of the tray puzzles: a plain record with a quarter turn and an
// optional cell mask. Its owner gives meaning to the state, the index and the positions.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector3.h"

class PuzzlePiece {
  public:
    // The quarter turn is drawn at random, 0..3.
    PuzzlePiece();
    virtual ~PuzzlePiece() = default;
    PuzzlePiece(const PuzzlePiece&) = delete;
    PuzzlePiece& operator=(const PuzzlePiece&) = delete;

    // A piece with every field copied and a mask of its own.
    std::unique_ptr<PuzzlePiece> Clone() const;
    // The drawing angle of the quarter turn in radians (clockwise on the screen); 0 outside 0..3.
    float RotationAngle() const;

    // Replaces the mask by w x h zero bytes (no mask when w x h is not positive).
    void ResetMask(int32_t w, int32_t h);
    // The mask byte of cell (i, j), stored column by column; 0 outside the mask.
    uint8_t MaskAt(int32_t i, int32_t j) const;
    void SetMaskAt(int32_t i, int32_t j, uint8_t value);
    bool HasMask() const { return !mask.empty(); }

    int32_t state = 0;
    int32_t index = 0;
    float scale = 1.0f;
    Vector3 position;
    Vector3 target;
    int32_t quarterTurn = 0;
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    std::vector<uint8_t> mask;
};
