// "settings.dat": the player profiles, the best and score records and the options, followed
// by a fixed 28-byte trailer phrase without which the file is not read at all.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/atomic_file.h"
#include "core/file_reader.h"
#include "core/game_options.h"
#include "core/status.h"
#include "flow/player_profile.h"
#include "gui/gui_manager.h"
#include "platform/files.h"
#include "platform/little_endian.h"

namespace {

constexpr const char* kSettingsFile = "settings.dat";
constexpr size_t kTrailerSize = 28;
constexpr char kTrailer[kTrailerSize + 1] = "Vellumora settings end here.";
static_assert(sizeof kTrailer == kTrailerSize + 1, "the trailer phrase is 28 bytes");
// The options block: nine 4-byte values.
constexpr uint64_t kOptionsSize = 36;

bool WriteCount(FILE* stream, size_t count) {
    uint8_t bytes[4];
    StoreU32Le(bytes, static_cast<uint32_t>(count));
    return std::fwrite(bytes, 1, 4, stream) == 4;
}

// True when the stream's last 28 bytes are the trailer phrase; `recordBytes` gets the count of
// bytes before it.
bool HasTrailer(FILE* stream, uint64_t* recordBytes) {
    FileReader file(stream);
    if (file.Remaining() < kTrailerSize) return false;
    *recordBytes = file.Remaining() - kTrailerSize;
    char tail[kTrailerSize] = {};
    return file.Skip(*recordBytes) && file.ReadBytes(tail, kTrailerSize) &&
           std::memcmp(tail, kTrailer, kTrailerSize) == 0;
}

// A file at the path that the start-up read could not take (no trailer, too short) is kept
// beside it as "<name>.bad" before anything replaces it: it may still hold the player's
// profiles. Nothing to do for a missing file or one with the trailer. False when it cannot be
// moved aside.
bool KeepUnreadableFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    if (FILE* stream = std::fopen(path.c_str(), "rb")) {
        uint64_t size = 0;
        const bool readable = HasTrailer(stream, &size);
        std::fclose(stream);
        if (readable) return true;
    }
    return std::rename(path.c_str(), (path + ".bad").c_str()) == 0;
}

}  // namespace

PlayerProfile* Application::GetProfile(int32_t index) const {
    if (index < 0 || index >= GetProfileCount()) return nullptr;
    return profiles[static_cast<size_t>(index)].get();
}

int32_t Application::LoadSettings() {
    currentProfile = -1;
    uint64_t recordBytes = 0;
    FILE* stream = OpenDiskFile(kSettingsFile, "rb", 0);
    if (stream == nullptr) return 0;
    const bool valid = HasTrailer(stream, &recordBytes);
    CloseFile(stream);
    if (!valid) return 0;

    stream = OpenDiskFile(kSettingsFile, "rb", 0);
    if (stream == nullptr) return 0;
    // Everything before the trailer bounds each count and string.
    FileReader reader(stream, recordBytes);
    const bool complete = ReadSettingsRecords(reader, profiles, &currentProfile, bestRecords, scoreRecords);
    // The options only when all their bytes are there; otherwise they keep their defaults.
    if (complete && reader.Remaining() >= kOptionsSize) g_GameOptions.Read(stream);
    CloseFile(stream);
    return 1;
}

void Application::AddDefaultScoreRecords() {
    static constexpr int32_t kValues[5] = {10, 300, 1000, 5000, 10000};
    static constexpr const char* kNames[5] = {"Quill", "Candle", "Lantern", "Compass", "Spyglass"};
    for (int32_t i = 4; i >= 0; --i) {
        auto record = std::make_unique<ScoreRecord>();
        record->value = kValues[i];
        record->name = std::string("\x7F") + kNames[i] + "\x7F";
        scoreRecords.push_back(std::move(record));
    }
}

int32_t Application::SaveSettings() {
    SaveProfileProgress(currentProfile);
    const std::string path = PerUserDataPath(kSettingsFile);
    if (path.empty()) return kStatusFail;
    // The shut-down does not look at the result: the file tells the player of a failure.
    AtomicFile file(path);
    FILE* stream = file.Stream();
    if (stream == nullptr) return kStatusFail;

    bool ok = WriteCount(stream, profiles.size());
    for (const auto& profile : profiles) ok = ok && Succeeded(profile->Write(stream));
    ok = ok && WriteCount(stream, static_cast<uint32_t>(currentProfile));
    ok = ok && WriteCount(stream, bestRecords.size());
    for (const auto& record : bestRecords) ok = ok && Succeeded(record->Write(stream));
    ok = ok && WriteCount(stream, scoreRecords.size());
    for (const auto& record : scoreRecords) ok = ok && Succeeded(record->Write(stream));
    if (GetGuiManager().GetControlCount() > 0) g_GameOptions.CaptureDisplaySettings();
    g_GameOptions.Write(&stream);
    ok = ok && std::fwrite(kTrailer, 1, kTrailerSize, stream) == kTrailerSize;
    if (!ok) file.MarkFailed();
    // The finished file replaces the old one in one step: a failed or interrupted write leaves
    // the old file as it was.
    return file.Commit(KeepUnreadableFile) ? kStatusOk : kStatusFail;
}
