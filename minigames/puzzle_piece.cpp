/*
 * Implements a puzzle piece as plain fields plus a mask of one byte per cell, stored column after
 * column, with bounds-checked accessors that ignore or return 0 outside it.
 */
#include "minigames/puzzle_piece.h"

#include "core/random.h"

PuzzlePiece::PuzzlePiece() : quarterTurn(RandomInt(4)) {}

// The piece is copied field by field because its copy constructor is deleted; the mask vector is
// copied, so the clone owns its own mask.
std::unique_ptr<PuzzlePiece> PuzzlePiece::Clone() const {
    auto copy = std::make_unique<PuzzlePiece>();
    copy->state = state;
    copy->index = index;
    copy->scale = scale;
    copy->position = position;
    copy->target = target;
    copy->quarterTurn = quarterTurn;
    copy->maskWidth = maskWidth;
    copy->maskHeight = maskHeight;
    copy->mask = mask;
    return copy;
}

float PuzzlePiece::RotationAngle() const {
    switch (quarterTurn) {
    case 1:
        return 1.5707964f;
    case 2:
        return 3.1415927f;
    case 3:
        return 3.1415927f + 1.5707964f;
    default:
        return 0.0f;
    }
}

void PuzzlePiece::ResetMask(int32_t w, int32_t h) {
    mask.clear();
    maskWidth = w;
    maskHeight = h;
    if (w > 0 && h > 0) mask.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
}

uint8_t PuzzlePiece::MaskAt(int32_t i, int32_t j) const {
    if (i < 0 || j < 0 || i >= maskWidth || j >= maskHeight || mask.empty()) return 0;
    // Storage is column-major: in a 4 x 3 mask, cell (2,1) is byte 2 x 3 + 1 = 7.
    return mask[static_cast<size_t>(i) * static_cast<size_t>(maskHeight) + static_cast<size_t>(j)];
}

void PuzzlePiece::SetMaskAt(int32_t i, int32_t j, uint8_t value) {
    if (i < 0 || j < 0 || i >= maskWidth || j >= maskHeight || mask.empty()) return;
    mask[static_cast<size_t>(i) * static_cast<size_t>(maskHeight) + static_cast<size_t>(j)] = value;
}
