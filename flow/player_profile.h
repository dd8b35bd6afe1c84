#pragma once
// The records of "settings.dat": player profiles, level-best records and score records, with
// their serialised forms (32-bit little-endian numbers; a string is a 32-bit byte count and
// the bytes, count 0 for none).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/opaque_ptr.h"

class FileReader;

// The number of books; a profile's chapter is 0..kBookCount-1.
constexpr int32_t kBookCount = 7;
constexpr int32_t kMinigameCount = 28;

class PlayerProfile {
  public:
    // A null or empty name leaves the profile without a name.
    explicit PlayerProfile(const char* name = nullptr);
    virtual ~PlayerProfile() = default;
    PlayerProfile(const PlayerProfile&) = delete;
    PlayerProfile& operator=(const PlayerProfile&) = delete;

    // A profile whose chapter is complete moves on to the next book, or is finished after the
    // last one; sets the current book. Always 0.
    int32_t AdvanceChapter();
    // One record (148 bytes + the name). kStatusFail when it runs past the reader's data; the
    // profile may then hold part of it.
    int32_t Read(FileReader& reader);
    // kStatusFail without a stream or when a write fails.
    int32_t Write(FILE* stream) const;

    int32_t Finished = 0;
    int32_t ComicPending = 1;
    int32_t Chapter = 0;
    int32_t ChapterComplete = 0;
    std::string Name;  // empty: none
    float MusicVolume = 0.5f;
    float SoundVolume = 1.0f;
    int32_t MinigameSolved[kMinigameCount] = {};
    int32_t TutorialNextStep = 0;
    int32_t TutorialLastStep = -1;
};

// Three (value, name) pairs, kept and written back unchanged. Stored as name 2, name 3, name 1,
// value 2, value 3, value 1.
class LevelBestRecord {
  public:
    LevelBestRecord() = default;
    int32_t Read(FileReader& reader);
    int32_t Write(FILE* stream) const;

    int32_t value1 = -1;
    std::string name1;
    int32_t value2 = -1;
    std::string name2;
    int32_t value3 = -1;
    std::string name3;
};

// A name (a player's, or one wrapped in 0x7F bytes for a default or deleted one) and a value.
class ScoreRecord {
  public:
    ScoreRecord() = default;
    int32_t Read(FileReader& reader);
    int32_t Write(FILE* stream) const;

    int32_t value = 1;
    std::string name;
};

// The records of "settings.dat" before the options: the profiles (each moved on with
// AdvanceChapter as it is read), the current profile index, the best records and the score
// records. Reading stops at the first count or record that runs past the reader's data and
// keeps the complete records; the index keeps its value unless it was read. True when
// everything up to the options was read.
bool ReadSettingsRecords(FileReader& reader, std::vector<OpaquePtr<PlayerProfile>>& profiles,
                         int32_t* currentProfile, std::vector<OpaquePtr<LevelBestRecord>>& bestRecords,
                         std::vector<OpaquePtr<ScoreRecord>>& scoreRecords);

// 1 when a profile of the application has a name that differs from `name` only in letter case,
// so that their progress copies would be one file under the names that keep letters.
int32_t HasLookAlikeProfile(const char* name);
