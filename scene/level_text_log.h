#pragma once
// One line of a level's text log: who spoke, the whole text and the one-line preview the log
// panel shows.

#include <cstdint>
#include <memory>
#include <string>

class LevelLogEntry {
  public:
    // A non-empty text is kept with its preview; a null or empty one leaves both empty.
    LevelLogEntry(int32_t speaker, const char* text);
    virtual ~LevelLogEntry() = default;
    LevelLogEntry(const LevelLogEntry&) = delete;
    LevelLogEntry& operator=(const LevelLogEntry&) = delete;

    std::unique_ptr<LevelLogEntry> Clone() const;

    // The speaker's portrait animation; -1 for the hero.
    int32_t Speaker = -1;
    std::string Text;
    // The longest beginning (at most 90 bytes) that fits 140 pixels at the row's scale, then "...".
    std::string Preview;
};

// The panel's geometry for a screen height: origin x0, y0 for the slide.
struct LogPanelOrigin {
    float x = 0.0f;
    float y = 0.0f;
};
LogPanelOrigin LogPanelOriginFor(float slide, int32_t screenHeight);

// The preview of a text, measured with font 1 of the application's fonts.
std::string MakeLogPreview(const char* text);
