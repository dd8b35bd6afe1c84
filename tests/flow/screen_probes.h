/*
 * Probe doubles for the screen-stack tests. A world, screens and tutorial processes each append a
 * line to one shared Log for every call they receive, so a test can compare the exact order of
 * updates, passes and input. ProbeScreens builds a probe screen for each id listed in its map and
 * defers to the base manager for every other id. ScreenTest creates the application and gives the
 * manager the world and the process factory, all writing to the same log. It swaps its own manager
 * in for g_ScreenManager and restores the previous one in TearDown.
 */
#pragma once
// Stand-ins for the screen tests: a world, screens and tutorial processes that write what
// happens to them into one shared log, a screen manager that makes probe screens for chosen
// ids, and a fixture that publishes both over a fresh application.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "fixtures/app_fixture.h"
#include "flow/screen_manager.h"

using Log = std::vector<std::string>;

// Formats a single double with a printf format. snprintf cuts off any result longer than 63
// characters.
inline std::string Fmt(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Each callback logs a line naming the call and its arguments, and returns 0. The transition state
// is kept in public fields that tests can set directly.
class ProbeWorld : public ScreenWorld {
  public:
    explicit ProbeWorld(Log* sink) : log(sink) {}
    int32_t Update(float step) override { return Add(Fmt("world update %.3f", step)); }
    int32_t UpdateHud(float) override { return Add("world hud"); }
    int32_t RenderPrePass(gfx::Device*) override { return Add("world prepass"); }
    int32_t Render(gfx::Device*) override { return Add("world render"); }
    int32_t RenderOverlay(gfx::Device*) override { return Add("world overlay"); }
    int32_t OnKeyDown(uint16_t key) override { return Add("world key " + std::to_string(key)); }
    int32_t OnKeyUp(uint16_t key) override { return Add("world keyup " + std::to_string(key)); }
    int32_t OnChar(uint8_t c) override { return Add("world char " + std::to_string(c)); }
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t) override {
        return Add("world down " + std::to_string(x) + "," + std::to_string(y));
    }
    int32_t OnMouseUp(int32_t, int32_t, int32_t) override { return Add("world up"); }
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
        return Add("world move " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dx) +
                   "," + std::to_string(dy));
    }
    int32_t RefreshLayout() override { return Add("world layout"); }
    int32_t IsTransitionRunning() const override { return transitionRunning; }
    void SetTransitionRunning(int32_t flag) override { transitionRunning = flag; }
    float GetTransitionProgress() const override { return transitionProgress; }
    void StartScreenTransition() override {
        transitionRunning = 1;
        transitionProgress = 0.0f;
        Add("world transition");
    }
    // Progress grows by each step and stops at 1.0, which also ends the transition. For example,
    // steps of 0.4 give 0.4, 0.8, then 1.2, which is clamped to 1.0. Calls made while no
    // transition is running change nothing.
    void UpdateScreenTransition(float step) override {
        if (transitionRunning == 0) return;
        transitionProgress += step;
        if (transitionProgress >= 1.0f) {
            transitionProgress = 1.0f;
            transitionRunning = 0;
        }
    }
    int32_t SaveProgress(const char* book, const char* name) override {
        return Add(std::string("save ") + book + " " + name);
    }
    int32_t DeleteProgress(const char* book, const char* name) override {
        return Add(std::string("delete ") + book + " " + name);
    }
    void ClearProgressLoaded() override { Add("world progress cleared"); }
    int32_t AreAll2DLevelsDone() override { return levelsDone; }
    // Logs nothing, so stopping sounds never shows up in an expected log.
    void StopAllSounds() override {}

    int32_t transitionRunning = 0;
    float transitionProgress = 0.0f;
    int32_t levelsDone = 0;

  private:
    int32_t Add(const std::string& line) {
        log->push_back(line);
        return 0;
    }
    Log* log;
};

// A screen that logs its updates, passes and input under its name and otherwise behaves as the
// base screen.
class ProbeScreen : public Screen {
  public:
    // The opaque flag goes into the base screen's own field, so the manager sees it like that of
    // any screen.
    ProbeScreen(int32_t screenId, std::string screenName, Log* sink, int32_t isOpaque)
        : Screen(screenId), name(std::move(screenName)), log(sink) {
        opaque = isOpaque;
    }
    // Logs first, then runs the base update, so phase and opacity change as in a real screen. The
    // closed flag is set last, so the manager sees the screen as closed after this update.
    int32_t Update(float step, gfx::Device* device) override {
        log->push_back(name + Fmt(" update %.3f", step));
        Screen::Update(step, device);
        if (closeOnUpdate != 0) closed = 1;
        return kStatusOk;
    }
    int32_t RenderFirstPass(gfx::Device*) override {
        log->push_back(name + " first");
        return kStatusOk;
    }
    int32_t RenderSecondPass(gfx::Device*) override {
        log->push_back(name + " second");
        return kStatusOk;
    }
    int32_t OnKeyDown(uint16_t key) override {
        log->push_back(name + " key " + std::to_string(key));
        return result;
    }
    int32_t OnMouseDown(int32_t, int32_t, int32_t) override {
        log->push_back(name + " down");
        return result;
    }
    int32_t OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
        log->push_back(name + " move " + std::to_string(x) + "," + std::to_string(y) + " " +
                       std::to_string(dx) + "," + std::to_string(dy));
        return result;
    }
    std::string name;
    // Set by tests: closeOnUpdate makes the next Update close the screen, and result is the status
    // returned from the input handlers.
    int32_t closeOnUpdate = 0;
    int32_t result = 0;

  private:
    Log* log;
};

class ProbeProcess : public Tutorial {
  public:
    // The name is assigned in the body because it is a field of the Tutorial base, not of this
    // class.
    ProbeProcess(std::string processName, Log* sink) : log(sink) { name = std::move(processName); }
    int32_t SaveProgress() override { return Add(" save"); }
    int32_t Layout() override { return Add(" layout"); }
    int32_t Finish() override { return Add(" finish"); }
    // Always returns 0. With finishOnUpdate set, the process marks itself finished during this
    // update.
    int32_t Update(float step, gfx::Device*) override {
        Add(Fmt(" update %.3f", step));
        if (finishOnUpdate != 0) finished = 1;
        return 0;
    }
    int32_t RenderFirstPass(gfx::Device*) override { return Add(" first"); }
    int32_t RenderSecondPass(gfx::Device*) override { return Add(" second"); }
    int32_t OnMouseDown(int32_t, int32_t, int32_t) override { return Add(" down", result); }
    int32_t OnMouseUp(int32_t, int32_t, int32_t) override { return Add(" up", result); }
    int32_t OnMouseMove(int32_t x, int32_t y) override {
        return Add(" move " + std::to_string(x) + "," + std::to_string(y), result);
    }
    int32_t OnKeyDown(uint16_t key) override { return Add(" key " + std::to_string(key), result); }
    int32_t OnKeyUp(uint16_t) override { return Add(" keyup", result); }
    int32_t OnChar(uint8_t) override { return Add(" char", result); }

    int32_t finishOnUpdate = 0;
    int32_t result = 0;

  private:
    // Logs the process name followed by the text, and returns the given value. The input handlers
    // pass `result`, so a test can make a process refuse its input.
    int32_t Add(const std::string& what, int32_t value = 0) {
        log->push_back(name + what);
        return value;
    }
    Log* log;
};

// Makes probe processes; a name in `finishedAtOnce` comes out already finished.
class ProbeFactory : public TutorialFactory {
  public:
    explicit ProbeFactory(Log* sink) : log(sink) {}
    // A null name becomes an empty one. Each process made is recorded in `made` as a raw pointer;
    // the process itself goes to the caller.
    std::unique_ptr<Tutorial> Create(const char* name) override {
        auto process = std::make_unique<ProbeProcess>(name != nullptr ? name : "", log);
        if (name != nullptr && finishedAtOnce == name) process->finished = 1;
        made.push_back(process.get());
        return process;
    }
    // The number is turned into a name, so 3 becomes "step3", and handled like any named process.
    std::unique_ptr<Tutorial> CreateByNumber(int32_t number) override {
        return Create(("step" + std::to_string(number)).c_str());
    }
    std::string finishedAtOnce;
    std::vector<ProbeProcess*> made;

  private:
    Log* log;
};

// Probe screens for the ids in `probes` (name, opaque); the real ones for every other id.
class ProbeScreens : public ScreenManager {
  public:
    struct Kind {
        std::string name;
        int32_t opaque = 0;
    };
    // Ids in `probes` get a probe screen that logs to the shared log; every other id goes to the
    // base manager's CreateScreen.
    std::unique_ptr<Screen> CreateScreen(int32_t id, Screen* owner) override {
        auto it = probes.find(id);
        if (it == probes.end()) return ScreenManager::CreateScreen(id, owner);
        return std::make_unique<ProbeScreen>(id, it->second.name, log, it->second.opaque);
    }
    // The cast assumes the pushed id is in `probes`, so a probe screen was created.
    ProbeScreen* Push(int32_t id) { return static_cast<ProbeScreen*>(PushScreen(id, nullptr)); }

    std::map<int32_t, Kind> probes;
    Log* log = nullptr;
};

// The manager is given the world and factory declared below, which live as long as the fixture,
// and all three log to `log`.
class ScreenTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        MakeApp();
        savedScreens = g_ScreenManager;
        g_ScreenManager = nullptr;
        screens = std::make_unique<ProbeScreens>();
        screens->log = &log;
        screens->SetWorld(&world);
        screens->SetTutorialFactory(&factory);
    }
    // The manager is destroyed first, while the world and factory it refers to still exist. Then
    // the global is restored and the application is torn down.
    void TearDown() override {
        screens.reset();
        g_ScreenManager = savedScreens;
        AppTest::TearDown();
    }

    Log log;
    ProbeWorld world{&log};
    ProbeFactory factory{&log};
    std::unique_ptr<ProbeScreens> screens;

  private:
    ScreenManager* savedScreens = nullptr;
};
