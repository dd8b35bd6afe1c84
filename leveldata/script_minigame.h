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
    // From opening: closing, shown, the fade going back from where it stands; from running:
    // closing with alpha and progress 1. Nothing when closed or closing.
    virtual int32_t Close();
    int32_t IsClosed() const { return state == 0 ? 1 : 0; }
    // The own hint cooldown takes the same share of the own period as `remaining` of `period`;
    // the full own period when `period` is not above 0.00001.
    virtual void SyncHintCooldown(float remaining, float period);

    // 0 closed, 1 opening, 2 running, 3 closing.
    int32_t state = 0;
    // The opacity the mini-game draws with, and the fade that drives it.
    float alpha = 0.0f;
    float fadeProgress = 0.0f;
    // The Russian title (Windows-1251): display name, save key and script name at once; empty
    // for none.
    std::string title;
    // Set while opening, running and closing.
    int32_t visible = 0;
    int32_t solved = 0;
    // Seconds until the own hint can be used again, and the cooldown a use starts.
    float hintCooldown = 0.0f;
    float hintPeriod = 30.0f;
};
