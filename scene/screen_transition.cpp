// The burning-paper screen transition: the grid of cells that catch fire from seeds, corners and
// neighbours, and its drawing over the screens' pictures.

#include "scene/screen_transition.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "core/vector3.h"
#include "image/animation.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "render/index_buffer.h"
#include "render/sprite_renderer.h"
#include "render/vertex_buffer.h"
#include "scene/draw_support.h"
#include "scene/game_world.h"
#include "scene/screen_vertex.h"
#include "scene/world_images.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

float RandomIn(float low, float high) {
    return low + RandomFloat(high - low);
}

// Writes the grid's indices; the other diagonal when `flipped`.
int32_t WriteGridIndices(IndexBuffer* buffer, int32_t columns, int32_t rows, bool flipped) {
    // With no device buffer there is nothing to write, and this counts as success.
    gfx::IndexBuffer* device = buffer->GetBuffer();
    if (device == nullptr) return kStatusOk;
    uint8_t* data = nullptr;
    // A failed lock or null data returns kStatusFail with nothing written.
    if (device->Lock(0, 0, &data, 0) < 0 || data == nullptr) return kStatusFail;
    const bool wide = buffer->Uses32BitIndices() != 0;
    size_t n = 0;
    const auto put = [&](int32_t c, int32_t r) {
        // Vertices are column-major, index c*rows + r, matching the cell order: with 42 rows,
        // column 2 row 5 is 89. The largest index, 2351 for 56 by 42, fits in 16 bits.
        const auto index = static_cast<uint32_t>(c * rows + r);
        if (wide) {
            std::memcpy(data + n * 4, &index, 4);
        } else {
            const auto small = static_cast<uint16_t>(index);
            std::memcpy(data + n * 2, &small, 2);
        }
        ++n;
    };
    // A negative count becomes 0, so nothing is written.
    const auto limit = static_cast<size_t>(std::max(buffer->GetIndexCount(), 0));
    for (int32_t c = 0; c + 1 < columns; ++c) {
        // Each grid square takes six indices and is written only while all six fit in the count,
        // so a short count drops whole squares from the end.
        for (int32_t r = 0; r + 1 < rows && n + 6 <= limit; ++r) {
            if (flipped) {
                // Flipped splits each square along the diagonal from (c,r) to (c+1,r+1).
                put(c, r), put(c + 1, r + 1), put(c, r + 1);
                put(c, r), put(c + 1, r), put(c + 1, r + 1);
            } else {
                // Unflipped splits each square along the diagonal from (c+1,r) to (c,r+1).
                put(c, r), put(c + 1, r), put(c, r + 1);
                put(c + 1, r), put(c + 1, r + 1), put(c, r + 1);
            }
        }
    }
    // Only reached after a successful lock; the early returns above never locked.
    device->Unlock();
    return kStatusOk;
}

}  // namespace

TransitionCell::TransitionCell() {
    // Each cell draws its own burn rate and smoke settings once, so the burn front and puffs vary
    // from cell to cell.
    burnSpeed = RandomIn(2.2f, 2.5f);
    puffFlag = RandomInt(10) == 0 ? 1 : 0;
    puffThreshold = RandomIn(0.5f, 0.8f);
    puffAngle = RandomIn(0.0f, kTwoPi);
    puffPhase = RandomIn(0.0f, 1.0f);
    puffSize = RandomIn(1.0f, 1.5f);
    // One brightness drives a warm grey, red c, green 0.75c and blue 0.55c: c 200 gives 200, 150,
    // 110.
    const auto c = static_cast<float>(RandomInt(150) + 100);
    const auto red = static_cast<uint32_t>(c);
    const auto green = static_cast<uint32_t>(0.75f * c);
    const auto blue = static_cast<uint32_t>(0.55f * c);
    // Red is in the low byte, then green, then blue; DrawTransition unpacks them in the same
    // order.
    puffColour = red | green << 8 | blue << 16;
}

int32_t FillTransitionGridIndices(IndexBuffer* buffer) {
    if (buffer == nullptr || g_GameWorld == nullptr) return kStatusOk;
    const int32_t columns = g_GameWorld->GetGridColumns();
    const int32_t rows = g_GameWorld->GetGridRows();
    // There are (2*columns-2)*(rows-1) triangles of three indices each: 56 by 42 gives 110*41*3 =
    // 13530.
    buffer->SetIndexCount((2 * columns - 2) * (rows - 1) * 3);
    return WriteGridIndices(buffer, columns, rows, false);
}

void GameWorld::ClearTransitionCells() {
    transitionCells.clear();
}

void GameWorld::StartScreenTransition() {
    StopTransitionSound();
    if (g_Application != nullptr)
        transitionSoundVoice = g_Application->PlaySound(g_SoundIds[kSoundMenuFire], Vector3(400.0f, 300.0f, 0.0f));
    transitionActive = 1;
    transitionDrawn = 1;
    if (g_Application != nullptr) {
        if (IndexBuffer* grid = g_Application->GetIndexBufferPool().GetIndexBuffer(transitionIndexBuffer))
            grid->Release();
    }
    ClearTransitionCells();
    int32_t seeds = RandomInt(2) + 3;
    transitionColumns = 56;
    transitionRows = 42;
    // A wide screen gets a 70 by 39 grid and more seeds: 3/0.8 = 3.75 rounds to 4.
    if (g_Application != nullptr && g_Application->IsWideScreen() != 0) {
        seeds = static_cast<int32_t>(RoundToNearest(static_cast<float>(RandomInt(2) + 3) / 0.8f));
        transitionColumns = 70;
        transitionRows = 39;
    }
    // This check comes last, so a screen that is both wide and under 1024 takes these values:
    // 4/1.28 = 3.125 rounds to 3.
    if (ScreenWidth() < 1024) {
        seeds = static_cast<int32_t>(RoundToNearest(static_cast<float>(RandomInt(2) + 3) / 1.28f));
        transitionColumns = 44;
        transitionRows = 33;
    }
    const int32_t count = transitionColumns * transitionRows;
    transitionCells.reserve(static_cast<size_t>(count));
    // Cells are created fresh, so each start draws new burn rates and puff settings.
    for (int32_t i = 0; i < count; ++i) transitionCells.push_back(std::make_unique<TransitionCell>());
    transitionRamp = 0.0f;
    transitionSeedClock = RandomIn(0.0f, 1.0f);
    transitionProgress = 0.0f;
    transitionCornerClock = 0.0f;
    transitionFlicker = RandomIn(0.0f, 1.0f);
    for (int32_t i = 0; i < seeds; ++i) {
        // Seed i lights row 0 of column i+1 (index (i+1)*rows); seeds past the grid are skipped.
        const size_t index = static_cast<size_t>((i + 1) * transitionRows);
        if (index < transitionCells.size()) transitionCells[index]->burning = 1;
    }
}

int32_t GameWorld::UpdateScreenTransition(float dt) {
    // Does nothing once progress has reached 1 and cleared transitionActive.
    if (transitionActive == 0) return kStatusOk;
    const int32_t columns = transitionColumns;
    const int32_t rows = transitionRows;
    const auto count = static_cast<int32_t>(transitionCells.size());
    const bool wide = g_Application != nullptr && g_Application->IsWideScreen() != 0;
    const bool narrow = ScreenWidth() < 1024;
    float f = 1.0f;
    if (narrow) f = 0.6103515625f;
    // Clock speed factor; wide is assigned last, so it wins when a screen is both wide and narrow.
    if (wide) f = 1.5625f;
    transitionFlicker += 2.5f * dt;
    // Keeps the flicker phase in 0..1; DrawTransition uses it to pick the flicker frame.
    if (transitionFlicker >= 1.0f) transitionFlicker -= 1.0f;
    // Returns null outside the grid or past the created cells, so spreading at the edges needs no
    // special case.
    const auto cell = [&](int32_t c, int32_t r) -> TransitionCell* {
        if (c < 0 || r < 0 || c >= columns || r >= rows) return nullptr;
        const int32_t index = c * rows + r;
        return index < count ? transitionCells[static_cast<size_t>(index)].get() : nullptr;
    };
    transitionCornerClock += f * dt;
    // Once the clock reaches 1, the four corners catch fire, and the clock stays at 1 so this
    // repeats on every later update.
    if (transitionCornerClock >= 1.0f) {
        transitionCornerClock = 1.0f;
        for (TransitionCell* corner : {cell(0, 0), cell(columns - 1, 0), cell(0, rows - 1), cell(columns - 1, rows - 1)})
            if (corner != nullptr) corner->burning = 1;
    }
    // The ramp grows 0.5 per second up to 1.5, so a stays 0 for the first second and reaches 1 at
    // three seconds.
    transitionRamp = std::min(transitionRamp + 0.5f * dt, 1.5f);
    const float a = std::max(0.0f, transitionRamp - 0.5f);
    // The seed clock ticks 5 times per second at a=0 and 10 at a=1, times f.
    transitionSeedClock += (5.0f * a + 5.0f) * f * dt;
    if (transitionSeedClock >= 1.0f && count > 0) {
        transitionSeedClock -= 1.0f;
        // Each tick lights k random cells, which may already be burning: 2 at a=0, 6 at a=1, and 4
        // at a=0.6 (round(2.4)+2).
        const auto k = static_cast<int32_t>(RoundToNearest(4.0f * a)) + 2;
        for (int32_t i = 0; i < k; ++i) transitionCells[static_cast<size_t>(RandomInt(count))]->burning = 1;
    }
    // Cap on puffs showing at once: 12, or round(12/1.6384) = 7 on narrow screens. Wide divides
    // the current value by 0.64, giving 19 from 12, or 11 from 7 when both hold.
    float puffLimit = 12.0f;
    if (narrow) puffLimit = RoundToNearest(12.0f / 1.6384f);
    if (wide) puffLimit = RoundToNearest(puffLimit / 0.64f);
    int32_t puffs = 0;
    // Counts the puffs already showing (level from threshold up to 2) and advances their animation
    // phase, wrapping at 1.
    for (const auto& c : transitionCells) {
        if (c->puffFlag != 0 && c->puffThreshold <= c->burnLevel && c->burnLevel < 2.0f) {
            ++puffs;
            c->puffPhase += 0.9f * dt;
            if (c->puffPhase >= 1.0f) c->puffPhase -= 1.0f;
        }
    }
    // Burning speeds up as the grid burns: boost is 1 at the start, 2 at full progress and cubic
    // in between, for example 1.125 at progress 0.5.
    const float boost = transitionProgress * transitionProgress * transitionProgress + 1.0f;
    float sum = 0.0f;
    // Lights a neighbour once, with at least the source's speed: 2.4 spreading into 2.2 gives
    // max(2.4, 2.3) = 2.4, so speed never drops along the spread.
    const auto ignite = [](TransitionCell* neighbour, const TransitionCell& from) {
        if (neighbour == nullptr || neighbour->burning != 0) return;
        neighbour->burning = 1;
        neighbour->burnSpeed = std::max(from.burnSpeed, (from.burnSpeed + neighbour->burnSpeed) / 2.0f);
    };
    // A cell lit during this loop at a higher index burns in this same update; one at a lower
    // index starts on the next update.
    for (int32_t index = 0; index < count; ++index) {
        TransitionCell& c = *transitionCells[static_cast<size_t>(index)];
        if (c.burning == 0) continue;
        const float old = c.burnLevel;
        // The burn level runs from 0 to 3, and the draw passes colour each cell by which band it
        // lies in.
        c.burnLevel = std::min(3.0f, c.burnLevel + boost * c.burnSpeed * dt);
        // A puffer crossing its threshold takes a free slot; when the cap is reached, it loses its
        // puff flag for good.
        if (c.puffFlag != 0 && old < c.puffThreshold && c.burnLevel >= c.puffThreshold && c.burnLevel < 2.0f) {
            if (static_cast<float>(puffs) < puffLimit) {
                ++puffs;
            } else {
                c.puffFlag = 0;
            }
        }
        sum += c.burnLevel;
        const int32_t col = index / rows;
        const int32_t row = index % rows;
        // On the update the level first crosses 0.25, the fire spreads to the four side
        // neighbours.
        if (old < 0.25f && c.burnLevel >= 0.25f) {
            for (TransitionCell* n : {cell(col - 1, row), cell(col + 1, row), cell(col, row - 1), cell(col, row + 1)})
                ignite(n, c);
        }
        // On the update the level first crosses 0.35, the fire spreads to the four diagonal
        // neighbours.
        if (old < 0.35f && c.burnLevel >= 0.35f) {
            for (TransitionCell* n :
                 {cell(col - 1, row - 1), cell(col + 1, row - 1), cell(col - 1, row + 1), cell(col + 1, row + 1)})
                ignite(n, c);
        }
    }
    // Progress is the sum of burn levels over the full grid divided by the maximum, 3 per cell:
    // half the cells at 3 and the rest unlit gives 0.5.
    const float total = static_cast<float>(columns * rows) * 3.0f;
    transitionProgress = total > 0.0f ? sum / total : 1.0f;
    // Values within 0.00001 of 1 snap to 1, so rounding in the float sum can still end the
    // transition.
    if (std::fabs(transitionProgress - 1.0f) <= 0.00001f) transitionProgress = 1.0f;
    // Ending only clears transitionActive; the cells stay allocated until the next start.
    if (transitionProgress >= 1.0f) transitionActive = 0;
    return kStatusOk;
}

int32_t GameWorld::DrawTransitionOpening(int32_t texture, float alpha, gfx::Device* device) {
    // The opening adds the white pass 2 and uses its own colour rules in passes 1 and 3.
    return DrawTransition(true, texture, alpha, device);
}

int32_t GameWorld::DrawTransitionClosing(int32_t texture, float alpha, gfx::Device* device) {
    return DrawTransition(false, texture, alpha, device);
}

namespace {

struct PassColour {
    float a = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

PassColour Grey(float a, float v) {
    return {a, v, v, v};
}

// The colour of a cell of burn level L in pass `pass` (1..4) of the opening or the closing.
PassColour CellColour(bool opening, int32_t pass, float L, float progress) {
    switch (pass) {
        case 1:
            if (opening) {
                // Cells at or below 1.5 are invisible. Above it the picture brightens from half
                // grey to full over the second half of progress: progress 0.75 gives 0.5+0.5*0.125
                // = 0.5625.
                if (!(L > 1.5f)) return Grey(0.0f, 0.0f);
                float bright = 0.5f;
                if (progress > 0.5f) {
                    const float g = (progress - 0.5f) / 0.5f;
                    bright = 0.5f + 0.5f * g * g * g;
                }
                return Grey(1.0f, bright);
            }
            // The closing picture shifts toward warm brown as L goes from 0 to 1 and darkens to
            // black by 2. Its alpha then falls as (3-L)^2, so L 2.5 gives 0.25.
            if (L <= 1.0f) return {1.0f, 0.6f + 0.4f * (1.0f - L), 0.5f + 0.5f * (1.0f - L), 0.4f + 0.6f * (1.0f - L)};
            if (L <= 2.0f) return {1.0f, 0.6f * (2.0f - L), 0.5f * (2.0f - L), 0.4f * (2.0f - L)};
            return Grey((3.0f - L) * (3.0f - L), 0.0f);
        case 2:
            // Alpha rises with L up to 1 while colour darkens to black at 2. Past 2, alpha falls
            // from 1 to 0.5 at 2.3 and to 0 at 3, continuous at both joins.
            if (L <= 2.0f) return {std::min(L, 1.0f), 0.12f * (2.0f - L), 0.07f * (2.0f - L), 0.02f * (2.0f - L)};
            if (L <= 2.3f) return Grey(0.5f + (2.3f - L) * 0.5f / 0.3f, 0.0f);
            return Grey((3.0f - L) * 0.5f / 0.7f, 0.0f);
        case 3:
            // Flame: invisible up to L 1, then alpha k^2 up to 1.6 (L 1.3 gives 0.25), then
            // falling to 0.5 at 1.9.
            if (L <= 1.0f) return Grey(0.0f, 0.0f);
            if (L <= 1.6f) {
                const float k = (L - 1.0f) / 0.6f;
                return Grey(k * k, 1.0f);
            }
            if (L <= 1.9f) return Grey(0.5f + 0.5f * (1.0f - (L - 1.6f) / 0.3f), 1.0f);
            if (opening) {
                // In the opening, alpha holds at 0.5 while brightness falls to black at 2.3, then
                // alpha falls to 0 at 3.
                if (L < 2.3f) return Grey(0.5f, 1.0f - (L - 1.9f) / 0.4f);
                return Grey((3.0f - L) * 0.5f / 0.7f, 0.0f);
            }
            // In the closing, alpha and brightness both fall with h to 0 at 2.3, and nothing shows
            // beyond that.
            if (L < 2.3f) {
                const float h = 1.0f - (L - 1.9f) / 0.4f;
                return Grey(0.5f * h, h);
            }
            return Grey(0.0f, 0.0f);
        default:
            // Flicker is a tent from 1.1 to 1.9, peaking at 1.5: L 1.3 and L 1.7 both give 0.5.
            if (L > 1.1f && L < 1.9f) {
                float a = (L - 1.1f) / 0.4f;
                if (a > 1.0f) a = 2.0f - a;
                return Grey(a, 1.0f);
            }
            return Grey(0.0f, 0.0f);
    }
}

uint32_t PackPassColour(const PassColour& c, float alpha) {
    // Each channel maps 0..1 to 0..255 by truncation, keeping the low 8 bits, packed A R G B from
    // high byte to low; only alpha takes the caller's alpha.
    const auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFFu; };
    return byte(c.a * alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

}  // namespace

int32_t GameWorld::DrawTransition(bool opening, int32_t texture, float alpha, gfx::Device* device) {
    if (transitionActive == 0) return kStatusOk;
    // Marked as drawn even when one of the checks below stops the drawing.
    transitionDrawn = 1;
    if (g_Application == nullptr || device == nullptr) return kStatusOk;
    Texture* picture = g_Application->GetTextureManager().GetTexture(texture);
    if (picture == nullptr) return kStatusOk;
    gfx::Texture* pictureTexture = picture->GetDeviceTexture();
    if (pictureTexture == nullptr || !(alpha > 0.0f)) return kStatusOk;
    // Texture coordinates cover only the used part of a padded surface: an 800-wide picture on a
    // 1024-wide surface gives uMax 0.78125.
    const float uMax = picture->GetSurfaceWidth() != 0
                           ? static_cast<float>(picture->GetWidth()) / static_cast<float>(picture->GetSurfaceWidth())
                           : 1.0f;
    const float vMax = picture->GetSurfaceHeight() != 0
                           ? static_cast<float>(picture->GetHeight()) / static_cast<float>(picture->GetSurfaceHeight())
                           : 1.0f;
    const int32_t columns = transitionColumns;
    const int32_t rows = transitionRows;
    if (columns < 2 || rows < 2) return kStatusOk;
    const int32_t width = ScreenWidth();
    const int32_t height = ScreenHeight();
    // Grid spacing for inner points; the last column and row are set to width-0.5 and height-0.5
    // below, so the grid reaches the screen edge.
    const float dx = (static_cast<float>(width) + 0.5f) / static_cast<float>(columns - 1);
    const float dy = (static_cast<float>(height) + 0.5f) / static_cast<float>(rows - 1);
    const float du = uMax / static_cast<float>(columns - 1);
    const float dv = vMax / static_cast<float>(rows - 1);
    VertexBuffer* vertices = g_Application->GetVertexBufferManager().GetVertexBuffer(screenVertexBuffer);
    if (vertices == nullptr) return kStatusOk;
    const bool narrow = width < 1024;
    // On narrow screens, flame tiling, flicker tiling and puff size all shrink by 1.28.
    const float s1 = narrow ? 6.0f / 1.28f : 6.0f;
    const float s2 = narrow ? 4.0f / 1.28f : 4.0f;
    const float s3 = narrow ? 1.0f / 1.28f : 1.0f;

    // Every state this draw changes comes back on every way out.
    SavedRenderState depth(device, gfx::RenderState::ZEnable, 0);
    SavedRenderState depthWrite(device, gfx::RenderState::ZWriteEnable, 0);
    SavedRenderState blending(device, gfx::RenderState::AlphaBlendEnable, 1);
    SavedRenderState destination(device, gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
    SavedRenderState source(device, gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    SavedStageState alphaOp(device, 0, gfx::StageState::AlphaOp, gfx::kTopModulate);

    // Same triangle count and column-major vertex order as the index layout written by
    // WriteGridIndices.
    const int32_t triangles = (2 * columns - 2) * (rows - 1);
    vertices->SetUsedCount(triangles);
    if (vertices->GetVertexCount() < columns * rows) vertices->SetVertexCount(columns * rows);
    vertices->SetLayout(2);
    IndexBuffer* grid = g_Application->GetIndexBufferPool().GetIndexBuffer(transitionIndexBuffer);
    // Only vertices that have a cell are written, in case the cell list is shorter than the grid.
    const int32_t written = std::min(columns * rows, static_cast<int32_t>(transitionCells.size()));

    struct Pass {
        int32_t number;
        gfx::Texture* texture;
        float scale;
        uint32_t destBlend;
        int32_t refill;  // 0 none, 1 the first layout, 2 the second
    };
    gfx::Texture* white = g_Application->GetTextureManager().GetDeviceTexture(g_WhiteTexture);
    gfx::Texture* flame = g_Application->GetTextureManager().GetDeviceTexture(g_BurnFlameTexture);
    gfx::Texture* flicker = nullptr;
    if (SpriteSheetAnimation* animation = WorldAnimation(g_BurnFlickerAnimation))
        flicker = animation->GetDeviceTextureAt(transitionFlicker);
    std::vector<Pass> passes;
    passes.reserve(4);
    // Passes draw in order: picture, white (opening only), flame, then flicker, which adds light
    // with DestBlend One.
    passes.push_back({1, pictureTexture, 0.0f, gfx::kBlendInvSrcAlpha, 0});
    if (opening) passes.push_back({2, white, 0.0f, gfx::kBlendInvSrcAlpha, 0});
    passes.push_back({3, flame, s1, gfx::kBlendInvSrcAlpha, 2});
    passes.push_back({4, flicker, s2, gfx::kBlendOne, 1});

    for (const Pass& pass : passes) {
        if (pass.refill != 0 && grid != nullptr) {
            // The flame pass uses the other diagonal, but only with 16-bit indices. The flicker
            // pass rewrites the first layout, which the non-refilling passes of the next draw then
            // use.
            const bool flipped = pass.refill == 2 && grid->Uses32BitIndices() == 0;
            grid->SetIndexCount(3 * triangles);
            if (WriteGridIndices(grid, columns, rows, flipped) != kStatusOk) return kStatusFail;
        }
        gfx::VertexBuffer* data = vertices->GetBuffer();
        if (data == nullptr) continue;
        uint8_t* bytes = nullptr;
        if (data->Lock(0, 0, &bytes, 0) < 0 || bytes == nullptr) return kStatusFail;
        // Every pass rewrites all vertex colours and coordinates, because each pass colours cells
        // by its own rules.
        for (int32_t i = 0; i < written; ++i) {
            const int32_t c = i / rows;
            const int32_t r = i % rows;
            const int32_t x = c == columns - 1 ? static_cast<int32_t>(static_cast<float>(width) - 0.5f)
                                               : static_cast<int32_t>(static_cast<float>(c) * dx - 1.0f);
            const int32_t y = r == rows - 1 ? static_cast<int32_t>(static_cast<float>(height) - 0.5f)
                                            : static_cast<int32_t>(static_cast<float>(r) * dy - 1.0f);
            float u = c == columns - 1 ? uMax : static_cast<float>(c) * du;
            float v = r == rows - 1 ? vMax : static_cast<float>(r) * dv;
            // Flame and flicker tile their textures: scale 6 gives u up to 6*uMax and v up to
            // 4.5*vMax.
            if (pass.scale > 0.0f) {
                u *= pass.scale;
                v *= pass.scale * 0.75f;
            }
            const PassColour colour =
                CellColour(opening, pass.number, transitionCells[static_cast<size_t>(i)]->burnLevel, transitionProgress);
            const VertexScreen vertex = MakeScreenVertex(x, y, 0.0f, 0.0f, 10.0f, 1.0f, PackPassColour(colour, alpha), u, v);
            std::memcpy(bytes + static_cast<size_t>(i) * sizeof(VertexScreen), &vertex, sizeof(VertexScreen));
        }
        data->Unlock();
        device->SetVertexShader(vertices->GetFvf());
        device->SetStreamSource(0, data, static_cast<uint32_t>(vertices->GetVertexSize()));
        // Without a grid, the vertices are filled but nothing is drawn.
        if (grid == nullptr) continue;
        grid->SetIndexCount(3 * triangles);
        gfx::IndexBuffer* indices = grid->GetBuffer();
        // A missing flame or flicker picture leaves its pass out; the white layer draws as well
        // without its texture.
        if (indices == nullptr || (pass.texture == nullptr && pass.number != 2)) continue;
        device->SetRenderState(gfx::RenderState::DestBlend, pass.destBlend);
        device->SetTexture(0, pass.texture);
        device->SetIndices(indices, 0);
        // Culling is off only for this pass's draw, so both diagonal layouts show whatever their
        // winding.
        SavedRenderState cull(device, gfx::RenderState::CullMode, gfx::kCullNone);
        device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0,
                                     static_cast<uint32_t>(vertices->GetVertexCount()), 0,
                                     static_cast<uint32_t>(triangles));
    }
    // Restored before the sprites, so the smoke draws with the caller's states.
    depth.Restore();
    depthWrite.Restore();
    blending.Restore();
    destination.Restore();
    source.Restore();
    alphaOp.Restore();

    SpriteRenderer* sprites = WorldSprites();
    if (sprites == nullptr || WorldAnimation(g_SmokePuffAnimation) == nullptr) return kStatusOk;
    for (int32_t i = 0; i < written; ++i) {
        const TransitionCell& cell = *transitionCells[static_cast<size_t>(i)];
        if (cell.puffFlag == 0 || !(cell.puffThreshold <= cell.burnLevel && cell.burnLevel < 2.0f)) continue;
        // t runs from 0 to 1 over a puff's life. k rises over the first half, holds at 1 until
        // 0.7, then falls: t 0.25 and t 0.85 both give 0.5.
        const float t = (cell.burnLevel - cell.puffThreshold) / (2.0f - cell.puffThreshold);
        float k = 1.0f;
        if (t < 0.5f) {
            k = t / 0.5f;
        } else if (t >= 0.7f) {
            k = (1.0f - t) / 0.3f;
        }
        const int32_t c = i / rows;
        const int32_t r = i % rows;
        // Puffs sit at the raw grid point, without the edge snapping used for vertices.
        sprites->DrawAnimSprite(device, 0, static_cast<float>(c) * dx - 1.0f, static_cast<float>(r) * dy - 1.0f,
                                120.0f * cell.puffSize * s3, cell.puffAngle, g_SmokePuffAnimation, cell.puffPhase,
                                static_cast<uint8_t>(cell.puffColour & 0xFFu),
                                static_cast<uint8_t>(cell.puffColour >> 8 & 0xFFu),
                                static_cast<uint8_t>(cell.puffColour >> 16 & 0xFFu), 0, 0.7f * k * alpha);
    }
    return kStatusOk;
}
