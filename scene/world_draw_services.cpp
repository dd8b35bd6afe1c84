/*
 * Each function forwards to g_WorldDrawServices when it is set. Otherwise fitting writes only
 * through non-null outputs and the process count is 0, so callers may pass null lines or scale.
 */
#include "scene/world_draw_services.h"

#include "core/status.h"

WorldDrawServices* g_WorldDrawServices = nullptr;

int32_t FitWorldText(const char* text, std::vector<std::string>* lines, float* scale, int32_t font, float width,
                     float height, float maxScale) {
    if (g_WorldDrawServices != nullptr)
        return g_WorldDrawServices->FitTextToBox(text, lines, scale, font, width, height, maxScale);
    if (lines != nullptr) {
        lines->clear();
        if (text != nullptr && text[0] != '\0') lines->emplace_back(text);
    }
    if (scale != nullptr) *scale = maxScale;
    return kStatusOk;
}

float WorldTimeFactor() {
    return g_WorldDrawServices != nullptr ? g_WorldDrawServices->GetTimeFactor() : 0.0f;
}

int32_t WorldProcessCount() {
    return g_WorldDrawServices != nullptr ? g_WorldDrawServices->GetProcessCount() : 0;
}
