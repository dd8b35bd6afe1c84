#pragma once
// What the mini-games ask of the game world, in one place: the hint services, text balloons,
// effects, the replay mode and the levels of the book. Without a world each does nothing and
// answers neutrally.

#include <cstdint>
#include <memory>

class Level;
class SceneEffect;

namespace minigame_world {

// The world's hint entry point (a mini-game's own hint is asked first).
void UseHint();
// Ends the world's hint recharge and starts the hint button's ready flash.
void SetHintReady();
// The world's recharge timer becomes remaining x its own duration / total (its own duration
// when total is not above 0.00001).
void SetHintRechargeProgress(float remaining, float total);
// The world's recharge timer, its duration, and the hint button's ready-flash phase (seconds
// into the current one-second cycle; 0 while it does not flash).
float HintRechargeTimer();
float HintRechargeDuration();
float HintFlashPhase();
// Counts the world's recharge timer down while a mini-game runs instead of the world (the
// chest's countdown): above 0 it resets the hint idle time, at 0 it flashes the hint ready once.
void CountHintRechargeDown(float dt);
// Clears the three current-hint pointers.
void ClearHintPointers();
// A hero text balloon; nothing for a null text.
void ShowHeroText(const char* text);
// A text balloon of the speaker with the portrait animation; nothing for a null text.
void ShowNpcText(int32_t portrait, const char* text);
// The world takes the effect over.
void AddEffect(std::unique_ptr<SceneEffect> effect);
bool IsReplay();
// The level of the loaded book with exactly that name; null when absent.
Level* FindLevel(const char* name);

}  // namespace minigame_world
