// The book file: its level paths, the two level indices and the inventory record; the player's
// copies of the book and its levels in the per-user folder.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/application.h"
#include "core/atomic_file.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "leveldata/inventory.h"
#include "leveldata/record_io.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/progress_copy_name.h"

namespace {

constexpr const char* kBookFiles[] = {"nemo.tsf",    "romeo.tsf",      "treasure.tsf", "hamlet.tsf",
                                      "ivanhoe.tsf", "musketeers.tsf", "holmes.tsf"};

// "UseCurrentPack" of "options.ini": the shipped files only, no copies.
bool UseCurrentPack() {
    if (g_Application == nullptr) return false;
    const char* value = g_Application->ReadIniString("options.ini", "Options", "UseCurrentPack");
    return value != nullptr && value[0] != '\0' && std::atoi(value) != 0;
}

// The whole book file: the profile's copy when a profile is given and it exists, else the
// shipped one. False when neither exists.
bool ReadBookBytes(const char* bookFile, const char* profileName, std::vector<uint8_t>* bytes) {
    if (g_Application == nullptr) return false;
    std::string name = FindProgressCopy(profileName, bookFile);
    if (name.empty()) {
        if (!g_Application->FileExists(bookFile)) return false;
        name = bookFile;
    }
    uint32_t size = 0;
    *bytes = g_Application->LoadWholeFile(name.c_str(), &size);
    return true;
}

// Deletes the profile's copy of the game file from the per-user folder, under each name that
// may hold it.
void DeleteCopy(const char* profileName, const char* path) {
    if (g_Application == nullptr) return;
    for (const std::string& copy : ProfileCopyNames(profileName, path)) {
        const std::string onDisk = g_Application->PerUserDataPath(copy.c_str());
        if (!onDisk.empty() && std::remove(onDisk.c_str()) == 0) g_Application->Listings().NoteRemoved(onDisk);
    }
}

// Renames the profile's copy of the game file from the name that keeps its letters to the older
// one, over an older copy there. Only a file of exactly that name moves: one that matches it but
// for letter case is another profile's.
void MoveCopyToOlderName(const char* profileName, const char* path) {
    if (g_Application == nullptr) return;
    const std::string own = ProgressCopyName(profileName, path);
    const std::string older = LegacyProgressCopyName(profileName, path);
    if (own.empty() || older.empty() || own == older) return;
    const std::string from = g_Application->PerUserDataPath(own.c_str());
    const size_t cut = from.find_last_of('/');
    if (cut == std::string::npos || from.compare(cut + 1, std::string::npos, own) != 0) return;
    const std::string to = g_Application->PerUserDataPath(older.c_str());
    if (to.empty() || std::rename(from.c_str(), to.c_str()) != 0) return;
    g_Application->Listings().NoteRemoved(from);
    g_Application->Listings().NoteCreated(to);
}

// Calls `act` with each game path that a profile keeps a copy of: the level paths the shipped
// book file lists (not a copy; none when it cannot be read), then the book file itself.
template <typename Act>
void ForEachCopiedPath(const char* bookFile, Act&& act) {
    if (g_Application != nullptr && g_Application->FileExists(bookFile)) {
        uint32_t size = 0;
        const std::vector<uint8_t> bytes = g_Application->LoadWholeFile(bookFile, &size);
        FileReader reader(bytes.data(), bytes.size());
        BookRecord record;
        ReadBookRecord(reader, &record);
        for (const std::string& path : record.paths) {
            if (IsSafeLevelPath(path)) act(path.c_str());
        }
    }
    act(bookFile);
}

}  // namespace

const char* BookFileName(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(std::size(kBookFiles)) ? kBookFiles[index] : nullptr;
}

bool IsSafeLevelPath(const std::string& path) {
    if (path.empty() || path[0] == '\\' || path[0] == '/') return false;
    if (path.find(':') != std::string::npos) return false;
    std::string_view rest(path);
    for (;;) {
        const size_t cut = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, cut);
        if (part == "..") return false;
        if (cut == std::string_view::npos) return !part.empty() && part != ".";
        rest.remove_prefix(cut + 1);
    }
}

bool ReadBookRecord(FileReader& reader, BookRecord* record) {
    *record = BookRecord();
    int32_t count = 0;
    if (!reader.ReadI32(count)) return false;
    // Each entry takes at least its 4-byte length, so the data bounds the loop.
    for (int32_t i = 0; i < count; ++i) {
        std::string path;
        if (!reader.ReadCountedString(path)) return false;
        record->paths.push_back(std::move(path));
    }
    int32_t requested = -1;
    int32_t current = -1;
    int32_t flag = 0;
    if (!reader.ReadI32(requested)) return false;
    record->requestedLevel = requested;
    if (!reader.ReadI32(current)) return false;
    record->currentLevel = current;
    if (!reader.ReadI32(flag)) return false;
    record->hasInventory = flag != 0 ? 1 : 0;
    return true;
}

int32_t GameWorld::LoadBook(const char* bookFile, const char* profileName) {
    if (UseCurrentPack()) profileName = nullptr;
    if (bookFile == nullptr) return kStatusFail;
    std::vector<uint8_t> bytes;
    if (!ReadBookBytes(bookFile, profileName, &bytes)) return kStatusFail;
    return LoadBookFrom(bytes.data(), bytes.size(), profileName);
}

int32_t GameWorld::LoadBookFrom(const uint8_t* data, size_t size, const char* profileName) {
    Clear();
    FileReader reader(data, size);
    BookRecord record;
    const bool whole = ReadBookRecord(reader, &record);

    // The level each entry made, -1 for an entry that made none: the stored indices name
    // entries, not levels.
    std::vector<int32_t> levelOfEntry;
    levelOfEntry.reserve(record.paths.size());
    for (const std::string& path : record.paths) {
        if (!IsSafeLevelPath(path)) {
            levelOfEntry.push_back(-1);
            continue;
        }
        auto level = std::make_unique<Level>(kUnnamedLevel);
        level->FilePath = path;
        level->Load(profileName);
        levels.push_back(std::move(level));
        levelOfEntry.push_back(static_cast<int32_t>(levels.size()) - 1);
    }
    const auto translate = [&levelOfEntry](int32_t entry) {
        return entry >= 0 && static_cast<size_t>(entry) < levelOfEntry.size() ? levelOfEntry[static_cast<size_t>(entry)]
                                                                              : -1;
    };
    requestedLevel = translate(record.requestedLevel);
    currentLevel = translate(record.currentLevel);
    if (whole && record.hasInventory != 0) {
        inventory = std::make_unique<Inventory>();
        inventory->Load(reader);
    }
    FinishBookLoad();
    bookInPlay = 1;
    return kStatusOk;
}

int32_t GameWorld::FinishBookLoad() {
    SortLevels();
    if (inventory != nullptr) inventory->Relink();
    for (const auto& level : levels) {
        level->SortObjectStates();
        level->SortEvents();
        level->SortTriggers();
        level->SortObjects();
        level->LinkObjectHierarchy();
    }
    return kStatusOk;
}

bool GameWorld::WriteBook(FILE* file) const {
    bool ok = WriteRecordU32(file, static_cast<uint32_t>(levels.size()));
    for (const auto& level : levels) ok = ok && WriteRecordString(file, level->FilePath);
    ok = ok && WriteRecordI32(file, requestedLevel) && WriteRecordI32(file, currentLevel) &&
         WriteRecordI32(file, inventory != nullptr ? 1 : 0);
    if (ok && inventory != nullptr) ok = inventory->Save(file) == kStatusOk;
    return ok;
}

int32_t GameWorld::SaveProgress(const char* bookFile, const char* profileName) {
    if (bookInPlay == 0) return kStatusFail;
    if (UseCurrentPack() || bookFile == nullptr || g_Application == nullptr) return kStatusFail;
    // A profile whose name gives no copy name has nowhere to keep its progress: written under
    // the shipped names in the per-user folder, it would replace the game's own files where the
    // game's data lies in that folder.
    const std::string copy = profileName != nullptr ? ProfileCopyName(profileName, bookFile) : std::string();
    if (profileName != nullptr && copy.empty()) return kStatusFail;
    bool ok = true;
    for (const auto& level : levels) ok = level->Save(profileName) == kStatusOk && ok;

    std::unique_ptr<AtomicFile> file;
    if (!copy.empty()) file = std::make_unique<AtomicFile>(g_Application->PerUserDataPath(copy.c_str()));
    if (file == nullptr || !file->IsOpen()) file = std::make_unique<AtomicFile>(g_Application->PerUserDataPath(bookFile));
    if (!file->IsOpen()) return kStatusFail;
    if (!WriteBook(file->Stream())) file->MarkFailed();
    ok = file->Commit() && ok;
    return ok ? kStatusOk : kStatusFail;
}

int32_t GameWorld::DeleteProgress(const char* bookFile, const char* profileName) {
    if (bookFile == nullptr || profileName == nullptr || g_Application == nullptr) return kStatusOk;
    ForEachCopiedPath(bookFile, [profileName](const char* path) { DeleteCopy(profileName, path); });
    return kStatusOk;
}

int32_t GameWorld::MoveProgressToOlderNames(const char* bookFile, const char* profileName) {
    if (bookFile == nullptr || profileName == nullptr || g_Application == nullptr) return kStatusOk;
    ForEachCopiedPath(bookFile, [profileName](const char* path) { MoveCopyToOlderName(profileName, path); });
    return kStatusOk;
}

int32_t GameWorld::AreAll3DLevelsDone() const {
    bool seen = false;
    for (const auto& level : levels) {
        if (level->Is3D == 0) continue;
        if (level->Done == 0) return 0;
        seen = true;
    }
    return seen ? 1 : 0;
}
