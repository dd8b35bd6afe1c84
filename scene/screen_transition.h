#pragma once
// One cell of the burning-paper grid of the screen transitions.

#include <cstdint>

class IndexBuffer;

class TransitionCell {
  public:
    // Draws, in this order: burn speed, puff flag, threshold, angle, phase, size, colour.
    TransitionCell();
    virtual ~TransitionCell() = default;
    TransitionCell(const TransitionCell&) = delete;
    TransitionCell& operator=(const TransitionCell&) = delete;

    int32_t burning = 0;
    float burnLevel = 0.0f;
    float burnSpeed = 0.0f;
    int32_t puffFlag = 0;
    float puffThreshold = 0.0f;
    float puffAngle = 0.0f;
    float puffSize = 0.0f;
    float puffPhase = 0.0f;
    // Red in bits 0-7, green 8-15, blue 16-23.
    uint32_t puffColour = 0;
};

// The fill call-back of the grid index buffer: [c, r], [c+1, r], [c, r+1], [c+1, r], [c+1, r+1],
// [c, r+1] for every square, column by column. kStatusFail when the buffer cannot be locked.
int32_t FillTransitionGridIndices(IndexBuffer* buffer);
