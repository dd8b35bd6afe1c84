/*
 * Keeps a stack of screens and a list of tutorial processes on top of a game world, and is the one
 * place that updates, draws and feeds input to all three. Update works out a capped time step and
 * updates processes, then screens. It drops finished processes, and lets each closing screen's
 * game event push new screens before that screen is removed. It skips the world update while an
 * active opaque screen covers it. Drawing starts at the topmost opaque screen, then draws
 * processes, then the low-detail panel. Input goes to that panel alone, else the top process, then
 * the top screen, else the world.
 */
#include "flow/screen_manager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "flow/comic.h"
#include "flow/game_flow.h"
#include "flow/main_menu_screen.h"
#include "flow/minigame_list_screen.h"
#include "flow/menu_panels.h"
#include "flow/player_profile.h"
#include "gui/mouse_cursor.h"
#include "leveldata/text_manager.h"
#include "leveldata/well_known_assets.h"
#include "scene/ambient_sound_manager.h"
#include "sound/sound_ids.h"
#include "sound/sound_voice.h"

// Plain digits until ReloadOptions reads "Text type index" or the text manager overrides it.
int32_t g_NumberPresentation = 0;
// ReloadOptions puts this back to 1000 whenever the ini has no "Music max volume(0-1000)" key.
int32_t g_MusicMaxVolume = 1000;

namespace {

// Codes a closing screen leaves in its gameEvent field; HandleGameEvent acts on these four values
// and ignores any other.
constexpr int32_t kEventRestart = 1;
constexpr int32_t kEventLeaveChapter = 4;
constexpr int32_t kEventMainMenu = 5;
constexpr int32_t kEventIntroEnded = 6;
// Screens that CloseAllScreens leaves open.
constexpr int32_t kKeptScreenId = 33;

// Reports (0, 0) when there is no application, so a hover refresh then acts at the origin.
void CursorPosition(int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
    if (g_Application == nullptr) return;
    *x = g_Application->GetMouseCursor().GetX();
    *y = g_Application->GetMouseCursor().GetY();
}

// A decimal value of "options.ini" section "Options"; false when the key is absent or empty.
bool ReadOption(const char* key, int32_t* value) {
    // Without an application, or with an absent or empty key, *value is left as it was, so callers
    // preset their default before calling.
    if (g_Application == nullptr) return false;
    const char* text = g_Application->ReadIniString("options.ini", "Options", key);
    // A non-numeric text still counts as present: atoi turns it into 0 and the function returns
    // true.
    if (text == nullptr || text[0] == '\0') return false;
    *value = std::atoi(text);
    return true;
}

}  // namespace

// ---- Loading work --------------------------------------------------------------------------------

void LoadingWork::Sleep(uint32_t milliseconds) {
    // Blocks the calling thread for the whole pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int32_t LoadingWork::RunLoadingStep(int32_t step) {
    // The global qualifier is needed; an unqualified call inside this member would call itself.
    return ::RunLoadingStep(step);
}

// The Comic is local and is destroyed on return, after its textures were loaded.
void LoadingWork::PreloadComic(const char* fileName) {
    // Load must come first; the later steps work on what it read.
    Comic comic(fileName);
    comic.Load();
    comic.PrepareResources();
    comic.BindSounds();
    comic.LoadTextures();
}

int32_t LoadingWork::SaveSettings() {
    // Fails when there is no application to save through.
    return g_Application != nullptr ? g_Application->SaveSettings() : kStatusFail;
}

// ---- Construction, start and reset ---------------------------------------------------------------

ScreenManager::ScreenManager() {
    // The reserved sizes only avoid early reallocation; they are not limits on either list.
    processes.reserve(5);
    screens.reserve(10);
    // Only the first manager registers itself; a later one leaves the existing globals alone.
    if (g_ScreenManager == nullptr) g_ScreenManager = this;
    if (g_ScreenQueries == nullptr) g_ScreenQueries = this;
    if (g_WorldDrawServices == nullptr) g_WorldDrawServices = this;
    // The renderer slot and the spark thrower are taken only when no renderer is set. The lambda
    // captures this, which is why the destructor clears both.
    if (g_Application != nullptr && g_Application->GetScreenRenderer() == nullptr) {
        g_Application->SetScreenRenderer(this);
        // The GUI's hover sparks land on the top screen.
        g_Application->SetSparkThrower([this](float x, float y, float alpha) { SpawnSpark(x, y, alpha); });
    }
}

ScreenManager::~ScreenManager() {
    // Reset runs while the globals still point here, so screens and processes being destroyed can
    // still reach the manager.
    Reset();
    // Unregisters only if this manager is the registered renderer; the spark thrower goes too,
    // because its lambda holds this.
    if (g_Application != nullptr && g_Application->GetScreenRenderer() == this) {
        g_Application->SetScreenRenderer(nullptr);
        g_Application->SetSparkThrower(nullptr);
    }
    if (g_WorldDrawServices == this) g_WorldDrawServices = nullptr;
    if (g_ScreenQueries == this) g_ScreenQueries = nullptr;
    if (g_ScreenManager == this) g_ScreenManager = nullptr;
}

int32_t ScreenManager::Init() {
    ReloadOptions();
    // The first Update after Init measures no elapsed time, so it gives a step of 0.
    lastUpdateTime = 0;
    // Reset clears initialized, so the flag has to be set after it.
    Reset();
    initialized = 1;
    PushScreen(kScreenAfterLoading, nullptr);
    // Init's result is the layer creation's status; OnCreateLayers also zeroes lastUpdateTime.
    return CreateLayers();
}

int32_t ScreenManager::ReloadOptions() {
    int32_t value = 0;
    // CurrentPack is read only when UseCurrentPack is present and nonzero. If CurrentPack is
    // missing, g_CurrentBook keeps its value.
    if (ReadOption("UseCurrentPack", &value) && value != 0 && ReadOption("CurrentPack", &value)) {
        g_CurrentBook = value;
    }
    // ReadOption leaves value untouched on a missing key, so the default is set first. An absent
    // key gives 0.0; "50" gives 0.5.
    value = 0;
    ReadOption("Sound pan factor(0-100)", &value);
    g_SoundPanFactor = static_cast<float>(value) / 100.0f;
    // Same pattern with default 1000, e.g. "600" gives 600.
    value = 1000;
    ReadOption("Music max volume(0-1000)", &value);
    g_MusicMaxVolume = value;
    if (g_AmbientSoundManager != nullptr) g_AmbientSoundManager->LoadMusicDelays();
    // g_NumberPresentation changes only when this key is present; value's leftover volume is never
    // copied in.
    if (ReadOption("Text type index", &value)) g_NumberPresentation = value;
    // "localization.xml" overrides the ini value.
    if (g_TextManager != nullptr) g_TextManager->ReadNumberPresentation(&g_NumberPresentation);
    return kStatusOk;
}

int32_t ScreenManager::Reset() {
    // Screens and processes may look at the manager while they go: take them out first.
    auto oldProcesses = std::move(processes);
    processes.clear();
    oldProcesses.clear();
    auto oldScreens = std::move(screens);
    screens.clear();
    oldScreens.clear();
    gameStateEntered = 0;
    pauseCount = 0;
    initialized = 0;
    timeStep = 0.0f;
    ReleaseLayers();
    lastUpdateTime = 0;
    return kStatusOk;
}

// ---- Update ------------------------------------------------------------------------------------

int32_t ScreenManager::Update(uint32_t now, gfx::Device* device) {
    // The transition sound stops unless a transition is running and was drawn since the last
    // update. The drawn flag is then cleared, so each frame must draw it again to keep the sound.
    if (world->IsTransitionRunning() == 0 || world->WasTransitionDrawn() == 0) world->StopTransitionSound();
    world->ClearTransitionDrawn();

    float step = 0.0f;
    // A zero lastUpdateTime (after Init, Reset or new layers) gives a step of 0.
    if (lastUpdateTime != 0) {
        // Unsigned: a clock that went backwards gives a long step, capped like any other.
        const uint32_t elapsed = now - lastUpdateTime;
        // 40 ms counts as one nominal frame. Elapsed 20 ms gives factor 0.5 and step 0.02 s; 100
        // ms gives 2.5, capped to 1.25, so 0.05 s.
        const float factor = std::min(static_cast<float>(elapsed) / 40.0f, 1.25f);
        step = factor * (40.0f / 1000.0f);
    }
    timeStep = step;

    // i advances only when nothing is erased, so the entry that slides into slot i is updated
    // next.
    for (size_t i = 0; i < processes.size();) {
        Tutorial* process = processes[i].get();
        process->Update(step, device);
        // A process update may change the list. The entry is erased only if slot i still holds
        // this process and it reports finished.
        if (i < processes.size() && processes[i].get() == process && process->finished != 0) {
            // Finish runs before the erase; the hover state is then refreshed for what lies
            // beneath.
            process->Finish();
            processes.erase(processes.begin() + static_cast<std::ptrdiff_t>(i));
            RefreshHoverAfterProcess(i);
        } else {
            ++i;
        }
    }

    bool worldHidden = false;
    for (size_t i = 0; i < screens.size();) {
        Screen* screen = screens[i].get();
        screen->Update(step, device);
        // The event is handled before the closing screen goes, so screens it pushes land above it.
        if (screen->closed != 0) {
            HandleGameEvent(screen->gameEvent, screen);
            // Event handling only adds screens on top or inserts below the index of a screen
            // that it found; look the closing one up again before removing it.
            auto it = std::find_if(
                screens.begin(), screens.end(),
                [screen](const std::unique_ptr<Screen>& entry) { return entry.get() == screen; });
            // If event handling already removed the screen, i stays put and the entry now at i is
            // updated next.
            if (it == screens.end()) continue;
            const size_t index = static_cast<size_t>(it - screens.begin());
            screens.erase(it);
            RefreshHoverAfterScreen(index);
            // Restarting at the removed slot makes the screen that slid down get its update this
            // frame.
            i = index;
        } else {
            // Any active, opaque, not-closed screen hides the world for this frame.
            if (screen->opaque != 0 && screen->phase == kPhaseActive) worldHidden = true;
            ++i;
        }
    }

    // The world update is skipped while hidden; the HUD is updated every frame.
    if (!worldHidden) world->Update(step);
    world->UpdateHud(step);
    lastUpdateTime = now;
    // gameStateEntered lasts only until the end of the next update.
    gameStateEntered = 0;
    return kStatusOk;
}

void ScreenManager::RefreshHoverAfterProcess(size_t index) {
    int32_t x = 0;
    int32_t y = 0;
    CursorPosition(&x, &y);
    // The entry just below the removed one gets a move at the current cursor. With none, the
    // manager's own routing runs, measuring deltas from the last mouse position.
    if (index > 0 && index - 1 < processes.size()) {
        processes[index - 1]->OnMouseMove(x, y);
    } else {
        OnMouseMove(x, y);
    }
}

void ScreenManager::RefreshHoverAfterScreen(size_t index) {
    int32_t x = 0;
    int32_t y = 0;
    CursorPosition(&x, &y);
    // Screens below the removed one get zero deltas, since the cursor did not move.
    if (index > 0 && index - 1 < screens.size()) {
        screens[index - 1]->OnMouseMove(x, y, 0, 0);
    } else {
        OnMouseMove(x, y);
    }
}

// Does nothing; both arguments are ignored.
int32_t ScreenManager::LateUpdate(uint32_t /*time*/, gfx::Device* /*device*/) {
    return kStatusOk;
}

// ---- Drawing ------------------------------------------------------------------------------------

int32_t ScreenManager::TopOpaqueShown() const {
    // Scans from the top, skipping closed screens; the first match is the one returned.
    for (int32_t i = GetScreenCount() - 1; i >= 0; --i) {
        const Screen& screen = *screens[static_cast<size_t>(i)];
        if (screen.closed == 0 && screen.opaque != 0 && screen.phase == kPhaseActive) return i;
    }
    return -1;
}

int32_t ScreenManager::RenderWorldPrePass(uint32_t /*time*/, gfx::Device* device) {
    // The world's pre-pass is drawn only when no opaque screen covers it.
    if (TopOpaqueShown() < 0) world->RenderPrePass(device);
    return kStatusOk;
}

template <typename ScreenPass, typename ProcessPass>
void ScreenManager::RenderScreens(gfx::Device* device, ScreenPass screenPass, ProcessPass processPass) {
    // The loop does not stop at a match, so with several low-detail panels the topmost one is
    // kept.
    Screen* lowDetail = nullptr;
    for (const auto& screen : screens) {
        if (screen->GetId() == kScreenLowDetail) lowDetail = screen.get();
    }
    // Screens below the topmost opaque shown one are not drawn. With [A, B opaque active, C], only
    // B and C are drawn.
    const int32_t first = std::max(TopOpaqueShown(), 0);
    // The passes may push screens; the count is read again on every step.
    for (size_t i = static_cast<size_t>(first); i < screens.size(); ++i) {
        Screen* screen = screens[i].get();
        // The low-detail panel is skipped here so it can be drawn after the processes.
        if (screen->closed == 0 && screen != lowDetail) screenPass(*screen, device);
    }
    for (size_t i = 0; i < processes.size(); ++i) {
        if (processes[i]->finished == 0) processPass(*processes[i], device);
    }
    // Drawn last, above everything, even when it sits below the first drawn index.
    if (lowDetail != nullptr) screenPass(*lowDetail, device);
}

int32_t ScreenManager::RenderFirstPass(uint32_t /*time*/, gfx::Device* device) {
    if (TopOpaqueShown() < 0) world->Render(device);
    RenderScreens(
        device, [](Screen& screen, gfx::Device* target) { screen.RenderFirstPass(target); },
        [](Tutorial& process, gfx::Device* target) { process.RenderFirstPass(target); });
    return kStatusOk;
}

int32_t ScreenManager::RenderSecondPass(uint32_t /*time*/, gfx::Device* device) {
    if (TopOpaqueShown() < 0) world->RenderOverlay(device);
    RenderScreens(
        device, [](Screen& screen, gfx::Device* target) { screen.RenderSecondPass(target); },
        [](Tutorial& process, gfx::Device* target) { process.RenderSecondPass(target); });
    return kStatusOk;
}

// ---- Input ---------------------------------------------------------------------------------------

int32_t ScreenManager::OnKeyDown(uint16_t key) {
    // An open low-detail panel takes keys alone, and its result is returned.
    if (Screen* panel = LowDetailPanel()) return panel->OnKeyDown(key);
    // A negative result from the top process consumes the key; any other result lets the top
    // screen or world see it too.
    if (Tutorial* process = TopProcess(); process != nullptr && process->OnKeyDown(key) < 0) return kStatusOk;
    if (Screen* top = TopScreen()) return top->OnKeyDown(key);
    // The world gets keys only with an empty screen stack, and not while blocked.
    if (!WorldBlocked()) world->OnKeyDown(key);
    return kStatusOk;
}

int32_t ScreenManager::OnKeyUp(uint16_t key) {
    if (Screen* panel = LowDetailPanel()) return panel->OnKeyUp(key);
    if (Tutorial* process = TopProcess(); process != nullptr && process->OnKeyUp(key) < 0) return kStatusOk;
    if (Screen* top = TopScreen()) return top->OnKeyUp(key);
    if (!WorldBlocked()) world->OnKeyUp(key);
    return kStatusOk;
}

int32_t ScreenManager::OnChar(uint8_t character) {
    if (Screen* panel = LowDetailPanel()) return panel->OnChar(character);
    if (Tutorial* process = TopProcess(); process != nullptr && process->OnChar(character) < 0)
        return kStatusOk;
    if (Screen* top = TopScreen()) return top->OnChar(character);
    if (!WorldBlocked()) world->OnChar(character);
    return kStatusOk;
}

int32_t ScreenManager::OnMouseDown(int32_t x, int32_t y, int32_t button) {
    // Clicks also record the position, so the next move's deltas are measured from the click
    // point.
    lastMouseX = x;
    lastMouseY = y;
    if (Screen* panel = LowDetailPanel()) return panel->OnMouseDown(x, y, button);
    if (Tutorial* process = TopProcess(); process != nullptr && process->OnMouseDown(x, y, button) < 0)
        return kStatusOk;
    if (Screen* top = TopScreen()) {
        // Unlike key handlers, the top screen's result is dropped and 0 returned.
        top->OnMouseDown(x, y, button);
        return kStatusOk;
    }
    if (!WorldBlocked()) world->OnMouseDown(x, y, button);
    return kStatusOk;
}

int32_t ScreenManager::OnMouseUp(int32_t x, int32_t y, int32_t button) {
    lastMouseX = x;
    lastMouseY = y;
    if (Screen* panel = LowDetailPanel()) return panel->OnMouseUp(x, y, button);
    if (Tutorial* process = TopProcess(); process != nullptr && process->OnMouseUp(x, y, button) < 0)
        return kStatusOk;
    if (Screen* top = TopScreen()) {
        top->OnMouseUp(x, y, button);
        return kStatusOk;
    }
    if (!WorldBlocked()) world->OnMouseUp(x, y, button);
    return kStatusOk;
}

int32_t ScreenManager::OnMouseMove(int32_t x, int32_t y) {
    const int32_t dx = x - lastMouseX;
    const int32_t dy = y - lastMouseY;
    lastMouseX = x;
    lastMouseY = y;
    if (Screen* panel = LowDetailPanel()) return panel->OnMouseMove(x, y, dx, dy);
    // The process sees every move but never stops it from reaching a screen or the world.
    if (Tutorial* process = TopProcess()) process->OnMouseMove(x, y);
    if (Screen* top = TopScreen()) {
        top->OnMouseMove(x, y, dx, dy);
        return kStatusOk;
    }
    // Mouse moves reach the world even while block-on-click is set.
    world->OnMouseMove(x, y, dx, dy);
    return kStatusOk;
}

// ---- The stack -----------------------------------------------------------------------------------

std::unique_ptr<Screen> ScreenManager::CreateScreen(int32_t id, Screen* /*owner*/) {
    std::unique_ptr<Screen> screen;
    switch (id) {
        case kScreenMainMenu:
            screen = std::make_unique<MainMenuScreen>();
            break;
        case kScreenMinigameList:
            screen = std::make_unique<MiniGameListScreen>();
            break;
        case kScreenLoading:
            screen = std::make_unique<LoadingScreen>();
            break;
        case kScreenComics:
            screen = std::make_unique<ComicsScreen>();
            break;
        case kScreenChapter:
            screen = std::make_unique<ChapterScreen>();
            break;
        case kScreenAfterLoading:
            screen = std::make_unique<AfterLoadingScreen>();
            break;
        default:
            // Any other id is asked of CreateMenuPanel. The roll-open sound plays only when a
            // panel was made, at the fixed point (400, 300).
            screen = CreateMenuPanel(id);
            if (screen != nullptr && g_Application != nullptr) {
                g_Application->PlaySound(g_SoundIds[kSoundMenuRollOpen], Vector3(400.0f, 300.0f, 0.0f));
            }
            break;
    }
    return screen;
}

Screen* ScreenManager::PushScreen(int32_t id, Screen* owner) {
    std::unique_ptr<Screen> screen = CreateScreen(id, owner);
    if (screen == nullptr) return nullptr;
    Screen* made = screen.get();
    // Activated before it joins the stack.
    made->Activate();
    screens.push_back(std::move(screen));
    return made;
}

Screen* ScreenManager::InsertScreen(int32_t index, int32_t id, Screen* owner) {
    std::unique_ptr<Screen> screen = CreateScreen(id, owner);
    if (screen == nullptr) return nullptr;
    Screen* made = screen.get();
    made->Activate();
    // An empty stack or an index outside 0..count-1 appends on top. With count 3 and index 1, the
    // new screen takes slot 1 and the old one moves to 2.
    if (!screens.empty() && index >= 0 && index < GetScreenCount()) {
        screens.insert(screens.begin() + index, std::move(screen));
    } else {
        screens.push_back(std::move(screen));
    }
    return made;
}

// Unlike PushScreen, the screen is not activated here.
Screen* ScreenManager::AddScreen(std::unique_ptr<Screen> screen) {
    if (screen == nullptr) return nullptr;
    screens.push_back(std::move(screen));
    return screens.back().get();
}

void ScreenManager::RemoveScreen(const Screen* screen) {
    for (auto it = screens.begin(); it != screens.end(); ++it) {
        if (it->get() == screen) {
            // Only the first match is erased; erasing the unique_ptr destroys the screen.
            screens.erase(it);
            return;
        }
    }
}

Screen* ScreenManager::FindScreen(int32_t id) const {
    // Searching from the back returns the topmost screen with the id.
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        if ((*it)->GetId() == id) return it->get();
    }
    return nullptr;
}

Screen* ScreenManager::GetScreen(int32_t index) const {
    if (index < 0 || index >= GetScreenCount()) return nullptr;
    return screens[static_cast<size_t>(index)].get();
}

Tutorial* ScreenManager::GetProcess(int32_t index) const {
    if (index < 0 || index >= GetProcessCount()) return nullptr;
    return processes[static_cast<size_t>(index)].get();
}

int32_t ScreenManager::GetScreenPhase(int32_t id) const {
    const Screen* screen = FindScreen(id);
    // -1 stands for "no such screen".
    return screen != nullptr ? screen->phase : -1;
}

int32_t ScreenManager::IsLoadingDone() const {
    // A screen with this id that is not a LoadingScreen counts as not done.
    const auto* loading = dynamic_cast<const LoadingScreen*>(FindScreen(kScreenLoading));
    return loading != nullptr && loading->done != 0 ? 1 : 0;
}

int32_t ScreenManager::IsComicsEndingSequence() const {
    const auto* comics = dynamic_cast<const ComicsScreen*>(FindScreen(kScreenComics));
    return comics != nullptr && comics->endingSequence != 0 ? 1 : 0;
}

int32_t ScreenManager::Relayout() {
    // Screens first, then processes, then the world.
    for (size_t i = 0; i < screens.size(); ++i) screens[i]->Layout();
    for (size_t i = 0; i < processes.size(); ++i) processes[i]->Layout();
    world->RefreshLayout();
    return kStatusOk;
}

int32_t ScreenManager::CloseAllScreens() {
    for (const auto& screen : screens) {
        // Only flags are set; the next Update handles each screen's game event and removes it.
        if (screen->GetId() != kKeptScreenId) screen->closed = 1;
    }
    return kStatusOk;
}

// ---- Game events ---------------------------------------------------------------------------------

int32_t ScreenManager::HandleGameEvent(int32_t event, Screen* closing) {
    Application* app = g_Application;
    switch (event) {
        case kEventRestart: {
            Screen* menu = FindScreen(kScreenMainMenu);
            // A restart needs the main menu on the stack and an application; otherwise the event
            // is dropped.
            if (menu == nullptr || app == nullptr) break;
            // Saved progress is deleted and the profile is set back to its start, with the comic
            // pending. Book 0 is then marked for reload before the menu starts play.
            app->DeleteProfileProgress(app->GetCurrentProfileIndex());
            if (PlayerProfile* profile = app->GetProfile(app->GetCurrentProfileIndex())) {
                profile->Finished = 0;
                profile->ComicPending = 1;
                profile->Chapter = 0;
                profile->TutorialNextStep = 0;
                profile->TutorialLastStep = -1;
            }
            g_CurrentBook = 0;
            g_BookReloadFlag = 1;
            world->ClearProgressLoaded();
            if (auto* mainMenu = dynamic_cast<MainMenuScreen*>(menu)) mainMenu->OnPlay();
            break;
        }
        case kEventLeaveChapter: {
            Screen* pushed = nullptr;
            PlayerProfile* profile =
                app != nullptr ? app->GetProfile(app->GetCurrentProfileIndex()) : nullptr;
            // The chapter advances only when every 2D level is done. Loading follows if the
            // profile is not finished, comics if it is and a comic is pending.
            if (world->AreAll2DLevelsDone() != 0) {
                world->ClearProgressLoaded();
                if (profile != nullptr) {
                    profile->ChapterComplete = 1;
                    profile->AdvanceChapter();
                    if (profile->Finished == 0) {
                        pushed = PushScreen(kScreenLoading, closing);
                    } else if (profile->ComicPending != 0) {
                        pushed = PushScreen(kScreenComics, closing);
                        // Ending comics are built only when the pushed screen really is a
                        // ComicsScreen.
                        if (auto* comics = dynamic_cast<ComicsScreen*>(pushed)) comics->BuildEndingComics();
                    }
                }
            }
            // Every other case, including a missing profile or unfinished levels, falls back to
            // the chapter screen.
            if (pushed == nullptr) PushScreen(kScreenChapter, closing);
            break;
        }
        case kEventMainMenu:
        case kEventIntroEnded:
            if (auto* mainMenu = dynamic_cast<MainMenuScreen*>(PushScreen(kScreenMainMenu, closing))) {
                // Asks to create a player when there is no application or no profile; returnFlash
                // is set only after the intro.
                mainMenu->askCreatePlayer = app == nullptr || app->GetProfileCount() < 1 ? 1 : 0;
                if (event == kEventIntroEnded) mainMenu->returnFlash = 1;
            }
            break;
        default:
            break;
    }
    return kStatusOk;
}

// ---- Clock ----------------------------------------------------------------------------------------

int32_t ScreenManager::PauseClock() {
    // Only the outermost pause records its start time.
    if (pauseCount == 0) pauseStart = g_Application != nullptr ? g_Application->GetTime() : 0;
    return ++pauseCount;
}

int32_t ScreenManager::ResumeClock() {
    // A resume without a matching pause changes nothing and returns 0.
    if (pauseCount == 0) return 0;
    if (--pauseCount == 0) {
        const uint32_t now = g_Application != nullptr ? g_Application->GetTime() : 0;
        // Only the last resume adds the pause. Paused at 1000 and resumed at 1600, pausedTotal
        // grows by 600.
        pausedTotal += now - pauseStart;
    }
    return pauseCount;
}

// ---- Processes -------------------------------------------------------------------------------------

int32_t ScreenManager::AddProcess(std::unique_ptr<Tutorial> process) {
    // A null process, such as a factory that made nothing, or one already finished, is refused.
    if (process == nullptr || process->finished != 0) return kStatusFail;
    processes.push_back(std::move(process));
    return kStatusOk;
}

int32_t ScreenManager::OpenTutorial(const char* name) {
    if (tutorialFactory == nullptr) return kStatusFail;
    return AddProcess(tutorialFactory->Create(name));
}

int32_t ScreenManager::OpenTutorialByNumber(int32_t number) {
    if (tutorialFactory == nullptr) return kStatusFail;
    return AddProcess(tutorialFactory->CreateByNumber(number));
}

Tutorial* ScreenManager::FindProcess(const char* name) const {
    // Null or empty names never match.
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (const auto& process : processes) {
        // Finished processes are skipped, and the first match in list order wins.
        if (process->finished == 0 && !process->name.empty() && process->name == name) return process.get();
    }
    return nullptr;
}

int32_t ScreenManager::CloseTutorial(const char* name) {
    // A null or empty name succeeds without doing anything; an unknown name fails.
    if (name == nullptr || name[0] == '\0') return kStatusOk;
    Tutorial* process = FindProcess(name);
    if (process == nullptr) return kStatusFail;
    // The process is marked done and saves its progress, but is not removed here.
    process->done = 1;
    process->SaveProgress();
    return kStatusOk;
}

int32_t ScreenManager::HasTutorial(const char* name) const {
    return FindProcess(name) != nullptr ? 1 : 0;
}

// Gives the same answer as HasTutorial.
int32_t ScreenManager::IsTutorialActive(const char* name) const {
    return FindProcess(name) != nullptr ? 1 : 0;
}

int32_t ScreenManager::IsTutorialDone(const char* name) const {
    const Tutorial* process = FindProcess(name);
    // A finished process is never found, so only an unfinished one marked done counts.
    return process != nullptr && process->done != 0 ? 1 : 0;
}

// ---- Sparks and numbers ------------------------------------------------------------------------------

void ScreenManager::SpawnSpark(float x, float y, float alpha) {
    Screen* top = TopScreen();
    // Sparks live on the top screen, so none are made with an empty stack.
    if (top == nullptr) return;
    auto spark = std::make_unique<SparkParticle>(Vector3(x, y, 0.0f), 10.0f, 1);
    spark->animation = g_SparkleAnimation;
    spark->blendFlag = 0;
    spark->lifeRate = 0.75f + RandomFloat(0.25f);
    // Negating the rate makes the spark shrink over its life.
    spark->scaleRate = -spark->scaleRate;
    spark->scale = 0.75f + RandomFloat(0.75f);
    // The spark drifts at 30 % of its starting velocity.
    spark->velocity = spark->velocity * 0.3f;
    spark->alpha = alpha;
    top->AddSpark(std::move(spark));
}

std::string ScreenManager::FormatNumber(const char* digits) {
    if (digits == nullptr) return std::string();
    const std::string text(digits);
    // Mode 0 and texts shorter than four characters are returned unchanged.
    if (g_NumberPresentation == 0 || text.size() < 4) return text;
    const char separator = g_NumberPresentation == 1 ? '.' : (g_NumberPresentation == 2 ? ',' : ' ');
    std::string result;
    const size_t count = text.size();
    for (size_t i = 0; i < count; ++i) {
        // A separator goes before each character whose remaining count is a multiple of three.
        // "1234567" in mode 2 gets commas before positions 1 and 4, giving "1,234,567".
        if (i > 0 && (count - i) % 3 == 0) result.push_back(separator);
        result.push_back(text[i]);
    }
    return result;
}
