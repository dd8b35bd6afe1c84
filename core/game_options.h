#pragma once
// The options block stored in "settings.dat".

#include <cstdint>
#include <cstdio>

class GameOptions {
  public:
    // Hides the system cursor, then takes the defaults below.
    GameOptions();
    // Nine 4-byte little-endian values: full screen, adapter, device, mode, music volume, sound
    // volume, custom cursor, low detail, brightness. Nothing for a null stream; returns 0.
    int32_t Write(FILE** stream) const;
    // Reads the nine values in the same order (a NaN or infinite volume or brightness becomes
    // its default), then shows the system cursor when the custom cursor is off and hides it
    // otherwise; returns 0.
    int32_t Read(FILE* stream);
    int32_t CaptureDisplaySettings();

    int32_t lowDetail = 0;
    int32_t fullScreen = -1;
    int32_t adapter = -1;
    int32_t device = -1;
    int32_t mode = -1;
    int32_t customCursor = 1;
    float musicVolume = kDefaultMusicVolume;
    float soundVolume = kDefaultSoundVolume;
    float brightness = kDefaultBrightness;

    static constexpr float kDefaultMusicVolume = 0.5f;
    static constexpr float kDefaultSoundVolume = 1.0f;
    static constexpr float kDefaultBrightness = 0.3f;
};

extern GameOptions g_GameOptions;
