#pragma once
// What the level, the game world, the frame and the ambient sounds know of a mini-game: the
// fields of the mini-games' base that they read, and the boards of the two mini-games whose
// sounds the ambient sounds place. The mini-games derive from it; the level and the world own
// their mini-games through it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "leveldata/script_minigame.h"

class FileReader;
namespace gfx {
class Device;
}
class SceneObject;

// A peg of the gears board, at a board position.
struct GearPeg {
    float X = 0.0f;
    float Y = 0.0f;
};

// One gear of the gears mini-game, in record order.
struct Gear {
    int32_t Index = -1;
    int32_t FirstFlag = 0;
    int32_t SecondFlag = 0;
    // 2 and 3: turning.
    int32_t State = 0;
    float Radius[2] = {0.0f, 0.0f};
    int32_t PegLink = -1;
    // -1 when not on a peg.
    int32_t OwnPeg = -1;
    int32_t LinkedPeg = -1;
    int32_t Extra[3] = {0, 0, 0};
    // Tested by the replay sounds.
    int32_t LastFlag = 0;
    float Positions[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
};

class LevelMinigame : public ScriptMinigame {
  public:
    LevelMinigame() = default;
    ~LevelMinigame() override = default;

    // The phase of the course mini-game (the wind blows in phases 1 and 3); -1 for any other.
    virtual int32_t GetCoursePhase() const = 0;
    // The pegs and gears of the gears mini-game; null for any other.
    virtual const std::vector<GearPeg>* GetGearPegs() const = 0;
    virtual const std::vector<Gear>* GetGears() const = 0;

    // ---- What the level calls ------------------------------------------------------------------
    // The base record of the level file (title, state, close and rules buttons, fade alpha and
    // progress, visible, input, solved); a class writes its own fields after it. 0, or
    // kStatusFail for a null file or a failed write.
    virtual int32_t Save(FILE* file) const;
    // Reads the base record and leaves the mini-game closed (state, alpha, progress, visible and
    // input 0; the solved flag read is kept). kStatusFail when the record does not fit.
    virtual int32_t Load(FileReader& reader);
    // A copy for the world's working copy; null when the class makes none.
    virtual std::unique_ptr<LevelMinigame> Clone() const { return nullptr; }
    // Back to the puzzle's start (a replay begins with it).
    virtual int32_t Restart() { return 0; }
    virtual int32_t LoadResources() { return 0; }
    virtual int32_t ReleaseResources() { return 0; }
    virtual int32_t Update(float /*dt*/, SceneObject** /*hover*/, SceneObject** /*highlight*/) { return 0; }
    virtual int32_t OnMouseMove(int32_t /*x*/, int32_t /*y*/) { return 0; }
    // Nonzero when the press was used.
    virtual int32_t OnMouseDown(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/, SceneObject** /*hover*/,
                                SceneObject** /*highlight*/) {
        return 0;
    }
    virtual int32_t OnMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t /*button*/) { return 0; }
    // A mini-game or scene object inside this one; null when none.
    virtual LevelMinigame* FindMinigame(const char* /*title*/) const { return nullptr; }
    virtual SceneObject* FindSceneObject(const char* /*name*/) const { return nullptr; }

    // ---- Drawing and hints --------------------------------------------------------------------
    // Fade overlay, board, frame, HUD and solved effect.
    virtual int32_t Draw(float /*alpha*/, gfx::Device* /*device*/) { return 0; }
    // 0 or more when the mini-game gave its own hint; negative: the scene hint is used.
    virtual int32_t UseHint() { return -1; }
    // Nonzero when the mini-game offers a hint of its own.
    virtual int32_t HasOwnHint() { return 1; }

    // 1 while the skip bar is shown; the drawn cursor then stays even during a click penalty.
    int32_t skipBarShown = 0;
    int32_t CloseButtonShown = 0;
    int32_t RulesButtonShown = 0;
    // 1 while fully open and taking input.
    int32_t InputEnabled = 0;
};
