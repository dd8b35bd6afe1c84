#pragma once
// The one static screen manager: the stack of numbered screens over the game world, the
// screen clock, and every 2D drawing operation of the game through its SpriteRenderer base.
// This is the part the application frame calls; the screens come with the game flow.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector3.h"
#include "leveldata/screen_queries.h"
#include "render/sprite_renderer.h"

namespace gfx {
class Device;
}

class Screen {
  public:
    explicit Screen(int32_t screenId) : id(screenId) {}
    virtual ~Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    int32_t GetId() const { return id; }

    // 0 invisible, 1 fully shown (from the fade).
    float opacity = 0.0f;
    // 0 fading in, 1 shown, 2 fading out.
    int32_t phase = 0;

  private:
    int32_t id = 0;
};

class LoadingScreen : public Screen {
  public:
    LoadingScreen() : Screen(kScreenLoading) {}
    // 1 while the screen is active, within its steps and not done.
    int32_t IsLoading() const { return active != 0 && step < stepCount && done == 0 ? 1 : 0; }

    int32_t active = 0;
    int32_t step = 0;
    int32_t stepCount = 0;
    int32_t done = 0;
    // Set to 0 when the loading ends, then raised to 1 over the shown phase.
    float cursorAlpha = 0.0f;
};

class ComicsScreen : public Screen {
  public:
    ComicsScreen() : Screen(kScreenComics) {}

    int32_t cursorShown = 0;
    float cursorAlpha = 0.0f;
    // Set when the screen builds the final comic sequence.
    int32_t endingSequence = 0;
};

class AfterLoadingScreen : public Screen {
  public:
    AfterLoadingScreen() : Screen(kScreenAfterLoading) {}

    void GetEyePoint(Vector3* out) const;
    // The stored point plus (0, 1, 0).
    void GetCameraPosition(Vector3* out) const;
    // (0, 0, 1).
    void GetCameraUp(Vector3* out) const;
    void GetLightPoint(Vector3* out) const;
    // Grey of level 150 x the fade progress, red in the low byte.
    uint32_t GetFadeColour() const;

    Vector3 eyePoint;
    Vector3 cameraPoint;
    Vector3 lightPoint;
    float fade = 0.0f;
};

class ScreenManager : public SpriteRenderer, public ScreenQueries {
  public:
    ScreenManager();
    ~ScreenManager() override;

    // Reads the options, resets the screens and creates the drawing layers; called when the
    // staged loading ends.
    int32_t Init();
    // The "options.ini" keys of Init: "Sound pan factor(0-100)" / 100 into g_SoundPanFactor (0
    // when absent), the ambient sound manager's music delays, and "Text type index" into
    // g_NumberPresentation when not empty.
    int32_t ReloadOptions();
    int32_t IsInitialized() const { return initialized; }
    // Deletes every screen, clears the manager's state and releases the drawing layers.
    int32_t Reset();
    int32_t Update(uint32_t time, gfx::Device* device);
    int32_t LateUpdate(uint32_t time, gfx::Device* device);
    int32_t RenderFirstPass(uint32_t time, gfx::Device* device);
    int32_t RenderSecondPass(uint32_t time, gfx::Device* device);
    int32_t RenderWorldPrePass(uint32_t time, gfx::Device* device);

    // Input of the game state: to the low-detail panel, the tutorial, the topmost screen or the
    // world; each returns a status.
    virtual int32_t OnMouseMove(int32_t x, int32_t y);
    virtual int32_t OnMouseDown(int32_t x, int32_t y, int32_t button);
    virtual int32_t OnMouseUp(int32_t x, int32_t y, int32_t button);
    virtual int32_t OnKeyDown(uint16_t key);
    virtual int32_t OnKeyUp(uint16_t key);
    virtual int32_t OnChar(uint8_t character);

    // The topmost screen with the id; null when none.
    Screen* FindScreen(int32_t id) const;
    // Creates, activates and pushes the screen; null when there is no such screen.
    Screen* PushScreen(int32_t id, int32_t parameter);
    // Puts a screen made elsewhere on top (until the screens are made here); null for null.
    Screen* AddScreen(std::unique_ptr<Screen> screen);
    // Deletes that screen; nothing when it is not on the stack.
    void RemoveScreen(const Screen* screen);
    int32_t GetScreenCount() const override { return static_cast<int32_t>(screens.size()); }
    int32_t HasScreen(int32_t id) const override { return FindScreen(id) != nullptr ? 1 : 0; }
    int32_t GetScreenPhase(int32_t id) const override;
    int32_t IsComicsEndingSequence() const override;
    // Elapsed seconds of the current update, at most 0.05.
    float GetTimeFactor() const { return timeFactor; }

    // The screen clock: counted pauses; the first stores the time, the last adds the pause.
    int32_t GetPauseCount() const { return pauseCount; }
    int32_t PauseClock();
    int32_t ResumeClock();
    uint32_t GetPausedTotal() const { return pausedTotal; }

    void SetEnteredGame(int32_t flag) { enteredGame = flag; }
    int32_t HasEnteredGame() const { return enteredGame; }

  protected:
    // Made layers restart the screen clock: the next update measures no elapsed time.
    void OnCreateLayers() override { previousUpdateTime = 0; }

  private:
    std::vector<std::unique_ptr<Screen>> screens;
    int32_t initialized = 0;
    int32_t enteredGame = 0;
    uint32_t previousUpdateTime = 0;
    float timeFactor = 0.0f;
    int32_t pauseCount = 0;
    uint32_t pauseStart = 0;
    uint32_t pausedTotal = 0;
};

extern ScreenManager* g_ScreenManager;

// How numbers are written: 0 plain digits; 1, 2 and any other value group three digits from the
// right with ".", "," and " ".
extern int32_t g_NumberPresentation;
