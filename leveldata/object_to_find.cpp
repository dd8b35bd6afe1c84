/*
 * Implements ObjectToFind, one cell of the list of objects to find: an item to be found Count
 * times, shown as a picture and/or a 3D model, with a counter of how many remain. StartFly adds a
 * FlyAnimation from a start point to the cell; Update moves these flights, adds each one that
 * finishes to FoundCount, and starts the completion fade once FoundCount reaches Count. HoverTest
 * marks the cell as hovered, which makes the model spin and the label fade in. Drawing reads the
 * model and shadow matrices that UpdateLayout builds from CellCentre, scaled by the panel alpha.
 */
#include "leveldata/object_to_find.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "leveldata/graphics_handles.h"
#include "leveldata/panel_drawing.h"
#include "leveldata/record_io.h"
#include "leveldata/screen_queries.h"
#include "leveldata/well_known_assets.h"
#include "leveldata/world_services.h"
#include "platform/gfx_device.h"
#include "render/scene_frame.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
// Radius of the model in the cell, in pixels.
constexpr float kModelScreenRadius = 29.0f;

// The entry record, in file order; `found` stands for FoundCount.
template <typename Entry, typename Found, typename Io>
bool RecordFields(Entry& e, Found& found, Io& io) {
    // The found count is passed separately, so Save can write a computed value while Load reads
    // straight into FoundCount; spin angles, timers and handles are not part of the record.
    return io(e.GlowLevel, e.PictureName, e.ModelName, e.TransferPictureName, e.TransferModelName,
              e.EntryName, e.LabelText, e.BaseName, e.Count, found, e.BaseAngleX, e.BaseAngleY, e.BaseAngleZ,
              e.SpinSpeedX, e.SpinSpeedY, e.SpinSpeedZ);
}

// fmod keeps the sign of its argument, so a negative result is moved up by a full turn, giving [0,
// 2π). Example: -1 becomes about 5.283.
float WrapAngle(float angle) {
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0f) angle += kTwoPi;
    return angle;
}

}  // namespace

// Model is -1 here, so UpdateLayout leaves both matrices at identity.
ObjectToFind::ObjectToFind() : ModelMatrix(IdentityMatrix()), ShadowMatrix(IdentityMatrix()) {
    Flights.reserve(2);
    UpdateLayout();
}

ObjectToFind::~ObjectToFind() {
    Clear();
}

// Flights are cloned one by one, so the copy owns its own FlyAnimation objects, while handles are
// shared with the original; HoveredBefore is not copied.
std::unique_ptr<ObjectToFind> ObjectToFind::Clone() const {
    auto copy = std::make_unique<ObjectToFind>();
    for (const auto& flight : Flights) copy->Flights.push_back(flight->Clone());
    copy->PanelAlpha = PanelAlpha;
    copy->CompletionFade = CompletionFade;
    copy->ListDoneTimer = ListDoneTimer;
    copy->CellCentre = CellCentre;
    copy->Count = Count;
    copy->FoundCount = FoundCount;
    copy->EntryName = EntryName;
    copy->LabelText = LabelText;
    copy->BaseName = BaseName;
    copy->LabelAlpha = LabelAlpha;
    copy->HoverHold = HoverHold;
    copy->Hovered = Hovered;
    copy->PictureName = PictureName;
    copy->Picture = Picture;
    copy->ModelName = ModelName;
    copy->Model = Model;
    copy->BaseAngleX = BaseAngleX;
    copy->BaseAngleY = BaseAngleY;
    copy->BaseAngleZ = BaseAngleZ;
    copy->SpinAngleX = SpinAngleX;
    copy->SpinAngleY = SpinAngleY;
    copy->SpinAngleZ = SpinAngleZ;
    copy->SpinSpeedX = SpinSpeedX;
    copy->SpinSpeedY = SpinSpeedY;
    copy->SpinSpeedZ = SpinSpeedZ;
    copy->ModelMatrix = ModelMatrix;
    copy->ShadowMatrix = ShadowMatrix;
    copy->GlowLevel = GlowLevel;
    copy->TransferPictureName = TransferPictureName;
    copy->TransferPicture = TransferPicture;
    copy->TransferModelName = TransferModelName;
    copy->TransferModel = TransferModel;
    return copy;
}

// Count starts at 1 and ListDoneTimer at 1, the value DrawCell treats as no replay of the tick.
void ObjectToFind::Clear() {
    Flights.clear();
    HoveredBefore = 0;
    PanelAlpha = 0.0f;
    CompletionFade = 0.0f;
    ListDoneTimer = 1.0f;
    CellCentre = Vector3();
    Count = 1;
    FoundCount = 0;
    EntryName.clear();
    LabelText.clear();
    BaseName.clear();
    LabelAlpha = 0.0f;
    HoverHold = 0.0f;
    Hovered = 0;
    PictureName.clear();
    Picture = -1;
    ModelName.clear();
    Model = -1;
    BaseAngleX = BaseAngleY = BaseAngleZ = 0.0f;
    SpinAngleX = SpinAngleY = SpinAngleZ = 0.0f;
    SpinSpeedX = SpinSpeedY = SpinSpeedZ = 0.0f;
    ModelMatrix = IdentityMatrix();
    ShadowMatrix = IdentityMatrix();
    GlowLevel = 0.0f;
    TransferPictureName.clear();
    TransferPicture = -1;
    TransferModelName.clear();
    TransferModel = -1;
}

// ---- Records ------------------------------------------------------------------------------------

int32_t ObjectToFind::Save(FILE* file) const {
    // Example: Count 3, FoundCount 1 and one flight in the air writes 2 as the found count.
    if (file == nullptr) return kStatusFail;
    // Objects still flying into the cell are saved as found.
    const int32_t found = FoundCount + static_cast<int32_t>(Flights.size());
    RecordWriter writer(file);
    return RecordFields(*this, found, writer) ? kStatusOk : kStatusFail;
}

int32_t ObjectToFind::Load(FILE* file) {
    if (file == nullptr) return kStatusFail;
    FileReader reader(file);
    return Load(reader);
}

int32_t ObjectToFind::Load(FileReader& reader) {
    Clear();
    RecordReader fields(reader);
    // Spin angles restart at zero after a read; the layout is rebuilt from the cell centre, which
    // Clear reset to the origin.
    const bool ok = RecordFields(*this, FoundCount, fields);
    SpinAngleX = SpinAngleY = SpinAngleZ = 0.0f;
    UpdateLayout();
    return ok ? kStatusOk : kStatusFail;
}

// ---- Graphics -----------------------------------------------------------------------------------

int32_t ObjectToFind::LoadGraphics() {
    // Without an application the handles keep their previous values.
    if (g_Application == nullptr) return kStatusOk;
    Picture = ResolveAnimationHandle(PictureName);
    TransferPicture = ResolveAnimationHandle(TransferPictureName);
    Model = ResolveSceneHandle(ModelName);
    TransferModel = ResolveSceneHandle(TransferModelName);
    return kStatusOk;
}

int32_t ObjectToFind::ReleaseGraphics() {
    ReleaseAnimationHandle(Picture);
    ReleaseAnimationHandle(TransferPicture);
    ReleaseSceneHandle(Model);
    ReleaseSceneHandle(TransferModel);
    return kStatusOk;
}

int32_t ObjectToFind::ReloadGraphics() {
    ReleaseGraphics();
    return LoadGraphics();
}

// Places the model at screen point (x, y) with a 29-pixel radius, turned by the base angles plus
// the current spin.
Matrix4 ObjectToFind::PlacementAt(float x, float y) const {
    return PlaceModelAtScreenPoint(SceneByHandle(Model), 0.0f, x, y, kModelScreenRadius,
                                   Vector3(BaseAngleX, BaseAngleY, BaseAngleZ),
                                   Vector3(SpinAngleX, SpinAngleY, SpinAngleZ));
}

int32_t ObjectToFind::UpdateLayout() {
    ModelMatrix = IdentityMatrix();
    ShadowMatrix = IdentityMatrix();
    if (SceneByHandle(Model) == nullptr) return kStatusOk;
    // The cell centre is truncated to whole pixels and the shadow sits 3 pixels right and down.
    // Example: centre (100.7, 50.2) puts the model at (100, 50) and the shadow at (103, 53).
    const float x = std::trunc(CellCentre.x);
    const float y = std::trunc(CellCentre.y);
    ModelMatrix = PlacementAt(x, y);
    ShadowMatrix = PlacementAt(std::trunc(CellCentre.x + 3.0f), std::trunc(CellCentre.y + 3.0f));
    return kStatusOk;
}

// Unlike UpdateLayout, this also recomputes the target transform of every flight in the air.
int32_t ObjectToFind::RefreshLayout() {
    UpdateLayout();
    for (const auto& flight : Flights) flight->UpdateTargetTransform();
    return kStatusOk;
}

// ---- Update -------------------------------------------------------------------------------------

int32_t ObjectToFind::Update(float dt, const Vector3& cellCentre) {
    // The centre is taken every frame, so the layout and flight targets follow the cell.
    CellCentre = cellCentre;
    // While hovered and not completing, HoverHold rises at 5 per second and reaches 1 after 0.2 s;
    // only then does the label fade in at 2 per second, and before that it fades out at 4 per
    // second. Example: dt 0.1 gives HoverHold 0.5, then 1, and the label reaches 0.2 on the second
    // frame.
    if (Hovered != 0 && !(CompletionFade > 0.0f)) {
        SpinAngleX = WrapAngle(SpinAngleX + SpinSpeedX * dt);
        SpinAngleY = WrapAngle(SpinAngleY + SpinSpeedY * dt);
        SpinAngleZ = WrapAngle(SpinAngleZ + SpinSpeedZ * dt);
        HoverHold += 5.0f * dt;
        if (HoverHold >= 1.0f) {
            HoverHold = 1.0f;
            LabelAlpha = std::min(LabelAlpha + 2.0f * dt, 1.0f);
        } else {
            LabelAlpha = std::max(LabelAlpha - 4.0f * dt, 0.0f);
        }
    } else {
        // Leaving the cell snaps the spin back to the base angles at once, while the label fades
        // out.
        SpinAngleX = SpinAngleY = SpinAngleZ = 0.0f;
        HoverHold = 0.0f;
        LabelAlpha = std::max(LabelAlpha - 4.0f * dt, 0.0f);
    }
    UpdateLayout();

    // Taken before flights are counted in, so the closing sound plays only on the frame that
    // completes the list.
    const bool wasOpen = FoundCount < Count;
    for (size_t i = 0; i < Flights.size();) {
        FlyAnimation& flight = *Flights[i];
        const float before = flight.Progress;
        flight.Update(dt, CellCentre.x, CellCentre.y, CellCentre.z);
        // The drop sound plays once, on the frame a flight's progress first reaches 1.
        if (before < 1.0f && flight.Progress >= 1.0f) {
            PlayWorldSound(kSoundItemDrop, CellCentre.x, CellCentre.y, CellCentre.z);
        }
        // Erasing shifts the next flight into slot i, so i advances only when nothing was erased.
        if (flight.Done != 0) {
            Flights.erase(Flights.begin() + static_cast<std::ptrdiff_t>(i));
            ++FoundCount;
        } else {
            ++i;
        }
    }
    if (FoundCount >= Count) {
        if (wasOpen) PlayWorldSound(kSoundItemClosed, CellCentre.x, CellCentre.y, CellCentre.z);
        // The fade rises at 2 per second and reaches 1 half a second after completion.
        CompletionFade = std::min(CompletionFade + 2.0f * dt, 1.0f);
    }
    return kStatusOk;
}

int32_t ObjectToFind::StartFly(int32_t picture, int32_t model, const Vector3& start) {
    // Passing two negative handles means "fly this cell's own picture and model".
    if (picture < 0 && model < 0) {
        picture = Picture;
        model = Model;
    }
    auto flight = std::make_unique<FlyAnimation>(picture, model, start.x, start.y, start.z, CellCentre.x,
                                                 CellCentre.y, CellCentre.z);
    // A flight of the cell's picture takes only the Z angle; a flight of its model takes all three
    // angles and the glow, so it arrives matching the cell.
    if (picture >= 0 && picture == Picture) {
        flight->AngleZ = BaseAngleZ;
    } else if (model == Model) {
        flight->AngleX = BaseAngleX;
        flight->AngleY = BaseAngleY;
        flight->AngleZ = BaseAngleZ;
        flight->GlowLevel = GlowLevel;
    }
    flight->UpdateTargetTransform();
    Flights.push_back(std::move(flight));
    return kStatusOk;
}

// ---- Instances ------------------------------------------------------------------------------------

std::string ObjectToFind::InstanceName(int32_t index) const {
    // With one instance the base name is used as is; otherwise a two-digit, 1-based number is
    // appended, so index 2 of "Key" gives "Key03".
    if (Count == 1) return BaseName;
    char number[16];
    std::snprintf(number, sizeof number, "%02i", index + 1);
    return BaseName + number;
}

int32_t ObjectToFind::InstanceCount() const {
    // Clamped to 0..kMaxInstances, so a negative or oversized count from a record cannot exceed
    // that range.
    return std::clamp(Count, 0, kMaxInstances);
}

int32_t ObjectToFind::ArrivedFlights() const {
    int32_t arrived = 0;
    for (const auto& flight : Flights) {
        // Counts flights past their target that have not yet been removed, so the counter already
        // drops before Update adds them to FoundCount.
        if (flight->Progress > 1.0f && flight->Done == 0) ++arrived;
    }
    return arrived;
}

int32_t ObjectToFind::RemainingShown() const {
    // Computed in 64 bits and clamped to 0..99 because the counter draws at most two digits.
    // Example: Count 5, FoundCount 2 and one arrived flight gives 2.
    const int64_t remaining = static_cast<int64_t>(Count) - FoundCount - ArrivedFlights();
    return static_cast<int32_t>(std::clamp<int64_t>(remaining, 0, 99));
}

// ---- Drawing --------------------------------------------------------------------------------------

void ObjectToFind::DrawModel(gfx::Device* device) const {
    DrawPlacedModel(device, SceneByHandle(Model), 0.0f, ModelMatrix, ShadowMatrix, 1.0f, GlowLevel);
}

void ObjectToFind::DrawCounter(gfx::Device* device, float cornerX, float cornerY, float alpha,
                               int32_t hasRightNeighbour) {
    SpriteRenderer* sprites = GetScreenRenderer();
    const int32_t badge = hasRightNeighbour != 0 ? g_FindCounterJoinedTexture : g_FindCounterTexture;
    // The joined badge is used when a cell follows on the right.
    DrawNatural(sprites, device, 0, cornerX + 18.0f, cornerY + 45.0f, TextureById(badge), alpha);

    // Pixel widths of the digit images, used to centre the number on cornerX + 58 with integer
    // halves. Example: 13 has widths 10 and 12, so it starts 11 pixels left of the middle.
    static constexpr int32_t kDigitWidths[10] = {12, 10, 12, 12, 12, 13, 12, 11, 12, 12};
    const int32_t number = RemainingShown();
    const float top = cornerY + 56.0f;
    const float middle = cornerX + 58.0f;
    if (number >= 10) {
        const int32_t tens = number / 10;
        const int32_t units = number % 10;
        const float x = middle - static_cast<float>((kDigitWidths[tens] + kDigitWidths[units]) / 2);
        DrawNatural(sprites, device, 0, x, top, TextureById(g_FindCounterDigitTextures[tens]), alpha);
        DrawNatural(sprites, device, 0, x + static_cast<float>(kDigitWidths[tens]), top,
                    TextureById(g_FindCounterDigitTextures[units]), alpha);
    } else {
        const float x = middle - static_cast<float>(kDigitWidths[number] / 2);
        DrawNatural(sprites, device, 0, x, top, TextureById(g_FindCounterDigitTextures[number]), alpha);
    }
}

// The combined alpha t is split: its first 40% fades the cell frame in (b), the remaining 60%
// fades the contents in (c). Example: t 0.2 gives b 0.5 and c 0; t 0.7 gives b 1 and c 0.5, and
// once CompletionFade reaches 1 the contents are dimmed to 35%, so 0.175.
int32_t ObjectToFind::DrawCell(float alpha, gfx::Device* device, int32_t hasLeftNeighbour,
                               int32_t hasRightNeighbour) {
    if (device == nullptr) return kStatusFail;
    SpriteRenderer* sprites = GetScreenRenderer();
    const float t = alpha * PanelAlpha;
    float b = 1.0f;
    float c = 0.0f;
    if (t < 0.4f) {
        b = t / 0.4f;
    } else {
        c = (t - 0.4f) / 0.6f;
    }
    const float c0 = c;
    c = c * ((1.0f - CompletionFade) * 0.65f + 0.35f);
    const float cornerX = CellCentre.x - kCornerOffset;
    const float cornerY = CellCentre.y - kCornerOffset;

    if (b > 0.0f) {
        Texture* cell = TextureById(g_FindCellTexture);
        DrawNatural(sprites, device, 0, cornerX, cornerY, cell, b);
        // The highlight pass in mode 3 is drawn only when the cell is fully shown, hovered and not
        // completing.
        if (t >= 1.0f && Hovered != 0 && !(CompletionFade > 0.0f)) {
            DrawNatural(sprites, device, 3, cornerX, cornerY, cell, b);
        }
        if (hasLeftNeighbour != 0) {
            DrawNatural(sprites, device, 0, cornerX - 5.0f, cornerY, TextureById(g_FindCellJointTexture), b);
        }
    }
    if (c > 0.0f) {
        if (Picture >= 0 && sprites != nullptr) {
            const float angle = BaseAngleZ + SpinAngleZ;
            // The picture is drawn twice: a black copy 3 pixels right and down as its shadow, then
            // the picture in white on top.
            sprites->DrawAnimSprite(device, 0, RoundToNearest(CellCentre.x + 3.0f),
                                    RoundToNearest(CellCentre.y + 3.0f), -1.0f, angle, Picture, 0.0f, 0, 0, 0,
                                    0, 1.0f);
            sprites->DrawAnimSprite(device, 0, RoundToNearest(CellCentre.x), RoundToNearest(CellCentre.y),
                                    -1.0f, angle, Picture, 0.0f, 255, 255, 255, 0, 1.0f);
        }
        DrawModel(device);
    }
    // The veil covers whatever the contents have not faded in yet.
    DrawNatural(sprites, device, 0, cornerX, cornerY, TextureById(g_FindCellVeilTexture), 1.0f - c);
    if (CompletionFade > 0.0f && sprites != nullptr && g_FindTickAnimation >= 0) {
        // After the fade is complete, a ListDoneTimer below 1 drives the tick animation again;
        // otherwise the tick follows CompletionFade. Its alpha is c before the completion dimming.
        const float fraction =
            CompletionFade >= 1.0f && ListDoneTimer < 1.0f ? ListDoneTimer : CompletionFade;
        if (SpriteSheetAnimation* tick =
                g_Application->GetAnimationManager().GetAnimation(g_FindTickAnimation)) {
            sprites->DrawAnimImage(device, 0, cornerX, cornerY, static_cast<float>(tick->GetFrameWidth()),
                                   static_cast<float>(tick->GetFrameHeight()), g_FindTickAnimation, fraction,
                                   255, 255, 255, c0, 0);
        }
    }
    // The counter is shown only for items found more than once, and fades out with the completion
    // fade.
    if (Count >= 2) {
        const float f = FoundCount >= Count ? 1.0f - CompletionFade : 1.0f;
        if (f > 0.0f) DrawCounter(device, cornerX, cornerY, c * f, hasRightNeighbour);
    }
    return kStatusOk;
}

int32_t ObjectToFind::DrawFlyAnimations(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    for (const auto& flight : Flights) flight->Draw(alpha * PanelAlpha, device);
    return kStatusOk;
}

int32_t ObjectToFind::DrawLabel(float alpha, SpriteRenderer* target) {
    if (target == nullptr) return kStatusFail;
    // The label needs the caller's alpha, its own hover fade and the panel alpha all above zero.
    const float a = alpha * LabelAlpha * PanelAlpha;
    if (!(a > 0.0f) || LabelText.empty()) return kStatusOk;
    DrawHoverLabel(target, LabelText, RoundToNearest(CellCentre.x - 2.0f),
                   RoundToNearest(CellCentre.y + 55.0f), a);
    return kStatusOk;
}

// ---- Mouse ----------------------------------------------------------------------------------------

int32_t ObjectToFind::HoverTest(int32_t x, int32_t y) {
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    // The hit box runs from kCornerOffset left of and above the centre to 33 pixels right and
    // below it. A miss returns 0 and leaves Hovered as it was.
    const bool inside = px >= CellCentre.x - kCornerOffset && px <= CellCentre.x + 33.0f &&
                        py >= CellCentre.y - kCornerOffset && py <= CellCentre.y + 33.0f;
    if (!inside) return 0;
    // The hover sound plays only when HoveredBefore is 0.
    if (HoveredBefore == 0) PlayWorldSound(kSoundMenuToggleMisc, px, py, 0.0f);
    Hovered = 1;
    return 1;
}

// The button is ignored; any button tests the same box as a plain hover.
int32_t ObjectToFind::HoverTestButton(int32_t x, int32_t y, int32_t /*button*/) {
    return HoverTest(x, y);
}
