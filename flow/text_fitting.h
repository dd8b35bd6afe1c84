#pragma once
// Breaks a display text into lines and chooses one draw scale so that the text fills a box as
// well as it can without leaving it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Width and height of a text at scale 1.
struct TextMeasure {
    std::function<float(const char* text)> width;
    std::function<float(const char* text)> height;
};

// The measures of a font of the application's FontManager (0 for a missing font).
TextMeasure FontMeasure(int32_t font);

// Empty text or a box of 0.00001 or less: maxScale and no lines. A line height of 0 or less
// (or not a number): maxScale and the whole text as one line.
void FitTextLines(const char* text, std::vector<std::string>* lines, float* scale, const TextMeasure& measure,
                  float width, float height, float maxScale);
