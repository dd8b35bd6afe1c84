/*
 * Geometry helpers for tray pieces, all built on a piece's centre and its turned box.
 * TurnedExtents gives the box, and the scatter, hit-test, clamp and return helpers all depend on
 * it; a missing image makes them return false, or a 100 x 100 default in the scatter. The return
 * helpers only set a target and the returning state; the movement itself happens later in
 * GlideReturningPieces. The two free functions reorder the owning PieceList in place, moving the
 * unique pointers.
 */
#include "minigames/piece_tray.h"

#include <cmath>
#include <utility>

#include "core/random.h"
#include "image/texture.h"

bool PieceTray::TurnedExtents(const Texture* image, int32_t quarterTurn, float* w, float* h) {
    *w = 0.0f;
    *h = 0.0f;
    if (image == nullptr) return false;
    // Values other than 1 and 3, including ones out of range, keep the image's width and height.
    const bool sideways = quarterTurn == 1 || quarterTurn == 3;
    *w = static_cast<float>(sideways ? image->GetHeight() : image->GetWidth());
    *h = static_cast<float>(sideways ? image->GetWidth() : image->GetHeight());
    return true;
}

Vector3 PieceTray::ScatterPosition(const Texture* image, int32_t quarterTurn) const {
    float w = 100.0f;
    float h = 100.0f;
    if (image != nullptr) TurnedExtents(image, quarterTurn, &w, &h);
    const float tw = static_cast<float>(right - left);
    const float th = static_cast<float>(bottom - top);
    // On each axis, a piece as large as the tray or larger is centred. A smaller piece gets a
    // random centre that keeps it inside: a 100-wide piece in the default 225-wide tray gets x
    // from 70 up to about 195.
    Vector3 position(RoundToNearest(static_cast<float>(left) + tw / 2.0f),
                     RoundToNearest(static_cast<float>(top) + th / 2.0f), 0.0f);
    if (w < tw) position.x = RoundToNearest(static_cast<float>(left) + w / 2.0f + RandomFloat(tw - w));
    if (h < th) position.y = RoundToNearest(static_cast<float>(top) + h / 2.0f + RandomFloat(th - h));
    return position;
}

bool PieceTray::HitTestTurned(Texture* image, const PuzzlePiece& piece, float x, float y) {
    float w = 0.0f;
    float h = 0.0f;
    if (!TurnedExtents(image, piece.quarterTurn, &w, &h)) return false;
    const float boxLeft = piece.position.x - w / 2.0f;
    const float boxRight = piece.position.x + w / 2.0f;
    const float boxTop = piece.position.y - h / 2.0f;
    const float boxBottom = piece.position.y + h / 2.0f;
    // The box test is inclusive on all four edges.
    if (!(x >= boxLeft && x <= boxRight && y >= boxTop && y <= boxBottom)) return false;
    // Turns the point back into the image's unturned pixel frame. For turn 2, distances are
    // measured from the box's bottom-right corner, so that corner maps to pixel (0, 0).
    float u = x - boxLeft;
    float v = y - boxTop;
    switch (piece.quarterTurn) {
    case 1:
        u = y - boxTop;
        v = boxRight - x;
        break;
    case 2:
        u = boxRight - x;
        v = boxBottom - y;
        break;
    case 3:
        u = boxBottom - y;
        v = x - boxLeft;
        break;
    default:
        break;
    }
    // floor keeps points just left of or above an edge from truncating onto pixel 0.
    return image->IsPixelOpaque(static_cast<int32_t>(std::floor(u)), static_cast<int32_t>(std::floor(v)));
}

Vector3 PieceTray::ClampIntoTray(const Vector3& position, float w, float h) const {
    Vector3 target = position;
    if (target.x < static_cast<float>(left) + w / 2.0f) {
        target.x = static_cast<float>(left) + w / 2.0f;
    } else if (target.x > static_cast<float>(right) - w / 2.0f) {
        target.x = static_cast<float>(right) - w / 2.0f;
    }
    if (target.y < static_cast<float>(top) + h / 2.0f) {
        target.y = static_cast<float>(top) + h / 2.0f;
    } else if (target.y > static_cast<float>(bottom) - h / 2.0f) {
        // Only the bottom limit is rounded to a whole pixel.
        target.y = RoundToNearest(static_cast<float>(bottom) - h / 2.0f);
    }
    return target;
}

bool PieceTray::ReturnPiece(const Texture* image, PuzzlePiece& piece) const {
    float w = 0.0f;
    float h = 0.0f;
    if (!TurnedExtents(image, piece.quarterTurn, &w, &h)) return false;
    piece.target = ClampIntoTray(piece.position, w, h);
    if (VectorLength(piece.target - piece.position) > 0.00001f) {
        piece.state = kPieceReturning;
        return true;
    }
    piece.position = piece.target;
    return false;
}

bool PieceTray::ReturnPieceScattered(const Texture* image, PuzzlePiece& piece) const {
    float w = 0.0f;
    float h = 0.0f;
    if (!TurnedExtents(image, piece.quarterTurn, &w, &h)) return false;
    Vector3 start = piece.position;
    // The height is drawn so the box fits between top and bottom; h = 100 in the default tray
    // gives y from 70 up to about 374. x keeps its current value and is only clamped.
    start.y = RandomFloat(static_cast<float>(bottom - top) - h) + static_cast<float>(top) + h / 2.0f;
    piece.target = ClampIntoTray(start, w, h);
    if (VectorLength(piece.target - piece.position) > 0.00001f) {
        piece.state = kPieceReturning;
        return true;
    }
    piece.position = piece.target;
    piece.state = kPieceFree;
    return false;
}

void InsertShuffled(PieceList& pieces, std::unique_ptr<PuzzlePiece> piece) {
    if (pieces.empty()) {
        pieces.push_back(std::move(piece));
        return;
    }
    const int32_t at = RandomInt(static_cast<int32_t>(pieces.size()));
    pieces.insert(pieces.begin() + at, std::move(piece));
}

int32_t MoveToTop(PieceList& pieces, int32_t index, int32_t* follow) {
    const int32_t count = static_cast<int32_t>(pieces.size());
    if (index < 0 || index >= count) return index;
    // The pointer is moved out before the slot is erased, so ownership passes to the end of the
    // list.
    std::unique_ptr<PuzzlePiece> moved = std::move(pieces[static_cast<size_t>(index)]);
    pieces.erase(pieces.begin() + index);
    pieces.push_back(std::move(moved));
    if (follow != nullptr) {
        // follow keeps tracking the same piece: the moved piece becomes count - 1, and entries
        // after the old index shift down one. With 5 pieces, moving index 1 turns follow 3 into 2
        // and follow 1 into 4.
        if (*follow == index) {
            *follow = count - 1;
        } else if (*follow > index) {
            --*follow;
        }
    }
    return count - 1;
}
