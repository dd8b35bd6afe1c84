/*
 * Splits a text into lines and picks one draw scale so that the lines fill a width-by-height box.
 * FitTextLines gets its measures from a TextMeasure, FontMeasure binds those measures to a
 * FontManager font, and ScreenManager::FitTextToBox joins the two. The line count comes from
 * comparing the box's aspect with the text's one-line aspect. Each line but the last is filled
 * with words up to an even share of the scaled width. The scale is then lowered until no line is
 * wider than the box.
 */
#include "flow/text_fitting.h"

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/status.h"
#include "flow/screen_manager.h"
#include "image/font_manager.h"

namespace {

constexpr float kSmallestBox = 0.00001f;

// Cut at every space: each piece before a space keeps one trailing space, the last piece stays
// as it is, and empty pieces give no word.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t space = text.find(' ', start);
        if (space == std::string::npos) {
            if (start < text.size()) words.push_back(text.substr(start));
            break;
        }
        // Runs of spaces give empty pieces, which are skipped. Each kept word carries one space,
        // so joining the words rebuilds single spacing: "a  b" gives "a " and "b".
        if (space > start) words.push_back(text.substr(start, space - start) + " ");
        start = space + 1;
    }
    return words;
}

}  // namespace

void FitTextLines(const char* text, std::vector<std::string>* lines, float* scale, const TextMeasure& measure,
                  float width, float height, float maxScale) {
    if (text == nullptr || lines == nullptr || scale == nullptr) return;
    lines->clear();
    lines->reserve(10);
    // Written so that a NaN box counts as too small.
    if (text[0] == '\0' || !(width > kSmallestBox) || !(height > kSmallestBox)) {
        *scale = maxScale;
        return;
    }
    std::vector<std::string> words = SplitWords(text);
    const float totalWidth = measure.width(text);
    const float lineHeight = measure.height(text);
    if (!(lineHeight > 0.0f) && !words.empty()) {
        *scale = maxScale;
        lines->push_back(text);
        return;
    }

    // A text of spaces has no words: one line counts for the scale, and none is made.
    const double ratio = static_cast<double>(totalWidth) * height / (static_cast<double>(lineHeight) * width);
    // The line count whose stacked block best matches the box shape. For example, text 800 wide
    // and 20 high in a 400x160 box gives ratio 800*160/(20*400) = 16, so 4 lines.
    double wanted = std::floor(std::sqrt(std::max(ratio, 0.0)) + 0.5);
    // There are never more lines than words.
    wanted = std::min(wanted, static_cast<double>(words.size()));
    if (!(wanted >= 1.0)) wanted = 1.0;
    const int32_t lineCount = static_cast<int32_t>(wanted);

    float fitted = maxScale;
    // The scale is the smallest of maxScale, the height the stacked lines allow and the width the
    // line count allows. In the 800x20 example with 4 lines, both limits give 2.
    if (lineHeight > 0.0f) fitted = std::min(fitted, height / (static_cast<float>(lineCount) * lineHeight));
    if (totalWidth > 0.0f) fitted = std::min(fitted, static_cast<float>(lineCount) * width / totalWidth);
    // Each line's budget in scaled pixels is an even share of the whole text's width.
    const float target = std::min(totalWidth / static_cast<float>(lineCount), totalWidth) * fitted;

    size_t next = 0;
    for (int32_t line = 0; line < lineCount && next < words.size(); ++line) {
        std::string content;
        // The last line takes every remaining word, so no word is dropped.
        if (line == lineCount - 1) {
            for (; next < words.size(); ++next) content += words[next];
        } else {
            float used = 0.0f;
            while (next < words.size()) {
                const float wordWidth = measure.width(words[next].c_str()) * fitted;
                if (used + wordWidth <= target) {
                    content += words[next++];
                    used += wordWidth;
                    continue;
                }
                // A word that would overflow is still taken when less than half of it passes the
                // budget, so lines end near the target rather than always short.
                if (wordWidth / 2.0f < target - used) content += words[next++];
                break;
            }
        }
        if (!content.empty()) lines->push_back(content);
    }
    // Greedy filling can overrun the box, so the scale shrinks until the widest line fits.
    for (const std::string& line : *lines) {
        const float lineWidth = measure.width(line.c_str());
        if (lineWidth * fitted > width) fitted = width / lineWidth;
    }
    *scale = fitted;
}

TextMeasure FontMeasure(int32_t font) {
    TextMeasure measure;
    // Without an application every text measures 0, so FitTextLines takes its zero-line-height
    // path.
    if (g_Application == nullptr) {
        measure.width = [](const char*) { return 0.0f; };
        measure.height = measure.width;
        return measure;
    }
    const FontManager& fonts = g_Application->GetFontManager();
    // The lambdas keep a reference to the application's font manager together with the font
    // number.
    measure.width = [&fonts, font](const char* text) {
        return static_cast<float>(fonts.GetTextWidth(font, text));
    };
    measure.height = [&fonts, font](const char* text) {
        return static_cast<float>(fonts.GetTextHeight(font, text));
    };
    return measure;
}

int32_t ScreenManager::FitTextToBox(const char* text, std::vector<std::string>* lines, float* scale,
                                    int32_t font, float width, float height, float maxScale) {
    // Always reports success. An empty text or a tiny box still sets the scale and clears the
    // lines.
    FitTextLines(text, lines, scale, FontMeasure(font), width, height, maxScale);
    return kStatusOk;
}
