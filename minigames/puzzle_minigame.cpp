/*
 * Runs the picture puzzle on top of the tray board. A left click picks a loose piece up and the
 * next click puts it down, where DropCarriedPiece either locks it at its place or hands it back to
 * the tray. Turning, hover glows and the win sequence all key off the effect timer: while it is
 * negative the board is in play, and once it runs Draw fades the pieces out and the complete
 * picture in. HitTestPiece skips placed pieces, so they take no clicks.
 */
#include "minigames/puzzle_minigame.h"

#include <algorithm>
#include <vector>

#include "core/status.h"
#include "image/texture.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kWinRate = 1.3f;
constexpr float kWinEnd = 2.0f;
constexpr float kHintPeriod = 15.0f;

}  // namespace

PuzzleMinigame::PuzzleMinigame(const char* title, const char* dataPath) : TrayMinigame(title, dataPath, 2) {
    hintPeriod = kHintPeriod;
    rulesShown = 1;
}

PuzzleMinigame::~PuzzleMinigame() { PuzzleMinigame::Reset(); }

int32_t PuzzleMinigame::Restart() {
    RestartPlacedBoard(&snapTolerance);
    return kStatusOk;
}

int32_t PuzzleMinigame::ArrangeSolution() {
    // Marks pieces placed without changing their position or quarter turn; Draw shows placed
    // pieces at their places, so the board looks solved.
    for (auto& piece : pieces) piece->state = kPiecePlaced;
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> PuzzleMinigame::Clone() const {
    // An empty title is passed on as null, not as an empty string.
    auto copy = std::make_unique<PuzzleMinigame>(title.empty() ? nullptr : title.c_str(), dataPath.c_str());
    CopyTrayFields(*copy);
    copy->snapTolerance = snapTolerance;
    return copy;
}

int32_t PuzzleMinigame::Reset() {
    Minigame::Reset();
    ClearHintBlink();
    ClearBoard();
    ResetShell();
    return kStatusOk;
}

int32_t PuzzleMinigame::HitTestPiece(int32_t index, float x, float y) const {
    if (!IsPieceIndex(index)) return 0;
    const PuzzlePiece& piece = *pieces[static_cast<size_t>(index)];
    if (piece.state == kPiecePlaced) return 0;
    return PieceTray::HitTestTurned(PieceImage(piece), piece, x, y) ? 1 : 0;
}

int32_t PuzzleMinigame::OnMouseMove(int32_t x, int32_t y) {
    return RotatingBoardMouseMove(x, y);
}

int32_t PuzzleMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                    SceneObject** /*highlight*/) {
    // Any click ends a running hint blink before the shell sees the click.
    ClearHintBlink();
    rotateHovered = 0;
    if (ShellMouseDown(x, y) != 0) return 1;
    // Turning works only while the win sequence has not started (effect timer negative) and
    // turning pieces are enabled. The rotate button and button 2 both turn the carried piece, and
    // they consume the click even when no piece is carried.
    if (effectTimer < 0.0f && rotationFlag != 0) {
        if (HitRotateButton(x, y)) {
            const Vector3 centre = RotateButtonCentre();
            PlayAt(kSoundMenuClickMisc, centre.x, centre.y);
            rotateHovered = 1;
            if (TurnCarriedPiece()) PlayAtCursor(kSoundMgPuzzleTurn);
            return 1;
        }
        if (button == 2) {
            if (TurnCarriedPiece()) PlayAtCursor(kSoundMgPuzzleTurn);
            return 1;
        }
    }
    hoveredPiece = -1;
    // Only button 0 goes on to drop or pick up; any other button, including button 2 when turning
    // is off, stops here.
    if (button != 0) return 1;
    const Vector3 board = ToBoard(x, y);
    if (CarriedPiece() != nullptr) {
        DropCarriedPiece(board.x, board.y);
        return 1;
    }
    if (PickUpAt(board)) PlayAtCursor(kSoundMgPickup);
    return 1;
}

void PuzzleMinigame::DropCarriedPiece(float x, float y) {
    PuzzlePiece* piece = CarriedPiece();
    // The carry ends before any check, so every path leaves no piece carried.
    carriedPiece = -1;
    if (piece == nullptr) return;
    piece->position = Vector3(x, y, 0.0f);
    Texture* image = PieceImage(*piece);
    const Vector3* place = PointAt(piece->index);
    // Only an upright piece (quarter turn 0) can snap. The drop point is the piece's centre, so
    // its top-left lies half the image size back. For example, an 80x60 image dropped at (200,150)
    // has its top-left at (160,120); with its place at (170,130) the distance is about 14.1,
    // within the default tolerance of 25, so the piece is placed.
    if (piece->quarterTurn == 0 && image != nullptr && place != nullptr) {
        const Vector3 topLeft(x - static_cast<float>(image->GetWidth()) / 2.0f,
                              y - static_cast<float>(image->GetHeight()) / 2.0f, 0.0f);
        if (VectorLength(topLeft - *place) <= snapTolerance) {
            piece->state = kPiecePlaced;
            PlayAtCursor(kSoundMgPuzzleSuccess);
            return;
        }
    }
    // A piece that does not snap goes back to the tray, and the tray's return value chooses the
    // fail sound over the cancel sound.
    PlayAtCursor(tray.ReturnPiece(image, *piece) ? kSoundMgPuzzleFail : kSoundMgCancel);
}

int32_t PuzzleMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // The hint blink steps before the shell check, so it keeps running on frames where the shell
    // stops the board update.
    StepHintBlink(dt);
    if (!ShellUpdate(dt)) return kStatusOk;
    // The win sequence advances only on frames where StepBoard reports true.
    if (StepBoard(dt)) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

int32_t PuzzleMinigame::UseHint() {
    if (!BeginHint()) return 0;
    hintedPiece = -1;
    // The blink settings are set before the search, so they stay set even when every piece is
    // placed and nothing gets hinted.
    hintBlinkTimer = 1.0f;
    hintBlinks = 5;
    const int32_t found = TopmostPiece([&](int32_t k) { return pieces[static_cast<size_t>(k)]->state != kPiecePlaced; });
    if (found < 0) return 0;
    // Loose pieces are drawn in list order, so a piece later in the list lies over earlier ones.
    // carriedPiece is passed in so its index follows the reordering.
    hintedPiece = MoveToTop(pieces, found, &carriedPiece);
    hoveredPiece = -1;
    SparkleBurst(*pieces.back());
    return 0;
}

int32_t PuzzleMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    const float timer = effectTimer;
    const Vector3 origin = BoardOrigin();
    DrawFadeOverlay(a, device);
    // Entry pieceCount is the board picture and pieceCount + 1 is the complete picture, both
    // following the piece images.
    if (const Vector3* at = PointAt(pieceCount)) DrawPieceImage(pieceCount, origin, *at, 0, 255, a, device);
    DrawRotateButton(a, device);
    DrawFrame(a, device);

    // The fade stays at 1 until timer 0.5, then falls linearly to 0 at timer 1.0; at 0.75 it is
    // 0.5. Loose and placed pieces and their glows are scaled by it.
    const float fade = timer <= 0.5f ? 1.0f : std::clamp(2.0f - timer / 0.5f, 0.0f, 1.0f);
    const float fa = fade * a;
    std::vector<const PuzzlePiece*> placed;
    for (const auto& piece : pieces) {
        if (piece->state == kPiecePlaced) placed.push_back(piece.get());
    }
    // Placed pieces are drawn from the highest index down, so where two overlap the lower-indexed
    // piece lies on top.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PuzzlePiece* l, const PuzzlePiece* r) { return l->index > r->index; });
    for (const PuzzlePiece* piece : placed) {
        const Vector3* at = PointAt(piece->index);
        if (at != nullptr && fa != 0.0f) DrawPieceImage(piece->index, origin, *at, 0, 255, fa, device);
    }

    const uint8_t hintGrey = GreyLevel(255.0f * Triangle(hintBlinkTimer) * fade);
    const auto drawHinted = [&](const PuzzlePiece& piece) {
        DrawPieceSprite(piece, origin, 3, hintGrey, 1.0f, device);
        if (const Vector3* at = PointAt(piece.index)) DrawPieceImage(piece.index, origin, *at, 3, hintGrey, 1.0f, device);
    };
    for (int32_t k = 0; k < static_cast<int32_t>(pieces.size()); ++k) {
        const PuzzlePiece& piece = *pieces[static_cast<size_t>(k)];
        // The carried piece is skipped here and drawn last, over the HUD and the complete picture.
        if (piece.state == kPiecePlaced || k == carriedPiece) continue;
        DrawPieceSprite(piece, origin, 0, 255, fa, device);
        if (timer <= 0.0f && k == hoveredPiece) {
            DrawPieceSprite(piece, origin, 3, GreyLevel(200.0f * Triangle(pulsePhase) * fade), 1.0f, device);
        }
        if (k == hintedPiece) drawHinted(piece);
    }
    DrawHud(a, device);

    float flash = 0.0f;
    // The flash rises from 0 at timer 0.5 to 1 at timer 1.0, then falls back to 0 at 1.5; for
    // example, timer 1.25 gives 1.5, which is reflected to 0.5.
    if (timer >= 0.5f) {
        flash = (timer - 0.5f) / 0.5f;
        if (flash > 1.0f) flash = 2.0f - flash;
        flash = std::clamp(flash, 0.0f, 1.0f);
    }
    if (const Vector3* at = PointAt(pieceCount + 1); at != nullptr && timer >= 0.0f) {
        // The complete picture fades in over the first half unit of the timer, so at timer 0.25 it
        // is drawn at half alpha.
        DrawPieceImage(pieceCount + 1, origin, *at, 0, 255, a * std::min(timer / 0.5f, 1.0f), device);
        if (a * flash > 0.0f) DrawPieceImage(pieceCount + 1, origin, *at, 3, 255, a * flash, device);
    }
    if (const PuzzlePiece* carried = CarriedPiece(); carried != nullptr && carried->state != kPiecePlaced) {
        DrawPieceSprite(*carried, origin, 0, 255, fa, device);
        if (carriedPiece == hintedPiece) drawHinted(*carried);
        // The carried piece gets a fixed glow of 50 (200 x 0.25), scaled by the fade, instead of
        // the pulsing hover glow.
        if (timer <= 0.0f) DrawPieceSprite(*carried, origin, 3, GreyLevel(200.0f * 0.25f * fade), 1.0f, device);
    }
    DrawSolvedEffect(timer / 2.0f, flash, device);
    return kStatusOk;
}
