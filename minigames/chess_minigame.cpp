/*
 * Runs a knight puzzle: the player clicks a square a knight's move away that the allowed table
 * marks, and the knight slides there in an L over three time units. Reaching kGoalSquare starts
 * the win sequence. knightSquare is the committed square, targetSquare the move under way (-1 for
 * none), and knightPosition the drawn point in board coordinates, which Update interpolates
 * between square centres. Clicks and hovers count only while Idle holds, so a move in progress,
 * the win or a finished board blocks them. Draw tints every legal target with a pulse and shows a
 * faint knight on the hovered square.
 */
#include "minigames/chess_minigame.h"

#include <algorithm>
#include <cstdlib>

#include "core/random.h"
#include "core/status.h"
#include "image/texture.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/screen_queries.h"
#include "leveldata/texture_ids.h"
#include "minigames/board_sprites.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

// The squares a knight may land on, row 0 (top) first.
constexpr std::array<int32_t, 64> kAllowed = {
    1, 1, 1, 1, 1, 0, 1, 0,  //
    0, 1, 0, 0, 1, 1, 1, 0,  //
    1, 1, 1, 1, 0, 0, 1, 1,  //
    1, 1, 1, 0, 1, 0, 1, 1,  //
    1, 0, 0, 1, 0, 0, 1, 1,  //
    1, 1, 0, 1, 1, 1, 1, 0,  //
    1, 1, 1, 1, 1, 1, 1, 1,  //
    0, 1, 1, 0, 0, 1, 1, 1,  //
};

// Indices into imageIds, in the order the constructor fills it: board picture, knight, plain white
// texture.
constexpr int32_t kBoardSlot = 0;
constexpr int32_t kKnightSlot = 1;
constexpr int32_t kWhiteSlot = 2;

// Squares run row by row from 0 at the top left, so 43 is column 3, row 5.
int32_t Column(int32_t square) {
    return square % 8;
}

int32_t Row(int32_t square) {
    return square / 8;
}

// The next square of the hint's route from the knight's square.
int32_t HintSquare(int32_t square) {
    // Each region of the board leads to a fixed waypoint, one jump per hint: 43 goes to 32, then
    // 32 to 0. The hint places the knight there directly.
    const int32_t c = Column(square);
    const int32_t r = Row(square);
    if (c < 2 && r < 3) return 0;
    if (c >= 5 && r < 5) return square == 14 ? 2 : 14;
    if (c >= 2 && r >= 4) return square == 43 ? 32 : 43;
    if (c < 3 && r >= 3) return square == 32 ? 0 : 32;
    return square == 2 ? 0 : 2;
}

}  // namespace

ChessMinigame::ChessMinigame(const char* title) : Minigame(title) {
    rulesShown = 1;
    hintPeriod = 45.0f;
    rulesTextId = 190;
    winTextId = 191;
    // The allowed table is copied into each board so Clone can carry it.
    allowedSquares = kAllowed;
    // A square is light where row plus column is even: square 0 is light, square 1 dark.
    for (int32_t s = 0; s < 64; ++s) lightSquares[static_cast<size_t>(s)] = (Row(s) + Column(s)) % 2 == 0 ? 1 : 0;
    knightPosition = SquareCentre(kStartSquare);
    // This order fixes kBoardSlot, kKnightSlot and kWhiteSlot.
    imageIds = {FindOrAddPlainTexture("data\\musk_minigame\\chess01.jpg"),
                FindOrAddAlphaTexture("data\\musk_minigame\\chess02.png"), g_TextureIds.TexWhite01};
}

ChessMinigame::~ChessMinigame() {
    ChessMinigame::Reset();
    imageIds.clear();
}

// ---- Board --------------------------------------------------------------------------------------

Vector3 ChessMinigame::SquareCorner(int32_t square) const {
    // A square out of range falls back to the board's top-left corner instead of failing.
    if (square < 0 || square > 63) return Vector3(boardLeft, boardTop, 0.0f);
    return Vector3(boardLeft + squareWidth * static_cast<float>(Column(square)),
                   boardTop + squareHeight * static_cast<float>(Row(square)), 0.0f);
}

Vector3 ChessMinigame::SquareCentre(int32_t square) const {
    return SquareCorner(square) + Vector3(squareWidth / 2.0f, squareHeight / 2.0f, 0.0f);
}

int32_t ChessMinigame::SquareAt(int32_t bx, int32_t by) const {
    // Negative offsets are off the board before the division could round them to column 0.
    const auto px = static_cast<int32_t>(static_cast<float>(bx) - boardLeft);
    const auto py = static_cast<int32_t>(static_cast<float>(by) - boardTop);
    if (px < 0 || py < 0 || squareWidth <= 0.0f || squareHeight <= 0.0f) return -1;
    // Truncation picks the square: with 52-pixel squares, an offset of (120, 60) gives column 2,
    // row 1, square 10.
    const auto column = static_cast<int32_t>(static_cast<float>(px) / squareWidth);
    const auto row = static_cast<int32_t>(static_cast<float>(py) / squareHeight);
    if (column >= 8 || row >= 8) return -1;
    return column + 8 * row;
}

bool ChessMinigame::IsLegalTarget(int32_t square) const {
    if (square < 0 || square > 63 || knightSquare < 0 || knightSquare > 63) return false;
    if (allowedSquares[static_cast<size_t>(square)] != 1) return false;
    const int32_t dc = std::abs(Column(square) - Column(knightSquare));
    const int32_t dr = std::abs(Row(square) - Row(knightSquare));
    // A knight move is 1 by 2 or 2 by 1: the distances must add up to 3 with neither one 0, which
    // rules out 3 by 0.
    return dc + dr == 3 && dc > 0 && dr > 0;
}

bool ChessMinigame::Idle() const {
    // Input and the target highlights need no win running, no move under way and the knight not
    // yet home.
    return effectTimer < 0.0f && targetSquare < 0 && knightSquare != kGoalSquare;
}

// ---- Virtual operations -------------------------------------------------------------------------

int32_t ChessMinigame::Restart() {
    effectTimer = -1.0f;
    knightSquare = kStartSquare;
    targetSquare = -1;
    moveTime = 0.0f;
    // The drawn position snaps to the start, so an interrupted slide leaves no offset.
    knightPosition = SquareCentre(kStartSquare);
    highlightPhase = 0.0f;
    hoverSquare = -1;
    return kStatusOk;
}

int32_t ChessMinigame::ArrangeSolution() {
    // With the knight on the goal, the next Update starts the win sequence.
    knightSquare = kGoalSquare;
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> ChessMinigame::Clone() const {
    // The constructor rebuilds the tables, and the copies below then overwrite them.
    auto copy = std::make_unique<ChessMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    copy->knightPosition = knightPosition;
    copy->knightSquare = knightSquare;
    copy->targetSquare = targetSquare;
    copy->moveTime = moveTime;
    copy->boardLeft = boardLeft;
    copy->boardTop = boardTop;
    copy->squareWidth = squareWidth;
    copy->squareHeight = squareHeight;
    copy->allowedSquares = allowedSquares;
    copy->lightSquares = lightSquares;
    return copy;
}

int32_t ChessMinigame::UseHint() {
    // A move under way and the knight at home refuse the hint before it costs its charge.
    if (targetSquare >= 0 || knightSquare == kGoalSquare || !BeginHint()) return kStatusOk;
    // The knight jumps straight to the waypoint, with no slide.
    knightSquare = HintSquare(knightSquare);
    knightPosition = SquareCentre(knightSquare);
    const Vector3 corner = SquareCorner(knightSquare);
    // 70 sparkles per 8100 square pixels over one 52 x 52 square: 70 * 2704 / 8100 is about 23.4,
    // which rounds to 23, with 6 as the minimum.
    const int32_t count = std::max(6, static_cast<int32_t>(RoundToNearest(70.0f * 52.0f * 52.0f / 8100.0f)));
    for (int32_t i = 0; i < count; ++i) {
        // Sparkles land anywhere in the landing square, measured from its corner.
        const float x = RandomFloat(52.0f);
        const float y = RandomFloat(52.0f);
        AddHintSparkle(static_cast<float>(BoardOriginX()) + corner.x + x,
                       static_cast<float>(BoardOriginY()) + corner.y + y);
    }
    return kStatusOk;
}

int32_t ChessMinigame::Reset() {
    Minigame::Reset();
    ResetShell();
    return kStatusOk;
}

int32_t ChessMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t ChessMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t ChessMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

int32_t ChessMinigame::OnMouseMove(int32_t x, int32_t y) {
    // Hover is cleared first, so a blocked board or an illegal square shows no hover.
    hoverSquare = -1;
    if (ShellMouseMove(x, y) != 0) return 1;
    if (!Idle()) return 1;
    const int32_t square = SquareAt(x - BoardOriginX(), y - BoardOriginY());
    if (IsLegalTarget(square)) hoverSquare = square;
    return 1;
}

int32_t ChessMinigame::OnMouseDown(int32_t x, int32_t y, int32_t /*button*/, SceneObject** /*hover*/,
                                   SceneObject** /*highlight*/) {
    hoverSquare = -1;
    if (ShellMouseDown(x, y) != 0) return 1;
    if (!Idle()) return 1;
    const int32_t square = SquareAt(x - BoardOriginX(), y - BoardOriginY());
    if (!IsLegalTarget(square)) return 1;
    // The click sound plays at the cursor and the knight sound at the knight's current place.
    PlayAt(kSoundMgClick, board::CursorOnScreen().x, board::CursorOnScreen().y);
    PlayAt(kSoundMgChess, static_cast<float>(BoardOriginX()) + knightPosition.x,
           static_cast<float>(BoardOriginY()) + knightPosition.y);
    // Setting targetSquare starts the slide in Update and keeps Idle false until it ends.
    moveTime = 0.0f;
    targetSquare = square;
    return 1;
}

int32_t ChessMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // The highlight phase wraps every second and keeps running even when the shell takes the
    // frame.
    highlightPhase += dt;
    if (highlightPhase >= 1.0f) highlightPhase -= 1.0f;
    if (!ShellUpdate(dt)) return kStatusOk;
    if (targetSquare >= 0) {
        const Vector3 from = SquareCentre(knightSquare);
        const Vector3 to = SquareCentre(targetSquare);
        // The slide runs along the longer leg first: a move of two columns and one row goes
        // across, then down.
        const bool horizontal = std::abs(Column(targetSquare) - Column(knightSquare)) >
                                std::abs(Row(targetSquare) - Row(knightSquare));
        // moveTime runs from 0 to 3 at kMoveRate: the first 2 units cover the long leg and the
        // last 1 the short leg, so at moveTime 1 the knight is halfway along the long leg.
        moveTime += kMoveRate * dt;
        if (moveTime <= 2.0f) {
            const float s = std::clamp(moveTime / 2.0f, 0.0f, 1.0f);
            knightPosition = from;
            if (horizontal) {
                knightPosition.x = from.x + (to.x - from.x) * s;
            } else {
                knightPosition.y = from.y + (to.y - from.y) * s;
            }
        } else {
            const float s = std::clamp(moveTime - 2.0f, 0.0f, 1.0f);
            // In the second part the long axis already sits at the target and only the short axis
            // moves.
            knightPosition = to;
            if (horizontal) {
                knightPosition.y = from.y + (to.y - from.y) * s;
            } else {
                knightPosition.x = from.x + (to.x - from.x) * s;
            }
        }
        // At 3 the move commits: the square becomes the target, the position snaps to its centre,
        // and the phase restarts so the new highlights pulse from the start.
        if (moveTime >= 3.0f) {
            highlightPhase = 0.0f;
            knightSquare = targetSquare;
            knightPosition = SquareCentre(knightSquare);
            targetSquare = -1;
            moveTime = 0.0f;
        }
    }
    // The win sequence advances on every frame the knight stands on the goal, including after
    // ArrangeSolution.
    if (knightSquare == kGoalSquare) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

int32_t ChessMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    if (SpriteRenderer* sprites = GetScreenRenderer()) {
        const auto ox = static_cast<float>(BoardOriginX());
        const auto oy = static_cast<float>(BoardOriginY());
        float w = 0.0f;
        // The flash rises with effectTimer to 1 and falls back to 0 at 2, so 0.5 and 1.5 both give
        // 0.5.
        if (effectTimer > 0.0f) w = std::clamp(effectTimer > 1.0f ? 2.0f - effectTimer : effectTimer, 0.0f, 1.0f);
        if (Texture* picture = board::Resident(GetImage(kBoardSlot))) {
            const auto pw = static_cast<float>(picture->GetWidth());
            const auto ph = static_cast<float>(picture->GetHeight());
            sprites->DrawImage(device, 0, ox, oy, pw, ph, picture, 255, 255, 255, a, 0);
            if (w > 0.0f) sprites->DrawImage(device, 3, ox, oy, pw, ph, picture, 255, 255, 255, a * w, 0);
        }
        Texture* knight = board::Resident(GetImage(kKnightSlot));
        if (Idle()) {
            const float p = board::Glow(highlightPhase);
            if (Texture* white = board::Resident(GetImage(kWhiteSlot))) {
                for (int32_t s = 0; s < 64; ++s) {
                    // Only legal targets are tinted, with light and dark squares tinted
                    // differently, and the tint pulses with board::Glow of the highlight phase.
                    if (!IsLegalTarget(s)) continue;
                    const Vector3 corner = SquareCorner(s);
                    const bool light = lightSquares[static_cast<size_t>(s)] == 1;
                    sprites->DrawImage(device, 3, ox + corner.x, oy + corner.y, 52.0f, 52.0f, white, 80,
                                       light ? 70 : 20, light ? 30 : 0, a * p, 0);
                }
            }
            if (hoverSquare >= 0 && knight != nullptr) {
                const Vector3 centre = SquareCentre(hoverSquare);
                // A preview knight on the hovered square, drawn at 0.3 * p + 0.4 of a, which is
                // 0.55 at p 0.5.
                sprites->DrawTextureSprite(device, 0, ox + centre.x, oy + centre.y, -1.0f, 0.0f, knight, 255, 255,
                                           255, 0, (0.3f * p + 0.4f) * a);
            }
        }
        if (knight != nullptr) {
            const float kx = ox + knightPosition.x;
            const float ky = oy + knightPosition.y;
            sprites->DrawTextureSprite(device, 0, kx, ky, -1.0f, 0.0f, knight, 255, 255, 255, 0, a);
            if (w > 0.0f) sprites->DrawTextureSprite(device, 3, kx, ky, -1.0f, 0.0f, knight, 255, 255, 255, 0, a * w);
        }
    }
    DrawShellTop(a, effectTimer / 2.0f, device);
    return kStatusOk;
}
