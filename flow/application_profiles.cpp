// The player profiles and the two record tables of "settings.dat".

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/game_options.h"
#include "flow/game_flow.h"
#include "flow/menu_callbacks.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "gui/gui_manager.h"
#include "gui/scroll_bar.h"
#include "scene/game_world.h"
#include "scene/progress_copy_name.h"

namespace {

// EnsureLevelBestRecords fills the best table up to this many entries; it never shrinks the table.
constexpr size_t kLevelBestRecordCount = 50;
// RetireScoreName wraps a name in this mark on both sides, so exact-name lookups such as
// InsertScore no longer match that record.
constexpr char kRetiredMark = '\x7F';

ScreenWorld* World() {
    return g_ScreenManager != nullptr ? &g_ScreenManager->World() : nullptr;
}

// Sets the slider without its change sound, then applies it as the slider's action would.
void MoveSlider(Control* panel, const char* name, float volume, int32_t (*changed)(ScrollBar*)) {
    // A missing child, or one that is not a ScrollBar, leaves both the slider and the options
    // unchanged.
    auto* bar = dynamic_cast<ScrollBar*>(panel->FindChild(name));
    if (bar == nullptr) return;
    const int32_t sound = bar->GetSoundId();
    bar->SetSoundId(-1);
    // Because the change sound is off, only the value moves. A volume of 0.456 sets 46.
    bar->SetValue(static_cast<int32_t>(std::lround(100.0f * volume)));
    bar->SetSoundId(sound);
    // The callback runs directly, applying the new value just as a user move would.
    changed(bar);
}

// Replaces the pair's value when `better` holds or none is stored; a non-empty name goes with it.
void UpdatePair(int32_t* value, std::string* holder, int32_t candidate, bool better, const char* name) {
    // A negative stored value means "none yet". When the value is replaced but the name is null or
    // empty, the old holder name stays with the new value.
    if (*value >= 0 && !better) return;
    *value = candidate;
    if (name != nullptr && name[0] != '\0') *holder = name;
}

// Two names that differ, but only in the letter case the file layer ignores in copy names.
bool IsLookAlike(const std::string& name, const char* other) {
    // False for a null name, an empty profile name, or an exact match; only differing names whose
    // copies collide count.
    return other != nullptr && !name.empty() && name != other && ProgressCopiesCollide(name.c_str(), other);
}

}  // namespace

int32_t HasLookAlikeProfile(const char* name) {
    if (g_Application == nullptr) return 0;
    for (const auto& profile : g_Application->Profiles()) {
        if (IsLookAlike(profile->Name, name)) return 1;
    }
    return 0;
}

// Profiles alike but for letter case keep their progress copies under the older names. When the
// new name is the first to be alike to profiles of one name, those kept their copies under the
// names that keep letters, which the new profile's would be: the copies move to the older names.
int32_t Application::AddProfile(const char* name) {
    std::string alike;
    bool oneName = true;
    // `alike` ends with the last look-alike name. `oneName` turns false once two different
    // look-alike names appear. Adding "ABC" beside only "Abc" moves that profile's copies; beside
    // "Abc" and "aBC" it moves nothing.
    for (const auto& profile : profiles) {
        if (!IsLookAlike(profile->Name, name)) continue;
        if (!alike.empty() && alike != profile->Name) oneName = false;
        alike = profile->Name;
    }
    ScreenWorld* world = World();
    if (!alike.empty() && oneName && world != nullptr) {
        for (int32_t book = 0; book < kBookCount; ++book) world->MoveProgressToOlderNames(BookFileName(book), alike.c_str());
    }
    profiles.push_back(std::make_unique<PlayerProfile>(name));
    // The new profile is always appended, so its index is the last one.
    return GetProfileCount() - 1;
}

void Application::SelectProfile(int32_t index) {
    const int32_t previousBook = g_CurrentBook;
    // A bad index leaves no profile selected rather than the old one.
    currentProfile = -1;
    PlayerProfile* profile = GetProfile(index);
    if (profile == nullptr) return;
    currentProfile = index;
    g_CurrentBook = profile->Chapter;
    // The book is flagged for reload, and loaded progress cleared, only when the chapter actually
    // changes.
    if (g_CurrentBook != previousBook) {
        g_BookReloadFlag = 1;
        if (ScreenWorld* world = World()) world->ClearProgressLoaded();
    }
    // The volumes reach the options even when the options panel is not found.
    g_GameOptions.soundVolume = profile->SoundVolume;
    g_GameOptions.musicVolume = profile->MusicVolume;
    if (Control* panel = GetGuiManager().FindControl("OptionsPanel01")) {
        const float sound = profile->SoundVolume;
        const float music = profile->MusicVolume;
        MoveSlider(panel, "SoundScrollBar01", sound, OnSoundSliderChanged);
        MoveSlider(panel, "MusicScrollBar01", music, OnMusicSliderChanged);
    }
}

int32_t Application::ProfileNameExists(const char* name) const {
    if (name == nullptr) return 0;
    for (const auto& profile : profiles) {
        // Exact, letter-case-sensitive match; profiles with empty names never match.
        if (!profile->Name.empty() && profile->Name == name) return 1;
    }
    return 0;
}

void Application::SaveProfileProgress(int32_t index) {
    const PlayerProfile* profile = GetProfile(index);
    ScreenWorld* world = World();
    if (profile == nullptr || profile->Name.empty() || world == nullptr) return;
    // Only the book of the profile's current chapter is saved.
    if (const char* book = BookFileName(profile->Chapter)) world->SaveProgress(book, profile->Name.c_str());
}

void Application::DeleteProfileProgress(int32_t index) {
    const PlayerProfile* profile = GetProfile(index);
    ScreenWorld* world = World();
    if (profile == nullptr || profile->Name.empty() || world == nullptr) return;
    // Progress is deleted under every book, not only the current chapter's.
    for (int32_t book = 0; book < kBookCount; ++book) world->DeleteProgress(BookFileName(book), profile->Name.c_str());
}

void Application::DeleteProfile(int32_t index) {
    if (GetProfile(index) == nullptr) return;
    // Progress is removed and the name copied while the index is still valid; erasing destroys the
    // profile.
    DeleteProfileProgress(index);
    const std::string name = profiles[static_cast<size_t>(index)]->Name;
    RetireScoreName(name.c_str());
    profiles.erase(profiles.begin() + index);
}

void Application::RetireScoreName(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    for (const auto& record : scoreRecords) {
        // Every record with exactly this name is wrapped, for example "Abc" becomes the mark, then
        // Abc, then the mark.
        if (record->name == name) record->name = std::string(1, kRetiredMark) + name + kRetiredMark;
    }
}

void Application::EnsureLevelBestRecords() {
    while (bestRecords.size() < kLevelBestRecordCount)
        bestRecords.push_back(std::make_unique<LevelBestRecord>());
}

LevelBestRecord* Application::GetLevelBestRecord(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= bestRecords.size()) return nullptr;
    return bestRecords[static_cast<size_t>(index)].get();
}

ScoreRecord* Application::GetScoreRecord(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= scoreRecords.size()) return nullptr;
    return scoreRecords[static_cast<size_t>(index)].get();
}

LevelBestRecord* Application::UpdateLevelBestRecord(int32_t index, const char* name, int32_t valueB,
                                                    int32_t valueC, int32_t valueA) {
    LevelBestRecord* record = GetLevelBestRecord(index);
    if (record == nullptr) return nullptr;
    // Pair A is value1/name1, B value2/name2, C value3/name3.
    UpdatePair(&record->value3, &record->name3, valueC, valueC <= record->value3, name);
    UpdatePair(&record->value2, &record->name2, valueB, valueB <= record->value2, name);
    UpdatePair(&record->value1, &record->name1, valueA, valueA >= record->value1, name);
    return record;
}

int32_t Application::InsertScore(const char* name, int32_t value, int32_t force) {
    if (name == nullptr || name[0] == '\0') return -1;
    const int32_t count = static_cast<int32_t>(scoreRecords.size());
    int32_t position = -1;
    for (int32_t i = 0; i < count; ++i) {
        // Position is the first record not above the new value. With none found, including an
        // empty table, the score is not entered.
        if (scoreRecords[static_cast<size_t>(i)]->value <= value) {
            position = i;
            break;
        }
    }
    if (position < 0) return -1;
    int32_t existing = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (scoreRecords[static_cast<size_t>(i)]->name == name) {
            existing = i;
            break;
        }
    }
    if (existing < 0) {
        auto record = std::make_unique<ScoreRecord>();
        record->name = name;
        record->value = value;
        // Inserting and then dropping the last record keeps the table size: values 500, 300, 100
        // with 200 added become 500, 300, 200.
        scoreRecords.insert(scoreRecords.begin() + position, std::move(record));
        scoreRecords.pop_back();
        return position;
    }
    // Without `force`, a name already at or before the position keeps its entry; with it, the
    // stored value is overwritten even when lower.
    if (existing <= position && force == 0) return -1;
    auto record = std::move(scoreRecords[static_cast<size_t>(existing)]);
    record->value = value;
    scoreRecords.erase(scoreRecords.begin() + existing);
    // Moving an entry from above the position shifts the position up by one.
    const int32_t at = existing < position ? position - 1 : position;
    scoreRecords.insert(scoreRecords.begin() + at, std::move(record));
    return at;
}
