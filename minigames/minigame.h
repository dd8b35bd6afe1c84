#pragma once
// The base of the mini-games. The application frame reads only the skip-bar flag; the
// framework itself comes with the mini-games.

#include <cstdint>

class Minigame {
  public:
    Minigame() = default;
    virtual ~Minigame() = default;
    Minigame(const Minigame&) = delete;
    Minigame& operator=(const Minigame&) = delete;

    virtual int32_t Reset();

    // 1 while the skip bar is shown; the drawn cursor then stays even during a click penalty.
    int32_t skipBarShown = 0;
};
