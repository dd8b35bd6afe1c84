/*
 * Owns the audio device and two lists of SoundVoice objects: effects in voices, and Ogg or MP3
 * streams in music. Every request is routed to those lists. Initialize must succeed before any
 * Play call adds anything, because each Play checks the initialized flag and the matching enable
 * flag first. Update, called each frame, drops every voice whose own Update reports a negative
 * status, and every stream that reports one or is done; erasing a list entry destroys that object.
 * Volume setters and enable flags act on a whole list at once, and the sample catalogue supplies
 * the ids that the sample Play calls check.
 */
#include "sound/sound_system.h"

#include <algorithm>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "sound/music_stream.h"

namespace {

using VoiceList = std::vector<std::unique_ptr<SoundVoice>>;

// Linear search by id. Ids come from one counter, so the first match is the only one; null when
// absent.
SoundVoice* FindIn(const VoiceList& list, int32_t id) {
    for (const auto& v : list) {
        if (v->GetId() == id) return v.get();
    }
    return nullptr;
}

// Erases only the first entry with the id, which destroys that voice; an unknown id changes
// nothing.
void DeleteIn(VoiceList& list, int32_t id) {
    auto it = std::find_if(list.begin(), list.end(), [id](const auto& v) { return v->GetId() == id; });
    if (it != list.end()) list.erase(it);
}

// Each voice is stopped explicitly before the list releases it.
void StopAndDeleteAll(VoiceList& list) {
    for (auto& v : list) v->Stop();
    list.clear();
}

}  // namespace

// Null whenever g_Application is null.
SoundSystem* GetSoundSystem() {
    return g_Application ? g_Application->GetSoundSystem() : nullptr;
}

// Reserve only sets the starting capacity; neither list is limited to these counts.
SoundSystem::SoundSystem() {
    voices.reserve(1000);
    music.reserve(10);
}

SoundSystem::~SoundSystem() {
    Shutdown();
}

void SoundSystem::DeleteAll() {
    voices.clear();
    music.clear();
}

int32_t SoundSystem::Initialize(void* window, int32_t cooperativeLevel, int32_t channels,
                                int32_t samplesPerSecond, int32_t bitsPerSample) {
    // Cleared first so that any early return below leaves the system refusing every Play call;
    // only the final step sets it again.
    initialized = 0;
    // Existing voices and streams are dropped before the device is replaced.
    DeleteAll();
    device.reset();
    int32_t status = audio::CreateDevice(&device);
    if (status < 0) return status;
    status = device->SetCooperativeLevel(window, cooperativeLevel);
    if (status < 0) return status;
    audio::BufferDescription description;
    description.size = 36;
    description.flags = audio::kCapsPrimary;
    // The primary buffer exists only to receive the output format and is released once that
    // succeeds.
    std::unique_ptr<audio::Buffer> primary;
    status = device->CreateBuffer(description, &primary);
    if (status < 0) return status;
    audio::WaveFormat format;
    format.formatTag = audio::kFormatPcm;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSecond = static_cast<uint32_t>(samplesPerSecond);
    format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // For 16 bits and 2 channels, blockAlign = 16 / 8 * 2 = 4 bytes, and at 44100 samples per
    // second averageBytesPerSecond = 176400.
    format.blockAlign = static_cast<uint16_t>(bitsPerSample / 8 * channels);
    format.averageBytesPerSecond = static_cast<uint32_t>(samplesPerSecond) * format.blockAlign;
    format.extraSize = 0;
    status = primary->SetFormat(&format);
    if (status < 0) return status;
    primary.reset();
    initialized = 1;
    return kStatusOk;
}

void SoundSystem::Shutdown() {
    DeleteAll();
    catalog.Clear();
    device.reset();
}

int32_t SoundSystem::AddSample(const char* file, float volumeFactor, float panWeight, int32_t panByPosition) {
    return catalog.Add(file, volumeFactor, panWeight, panByPosition);
}

int32_t SoundSystem::PlaySample(int32_t sampleId, int32_t loop, int32_t volume,
                                SoundFinishCallback callback) {
    const int32_t state = g_Application ? g_Application->GetState() : -1;
    // Application states -1, 1 and 3 refuse plain samples, and -1 is also what a missing
    // application gives; PlaySample3D makes no such check.
    if (state == -1 || state == 1 || state == 3) return -1;
    if (!initialized || !soundEnabled) return -1;
    if (!catalog.GetSample(sampleId)) return -1;
    // -1 selects the current sound volume; any other value goes to the voice as given, and the
    // attenuation curve clamps it to 0..1000.
    if (volume == -1) volume = soundVolume;
    voices.push_back(std::make_unique<SoundVoice>(sampleId, loop, volume, callback, 1, Vector3(), Vector3(),
                                                  1.0f, 1000000000.0f));
    // The id is returned even when the voice's constructor could not make a device buffer.
    return voices.back()->GetId();
}

int32_t SoundSystem::PlaySample3D(int32_t sampleId, int32_t loop, int32_t volume, const Vector3& position,
                                  const Vector3& velocity, float minDistance, float maxDistance,
                                  SoundFinishCallback callback) {
    if (!initialized || !soundEnabled) return -1;
    if (!catalog.GetSample(sampleId)) return -1;
    if (volume == -1) volume = soundVolume;
    voices.push_back(std::make_unique<SoundVoice>(sampleId, loop, volume, callback, 0, position, velocity,
                                                  minDistance, maxDistance));
    return voices.back()->GetId();
}

int32_t SoundSystem::PlayMusicFile(const char* path, int32_t loop, int32_t volume,
                                   SoundFinishCallback callback) {
    if (!initialized || !musicEnabled) return -1;
    if (volume == -1) volume = musicVolume;
    // Only an exact ".mp3" or ".MP3" anywhere in the path picks the MP3 stream, so "song.Mp3" or a
    // null path goes to the Ogg stream.
    const bool isMp3 = path && (std::strstr(path, ".mp3") || std::strstr(path, ".MP3"));
    if (isMp3)
        music.push_back(std::make_unique<Mp3MusicStream>(path, loop, volume, callback));
    else
        music.push_back(std::make_unique<OggMusicStream>(path, loop, volume, callback));
    return music.back()->GetId();
}

SoundVoice* SoundSystem::FindVoice(int32_t id) const {
    return FindIn(voices, id);
}
SoundVoice* SoundSystem::FindMusic(int32_t id) const {
    return FindIn(music, id);
}
void SoundSystem::DeleteVoice(int32_t id) {
    DeleteIn(voices, id);
}
void SoundSystem::DeleteMusic(int32_t id) {
    DeleteIn(music, id);
}

void SoundSystem::StopAllSounds() {
    StopAndDeleteAll(voices);
}
void SoundSystem::StopAllMusic() {
    StopAndDeleteAll(music);
}

void SoundSystem::StopLoopingSounds() {
    // Erase returns the following element, so the iterator advances only when nothing was removed.
    for (auto it = voices.begin(); it != voices.end();) {
        if ((*it)->IsLooping()) {
            (*it)->Stop();
            it = voices.erase(it);
        } else {
            ++it;
        }
    }
}

void SoundSystem::PauseAllSounds() {
    for (auto& v : voices) v->Pause();
}
void SoundSystem::ResumeAllSounds() {
    for (auto& v : voices) v->Resume();
}
void SoundSystem::RewindAllSounds() {
    for (auto& v : voices) v->Rewind();
}
void SoundSystem::PauseAllMusic() {
    for (auto& v : music) v->Pause();
}
void SoundSystem::ResumeAllMusic() {
    for (auto& v : music) v->Resume();
}
void SoundSystem::RewindAllMusic() {
    for (auto& v : music) v->Rewind();
}

void SoundSystem::Update() {
    if (!initialized) return;
    if (soundEnabled) {
        // The index advances only when the voice stays, since erasing shifts the next voice into
        // slot i. While sound is disabled voices are not updated, but EnableSound(0) has already
        // removed them.
        for (size_t i = 0; i < voices.size();) {
            if (voices[i]->Update() < 0)
                voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
    if (musicEnabled) {
        for (size_t i = 0; i < music.size();) {
            // A stream is removed on a negative Update status or when IsDone says it has finished.
            if (music[i]->Update() < 0 || music[i]->IsDone())
                music.erase(music.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
}

void SoundSystem::SetSoundVolume(int32_t volume) {
    // Clamped first, so 1500 becomes 1000 and -5 becomes 0; an unchanged value skips the loop. The
    // new volume replaces whatever volume each voice was started with.
    volume = std::clamp(volume, 0, 1000);
    if (volume == soundVolume) return;
    soundVolume = volume;
    for (auto& v : voices) v->SetVolume(volume);
}

void SoundSystem::SetMusicVolume(int32_t volume) {
    volume = std::clamp(volume, 0, 1000);
    if (volume == musicVolume) return;
    musicVolume = volume;
    for (auto& v : music) v->SetVolume(volume);
}

void SoundSystem::EnableSound(int32_t flag) {
    // The flag is compared exactly, so 2 after 1 counts as a change; only 0 stops and removes the
    // voices.
    if (flag == soundEnabled) return;
    soundEnabled = flag;
    if (flag == 0) StopAllSounds();
}

void SoundSystem::EnableMusic(int32_t flag) {
    if (flag == musicEnabled) return;
    musicEnabled = flag;
    if (flag == 0) StopAllMusic();
}

void SoundSystem::SetListenerPosition(float, float, float) {}
void SoundSystem::SetListenerVelocity(float, float, float) {}
int32_t SoundSystem::SetListenerOrientation(float, float, float, float, float, float) {
    return kStatusFail;
}
void SoundSystem::SetDistanceFactor(float) {}
void SoundSystem::SetDopplerFactor(float) {}
void SoundSystem::SetRolloffFactor(float) {}
// Fails without writing to front or top.
int32_t SoundSystem::GetListenerOrientation(Vector3*, Vector3*) const {
    return kStatusFail;
}
