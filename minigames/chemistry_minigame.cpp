/*
 * Runs the chemistry board as a set of timers: effectTimer, failTimer and stageTimer are negative
 * while idle, and a non-negative value means that phase is running. A click becomes a flight
 * entry, and flights and flightElements stay index-aligned. Update steps each flight until it
 * reaches the pour point and appends its element to added. CheckRecipe then compares added with
 * the stage's recipe to fail, change stage or start the win. The constructor reads the image
 * prefix and counts from the data file, and Restart rereads the file for text ids and positions,
 * so elements can only be hit after Restart. Draw cross-fades papers and retorts by the same
 * timers.
 */
#include "minigames/chemistry_minigame.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/texture_ids.h"
#include "minigames/board_sprites.h"
#include "minigames/minigame_data_file.h"
#include "render/sprite_renderer.h"
#include "scene/sparkle_effect.h"
#include "sound/sound_ids.h"

namespace {

// Full turn in radians, used to pick a random angle for the sparkles around a flight.
constexpr float kTwoPi = 6.2831855f;

// Formats an image name into a 100-byte buffer and truncates anything longer; prefix "lab" with
// "%s_retorta%02i.png" and 3 gives "lab_retorta03.png".
std::string Name(const char* format, const std::string& prefix, int32_t number) {
    char name[100];
    std::snprintf(name, sizeof name, format, prefix.c_str(), static_cast<int>(number));
    return name;
}

// Counts from 0 up to kMaxImageCount inclusive pass; a negative or larger count stops the
// constructor before any stage image is added.
bool CountInRange(int32_t count) {
    return count >= 0 && count <= ChemistryMinigame::kMaxImageCount;
}

// The texture of a TextureManager id; null without one.
Texture* TextureOf(int32_t id) {
    return g_Application != nullptr ? g_Application->GetTextureManager().GetTexture(id) : nullptr;
}

}  // namespace

ChemistryMinigame::ChemistryMinigame(const char* title, const char* dataFile) : Minigame(title) {
    hintPeriod = kHintPeriod;
    rulesShown = 1;
    // A null argument leaves the member empty, and an empty data file leaves the board with no
    // images at all.
    if (dataFile != nullptr) this->dataFile = dataFile;
    if (this->dataFile.empty()) return;
    MinigameDataFile file(this->dataFile.c_str());
    std::string prefix;
    if (!file.ReadWord(prefix)) return;
    // The background is looked up by name first, so a texture that already exists is reused and
    // not added twice.
    if (g_Application != nullptr) {
        TextureManager& textures = g_Application->GetTextureManager();
        const std::string back = Name("%s_back.jpg", prefix, 0);
        int32_t id = textures.FindByName(back.c_str());
        if (id < 0) id = textures.AddTexture(back.c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
        imageIds.push_back(id);
    }
    int32_t n = 0;
    int32_t m = 0;
    // The first pair gives N stage images and M elements; if the pair is missing or a count falls
    // outside the range, only the background stays registered.
    if (file.ReadPairZeroed(n, m) == 0 || !CountInRange(n) || !CountInRange(m)) return;
    stageImageCount = n;
    elementCount = m;
    // The order fixes the indices the getters use: with N 5 and M 14, retorts are 1..5, papers
    // 6..10, elements 11..24 and water 25.
    for (int32_t r = 1; r <= n; ++r) AddImage(Name("%s_retorta%02i.png", prefix, r));
    for (int32_t q = 1; q <= n; ++q) AddImage(Name("%s_paper%02i.png", prefix, q));
    for (int32_t e = 1; e <= m; ++e) AddImage(Name("%s_elements%02i.png", prefix, e));
    AddImage(Name("%s_water%02i.png", prefix, 1));
}

ChemistryMinigame::~ChemistryMinigame() {
    // Calls this class's Reset, which resets the base first and then the shell.
    ChemistryMinigame::Reset();
}

const std::vector<int32_t>& ChemistryMinigame::Recipe(int32_t stage) {
    // Each entry is an element index, in the order the elements must be added; 13 is kBurner and
    // 12 is kWater.
    static const std::vector<int32_t> kRecipes[kStageCount] = {
        {1, 6, 3, 13}, {2, 11, 4, 11, 7}, {8, 10, 12, 0, 5, 13}, {9, 11, 10, 8, 0, 12}, {7, 5, 4, 6, 0, 3, 2, 13},
    };
    static const std::vector<int32_t> kNone;
    return stage >= 0 && stage < kStageCount ? kRecipes[stage] : kNone;
}

// ---- Board ------------------------------------------------------------------------------------

Texture* ChemistryMinigame::ElementImage(int32_t element) const {
    // An element needs an image slot below M and a position read by Restart; if either is missing,
    // it can be neither hit nor drawn.
    if (element < 0 || element >= elementCount || static_cast<size_t>(element) >= elementPositions.size())
        return nullptr;
    // Elements come after the background and the 2N retorts and papers, so element 0 is image 11
    // when N is 5.
    return board::Resident(GetImage(2 * stageImageCount + 1 + element));
}

Texture* ChemistryMinigame::PaperImage(int32_t k) const {
    if (k < 0 || k >= stageImageCount) return nullptr;
    // Paper k is image N+1+k, so paper 0 is the first paper image.
    return board::Resident(GetImage(stageImageCount + 1 + k));
}

Texture* ChemistryMinigame::RetortImage(int32_t k) const {
    if (k < 1 || k > stageImageCount) return nullptr;
    // Retorts are numbered from 1 and map straight to images 1..N.
    return board::Resident(GetImage(k));
}

bool ChemistryMinigame::AcceptsElements() const {
    return flights.empty() && effectTimer < 0.0f && failTimer < 0.0f && stageTimer < 0.0f;
}

int32_t ChemistryMinigame::ElementAt(int32_t x, int32_t y) const {
    // Converts the screen point to board coordinates, the space elementPositions uses.
    const int32_t bx = x - BoardOriginX();
    const int32_t by = y - BoardOriginY();
    // Scans in index order, so where elements overlap the lowest index wins.
    for (size_t e = 0; e < elementPositions.size(); ++e) {
        Texture* image = ElementImage(static_cast<int32_t>(e));
        if (image == nullptr) continue;
        const Vector3& p = elementPositions[e];
        const auto fx = static_cast<float>(bx);
        const auto fy = static_cast<float>(by);
        // The cheap box test runs first, and only points inside the box get the per-pixel opacity
        // test; a transparent pixel falls through to later elements.
        if (!(p.x <= fx && fx < p.x + board::Width(image) && p.y <= fy && fy < p.y + board::Height(image))) continue;
        if (image->IsPixelOpaque(static_cast<int32_t>(fx - p.x), static_cast<int32_t>(fy - p.y)))
            return static_cast<int32_t>(e);
    }
    return -1;
}

void ChemistryMinigame::Spread(float x, float y, int32_t w, int32_t h, bool centred) {
    // Larger areas get more sparkles: a 100 x 50 image gives 20 + 100 plus RandomInt(5).
    const int32_t count = RandomInt(5) + 20 + w * h / 50;
    for (int32_t i = 0; i < count; ++i) {
        float px = x + static_cast<float>(RandomInt(w));
        float py = y + static_cast<float>(RandomInt(h));
        // When centred, (x, y) is the middle of the area instead of its top-left corner.
        if (centred) {
            px -= static_cast<float>(w) / 2.0f;
            py -= static_cast<float>(h) / 2.0f;
        }
        AddHintSparkle(px, py);
    }
}

void ChemistryMinigame::Send(int32_t element, bool clicked) {
    Texture* image = ElementImage(element);
    if (image == nullptr) return;
    const Vector3& p = elementPositions[static_cast<size_t>(element)];
    // Flights start at the element's centre, in board coordinates.
    const float cx = p.x + board::Width(image) / 2.0f;
    const float cy = p.y + board::Height(image) / 2.0f;
    if (clicked) {
        PlayAt(kSoundMgChemistryClick, static_cast<float>(BoardOriginX()) + cx,
               static_cast<float>(BoardOriginY()) + cy);
    }
    // The burner's entry holds no position: x is its progress from 0 to 1, and y is a random value
    // that StepFlight wraps in 0..1 and Draw passes to the flame animation. It never travels to
    // the pour point.
    if (element == kBurner) {
        PlayAt(kSoundMgFire, 400.0f, 300.0f);
        flights.emplace_back(0.0f, RandomFloat(1.0f), 0.0f);
    } else {
        // Other entries hold the board position in x and y and a random sparkle accumulator in z.
        flights.emplace_back(cx, cy, RandomFloat(1.0f));
    }
    // Pushed together with the flight, so index i names the same flight in both vectors.
    flightElements.push_back(element);
}

void ChemistryMinigame::StartStage(int32_t newStage) {
    stage = newStage;
    // Clearing added and copying the stage's recipe makes CheckRecipe compare this stage from
    // scratch.
    added.clear();
    recipe = Recipe(stage);
}

int32_t ChemistryMinigame::Restart() {
    // Setting both timers to -1 marks the failure and change-over phases as not running.
    stageTimer = failTimer = -1.0f;
    elementPositions.clear();
    flights.clear();
    flightElements.clear();
    StartStage(0);
    if (!dataFile.empty()) {
        MinigameDataFile file(dataFile.c_str());
        std::string prefix;
        if (file.ReadWord(prefix)) {
            // Pair 0 is the count pair the constructor reads, so it is skipped. Pairs 1..5 give
            // the text ids and the three fixed points, and each later pair is the position of the
            // next element, so element e comes from pair 6+e.
            const auto pairs = file.ReadPairs();
            for (size_t i = 1; i < pairs.size(); ++i) {
                const auto [first, second] = pairs[i];
                const Vector3 at(static_cast<float>(first), static_cast<float>(second), 0.0f);
                switch (i) {
                    case 1:
                        // Pair 1 holds both the rules and the win text ids; pair 2 holds only the
                        // fail text id.
                        rulesTextId = first;
                        winTextId = second;
                        break;
                    case 2:
                        failTextId = first;
                        break;
                    case 3:
                        retortPosition = at;
                        break;
                    case 4:
                        pourPoint = at;
                        break;
                    case 5:
                        paperPosition = at;
                        break;
                    default:
                        elementPositions.push_back(at);
                        break;
                }
            }
        }
    }
    // The win sequence and the hover are cleared after reading, since the element positions may
    // have changed.
    effectTimer = -1.0f;
    hoverElement = -1;
    return kStatusOk;
}

int32_t ChemistryMinigame::ArrangeSolution() {
    // Setting effectTimer to 0 starts the win sequence on the next Update; once the timer passes
    // 0, Draw fades in the retort after the current stage.
    effectTimer = 0.0f;
    return kStatusOk;
}

// ---- Shell operations -------------------------------------------------------------------------

std::unique_ptr<LevelMinigame> ChemistryMinigame::Clone() const {
    // The new board rereads the data file, so stageImageCount and elementCount come from the file
    // and not from this object.
    auto copy = std::make_unique<ChemistryMinigame>(title.c_str(), dataFile.c_str());
    copy->CopyBaseFields(*this);
    copy->rulesTextId = rulesTextId;
    copy->winTextId = winTextId;
    copy->failTextId = failTextId;
    copy->effectTimer = effectTimer;
    copy->hoverElement = hoverElement;
    copy->stage = stage;
    copy->stageTimer = stageTimer;
    copy->failTimer = failTimer;
    copy->retortPosition = retortPosition;
    copy->pourPoint = pourPoint;
    copy->paperPosition = paperPosition;
    copy->elementPositions = elementPositions;
    // Flights and their elements are copied together so their indices stay aligned.
    copy->flights = flights;
    copy->flightElements = flightElements;
    copy->recipe = recipe;
    copy->added = added;
    return copy;
}

int32_t ChemistryMinigame::UseHint() {
    // No hint while failing, during a change-over, while anything is flying or once the recipe is
    // complete.
    if (failTimer >= 0.0f || stageTimer >= 0.0f || !flights.empty() || added.size() >= recipe.size())
        return kStatusOk;
    if (!BeginHint()) return kStatusOk;
    // The next missing element is the one at added's length: with {1, 6} added in stage 0, the
    // hint sends 3.
    const int32_t element = recipe[added.size()];
    hoverElement = -1;
    Texture* image = ElementImage(element);
    if (image == nullptr) return kStatusOk;
    const Vector3& p = elementPositions[static_cast<size_t>(element)];
    // Sparkles cover the element's image from its top-left corner; then the element is sent as if
    // clicked, but without the click sound.
    Spread(static_cast<float>(BoardOriginX()) + p.x, static_cast<float>(BoardOriginY()) + p.y, image->GetWidth(),
           image->GetHeight(), false);
    Send(element, false);
    return kStatusOk;
}

int32_t ChemistryMinigame::Reset() {
    Minigame::Reset();
    ResetShell();
    return kStatusOk;
}

int32_t ChemistryMinigame::Open() {
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t ChemistryMinigame::LoadResources() {
    LoadImages();
    if (g_Application != nullptr) {
        // The flame animation is loaded here because Draw uses it for the burner flight and no
        // image slot holds it.
        if (auto* flame = g_Application->GetAnimationManager().GetAnimation(g_TextureIds.AnimFireSmallFlame01))
            flame->EnsureLoaded();
    }
    return kStatusOk;
}

int32_t ChemistryMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

// ---- Input ------------------------------------------------------------------------------------

int32_t ChemistryMinigame::OnMouseMove(int32_t x, int32_t y) {
    // The previous hover is kept so the toggle sound plays only when the hovered element changes,
    // not on every move.
    const int32_t before = hoverElement;
    hoverElement = -1;
    if (ShellMouseMove(x, y) != 0) return 1;
    // Hover stays cleared while elements are not accepted, so no highlight shows during flights or
    // transitions.
    if (!AcceptsElements()) return 1;
    const int32_t element = ElementAt(x, y);
    if (element < 0) return 1;
    hoverElement = element;
    if (element != before) {
        const Texture* image = ElementImage(element);
        const Vector3& p = elementPositions[static_cast<size_t>(element)];
        // The sound is placed at the element's centre on screen.
        PlayAt(kSoundMenuToggleMisc, static_cast<float>(BoardOriginX()) + p.x + board::Width(image) / 2.0f,
               static_cast<float>(BoardOriginY()) + p.y + board::Height(image) / 2.0f);
    }
    return 1;
}

int32_t ChemistryMinigame::OnMouseDown(int32_t x, int32_t y, int32_t /*button*/, SceneObject** /*hover*/,
                                       SceneObject** /*highlight*/) {
    // A click drops the hover; the next move, or the end of a flight, restores it.
    hoverElement = -1;
    if (ShellMouseDown(x, y) != 0) return 1;
    if (!AcceptsElements()) return 1;
    const int32_t element = ElementAt(x, y);
    if (element >= 0) Send(element, true);
    return 1;
}

// ---- Update -----------------------------------------------------------------------------------

bool ChemistryMinigame::StepFlight(size_t i, float dt) {
    Vector3& f = flights[i];
    const int32_t element = flightElements[i];
    bool ended = false;
    if (element == kBurner) {
        // For the burner, progress reaches 1 after 2 seconds and ends the flight, while the phase
        // wraps at 0.65 per second.
        f.x += 0.5f * dt;
        f.y += 0.65f * dt;
        if (f.y >= 1.0f) f.y -= 1.0f;
        ended = f.x >= 1.0f;
    } else {
        // At 350 pixels per second and dt 0.02, a step is 7 pixels.
        const float step = kFlightSpeed * dt;
        const Vector3 to = pourPoint - Vector3(f.x, f.y, 0.0f);
        // A flight arrives when the remaining distance is less than one step, so it never
        // overshoots. For kWater, the sparkle area is sized from the water image instead of its
        // element image.
        if (VectorLength(to) < step) {
            const Texture* image =
                element == kWater ? board::Resident(GetImage(2 * stageImageCount + elementCount + 1))
                                  : ElementImage(element);
            if (image != nullptr) {
                PlayAt(kSoundMgChemistrySuccess, 400.0f, 300.0f);
                Spread(static_cast<float>(BoardOriginX()) + pourPoint.x, static_cast<float>(BoardOriginY()) + pourPoint.y,
                       image->GetWidth(), image->GetHeight(), true);
            }
            // The flight ends even without an image, so its element is still counted.
            ended = true;
        } else {
            // On screens narrower than 1024 the accumulator grows more slowly, so the trail gets
            // fewer sparkles.
            const float scale = ScreenWidth() < 1024 ? 0.78125f : 1.0f;
            f.z += 25.0f * scale * dt;
            // Each whole unit gives 1 + RandomInt(3) sparkles on a 10-pixel ring around the
            // flight; at rate 25 that is about 25 bursts a second.
            if (f.z > 1.0f) {
                f.z -= 1.0f;
                const int32_t count = 1 + RandomInt(3);
                for (int32_t k = 0; k < count; ++k) {
                    const float angle = RandomFloat(kTwoPi);
                    AddHintSparkle(static_cast<float>(BoardOriginX()) + f.x + 10.0f * std::cos(angle),
                                   static_cast<float>(BoardOriginY()) + f.y + 10.0f * std::sin(angle), 10.0f);
                }
            }
            const Vector3 move = NormalizeVector(to) * step;
            f.x += move.x;
            f.y += move.y;
        }
    }
    // An ended flight appends its element to added (the burner included) and is erased at i from
    // both vectors, so the caller must not advance i.
    if (!ended) return false;
    added.push_back(element);
    flights.erase(flights.begin() + static_cast<std::ptrdiff_t>(i));
    flightElements.erase(flightElements.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

void ChemistryMinigame::CheckRecipe() {
    size_t matched = 0;
    // Only the common prefix is compared, so a correct partial sequence passes: recipe {1, 6, 3,
    // 13} with added {1, 6} neither fails nor finishes.
    const size_t common = added.size() < recipe.size() ? added.size() : recipe.size();
    for (; matched < common; ++matched) {
        // The first mismatch fails at once; setting failTimer to 0 starts the failure phase in
        // Update.
        if (added[matched] == recipe[matched]) continue;
        hoverElement = -1;
        failTimer = 0.0f;
        PlayAt(kSoundMgChemistryFail, 400.0f, 300.0f);
        return;
    }
    // Nothing added, or a correct but unfinished sequence, changes nothing; the empty recipe after
    // the win also ends here.
    if (matched == 0 || matched != recipe.size()) return;
    hoverElement = -1;
    // Stages 0..3 move on to the next recipe with a change-over; stage 4 starts the win and
    // empties both lists, so nothing matches again.
    if (stage < kStageCount - 1) {
        PlayAt(kSoundMgChemistryChange, 400.0f, 300.0f);
        StartStage(stage + 1);
        stageTimer = 0.0f;
    } else {
        effectTimer = 0.0f;
        PlayAt(kSoundMgFlash, 400.0f, 300.0f);
        added.clear();
        recipe.clear();
    }
}

int32_t ChemistryMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // When the shell takes the frame, nothing on the board moves.
    if (!ShellUpdate(dt)) return kStatusOk;
    // Records whether something was flying before this step, so the hover can be refreshed once
    // the last flight lands.
    const bool busy = !flights.empty();
    // i advances only when the entry stays, because StepFlight erases an ended entry at i.
    for (size_t i = 0; i < flights.size();) {
        if (!StepFlight(i, dt)) ++i;
    }
    // While the win runs, flights still finish, but no recipe check or phase timer advances.
    if (effectTimer >= 0.0f) {
        StepWinSequence(dt, 0.6f, 1.2f);
        return kStatusOk;
    }
    // The phase timers and the recipe check wait until every flight has landed.
    if (!flights.empty()) return kStatusOk;
    const int32_t cx = static_cast<int32_t>(board::CursorOnScreen().x);
    const int32_t cy = static_cast<int32_t>(board::CursorOnScreen().y);
    if (busy) OnMouseMove(cx, cy);
    if (failTimer >= 0.0f) {
        // At 0.6 per second the failure lasts about 1.67 seconds; then the experiment goes back to
        // stage 0 and the fail text shows.
        failTimer += 0.6f * dt;
        if (failTimer >= 1.0f) {
            StartStage(0);
            failTimer = -1.0f;
            OnMouseMove(cx, cy);
            ShowText(failTextId);
        }
    } else if (stageTimer >= 0.0f) {
        // The change-over lasts one second; afterwards the hover is refreshed at the cursor.
        stageTimer += dt;
        if (stageTimer >= 1.0f) {
            stageTimer = -1.0f;
            OnMouseMove(cx, cy);
        }
    } else {
        CheckRecipe();
    }
    return kStatusOk;
}

// ---- Draw -------------------------------------------------------------------------------------

int32_t ChemistryMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    using board::DrawNatural;
    // Stage pieces use the squared alpha, so 0.5 becomes 0.25 and they fade out faster than the
    // background.
    const float a = alpha * this->alpha;
    const float a2 = a * a;
    const auto ox = static_cast<float>(BoardOriginX());
    const auto oy = static_cast<float>(BoardOriginY());
    DrawFadeOverlay(a, device);

    const float e = effectTimer;
    float fade = 0.0f;
    float flash = 0.0f;
    // Both win factors stay 0 until effectTimer is positive; the flash uses board::Glow of the
    // same timer.
    if (e > 0.0f) {
        fade = board::Clamp01(e);
        flash = board::Clamp01(board::Glow(e));
    }
    Texture* back = board::Resident(GetImage(0));
    DrawNatural(device, 0, ox, oy, back, a);
    // A second draw of the background in mode 3, scaled by the flash.
    if (flash > 0.0f) DrawNatural(device, 3, ox, oy, back, a * flash);

    const float px = ox + paperPosition.x;
    const float py = oy + paperPosition.y;
    const float rx = ox + retortPosition.x;
    const float ry = oy + retortPosition.y;
    const int32_t s = stage;
    // During the failure, paper 0 covers the stage's paper as failTimer rises, and the retort
    // fades out with 1 - failTimer.
    if (failTimer >= 0.0f) {
        DrawNatural(device, 0, px, py, PaperImage(s), a2);
        DrawNatural(device, 0, px, py, PaperImage(0), a2 * failTimer);
        DrawNatural(device, 0, rx, ry, RetortImage(s), a2 * (1.0f - failTimer));
    } else if (stageTimer >= 0.0f) {
        DrawNatural(device, 0, px, py, PaperImage(s - 1), a2);
        DrawNatural(device, 0, px, py, PaperImage(s), a2 * stageTimer);
        DrawNatural(device, 0, rx, ry, RetortImage(s - 1), a2);
        DrawNatural(device, 0, rx, ry, RetortImage(s), a2 * stageTimer);
    } else {
        DrawNatural(device, 0, px, py, PaperImage(s), a2);
        DrawNatural(device, 0, rx, ry, RetortImage(s), a2);
    }
    // During the win, the retort after the current stage fades in on top.
    if (e > 0.0f) DrawNatural(device, 0, rx, ry, RetortImage(s + 1), a2 * fade);

    if (hoverElement >= 0 && static_cast<size_t>(hoverElement) < elementPositions.size()) {
        const Vector3& p = elementPositions[static_cast<size_t>(hoverElement)];
        DrawNatural(device, 3, ox + p.x, oy + p.y, ElementImage(hoverElement), a);
    }

    SpriteRenderer* sprites = g_Application != nullptr ? g_Application->GetScreenRenderer() : nullptr;
    for (size_t i = 0; i < flights.size(); ++i) {
        const Vector3& f = flights[i];
        const int32_t element = flightElements[i];
        if (element == kBurner) {
            // The flame fades in over the first 0.2 of progress, holds, then fades out over the
            // last 0.2: progress 0.9 gives 0.5.
            float g = f.x < 0.2f ? f.x / 0.2f : f.x <= 0.8f ? 1.0f : 1.0f - (f.x - 0.8f) / 0.2f;
            g = board::Clamp01(g);
            if (sprites != nullptr) {
                sprites->DrawAnimImage(device, 0, ox + 383.0f, oy + 326.0f, 23.0f, 42.0f, g_TextureIds.AnimFireSmallFlame01,
                                       f.y, 255, 255, 255, a2 * g, 2);
            }
            continue;
        }
        Texture* image = element == kWater
                             ? board::Resident(GetImage(2 * stageImageCount + elementCount + 1))
                             : ElementImage(element);
        if (image == nullptr) continue;
        // Flights store centres, so each image is drawn shifted up and left by half its size.
        DrawNatural(device, 0, ox + f.x - board::Width(image) / 2.0f, oy + f.y - board::Height(image) / 2.0f, image, a2);
    }

    if (failTimer >= 0.0f) {
        // A red wash over the 800 x 440 board pulses with the failure at half strength.
        const float q = board::Clamp01(board::Glow(failTimer));
        board::DrawSized(device, 0, ox, oy, 800.0f, 440.0f, board::Resident(TextureOf(g_TextureIds.TexWhite01)),
                                a2 * q * 0.5f, 255, 0, 0);
    }
    DrawShellTop(a, effectTimer, device);
    return kStatusOk;
}
