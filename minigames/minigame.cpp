/*
 * Implements the base mini-game. A fade state machine in `state` runs from 0 (closed) through 1
 * (opening) and 2 (running) to 3 (closing, fading down), and the HUD has hover and press passes.
 * The hint cooldown is mirrored into the world each frame, and the win sequence sets solved,
 * records it in the current profile and closes. An instance also keeps its own list of texture
 * ids. A board mini-game calls BeginOpen, then each frame ShellUpdate (or StepFade and its own
 * steps) and StepWinSequence, and routes mouse input through ShellMouseMove and ShellMouseDown.
 * Once effectTimer is 0 or more, the HUD and the hint are locked. Most paths go through
 * g_Application and do nothing when it is null.
 */
#include "minigames/minigame.h"

#include <algorithm>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "core/vector3.h"
#include "flow/minigame_titles.h"
#include "flow/player_profile.h"
#include "gui/mouse_cursor.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/minigame_hud_assets.h"
#include "leveldata/well_known_assets.h"
#include "minigames/minigame_world.h"
#include "scene/sparkle_effect.h"
#include "sound/sound_ids.h"

Minigame::Minigame(const char* title) {
    if (title != nullptr) this->title = title;
    // Close button and skip bar start offered and the rules button hidden; ResetShell later offers
    // rules for board mini-games. The hint period is 30 in the units of the dt passed to the step
    // methods.
    skipBarShown = 1;
    closeShown = 1;
    rulesShown = 0;
    hintPeriod = 30.0f;
}

Minigame::~Minigame() {
    // The qualified call runs the base Reset, which clears the flags and the title.
    Minigame::Reset();
}

// ---- Virtual operations -----------------------------------------------------------------------

int32_t Minigame::RecordSolved() {
    // Nothing is recorded unless solved is set, and the result is kStatusOk even when no profile
    // exists or the title's index falls outside 0 to kMinigameCount - 1.
    if (solved == 0 || g_Application == nullptr) return kStatusOk;
    PlayerProfile* profile = g_Application->GetProfile(g_Application->GetCurrentProfileIndex());
    const int32_t index = MinigameIndex(title.c_str());
    if (profile != nullptr && index >= 0 && index < kMinigameCount) profile->MinigameSolved[index] = 1;
    return kStatusOk;
}

int32_t Minigame::Skip() {
    float x = 0.0f;
    float y = 0.0f;
    if (g_Application != nullptr) {
        // The click sound plays at the cursor position; without an application the point is (0,
        // 0), but PlayAt then returns at once.
        x = static_cast<float>(g_Application->GetMouseCursor().GetX());
        y = static_cast<float>(g_Application->GetMouseCursor().GetY());
    }
    PlayAt(kSoundMenuClickMisc, x, y);
    // solved must be set before RecordSolved, which checks it; Close comes last.
    solved = 1;
    RecordSolved();
    Close();
    return kStatusOk;
}

std::unique_ptr<LevelMinigame> Minigame::Clone() const {
    // Only a plain Minigame is built, so a derived class's own fields are not carried. The title
    // goes through the constructor, and CopyBaseFields copies the rest.
    auto copy = std::make_unique<Minigame>(title.c_str());
    copy->CopyBaseFields(*this);
    return copy;
}

// Unlike the constructor, this offers the hint, hides rules and clears the title. effectTimer,
// hintPeriod, the text ids and imageIds are left as they are.
int32_t Minigame::Reset() {
    skipBarShown = 1;
    skipBarActive = 0;
    rulesShown = 0;
    rulesActive = 0;
    closeShown = 1;
    closeActive = 0;
    hintShown = 1;
    hintActive = 0;
    visible = 0;
    inputEnabled = 0;
    hintCooldown = 0.0f;
    state = 0;
    alpha = 0.0f;
    fadeProgress = 0.0f;
    title.clear();
    solved = 0;
    return kStatusOk;
}

int32_t Minigame::Close() {
    // The world's hint pointers are cleared only while opening (1) or running (2), before the base
    // Close runs.
    if (state == 1 || state == 2) minigame_world::ClearHintPointers();
    return LevelMinigame::Close();
}

// The base draws nothing; board mini-games end their own Draw with DrawShellTop.
int32_t Minigame::Draw(float /*alpha*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

// ---- Layout -----------------------------------------------------------------------------------

int32_t Minigame::ScreenWidth() {
    return g_Application != nullptr ? g_Application->GetWidth() : 0;
}

int32_t Minigame::ScreenHeight() {
    return g_Application != nullptr ? g_Application->GetHeight() : 0;
}

int32_t Minigame::BoardOriginX() {
    // On a 1024 x 768 screen LayoutX is (1024 - 800) / 2 = 112 and LayoutY is (768 - 600) / 2 =
    // 84, so the board origin is (112, 84 + 77 = 161).
    return static_cast<int32_t>(static_cast<float>(LayoutX()) + kBoardX);
}

int32_t Minigame::BoardOriginY() {
    return static_cast<int32_t>(static_cast<float>(LayoutY()) + kBoardY);
}

// ---- Shared button passes ---------------------------------------------------------------------

bool Minigame::Offered(HudElement element) const {
    switch (element) {
        case HudElement::Hint:
            // Hidden at exactly 800 wide; only wider screens offer the hint.
            return ScreenWidth() > 800 && hintShown != 0;
        case HudElement::Close:
            return closeShown != 0;
        case HudElement::Rules:
            return rulesShown != 0;
        case HudElement::SkipBar:
            // The skip bar is withheld during the world's replay mode.
            return skipBarShown != 0 && !InReplay();
    }
    return false;
}

int32_t* Minigame::ActiveFlag(HudElement element) {
    switch (element) {
        case HudElement::Hint:
            return &hintActive;
        case HudElement::Close:
            return &closeActive;
        case HudElement::Rules:
            return &rulesActive;
        case HudElement::SkipBar:
            return &skipBarActive;
    }
    // Not reached for the four enumerators; falls back to the hint flag rather than null, so
    // callers can always write through it.
    return &hintActive;
}

void Minigame::ClearHudFlags() {
    hintActive = closeActive = rulesActive = skipBarActive = 0;
}

namespace {

// The button's image is hit at (x, y): inside its rectangle on an opaque pixel.
bool HitsButton(HudElement button, int32_t x, int32_t y, HudRect* rect) {
    // rect is filled here and used by the caller only on a hit, as the centre for the sound.
    if (!Minigame::HudButtonRect(button, rect)) return false;
    if (x < rect->left || x >= rect->left + rect->width || y < rect->top || y >= rect->top + rect->height)
        return false;
    // Callers never pass SkipBar here; any element other than Hint and Close is tested against the
    // rules image.
    const int32_t image = button == HudElement::Hint ? kHudHint : button == HudElement::Close ? kHudClose : kHudRules;
    Texture* texture = Minigame::HudImage(image);
    // The hit is per pixel, relative to the rectangle's top-left, so a transparent pixel inside
    // the rectangle is a miss.
    return texture != nullptr && texture->IsPixelOpaque(x - rect->left, y - rect->top);
}

float CentreX(const HudRect& rect) {
    return static_cast<float>(rect.left) + static_cast<float>(rect.width) / 2.0f;
}

float CentreY(const HudRect& rect) {
    return static_cast<float>(rect.top) + static_cast<float>(rect.height) / 2.0f;
}

}  // namespace

int32_t Minigame::HoverHud(int32_t x, int32_t y, std::initializer_list<HudElement> order) {
    // The old flags are saved before clearing, indexed by the enum value (Hint 0, Close 1, Rules
    // 2, SkipBar 3), so the toggle sound plays only when the pointer newly enters an element.
    const int32_t before[4] = {hintActive, closeActive, rulesActive, skipBarActive};
    ClearHudFlags();
    for (HudElement element : order) {
        if (!Offered(element)) continue;
        const int32_t wasActive = before[static_cast<int32_t>(element)];
        if (element == HudElement::SkipBar) {
            // wasActive doubles as the silent argument, so the bar sounds only on entry.
            skipBarActive = HitTestSkipBar(x, y, wasActive);
            // A skip-bar miss moves on to the next element. The first hit ends the pass, leaving
            // later flags 0.
            if (skipBarActive != 0) return 1;
            continue;
        }
        HudRect rect;
        if (!HitsButton(element, x, y, &rect)) continue;
        *ActiveFlag(element) = 1;
        if (wasActive == 0) PlayAt(kSoundMenuToggleMisc, CentreX(rect), CentreY(rect));
        return 1;
    }
    return 0;
}

int32_t Minigame::PressHud(int32_t x, int32_t y, std::initializer_list<HudElement> order) {
    // Clearing first leaves only the pressed element's flag set.
    ClearHudFlags();
    for (HudElement element : order) {
        if (!Offered(element)) continue;
        if (element == HudElement::SkipBar) {
            // Silent, because Skip plays its own click at the cursor.
            skipBarActive = HitTestSkipBar(x, y, 1);
            // Unlike the buttons, a skip hit does not end the pass. Later elements are still
            // tested, and the result is 0 unless one of them is hit, even though Skip has already
            // closed the game.
            if (skipBarActive != 0) Skip();
            continue;
        }
        HudRect rect;
        if (!HitsButton(element, x, y, &rect)) continue;
        PlayAt(kSoundMenuClickMisc, CentreX(rect), CentreY(rect));
        switch (element) {
            case HudElement::Hint:
                minigame_world::UseHint();
                hintActive = 1;
                break;
            case HudElement::Close:
                closeActive = 1;
                Close();
                break;
            case HudElement::Rules:
                // The rules flag stays 0 after a press, unlike hint and close.
                rulesActive = 0;
                ShowText(rulesTextId);
                break;
            case HudElement::SkipBar:
                break;
        }
        return 1;
    }
    return 0;
}

// ---- Shell ------------------------------------------------------------------------------------

int32_t Minigame::ShellMouseMove(int32_t x, int32_t y) {
    // effectTimer >= 0 means the win sequence has begun, so hover flags are dropped and the
    // pointer is ignored.
    if (effectTimer >= 0.0f) {
        ClearHudFlags();
        return 0;
    }
    return HoverHud(x, y, {HudElement::Hint, HudElement::Close, HudElement::Rules, HudElement::SkipBar});
}

int32_t Minigame::ShellMouseDown(int32_t x, int32_t y) {
    if (effectTimer >= 0.0f) {
        ClearHudFlags();
        return 0;
    }
    return PressHud(x, y, {HudElement::Hint, HudElement::Close, HudElement::Rules, HudElement::SkipBar});
}

bool Minigame::StepFade(float dt, bool showRules) {
    switch (state) {
        case 0:
            inputEnabled = 0;
            visible = 0;
            alpha = 0.0f;
            fadeProgress = 0.0f;
            return false;
        case 1:
            inputEnabled = 0;
            visible = 1;
            // With kOpeningRate 2 and dt 0.1, progress climbs by 0.2 a frame and reaches 1 in
            // about five frames.
            fadeProgress += kOpeningRate * dt;
            if (fadeProgress >= 1.0f) {
                fadeProgress = 1.0f;
                state = 2;
                visible = 1;
                // The rules text appears once, in the frame the opening completes.
                if (showRules) ShowText(rulesTextId);
            }
            alpha = fadeProgress;
            return false;
        case 2:
            // In running state the flags are left to the caller, which sets them with
            // SetRunningFlags.
            return true;
        case 3:
            inputEnabled = 0;
            visible = 1;
            // The closing fade mirrors the opening one and ends closed and hidden.
            fadeProgress -= kClosingRate * dt;
            if (fadeProgress <= 0.0f) {
                fadeProgress = 0.0f;
                state = 0;
                visible = 0;
            }
            alpha = fadeProgress;
            return false;
        // An unknown state changes nothing and reports not running.
        default:
            return false;
    }
}

void Minigame::StepHintCooldown(float dt) {
    const float before = hintCooldown;
    hintCooldown -= dt;
    if (hintCooldown <= 0.0f) {
        hintCooldown = 0.0f;
        // The world is told the hint is ready only in the frame the cooldown drops from positive
        // to 0, not on every frame it stays at 0.
        if (before > 0.0f) minigame_world::SetHintReady();
    }
    // Reported every frame as remaining against full period, e.g. 15 of 30.
    minigame_world::SetHintRechargeProgress(hintCooldown, hintPeriod);
}

void Minigame::SetRunningFlags() {
    fadeProgress = 0.0f;
    alpha = 1.0f;
    visible = 1;
    inputEnabled = 1;
}

bool Minigame::ShellUpdate(float dt) {
    // False in every state but running, so the board logic is skipped.
    if (!StepFade(dt, true)) return false;
    StepHintCooldown(dt);
    SetRunningFlags();
    return true;
}

void Minigame::StepWinSequence(float dt, float rate, float end, int32_t startSound) {
    if (effectTimer < 0.0f) {
        effectTimer = 0.0f;
        // The first call only starts the sequence: the timer becomes 0 and the sound plays, and
        // the timer first advances on the next call. A negative startSound selects kSoundMgFlash.
        PlayAt(startSound >= 0 ? startSound : static_cast<int32_t>(kSoundMgFlash), 400.0f, 300.0f);
        return;
    }
    const float before = effectTimer;
    // With rate 0.5, end 1 and dt 0.1, the timer gains 0.05 a frame and reaches end after about 20
    // frames.
    effectTimer += rate * dt;
    if (effectTimer < end) return;
    // The win text shows only in the frame the timer crosses end; later calls at end still set
    // solved, record and close again.
    if (before < end) ShowText(winTextId);
    effectTimer = end;
    solved = 1;
    RecordSolved();
    Close();
}

bool Minigame::BeginOpen() {
    // Only a closed game opens; opening, running or closing ones refuse.
    if (state != 0) return false;
    state = 1;
    fadeProgress = 0.0f;
    alpha = 0.0f;
    visible = 1;
    // -1 marks the board as in play, which unlocks the HUD and the hint.
    effectTimer = -1.0f;
    return true;
}

bool Minigame::BeginHint() {
    // Refused during the win sequence, outside running, or while the cooldown runs; on success the
    // full period restarts.
    if (effectTimer >= 0.0f || state != 2 || hintCooldown > 0.0f) return false;
    hintCooldown = hintPeriod;
    PlayAt(kSoundMgHintActivate, 400.0f, 300.0f);
    return true;
}

void Minigame::ResetShell() {
    rulesShown = 1;
    effectTimer = -1.0f;
}

void Minigame::DrawShellTop(float alpha, float fraction, gfx::Device* device) {
    // The order sets the layering: frame, then HUD over it, then the solved effect on top.
    DrawFrame(alpha, device);
    DrawHud(alpha, device);
    DrawSolvedEffect(fraction, alpha, device);
}

// ---- Hint sparkles ----------------------------------------------------------------------------

void Minigame::AddHintSparkle(float x, float y, float size, float life) {
    auto sparkle = std::make_unique<SparkleEffect>(x, y, 0.0f, size, 1);
    sparkle->Animation = g_SparkleAnimation;
    sparkle->AlphaBlended = 0;
    // RandomFloat adds per-sparkle variation to how fast life runs and to the starting size.
    sparkle->LifeRate = 1.0f + RandomFloat(0.25f);
    sparkle->SizeScaleRate = -sparkle->SizeScaleRate;
    sparkle->SizeScale = 0.55f + RandomFloat(0.7f);
    sparkle->Life = life;
    // Ownership passes to the world, which runs and removes the effect.
    minigame_world::AddEffect(std::move(sparkle));
}

int32_t Minigame::HintSparkleCount(float area) {
    // 30 sparkles per 8100 units of area; e.g. area 40000 gives 30 x 40000 / 8100, about 148.1,
    // rounded to 148. Areas small enough to give fewer than 6 are raised to 6.
    const auto count = static_cast<int32_t>(RoundToNearest(30.0f * area / 8100.0f));
    return std::max(count, 6);
}

// ---- Image list -------------------------------------------------------------------------------

int32_t Minigame::AddImage(const std::string& name) {
    if (g_Application == nullptr) return -1;
    TextureManager& textures = g_Application->GetTextureManager();
    // An already registered name is reused, otherwise it is registered. The id is appended either
    // way, so a repeated name gets two entries, and a negative id later yields a null image.
    int32_t id = textures.FindByName(name.c_str());
    if (id < 0) id = textures.AddAlphaTexture(name.c_str(), 1, 0, -1, nullptr, 0, 0, nullptr, 0);
    imageIds.push_back(id);
    return id;
}

int32_t Minigame::GetImageId(int32_t index) const {
    // Any index outside the list gives -1, which GetImage turns into null.
    if (index < 0 || static_cast<size_t>(index) >= imageIds.size()) return -1;
    return imageIds[static_cast<size_t>(index)];
}

Texture* Minigame::GetImage(int32_t index) const {
    const int32_t id = GetImageId(index);
    return id >= 0 && g_Application != nullptr ? g_Application->GetTextureManager().GetTexture(id) : nullptr;
}

void Minigame::LoadImages() {
    for (size_t i = 0; i < imageIds.size(); ++i) {
        // Entries whose texture is missing are skipped.
        if (Texture* texture = GetImage(static_cast<int32_t>(i))) texture->EnsureLoaded();
    }
}

void Minigame::ReleaseImages() {
    for (size_t i = 0; i < imageIds.size(); ++i) {
        if (Texture* texture = GetImage(static_cast<int32_t>(i))) texture->Release();
    }
}

// ---- Shared services --------------------------------------------------------------------------

void Minigame::CopyBaseFields(const Minigame& from) {
    // The title travels through the constructor in Clone. effectTimer, the text ids, skipBarTextId
    // and imageIds are not copied.
    state = from.state;
    alpha = from.alpha;
    fadeProgress = from.fadeProgress;
    solved = from.solved;
    hintCooldown = from.hintCooldown;
    hintPeriod = from.hintPeriod;
    inputEnabled = from.inputEnabled;
    visible = from.visible;
    closeShown = from.closeShown;
    closeActive = from.closeActive;
    rulesShown = from.rulesShown;
    rulesActive = from.rulesActive;
    skipBarShown = from.skipBarShown;
    skipBarActive = from.skipBarActive;
    hintShown = from.hintShown;
    hintActive = from.hintActive;
}

void Minigame::PlayAt(int32_t wellKnownSound, float x, float y) {
    // Negative ids and ids at or past kSoundIdCount are ignored; a valid one indexes g_SoundIds.
    if (g_Application == nullptr || wellKnownSound < 0 || wellKnownSound >= kSoundIdCount) return;
    g_Application->PlaySound(g_SoundIds[static_cast<size_t>(wellKnownSound)], Vector3(x, y, 0.0f), -1, -1, 0);
}

void Minigame::ShowText(int32_t textId) {
    if (g_Application == nullptr) return;
    // An id with no text shows nothing.
    if (const char* text = g_Application->GetText(textId)) minigame_world::ShowHeroText(text);
}

bool Minigame::InReplay() {
    return minigame_world::IsReplay();
}
