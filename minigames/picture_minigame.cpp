/*
 * Runs the rubbing puzzle on one shared coverage vector. Mouse input calls Stamp, which raises or
 * lowers the coverage of the vertices around the pointer. Update turns the coverage sum into the
 * gauge progress and switches from the first pass to the second. Draw paints the pictures, the
 * coverage mesh and the gauge from the same state. secondPass sets the direction of every change:
 * at 0 coverage grows toward 1, at 1 it shrinks toward 0. While passTimer is positive the
 * change-over between passes is running, and both rubbing and hints are blocked.
 */
#include "minigames/picture_minigame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/texture_ids.h"
#include "minigames/board_sprites.h"
#include "render/sprite_renderer.h"
#include "render/vertex_buffer.h"
#include "scene/screen_vertex.h"
#include "sound/sound_ids.h"

namespace {

// The number of pictures the constructor registers, named picture01 to picture06.
constexpr int32_t kImageCount = 6;
// Full pixel height of the gauge; Draw scales it by the gauge fraction, so 0.5 gives a bar 109
// pixels high, anchored at the bottom.
constexpr float kGaugeHeight = 218.0f;

// Truncation toward zero of a screen coordinate.
int32_t Whole(float value) {
    return static_cast<int32_t>(value);
}

// The texture of a TextureManager id; null without one.
Texture* TextureOf(int32_t id) {
    return g_Application != nullptr ? g_Application->GetTextureManager().GetTexture(id) : nullptr;
}

}  // namespace

PictureMinigame::PictureMinigame(const char* title) : Minigame(title) {
    rulesTextId = 252;
    winTextId = 253;
    hintPeriod = kHintPeriod;
    rulesShown = 1;
    // Sized for the default 18 x 20 grid: 19 x 21 = 399 vertices, all uncovered at first.
    coverage.assign(static_cast<size_t>(VertexCount()), 0.0f);
    for (int32_t k = 1; k <= kImageCount; ++k) {
        char name[64];
        // %02i pads the number to two digits, giving picture01 to picture06.
        std::snprintf(name, sizeof name, "data\\holmes_minigame\\picture%02i.png", static_cast<int>(k));
        AddImage(name);
    }
}

PictureMinigame::~PictureMinigame() {
    // The qualified call runs this class's Reset, which empties the coverage and resets the shell.
    PictureMinigame::Reset();
}

// ---- Board ------------------------------------------------------------------------------------

float PictureMinigame::BrushRadius() const {
    // The brush reaches three cell sizes. With the default 368 / 18 ≈ 20.4 and 406 / 20 = 20.3
    // pixel cells, the radius is 3 x 20.3 = 60.9 pixels.
    return 3.0f * std::min(CellWidth(), CellHeight());
}

Vector3 PictureMinigame::VertexPosition(int32_t i, int32_t j) const {
    // Vertices sit on cell corners, so i runs 0..columns and j runs 0..rows. For example, (18, 20)
    // is the bottom-right corner at areaOrigin + (368, 406).
    return areaOrigin + Vector3(static_cast<float>(i) * CellWidth(), static_cast<float>(j) * CellHeight(), 0.0f);
}

bool PictureMinigame::Stamp(const Vector3& point) {
    // A coverage emptied by Reset, or one that doesn't match the grid, turns every stamp into a
    // no-op.
    if (coverage.size() != static_cast<size_t>(VertexCount())) return false;
    // The area is half-open, so points on its right and bottom edges stamp nothing.
    if (!(areaOrigin.x <= point.x && point.x < areaOrigin.x + areaWidth && areaOrigin.y <= point.y &&
          point.y < areaOrigin.y + areaHeight))
        return false;
    // Finds the cell under the point. A point 50 pixels right of the area origin lies in column
    // floor(50 / 20.44) = 2.
    const auto ci = static_cast<int32_t>(std::floor((point.x - areaOrigin.x) / CellWidth()));
    const auto cj = static_cast<int32_t>(std::floor((point.y - areaOrigin.y) / CellHeight()));
    // The scan window starts four cells up and left of that cell and spans nine vertices each way,
    // which covers the three-cell radius. It is clipped to 0 at the low end and to columns / rows
    // at the high end.
    const int32_t i0 = std::max(ci - 4, 0);
    const int32_t j0 = std::max(cj - 4, 0);
    const float radius = BrushRadius();
    bool changed = false;
    for (int32_t i = i0; i < std::min(columns + 1, i0 + 9); ++i) {
        for (int32_t j = j0; j < std::min(rows + 1, j0 + 9); ++j) {
            const float d = VectorLength(VertexPosition(i, j) - point);
            // Vertices on or beyond the rim are skipped; the negated test also skips a NaN
            // distance.
            if (!(d < radius)) continue;
            // Strength falls off quadratically from the centre. A vertex at half the radius gets
            // 0.5² x 0.05 = 0.0125 per stamp.
            const float share = 1.0f - d / radius;
            const float f = share * share * kStampStrength;
            // changed reports any contribution above 0.00001, even when clamping leaves the value
            // as it was.
            if (f > 0.00001f) changed = true;
            // Row-major index with columns + 1 vertices per row, matching VertexCount.
            float& value = coverage[static_cast<size_t>(j * (columns + 1) + i)];
            // The first pass adds and caps at 1; the second pass subtracts and floors at 0.
            value = secondPass != 0 ? std::max(value - f, 0.0f) : std::min(value + f, 1.0f);
        }
    }
    return changed;
}

// Each value lies in 0..1, so the sum runs from 0 to VertexCount. Update compares it with n x
// share thresholds.
float PictureMinigame::CoverageSum() const {
    float sum = 0.0f;
    for (float value : coverage) sum += value;
    return sum;
}

int32_t PictureMinigame::Restart() {
    // Rebuilds the coverage at the current grid size, which also refills it after Reset emptied
    // it. It returns to the first pass, and an effectTimer of -1 marks the win effect as not
    // running.
    coverage.assign(static_cast<size_t>(VertexCount()), 0.0f);
    secondPass = 0;
    effectTimer = -1.0f;
    progress = 0.0f;
    passTimer = 0.0f;
    return kStatusOk;
}

int32_t PictureMinigame::ArrangeSolution() {
    // Jumps to a cleared second pass. A sum of 0 is already at or below the solved threshold, so
    // the next Update starts the win sequence.
    secondPass = 1;
    std::fill(coverage.begin(), coverage.end(), 0.0f);
    return kStatusOk;
}

// ---- Shell operations -------------------------------------------------------------------------

std::unique_ptr<LevelMinigame> PictureMinigame::Clone() const {
    // The copy is built through the constructor, so it registers its own images before the base
    // and board fields are copied.
    auto copy = std::make_unique<PictureMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    // An empty coverage is not copied; the copy keeps the full-size zero coverage its constructor
    // built.
    if (!coverage.empty()) copy->coverage = coverage;
    copy->areaOrigin = areaOrigin;
    copy->areaWidth = areaWidth;
    copy->areaHeight = areaHeight;
    copy->columns = columns;
    copy->rows = rows;
    copy->rubbing = rubbing;
    copy->progress = progress;
    copy->secondPass = secondPass;
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    return copy;
}

int32_t PictureMinigame::UseHint() {
    // No hint is given during the change-over or when BeginHint returns false.
    if (passTimer > 0.0f || !BeginHint()) return kStatusOk;
    // Moves every vertex a step toward the current pass's goal: +0.3 in the first pass, -0.25 in
    // the second, clamped to 0..1.
    for (float& value : coverage) value = secondPass != 0 ? std::max(value - 0.25f, 0.0f) : std::min(value + 0.3f, 1.0f);
    int32_t count = 160 + RandomInt(40);
    // Narrower screens get fewer sparkles; 160 becomes 160 / 1.28 = 125.
    if (ScreenWidth() < 1024) count = static_cast<int32_t>(static_cast<float>(count) / 1.28f);
    // Sparkles use screen coordinates, so the board origin is added to the area offset.
    const float x = static_cast<float>(BoardOriginX()) + areaOrigin.x;
    const float y = static_cast<float>(BoardOriginY()) + areaOrigin.y;
    for (int32_t i = 0; i < count; ++i) AddHintSparkle(x + RandomFloat(areaWidth), y + RandomFloat(areaHeight));
    return kStatusOk;
}

int32_t PictureMinigame::Reset() {
    // After this, Stamp, Update and DrawMesh all see an empty coverage and do nothing until
    // Restart refills it.
    Minigame::Reset();
    coverage.clear();
    coverage.shrink_to_fit();
    ResetShell();
    return kStatusOk;
}

int32_t PictureMinigame::Open() {
    // Restart runs only when BeginOpen returns true.
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t PictureMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t PictureMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

// ---- Input ------------------------------------------------------------------------------------

int32_t PictureMinigame::OnMouseMove(int32_t x, int32_t y) {
    // The shell gets the pointer first; when it handles the pointer, no rubbing happens.
    if (ShellMouseMove(x, y) != 0) return 1;
    // Rubbing needs the left button held (set in OnMouseDown), no win effect and no change-over
    // running. The event counts as handled in every case.
    if (effectTimer >= 0.0f || passTimer > 0.0f || rubbing != 1) return 1;
    // Converts screen coordinates to the board coordinates that Stamp expects.
    const Vector3 point(static_cast<float>(x - BoardOriginX()), static_cast<float>(y - BoardOriginY()), 0.0f);
    const auto cx = board::CursorOnScreen().x;
    const auto cy = board::CursorOnScreen().y;
    // A stamp that hits plays the pass's cleaning sound at most every 0.35 s; a miss plays the
    // empty sound at most every 0.5 s. Both share soundTimer.
    if (Stamp(point)) {
        if (soundTimer >= 0.35f) {
            PlayAt(secondPass != 0 ? kSoundMgClean2 : kSoundMgClean, cx, cy);
            soundTimer = 0.0f;
        }
    } else if (soundTimer >= 0.5f) {
        PlayAt(kSoundMgCleanEmpty, cx, cy);
        soundTimer = 0.0f;
    }
    return 1;
}

int32_t PictureMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                     SceneObject** /*highlight*/) {
    if (ShellMouseDown(x, y) != 0) return 1;
    // Only button 0 starts rubbing. The press stamps at once, so a click without motion still
    // rubs.
    if (button == 0) {
        rubbing = 1;
        OnMouseMove(x, y);
    }
    return 1;
}

int32_t PictureMinigame::OnMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t button) {
    // Releasing button 0 ends rubbing; the release is not passed to the shell.
    if (button == 0) rubbing = 0;
    return 1;
}

// ---- Update -----------------------------------------------------------------------------------

int32_t PictureMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // Nothing advances while StepFade returns false.
    if (!StepFade(dt, true)) return kStatusOk;
    // The cap of 1 is above both sound intervals, so after a pause the next sound plays at once.
    soundTimer = std::min(soundTimer + dt, 1.0f);
    StepHintCooldown(dt);
    SetRunningFlags();
    if (coverage.empty()) return kStatusOk;
    // With the default grid n = 399, so the change-over threshold is 0.8 x 399 = 319.2 and the
    // solved threshold is 0.35 x 399 = 139.65.
    const float n = static_cast<float>(coverage.size());
    const float sum = CoverageSum();
    if (secondPass == 0) {
        // First-pass progress rises to 1 as the sum reaches the change-over threshold; a sum of
        // 159.6 gives 0.5.
        progress = board::Clamp01(sum / (kChangeOverShare * n));
        if (sum >= kChangeOverShare * n) {
            // before tells the first frame over the threshold apart from later ones, so the bell
            // plays only when passTimer first becomes positive.
            const float before = passTimer;
            passTimer += dt;
            if (passTimer > 0.0f && before <= 0.0f) PlayAt(kSoundMgBell, 400.0f, 300.0f);
            // After one second over the threshold the second pass starts with every vertex fully
            // covered and the gauge at 0. passTimer returns to 0, which allows rubbing again.
            if (passTimer >= 1.0f) {
                progress = 0.0f;
                passTimer = 0.0f;
                secondPass = 1;
                std::fill(coverage.begin(), coverage.end(), 1.0f);
            }
        }
    } else {
        // Second-pass progress rises as the mean coverage falls from 1 to 0.35. A mean of 0.675
        // gives 1 - 0.325 / 0.65 = 0.5.
        progress = 1.0f - board::Clamp01((sum / n - kSolvedShare) / (1.0f - kSolvedShare));
        // Once the sum is at or below the solved threshold, the win sequence is stepped on every
        // frame.
        if (sum <= kSolvedShare * n) StepWinSequence(dt, 0.6f, 1.3f);
    }
    return kStatusOk;
}

// ---- Draw -------------------------------------------------------------------------------------

int32_t PictureMinigame::DrawMesh(float alpha, float overlayFade, float fill, gfx::Device* device) {
    Texture* overlay = GetImage(2);
    if (overlay == nullptr || g_Application == nullptr) return kStatusOk;
    // Without a full coverage there is nothing to draw, and this does not count as a failure.
    if (coverage.size() != static_cast<size_t>(VertexCount())) return kStatusOk;
    // The overlay is loaded on demand before its device texture is taken.
    if (!overlay->IsLoaded()) overlay->EnsureLoaded();
    gfx::Texture* deviceTexture = overlay->GetDeviceTexture();
    SpriteRenderer* sprites = g_Application->GetScreenRenderer();
    if (deviceTexture == nullptr || sprites == nullptr) return kStatusOk;
    // The mesh is written into the screen renderer's shared quad buffer, replacing that buffer's
    // contents on every call.
    VertexBuffer* vertices = g_Application->GetVertexBufferManager().GetVertexBuffer(sprites->GetScreenQuadBuffer());
    if (vertices == nullptr) return kStatusOk;
    // Two triangles per cell, six vertices per cell. The default grid needs 18 x 20 x 6 = 2160
    // vertices and 720 primitives.
    const int32_t vertexCount = columns * rows * 6;
    vertices->SetUsedCount(columns * rows * 2);
    // The buffer only grows; a buffer that is already larger is kept.
    if (vertices->GetVertexCount() < vertexCount) vertices->SetVertexCount(vertexCount);
    vertices->SetLayout(2);
    gfx::VertexBuffer* buffer = vertices->GetBuffer();
    if (buffer == nullptr) return kStatusOk;
    uint8_t* data = nullptr;
    // A failed lock is the only error DrawMesh reports.
    if (buffer->Lock(0, 0, &data, 0) < 0 || data == nullptr) return kStatusFail;

    // Per-cell steps in texture space, taken from the image's full width and height. Vertex (i, j)
    // gets (i x du, j x dv), so the overlay spans the whole mesh.
    const float du = overlay->PixelToU(overlay->GetWidth()) / static_cast<float>(columns);
    const float dv = overlay->PixelToV(overlay->GetHeight()) / static_cast<float>(rows);
    const float ox = static_cast<float>(BoardOriginX()) + areaOrigin.x;
    const float oy = static_cast<float>(BoardOriginY()) + areaOrigin.y;
    const float cw = CellWidth();
    const float ch = CellHeight();
    auto vertex = [&](int32_t i, int32_t j) {
        const float g = coverage[static_cast<size_t>(j * (columns + 1) + i)];
        // Vertex alpha blends coverage with fill. During the change-over fill rises to 1, which
        // makes even uncovered vertices opaque. Coverage 0.5 with fill 0 and full alpha gives 127.
        const auto a = static_cast<uint32_t>(Whole(alpha * overlayFade * (g + (1.0f - g) * fill) * 255.0f));
        // White, with the alpha in the top byte, so only alpha varies across the mesh.
        const uint32_t colour = (a & 0xFFu) << 24 | 0xFFFFFFu;
        // Positions are truncated to whole pixels and shifted one pixel up and left.
        return MakeScreenVertex(Whole(ox + static_cast<float>(i) * cw - 1.0f), Whole(oy + static_cast<float>(j) * ch - 1.0f),
                                0.0f, 0.0f, 10.0f, 1.0f, colour, static_cast<float>(i) * du, static_cast<float>(j) * dv);
    };
    for (int32_t i = 0; i < columns; ++i) {
        for (int32_t j = 0; j < rows; ++j) {
            // The two triangles of a cell share the diagonal from (i + 1, j) to (i, j + 1).
            const VertexScreen cell[6] = {vertex(i + 1, j), vertex(i, j),     vertex(i, j + 1),
                                          vertex(i + 1, j + 1), vertex(i + 1, j), vertex(i, j + 1)};
            // Cell (i, j) goes to slot j x columns + i, the range that DrawPrimitive then
            // consumes.
            std::memcpy(data + static_cast<size_t>((j * columns + i) * 6) * sizeof(VertexScreen), cell, sizeof cell);
        }
    }
    buffer->Unlock();

    using gfx::RenderState;
    // The states this draw changes are saved here and restored after DrawPrimitive, so later draws
    // see them unchanged.
    uint32_t srcBlend = 0, destBlend = 0, alphaOp = 0, zEnable = 0, zWrite = 0, alphaBlend = 0;
    device->GetRenderState(RenderState::SrcBlend, &srcBlend);
    device->GetRenderState(RenderState::DestBlend, &destBlend);
    device->GetTextureStageState(0, gfx::StageState::AlphaOp, &alphaOp);
    device->GetRenderState(RenderState::ZEnable, &zEnable);
    device->GetRenderState(RenderState::ZWriteEnable, &zWrite);
    device->GetRenderState(RenderState::AlphaBlendEnable, &alphaBlend);
    // Source-alpha blending, with texture alpha modulated by vertex alpha, and no depth test or
    // depth writes.
    device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    device->SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::kTopModulate);
    device->SetRenderState(RenderState::ZEnable, gfx::kZFalse);
    device->SetRenderState(RenderState::ZWriteEnable, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetVertexShader(gfx::kFvfScreen);
    device->SetTexture(0, deviceTexture);
    device->SetStreamSource(0, buffer, sizeof(VertexScreen));
    device->DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, static_cast<uint32_t>(vertices->GetUsedCount()));
    device->SetRenderState(RenderState::SrcBlend, srcBlend);
    device->SetRenderState(RenderState::DestBlend, destBlend);
    device->SetTextureStageState(0, gfx::StageState::AlphaOp, alphaOp);
    device->SetRenderState(RenderState::ZEnable, zEnable);
    device->SetRenderState(RenderState::ZWriteEnable, zWrite);
    device->SetRenderState(RenderState::AlphaBlendEnable, alphaBlend);
    return kStatusOk;
}

int32_t PictureMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    // An invisible game draws nothing and still succeeds.
    if (visible == 0) return kStatusOk;
    using board::DrawNatural;
    const float a = alpha * this->alpha;
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    DrawFadeOverlay(a, device);

    // During the change-over the pointer fades by Glow(passTimer), and the mesh fill rises
    // linearly to 1 over the first 0.4 s; passTimer 0.2 gives a fill of 0.5.
    float brush = 1.0f;
    float fill = 0.0f;
    if (passTimer > 0.0f) {
        brush = board::Clamp01(1.0f - board::Glow(passTimer));
        fill = board::Clamp01(passTimer < 0.4f ? passTimer / 0.4f : 1.0f);
    }
    float flash = 0.0f;
    float overlayFade = 1.0f;
    // While the win effect runs, the flash picture glows and the overlay fades out over 0.5 s;
    // effectTimer 0.25 gives an overlayFade of 0.5.
    if (effectTimer >= 0.0f) {
        flash = board::Clamp01(board::Glow(effectTimer));
        overlayFade = std::max((0.5f - effectTimer) / 0.5f, 0.0f);
    }
    const float areaX = ox + areaOrigin.x;
    const float areaY = oy + areaOrigin.y;
    DrawNatural(device, 0, ox, oy, board::Resident(GetImage(0)), a);
    if (flash > 0.0f) DrawNatural(device, 3, areaX, areaY, board::Resident(GetImage(3)), a * flash);
    // The first-pass picture is drawn at sqrt(a), which is at least a for a in 0..1, so it stays
    // more opaque than the rest during fades.
    if (secondPass == 0) DrawNatural(device, 0, areaX, areaY, board::Resident(GetImage(1)), std::sqrt(a));
    // A failed mesh lock aborts the draw, so the gauge, pointer and shell top are skipped.
    if (DrawMesh(a, overlayFade, fill, device) != kStatusOk) return kStatusFail;

    // The gauge empties during the change-over; progress 1 at passTimer 0.3 shows 0.7.
    const float gauge = board::Clamp01(progress - passTimer);
    const float h = kGaugeHeight * gauge;
    Texture* bar = board::Resident(GetImage(5));
    // The bar is drawn at full height with the extra arguments 50, 50, 50. It is then drawn again
    // at height h with its top at 111 + 218 - h, so the fill rises from the base.
    board::DrawSized(device, 0, ox + 104.0f, oy + 111.0f, 22.0f, kGaugeHeight, bar, a * a, 50, 50, 50);
    board::DrawSized(device, 0, ox + 104.0f, oy + 111.0f + kGaugeHeight - h, 22.0f, h, bar, a * a);
    DrawNatural(device, 0, ox + 96.0f, oy + 71.0f, board::Resident(GetImage(4)), a);

    // TexHamletBrush is chosen from half a second into the change-over and through the whole
    // second pass; before that, TexHamletBrush02 is used.
    const bool secondBrush = passTimer > 0.5f || secondPass != 0;
    if (Texture* pointer = board::Resident(TextureOf(secondBrush ? g_TextureIds.TexHamletBrush : g_TextureIds.TexHamletBrush02))) {
        // The pointer image is centred 2 pixels right of and 12 pixels below the cursor.
        const int32_t x = static_cast<int32_t>(board::CursorOnScreen().x) + 2 - pointer->GetWidth() / 2;
        const int32_t y = static_cast<int32_t>(board::CursorOnScreen().y) + 12 - pointer->GetHeight() / 2;
        DrawNatural(device, 0, static_cast<float>(x), static_cast<float>(y), pointer, brush * a * a);
    }
    // The shell's top layer is drawn last, over everything else.
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
