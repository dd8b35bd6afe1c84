#pragma once
// The replayable mini-games: their titles (Windows-1251) in list order. Index i is the entry
// of the mini-game list and the profile's solved flag i.

#include <array>
#include <cstdint>

constexpr int32_t kReplayMinigameCount = 28;

extern const std::array<const char*, kReplayMinigameCount> kReplayMinigameTitles;

// The index of the title in the replay table; -1 for null, empty or any other title.
int32_t MinigameIndex(const char* title);
