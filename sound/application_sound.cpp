// The sound members of the Application: the sound system and the sound catalogue.

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/random.h"
#include "core/vector3.h"
#include "render/camera.h"
#include "sound/sound_catalogue.h"
#include "sound/sound_ids.h"
#include "sound/sound_system.h"

namespace {

// The variant chosen for a key: one with that key, else (any key, or not strict) any variant.
const SoundVariant* ChooseVariant(const SoundEntry& entry, int32_t key, int32_t strict) {
    // A key of 0 or more asks the entry for a matching variant. If there is no match, a random
    // variant is chosen when no key was given or matching is not strict.
    int32_t v = key >= 0 ? entry.PickVariant(key) : -1;
    if (v < 0 && (key < 0 || strict == 0)) v = RandomInt(static_cast<int32_t>(entry.variants.size()));
    // A strict key with no matching variant yields null, and the callers then return -1 or 0
    // without playing.
    if (v < 0) return nullptr;
    return entry.variants[static_cast<size_t>(v)].get();
}

}  // namespace

void Application::CreateSoundSystem() {
    soundSystem = std::make_unique<SoundSystem>();
    // The camera is given the new system as its sound listener only if the camera already exists.
    if (camera != nullptr) camera->SetSoundListener(soundSystem.get());
}

int32_t Application::FindSound(const char* name) const {
    // The binary search relies on soundEntries being sorted by name, as InsertSoundEntry and
    // SortSoundEntries arrange.
    if (!name || !*name || soundEntries.empty()) return -1;
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(soundEntries.size()) - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const int c = std::strcmp(soundEntries[static_cast<size_t>(mid)]->GetName().c_str(), name);
        if (c == 0) return mid;
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // A missing name returns size(), not -1; GetSoundEntry rejects that index, so callers still
    // get no entry. -1 comes only from an empty name or an empty catalogue.
    return static_cast<int32_t>(soundEntries.size());
}

void Application::InsertSoundEntry(SoundEntryPtr entry) {
    if (!entry) return;
    // Unnamed entries, and the very first entry, are appended without searching.
    if (!entry->HasName() || soundEntries.empty()) {
        soundEntries.push_back(std::move(entry));
        return;
    }
    // The first place whose name is not below the new one: an equal name goes before it.
    size_t low = 0, high = soundEntries.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (std::strcmp(soundEntries[mid]->GetName().c_str(), entry->GetName().c_str()) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    // Inserting shifts every later entry up by one, so indices found before an insert no longer
    // point at the same sounds.
    soundEntries.insert(soundEntries.begin() + static_cast<std::ptrdiff_t>(low), std::move(entry));
}

void Application::SortSoundEntries() {
    const size_t n = soundEntries.size();
    // Bubble sort that stops after a pass with no swaps.
    for (size_t pass = 0; pass + 1 < n; ++pass) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < n - pass; ++i) {
            SoundEntryPtr& a = soundEntries[i];
            SoundEntryPtr& b = soundEntries[i + 1];
            // A pair where either entry lacks a name is never swapped, so an unnamed entry keeps
            // its place and named entries do not move across it.
            if (!a->HasName() || !b->HasName()) continue;
            if (std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0) {
                std::swap(a, b);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

SoundEntry* Application::GetSoundEntry(int32_t soundId) const {
    if (soundId < 0 || soundId >= static_cast<int32_t>(soundEntries.size())) return nullptr;
    return soundEntries[static_cast<size_t>(soundId)].get();
}

int32_t Application::GetSoundSampleId(int32_t soundId, int32_t key, int32_t strict) {
    const SoundEntry* entry = GetSoundEntry(soundId);
    if (!entry) return -1;
    const SoundVariant* variant = ChooseVariant(*entry, key, strict);
    return variant ? variant->sampleId : -1;
}

float Application::GetSoundLength(int32_t soundId) {
    const SoundEntry* entry = GetSoundEntry(soundId);
    if (!entry || entry->variants.empty()) return 0.0f;
    // The length comes from a randomly chosen variant, ignoring keys, so it may belong to a
    // different variant than the one a PlaySound call picks. A missing variant or sample gives 0.
    const int32_t v = RandomInt(static_cast<int32_t>(entry->variants.size()));
    const SoundVariant* variant = entry->variants[static_cast<size_t>(v)].get();
    const SoundSample* sample =
        variant ? GetSoundSystem()->GetSampleCatalog().GetSample(variant->sampleId) : nullptr;
    return sample ? static_cast<float>(sample->GetLength()) : 0.0f;
}

int32_t Application::PlaySound(int32_t soundId, const Vector3& position, int32_t loop, int32_t key,
                               int32_t strict) {
    SoundSystem* system = GetSoundSystem();
    // With a sound volume below 1, nothing plays and -1 is returned.
    if (system->GetSoundVolume() < 1) return -1;
    const SoundEntry* entry = GetSoundEntry(soundId);
    if (!entry) return -1;
    const SoundVariant* variant = ChooseVariant(*entry, key, strict);
    if (!variant) return -1;
    // A negative loop argument uses the variant's own loop setting.
    const int32_t playLoop = loop >= 0 ? loop : variant->loop;
    const int32_t id = system->PlaySample(variant->sampleId, playLoop, -1, nullptr);
    // The position is applied only if the voice id is found, so a failed play still returns its id
    // unchanged.
    if (SoundVoice* voice = system->FindVoice(id)) voice->SetPosition(position);
    return id;
}

int32_t Application::PlayMusic(int32_t soundId, const Vector3& position, int32_t loop, int32_t key,
                               int32_t strict) {
    SoundSystem* system = GetSoundSystem();
    // Music is gated by the music volume and streamed from the variant's path; music variants get
    // no sample id when the catalogue loads.
    if (system->GetMusicVolume() < 1) return -1;
    const SoundEntry* entry = GetSoundEntry(soundId);
    if (!entry) return -1;
    const SoundVariant* variant = ChooseVariant(*entry, key, strict);
    if (!variant) return -1;
    const int32_t playLoop = loop >= 0 ? loop : variant->loop;
    const int32_t id =
        system->PlayMusicFile(variant->hasPath ? variant->path.c_str() : nullptr, playLoop, -1, nullptr);
    if (SoundVoice* stream = system->FindMusic(id)) stream->SetPosition(position);
    return id;
}

void Application::LoadSoundCatalogue() {
    SoundSystem* system = GetSoundSystem();
    // Every sound and the sample catalogue are cleared before rebuilding, since playing voices and
    // old variants would otherwise refer to cleared samples.
    system->StopAmbientSounds();
    system->StopAllSounds();
    system->StopAllMusic();
    system->GetSampleCatalog().Clear();
    soundEntries.clear();
    soundEntries.reserve(100);

    std::string text;
    if (FILE* file = OpenDiskFile("sound\\sounds.csv", "rb", 0)) {
        const uint64_t size = BytesLeft(file);
        if (size > 0) {
            FileReader reader(file, size);
            text.resize(static_cast<size_t>(size));
            // A failed read empties the text, so the catalogue ends up with no entries.
            if (!reader.ReadBytes(text.data(), text.size())) text.clear();
        }
        CloseFile(file);
    }

    for (const SoundCsvRow& row : ParseSoundCsv(text)) {
        if (row.size() < 2 || row[0].empty()) continue;  // a row without a name cannot be found again
        const std::string& name = row[0];
        // FindSound returns size() when the name is absent, which GetSoundEntry turns into null,
        // so a new entry is created in sorted position. Repeated names add variants to the same
        // entry.
        const int32_t found = FindSound(name.c_str());
        SoundEntry* entry = GetSoundEntry(found);
        if (!entry || entry->GetName() != name) {
            SoundEntryPtr created(new SoundEntry(name));
            entry = created.get();
            InsertSoundEntry(std::move(created));
        }
        auto variant = std::make_unique<SoundVariant>();
        auto field = [&row](size_t i) -> const std::string* {
            return i < row.size() && !row[i].empty() ? &row[i] : nullptr;
        };
        // Columns 1-6 are optional: an empty or missing field leaves the variant's default value.
        if (const std::string* f = field(1)) {
            variant->path = "sound\\" + *f;
            variant->hasPath = true;
        }
        if (const std::string* f = field(2)) variant->loop = std::atoi(f->c_str());
        if (const std::string* f = field(3)) variant->panByPosition = std::atoi(f->c_str());
        if (const std::string* f = field(4))
            variant->volumeFactor = static_cast<float>(std::atof(f->c_str()));
        if (const std::string* f = field(5)) variant->panWeight = static_cast<float>(std::atof(f->c_str()));
        if (const std::string* f = field(6)) variant->key = std::atoi(f->c_str());
        if (!IsMusicSoundName(name)) {
            const char* path = variant->hasPath ? variant->path.c_str() : nullptr;
            SampleCatalog& catalog = system->GetSampleCatalog();
            const int32_t existing = catalog.FindSampleId(path);
            const SoundSample* sample = catalog.GetSample(existing);
            // A sample with the same path is reused only if its volume factor, pan weight and
            // pan-by-position all match this row; otherwise a separate sample is added.
            if (sample && sample->GetVolumeFactor() == variant->volumeFactor &&
                sample->GetPanWeight() == variant->panWeight &&
                sample->IsPanByPosition() == variant->panByPosition) {
                variant->sampleId = existing;
            } else {
                variant->sampleId = system->AddSample(path, variant->volumeFactor, variant->panWeight,
                                                      variant->panByPosition);
            }
        }
        entry->variants.push_back(std::move(variant));
    }
    // Ids are resolved only after all rows are in, because each insert shifts the indices of later
    // entries.
    ResolveSoundIds();
}
