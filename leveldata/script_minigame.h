#pragma once
// What the scripts of a level know of a mini-game: its title, state and flags, opening and
// closing, and the hint recharge it takes over from the scene. The level's mini-games derive
// from it; the world finds them by title for the scripts.

#include <cstdint>
#include <string>

class ScriptMinigame {
  public:
    ScriptMinigame() = default;
    virtual ~ScriptMinigame() = default;
    ScriptMinigame(const ScriptMinigame&) = delete;
    ScriptMinigame& operator=(const ScriptMinigame&) = delete;

    // When closed: opening, alpha and progress 0, shown.
    virtual int32_t Open();
    // From opening or running: closing, shown; from running the fade starts at 1.
    virtual int32_t Close();
    int32_t IsClosed() const { return State == 0 ? 1 : 0; }
    // The own hint cooldown takes the same share of the own period as `remaining` of `period`;
    // the full own period when `period` is about 0.
    virtual void SyncHintCooldown(float remaining, float period);

    // 0 closed, 1 opening, 2 running, 3 closing.
    int32_t State = 0;
    // Set while the mini-game is shown.
    int32_t Visible = 0;
    int32_t Solved = 0;
    float Alpha = 0.0f;
    float Progress = 0.0f;
    float HintCooldown = 0.0f;
    float HintPeriod = 0.0f;
    // The Russian title (Windows-1251): display name, save key and script name at once.
    std::string Title;
};
