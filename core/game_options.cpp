/*
 * Stores and loads the nine option fields as raw 4-byte values and ties the system cursor to the
 * custom-cursor choice. Write emits the fields in a fixed order, and Read takes them back in that
 * order through a bounded FileReader. A short file therefore updates only the leading fields.
 * CaptureDisplaySettings copies the application's current display choice into the four display
 * fields.
 */
#include "core/game_options.h"

#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/status.h"

namespace {

void ShowCursor(int32_t show) {
    if (g_Application != nullptr) g_Application->ShowSystemCursor(show);
}

template <typename T>
void WriteField(FILE* stream, const T& value) {
    // Every field is 4 bytes, so a complete block is 36 bytes.
    static_assert(sizeof(T) == 4);
    std::fwrite(&value, sizeof value, 1, stream);
}

}  // namespace

GameOptions::GameOptions() {
    // The cursor is hidden at construction, before any settings are read.
    ShowCursor(0);
}

int32_t GameOptions::Write(FILE** stream) const {
    if (stream == nullptr || *stream == nullptr) return kStatusOk;
    FILE* out = *stream;
    WriteField(out, fullScreen);
    WriteField(out, adapter);
    WriteField(out, device);
    WriteField(out, mode);
    WriteField(out, musicVolume);
    WriteField(out, soundVolume);
    WriteField(out, customCursor);
    WriteField(out, lowDetail);
    WriteField(out, brightness);
    return kStatusOk;
}

int32_t GameOptions::Read(FILE* stream) {
    if (stream != nullptr) {
        // Fields are taken one by one as long as the data lasts; the rest keep their values.
        FileReader reader(stream);
        // The result is not checked, so a short file still succeeds. With 10 bytes, fullScreen and
        // adapter are read, the third read is refused, and device keeps its old value.
        [[maybe_unused]] const bool complete =
            reader.ReadI32(fullScreen) && reader.ReadI32(adapter) && reader.ReadI32(device) &&
            reader.ReadI32(mode) && reader.ReadF32(musicVolume) && reader.ReadF32(soundVolume) &&
            reader.ReadI32(customCursor) && reader.ReadI32(lowDetail) && reader.ReadF32(brightness);
        // Only the float fields are checked; the integer fields are taken as read.
        if (!std::isfinite(musicVolume)) musicVolume = kDefaultMusicVolume;
        if (!std::isfinite(soundVolume)) soundVolume = kDefaultSoundVolume;
        if (!std::isfinite(brightness)) brightness = kDefaultBrightness;
    }
    // With the custom cursor on, the system cursor is hidden.
    ShowCursor(customCursor == 0 ? 1 : 0);
    return kStatusOk;
}

int32_t GameOptions::CaptureDisplaySettings() {
    // Without an application the four fields keep their values.
    if (g_Application != nullptr) g_Application->GetDisplaySettings(&fullScreen, &adapter, &device, &mode);
    return kStatusOk;
}
