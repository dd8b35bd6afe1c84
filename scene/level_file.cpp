// The ".lvl" level file: the level's fields, its events, triggers, objects, find lists, views,
// the mini-game records in the order of the level's mini-games, and a second pass over the
// objects. Saved as a profile's copy in the per-user folder, read from the copy or the shipped
// file.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/atomic_file.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "leveldata/record_io.h"
#include "leveldata/scene_object.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "scene/level.h"
#include "scene/level_minigame.h"
#include "scene/level_screen.h"
#include "scene/level_services.h"
#include "scene/progress_copy_name.h"

namespace {

// The status a loaded level takes from the stored code.
int32_t StatusFromCode(int32_t code, bool fromCopy, int32_t* firstVisit) {
    switch (code) {
        case 1:
        case 2:
        case 3:
            return 0;
        case 5:
            return 4;
        case 6:
        case 7:
            if (!fromCopy) return 4;
            *firstVisit = 0;
            return code;
        default:
            return code;
    }
}

template <typename T>
bool WriteList(FILE* file, const std::vector<std::unique_ptr<T>>& list) {
    if (!WriteRecordU32(file, static_cast<uint32_t>(list.size()))) return false;
    for (const auto& entry : list) {
        if (entry->Save(file) != kStatusOk) return false;
    }
    return true;
}

// Reads `count` records of T through `load`; a record that does not fit ends the list and is
// dropped. False when one did not fit.
template <typename T, typename Load>
bool ReadList(FileReader& reader, std::vector<std::unique_ptr<T>>& list, Load load) {
    int32_t count = 0;
    if (!reader.ReadI32(count)) return false;
    return ReadRecords(count, [&] {
        auto entry = std::make_unique<T>();
        if (!load(*entry)) return false;
        list.push_back(std::move(entry));
        return true;
    });
}

// Where the reader stands in the block it reads.
size_t Offset(size_t size, const FileReader& reader) {
    return size - static_cast<size_t>(reader.Remaining());
}

// Reads a mini-game record that no mini-game of the level takes, with a mini-game made for its
// title by the level's mini-game factory, and drops it. False when the title cannot be read, is
// not a row of the factory's table (the test mini-game made for any other title would read
// whatever follows as a record), no mini-game can be made for it, or the record runs past the
// end.
bool SkipMinigameRecord(const uint8_t* data, size_t size, FileReader& reader) {
    FileReader peek(data + Offset(size, reader), static_cast<size_t>(reader.Remaining()));
    std::string title;
    if (!peek.ReadCountedString(title) || g_LevelServices == nullptr) return false;
    if (g_LevelServices->IsMinigameTitle(title.c_str()) == 0) return false;
    const std::unique_ptr<LevelMinigame> throwaway = g_LevelServices->CreateMinigame(title.c_str());
    return throwaway != nullptr && throwaway->Load(reader) == kStatusOk && reader.Ok();
}

}  // namespace

bool Level::SaveTo(FILE* file) {
    RecordWriter write(file);
    const int32_t code = FirstVisit == 0 && Running == 0 ? kLevelOpen3D : Status;
    bool ok = write(Name, SceneFile, SecondSceneFile, SpareText, code, Fade, Transition, Running, Busy, Done, YawMin,
                    YawMax, PitchMin, PitchMax, CameraDistance, CameraCentre);
    ok = ok && WriteList(file, Events) && WriteList(file, Triggers) && write(Is3D) && WriteList(file, Objects) &&
         WriteList(file, TargetObjects) && write(CurrentScreen);
    ok = ok && WriteRecordU32(file, static_cast<uint32_t>(Screens.size()));
    for (const auto& screen : Screens) ok = ok && write(screen->Picture, screen->Yaw, screen->Pitch);
    ok = ok && WriteList(file, Minigames);
    ok = ok && WriteRecordU32(file, static_cast<uint32_t>(Objects.size()));
    for (const auto& object : Objects) ok = ok && object->SaveScreenIndices(file) == kStatusOk;
    return ok;
}

int32_t Level::LoadFrom(const uint8_t* data, size_t size, bool fromCopy) {
    Clear();
    FileReader reader(data, size);
    RecordReader read(reader);

    int32_t code = 0;
    bool ok = read(Name, SceneFile, SecondSceneFile, SpareText, code);
    if (ok) Status = StatusFromCode(code, fromCopy, &FirstVisit);
    ok = ok && read(Fade, Transition, Running, Busy, Done);
    if (!fromCopy) Running = 0;
    if (Running == 0 && Status == kLevelOpen3D) Status = kLevelIdle3D;
    ok = ok && read(YawMin, YawMax, PitchMin, PitchMax, CameraDistance, CameraCentre);
    ok = ok && ReadList(reader, Events, [&](Trigger& t) { return t.Load(reader) == kStatusOk; });
    ok = ok && ReadList(reader, Triggers, [&](Trigger& t) { return t.Load(reader) == kStatusOk; });
    ok = ok && read(Is3D);
    ok = ok && ReadList(reader, Objects, [&](SceneObject& o) { return o.Load(reader) == kStatusOk; });
    ok = ok && ReadList(reader, TargetObjects, [&](TargetObject& l) { return l.Load(reader) == kStatusOk; });
    ok = ok && read(CurrentScreen);
    ok = ok && ReadList(reader, Screens, [&](LevelScreen& s) { return read(s.Picture, s.Yaw, s.Pitch); });

    SortTriggers();
    SortEvents();
    SortObjects();
    SortFindLists();
    LayoutFindListPanels();
    LinkObjectHierarchy();
    CreateMinigames();

    // The records belong to the mini-games by position: the i-th record is read by the i-th
    // mini-game, whatever title it carries. A record carries no length, so one past the level's
    // mini-games is read by a throwaway mini-game of its own title (it reads its own fields) and
    // dropped; the records after it and the second pass stay in reach. When the count names
    // records that are not there (a title that cannot be read or is no row of the factory's
    // table, a record running past the end), the second pass is read right after the records
    // the level took.
    int32_t records = 0;
    ok = ok && reader.ReadI32(records);
    const int32_t taken = std::min(records, static_cast<int32_t>(Minigames.size()));
    for (int32_t i = 0; ok && i < taken; ++i) {
        ok = Minigames[static_cast<size_t>(i)]->Load(reader) == kStatusOk;
    }
    if (ok && records > taken) {
        const size_t surplusStart = Offset(size, reader);
        bool surplus = true;
        for (int32_t i = taken; surplus && i < records; ++i) surplus = SkipMinigameRecord(data, size, reader);
        if (!surplus) reader = FileReader(data + surplusStart, size - surplusStart);
    }

    int32_t passes = 0;
    ok = ok && reader.ReadI32(passes);
    for (int32_t i = 0; ok && i < passes && static_cast<size_t>(i) < Objects.size(); ++i) {
        ok = Objects[static_cast<size_t>(i)]->LoadScreenIndices(reader) == kStatusOk;
    }
    UpdateStatusForKind();
    return kStatusOk;
}

namespace {
// The level file's path, named by the level (a level without a name takes the unnamed one).
void EnsureFilePath(std::string* filePath, std::string* name) {
    if (!filePath->empty()) return;
    if (name->empty()) *name = kUnnamedLevel;
    *filePath = "data\\" + *name + ".lvl";
}
}  // namespace

int32_t Level::Save(const char* profileName) {
    EnsureFilePath(&FilePath, &Name);
    if (g_Application == nullptr) return kStatusFail;
    std::string target;
    if (profileName != nullptr) {
        // Without a copy name the progress has nowhere to go: the shipped name in the per-user
        // folder is no place for it, where the game's own data may lie.
        const std::string copy = ProfileCopyName(profileName, FilePath.c_str());
        if (copy.empty()) return kStatusFail;
        target = g_Application->PerUserDataPath(copy.c_str());
    }
    auto file = std::make_unique<AtomicFile>(target);
    if (!file->IsOpen()) file = std::make_unique<AtomicFile>(g_Application->PerUserDataPath(FilePath.c_str()));
    if (!file->IsOpen()) return kStatusFail;
    if (!SaveTo(file->Stream())) file->MarkFailed();
    return file->Commit() ? kStatusOk : kStatusFail;
}

int32_t Level::Load(const char* profileName) {
    EnsureFilePath(&FilePath, &Name);
    if (g_Application == nullptr) return kStatusFail;
    std::string name = FindProgressCopy(profileName, FilePath.c_str());
    const bool fromCopy = !name.empty();
    if (name.empty()) {
        if (!g_Application->FileExists(FilePath.c_str())) return kStatusFail;
        name = FilePath;
    }
    uint32_t size = 0;
    const std::vector<uint8_t> bytes = g_Application->LoadWholeFile(name.c_str(), &size);
    return LoadFrom(bytes.data(), bytes.size(), fromCopy);
}
