#pragma once
// The options block stored in "settings.dat".

#include <cstdint>
#include <cstdio>

class GameOptions {
public:
    GameOptions();
    int32_t Write(FILE** stream) const;
    int32_t Read(FILE* stream);
    int32_t CaptureDisplaySettings();

    int32_t lowDetail = 0;
    int32_t fullScreen = -1;
    int32_t adapter = -1;
    int32_t device = -1;
    int32_t mode = -1;
    int32_t customCursor = 1;
    float musicVolume = 0.5f;
    float soundVolume = 1.0f;
    float brightness = 0.3f;
};

extern GameOptions g_GameOptions;
