#pragma once
// What the world's drawing asks of the screen manager above it: the text fitting of the balloons
// and the frame time factor that drives the page effects while they are drawn. The screen manager
// implements it and registers itself; without a registration the drawing gets neutral answers.

#include <cstdint>
#include <string>
#include <vector>

class WorldDrawServices {
  public:
    WorldDrawServices() = default;
    virtual ~WorldDrawServices() = default;
    WorldDrawServices(const WorldDrawServices&) = delete;
    WorldDrawServices& operator=(const WorldDrawServices&) = delete;

    // Breaks the text into lines that fill the box at one scale (at most maxScale).
    virtual int32_t FitTextToBox(const char* text, std::vector<std::string>* lines, float* scale, int32_t font,
                                 float width, float height, float maxScale) = 0;
    // The time factor of the current frame's update.
    virtual float GetTimeFactor() const = 0;
    // The number of running tutorial processes.
    virtual int32_t GetProcessCount() const = 0;
};

extern WorldDrawServices* g_WorldDrawServices;

// Through g_WorldDrawServices; without it the whole text is one line at maxScale (none for an
// empty text) and the time factor is 0.
int32_t FitWorldText(const char* text, std::vector<std::string>* lines, float* scale, int32_t font, float width,
                     float height, float maxScale);
float WorldTimeFactor();
int32_t WorldProcessCount();
