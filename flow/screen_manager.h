#pragma once
// The one static screen manager: the stack of numbered screens and the running tutorial
// processes over the game world, the screen clock, the game events of closing screens, and
// every 2D drawing operation of the game through its SpriteRenderer base.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "flow/after_loading_screen.h"
#include "flow/chapter_screen.h"
#include "flow/comics_screen.h"
#include "flow/loading_screen.h"
#include "flow/screen.h"
#include "flow/screen_world.h"
#include "flow/tutorial.h"
#include "flow/tutorial_step.h"
#include "leveldata/screen_queries.h"
#include "render/sprite_renderer.h"
#include "scene/world_draw_services.h"

namespace gfx {
class Device;
}

// What the loading screen runs: the pauses of its steps, the book-loading steps and the
// settings file. The default blocks the thread and calls the staged loader.
class LoadingWork {
  public:
    LoadingWork() = default;
    virtual ~LoadingWork() = default;
    LoadingWork(const LoadingWork&) = delete;
    LoadingWork& operator=(const LoadingWork&) = delete;

    virtual void Sleep(uint32_t milliseconds);
    virtual int32_t RunLoadingStep(int32_t step);
    virtual int32_t SaveSettings();
    // Loads one comic, makes its pictures resident and throws it away; the registered
    // textures stay resident.
    virtual void PreloadComic(const char* fileName);
};

class ScreenManager : public SpriteRenderer, public ScreenQueries, public WorldDrawServices {
  public:
    ScreenManager();
    ~ScreenManager() override;

    // Reads the options, resets, pushes the after-loading intro and creates the drawing layers;
    // called when the staged loading ends.
    int32_t Init();
    // The "options.ini" keys of Init, without the reset, the intro and the layers.
    int32_t ReloadOptions();
    int32_t IsInitialized() const { return initialized; }
    // Deletes every process and screen, clears the manager's state and releases the layers.
    int32_t Reset();
    int32_t Update(uint32_t time, gfx::Device* device);
    int32_t LateUpdate(uint32_t time, gfx::Device* device);
    int32_t RenderWorldPrePass(uint32_t time, gfx::Device* device);
    int32_t RenderFirstPass(uint32_t time, gfx::Device* device);
    int32_t RenderSecondPass(uint32_t time, gfx::Device* device);

    // Input of the game state: to the low-detail panel alone when open, else the top process,
    // then the top screen, or the world with an empty stack.
    virtual int32_t OnMouseMove(int32_t x, int32_t y);
    virtual int32_t OnMouseDown(int32_t x, int32_t y, int32_t button);
    virtual int32_t OnMouseUp(int32_t x, int32_t y, int32_t button);
    virtual int32_t OnKeyDown(uint16_t key);
    virtual int32_t OnKeyUp(uint16_t key);
    virtual int32_t OnChar(uint8_t character);

    // A new, not yet activated screen of the id; null for an id without a screen.
    virtual std::unique_ptr<Screen> CreateScreen(int32_t id, Screen* owner);
    // Creates, activates and puts the screen on top; null when the id yields none.
    Screen* PushScreen(int32_t id, Screen* owner);
    Screen* PushScreen(int32_t id, int32_t /*owner*/) {
        return PushScreen(id, static_cast<Screen*>(nullptr));
    }
    // As PushScreen, inserted below the screen at the index when 0 <= index < count.
    Screen* InsertScreen(int32_t index, int32_t id, Screen* owner);
    // Puts a screen made elsewhere on top, not activated; null for null.
    Screen* AddScreen(std::unique_ptr<Screen> screen);
    // Deletes that screen; nothing when it is not on the stack.
    void RemoveScreen(const Screen* screen);
    // The topmost screen with the id; null when none.
    Screen* FindScreen(int32_t id) const;
    Screen* GetScreen(int32_t index) const;
    int32_t GetScreenCount() const override { return static_cast<int32_t>(screens.size()); }
    int32_t GetProcessCount() const override { return static_cast<int32_t>(processes.size()); }
    Tutorial* GetProcess(int32_t index) const;
    int32_t HasScreen(int32_t id) const override { return FindScreen(id) != nullptr ? 1 : 0; }
    int32_t GetScreenPhase(int32_t id) const override;
    int32_t IsLoadingDone() const override;
    int32_t IsComicsEndingSequence() const override;
    // Reacts to the game event a closing screen leaves; always 0.
    int32_t HandleGameEvent(int32_t event, Screen* closing);
    // After a device reset: every screen's and process's layout, then the world's.
    int32_t Relayout();
    // Sets the closed flag of every screen whose id is not 33.
    int32_t CloseAllScreens();

    // The screen clock: counted pauses; the first stores the time, the last adds the pause.
    int32_t PauseClock();
    int32_t ResumeClock();
    int32_t GetPauseCount() const { return pauseCount; }
    uint32_t GetPausedTotal() const { return pausedTotal; }
    // The last time step in seconds (elapsed time, at most 0.05).
    float GetTimeFactor() const override { return timeStep; }
    void SetGameStateEntered() { gameStateEntered = 1; }
    void ClearGameStateEntered() { gameStateEntered = 0; }
    void SetEnteredGame(int32_t flag) { gameStateEntered = flag; }
    int32_t HasEnteredGame() const { return gameStateEntered; }
    void SetBlockOnClick(int32_t flag) override { blockOnClick = flag; }
    int32_t IsBlockOnClick() const { return blockOnClick; }

    // Processes (tutorial steps).
    int32_t OpenTutorial(const char* name) override;
    int32_t OpenTutorialByNumber(int32_t number);
    int32_t CloseTutorial(const char* name) override;
    int32_t HasTutorial(const char* name) const override;
    int32_t IsTutorialActive(const char* name) const override;
    int32_t IsTutorialDone(const char* name) const override;

    // A shrinking additive flare on the top screen; nothing without screens.
    void SpawnSpark(float x, float y, float alpha);
    // Breaks the text into lines and chooses one scale so that it fits the box; always 0.
    int32_t FitTextToBox(const char* text, std::vector<std::string>* lines, float* scale, int32_t font,
                         float width, float height, float maxScale) override;
    // The digits grouped by three from the right as g_NumberPresentation says.
    static std::string FormatNumber(const char* digits);

    // What the screens act on; the manager's own default forwards to g_GameWorld. Not owned.
    ScreenWorld& World() { return *world; }
    void SetWorld(ScreenWorld* newWorld) { world = newWorld != nullptr ? newWorld : &defaultWorld; }
    void SetTutorialFactory(TutorialFactory* factory) { tutorialFactory = factory; }
    LoadingWork& Loading() { return *loadingWork; }
    void SetLoadingWork(LoadingWork* work) { loadingWork = work != nullptr ? work : &defaultLoadingWork; }

  protected:
    // Made layers restart the screen clock: the next update measures no elapsed time.
    void OnCreateLayers() override { lastUpdateTime = 0; }

  private:
    // The low-detail panel when it is on the stack.
    Screen* LowDetailPanel() const { return FindScreen(kScreenLowDetail); }
    Tutorial* TopProcess() const { return processes.empty() ? nullptr : processes.back().get(); }
    Screen* TopScreen() const { return screens.empty() ? nullptr : screens.back().get(); }
    // With block-on-click set and no process, keys and clicks reach nothing.
    bool WorldBlocked() const { return blockOnClick != 0 && processes.empty(); }
    // The first unfinished process with that non-empty name.
    Tutorial* FindProcess(const char* name) const;
    int32_t AddProcess(std::unique_ptr<Tutorial> process);
    // Refreshes the hover state after the entry at `index` was removed.
    void RefreshHoverAfterProcess(size_t index);
    void RefreshHoverAfterScreen(size_t index);
    // The index of the topmost opaque-shown screen, -1 when none.
    int32_t TopOpaqueShown() const;
    template <typename ScreenPass, typename ProcessPass>
    void RenderScreens(gfx::Device* device, ScreenPass screenPass, ProcessPass processPass);

    std::vector<std::unique_ptr<Tutorial>> processes;
    int32_t blockOnClick = 0;
    std::vector<std::unique_ptr<Screen>> screens;
    float timeStep = 0.0f;
    int32_t gameStateEntered = 0;
    int32_t pauseCount = 0;
    uint32_t pauseStart = 0;
    uint32_t pausedTotal = 0;
    int32_t initialized = 0;
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;
    uint32_t lastUpdateTime = 0;

    ScreenWorld defaultWorld;
    ScreenWorld* world = &defaultWorld;
    TutorialStepFactory defaultTutorials;
    TutorialFactory* tutorialFactory = &defaultTutorials;
    LoadingWork defaultLoadingWork;
    LoadingWork* loadingWork = &defaultLoadingWork;
};

extern ScreenManager* g_ScreenManager;

// How numbers are written: 0 plain digits; 1, 2 and any other value group three digits from the
// right with ".", "," and " ".
extern int32_t g_NumberPresentation;
