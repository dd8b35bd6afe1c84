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

#include "core/vector3.h"
#include "leveldata/script_minigame.h"

class FileReader;
class SceneObject;

// One gear of the gears mini-game as the ambient sounds read it.
struct GearSoundRecord {
    // The gear's place in the board's list; -1 for none.
    int32_t index = -1;
    // Turning in this frame.
    int32_t firstFlag = 0;
    // The motor.
    int32_t secondFlag = 0;
    // 2 and 3: standing on a peg.
    int32_t state = 0;
    // -1 when not on a peg.
    int32_t ownPeg = -1;
    // The peg of the gear that drives it; -1 for none.
    int32_t linkedPeg = -1;
    // Tested by the replay sounds.
    int32_t lastFlag = 0;
};

// The gears board as the ambient sounds read it: the pegs' board positions and the gears.
struct GearBoardSounds {
    std::vector<Vector3> pegs;
    std::vector<GearSoundRecord> gears;
};

namespace gfx {
class Device;
}

class LevelMinigame : public ScriptMinigame {
  public:
    LevelMinigame() = default;
    ~LevelMinigame() override = default;

    // The phase of the course mini-game (the wind blows in phases 1 and 3); -1 for any other.
    virtual int32_t GetCoursePhase() const = 0;
    // Fills the board of the gears mini-game; false for any other.
    virtual bool GetGearBoardSounds(GearBoardSounds& /*board*/) const { return false; }

    // ---- What the level and the world call -----------------------------------------------------
    // A fresh board; 0.
    virtual int32_t Restart() { return 0; }
    // The own hint: 0 or more when the mini-game took it, negative to let the world give the
    // scene hint.
    virtual int32_t UseHint() { return 0; }
    // 1 when the mini-game gives its own hints.
    virtual int32_t HasOwnHint() { return 1; }
    // Back to the constructed state (the skip bar label and the hint period stay); 0.
    virtual int32_t Reset() = 0;
    // The state record of the level file: title, state, close and rules buttons, alpha, fade
    // progress, visible, input, solved. kStatusFail for a null file or a failed write.
    virtual int32_t Save(FILE* file) const;
    // Reset, then the record; the mini-game is left closed (state, alpha, progress, visible and
    // input 0) with the title, button flags and solved flag read. A title count of 0 or less
    // gives no title; one past the bytes left ends the record, the fields after it keeping their
    // Reset values. 0.
    virtual int32_t Load(FileReader& reader);
    // A copy for the world's working copy; null when the class makes none.
    virtual std::unique_ptr<LevelMinigame> Clone() const { return nullptr; }
    virtual int32_t LoadResources() { return 0; }
    virtual int32_t ReleaseResources() { return 0; }
    // ReleaseResources, then LoadResources; the latter's result.
    virtual int32_t ReloadResources() {
        ReleaseResources();
        return LoadResources();
    }
    virtual int32_t Update(float /*dt*/, SceneObject** /*hover*/, SceneObject** /*highlight*/) { return 0; }
    // Draws the mini-game over the level at the level's alpha; kStatusFail without a device.
    virtual int32_t Draw(float /*alpha*/, gfx::Device* /*device*/) { return 0; }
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

    // 1 while the skip bar is offered; the drawn cursor then stays even during a click penalty.
    int32_t skipBarShown = 1;
    // The close and rules buttons offered.
    int32_t closeShown = 1;
    int32_t rulesShown = 0;
    // 1 only while running.
    int32_t inputEnabled = 0;
};
