/*
 * Serialises the player profile, level-best and score records and reads back the part of the
 * settings data that holds them. Numbers are written as four little-endian bytes and strings as a
 * count followed by their bytes. Each Read pulls fields through FileReader in the same order that
 * the matching Write emits them. A Read and its Write must change together, or older data is
 * misread. ReadSettingsRecords reads profiles, the current index, best records and score records
 * in that order.
 */
#include "flow/player_profile.h"

#include <cstring>

#include "core/file_reader.h"
#include "core/status.h"
#include "flow/game_flow.h"

namespace {

// Byte i holds bits 8i..8i+7, so 0x01020304 is written as 04 03 02 01. It is true only when all
// four bytes were written.
bool WriteI32(FILE* stream, int32_t value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return std::fwrite(bytes, 1, 4, stream) == 4;
}

// The float's bit pattern is copied into an integer and written unchanged, rather than converting
// the value to an integer.
bool WriteF32(FILE* stream, float value) {
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return WriteI32(stream, static_cast<int32_t>(bits));
}

// An empty string writes only its count of 0, skipping the byte write; otherwise the count is
// followed by exactly size() bytes.
bool WriteString(FILE* stream, const std::string& text) {
    if (!WriteI32(stream, static_cast<int32_t>(text.size()))) return false;
    return text.empty() || std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace

PlayerProfile::PlayerProfile(const char* name) {
    if (name != nullptr) Name = name;
}

int32_t PlayerProfile::AdvanceChapter() {
    // Without a completed chapter nothing changes, not even the current book.
    if (ChapterComplete == 0) return kStatusOk;
    // With 7 books, chapter 3 becomes 4; chapter 6 stays 6 and the profile is marked finished with
    // its tutorial steps reset.
    if (Chapter < kBookCount - 1) {
        Finished = 0;
        ComicPending = 1;
        Chapter += 1;
    } else {
        Finished = 1;
        ComicPending = 1;
        TutorialNextStep = 0;
        TutorialLastStep = -1;
    }
    g_CurrentBook = Chapter;
    // Clearing the flag makes a second call do nothing.
    ChapterComplete = 0;
    return kStatusOk;
}

int32_t PlayerProfile::Read(FileReader& reader) {
    Name.clear();
    if (!reader.ReadCountedString(Name)) return kStatusFail;
    // The field order differs from the declaration order in the class and must match Write. The &&
    // chain stops reading at the first failure.
    bool ok = reader.ReadI32(Finished) && reader.ReadI32(ComicPending) && reader.ReadI32(Chapter) &&
              reader.ReadI32(ChapterComplete) && reader.ReadI32(TutorialNextStep) &&
              reader.ReadI32(TutorialLastStep) && reader.ReadF32(MusicVolume) && reader.ReadF32(SoundVolume);
    for (int32_t& solved : MinigameSolved) ok = ok && reader.ReadI32(solved);
    // The chapter picks the book: a stored value outside the books is taken as the nearest book.
    if (Chapter < 0) Chapter = 0;
    // This clamp also runs after a failed read, so even a partial profile keeps a chapter in
    // range.
    if (Chapter > kBookCount - 1) Chapter = kBookCount - 1;
    return ok ? kStatusOk : kStatusFail;
}

int32_t PlayerProfile::Write(FILE* stream) const {
    if (stream == nullptr) return kStatusFail;
    bool ok = WriteString(stream, Name) && WriteI32(stream, Finished) && WriteI32(stream, ComicPending) &&
              WriteI32(stream, Chapter) && WriteI32(stream, ChapterComplete) &&
              WriteI32(stream, TutorialNextStep) && WriteI32(stream, TutorialLastStep) &&
              WriteF32(stream, MusicVolume) && WriteF32(stream, SoundVolume);
    for (int32_t solved : MinigameSolved) ok = ok && WriteI32(stream, solved);
    return ok ? kStatusOk : kStatusFail;
}

int32_t LevelBestRecord::Read(FileReader& reader) {
    name1.clear();
    name2.clear();
    name3.clear();
    // Names come in the order 2, 3, 1 and values likewise, matching Write.
    const bool ok = reader.ReadCountedString(name2) && reader.ReadCountedString(name3) &&
                    reader.ReadCountedString(name1) && reader.ReadI32(value2) && reader.ReadI32(value3) &&
                    reader.ReadI32(value1);
    return ok ? kStatusOk : kStatusFail;
}

int32_t LevelBestRecord::Write(FILE* stream) const {
    if (stream == nullptr) return kStatusFail;
    const bool ok = WriteString(stream, name2) && WriteString(stream, name3) && WriteString(stream, name1) &&
                    WriteI32(stream, value2) && WriteI32(stream, value3) && WriteI32(stream, value1);
    return ok ? kStatusOk : kStatusFail;
}

int32_t ScoreRecord::Read(FileReader& reader) {
    name.clear();
    const bool ok = reader.ReadCountedString(name) && reader.ReadI32(value);
    return ok ? kStatusOk : kStatusFail;
}

int32_t ScoreRecord::Write(FILE* stream) const {
    if (stream == nullptr) return kStatusFail;
    return WriteString(stream, name) && WriteI32(stream, value) ? kStatusOk : kStatusFail;
}

bool ReadSettingsRecords(FileReader& reader, std::vector<OpaquePtr<PlayerProfile>>& profiles,
                         int32_t* currentProfile, std::vector<OpaquePtr<LevelBestRecord>>& bestRecords,
                         std::vector<OpaquePtr<ScoreRecord>>& scoreRecords) {
    // Records are appended one at a time as they complete, so a count cannot make the reader
    // allocate more than the data holds.
    uint32_t count = 0;
    if (!reader.ReadU32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto profile = std::make_unique<PlayerProfile>();
        if (Failed(profile->Read(reader))) return false;
        // A profile saved with a completed chapter is moved on to its next book here, as it is
        // loaded.
        profile->AdvanceChapter();
        profiles.push_back(std::move(profile));
    }
    int32_t index = -1;
    if (!reader.ReadI32(index)) return false;
    // The index is still consumed from the data when the caller passes no place for it.
    if (currentProfile != nullptr) *currentProfile = index;
    if (!reader.ReadU32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<LevelBestRecord>();
        if (Failed(record->Read(reader))) return false;
        bestRecords.push_back(std::move(record));
    }
    if (!reader.ReadU32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<ScoreRecord>();
        if (Failed(record->Read(reader))) return false;
        scoreRecords.push_back(std::move(record));
    }
    return true;
}
