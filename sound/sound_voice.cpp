/*
 * Implements a voice. The constructor copies a catalogued sample into a new static device buffer,
 * sets volume and pan, and starts playing. Every later control call goes straight to that buffer
 * and returns early when there is none. That happens when the sample, its data, its format or the
 * device is missing, or a buffer step fails. The sample is looked up by id through the
 * application's sound system on every volume and pan change, so its current volume factor and pan
 * weight apply.
 */
#include "sound/sound_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "sound/sound_sample.h"
#include "sound/sound_system.h"

float g_SoundPanFactor = 0.0f;

namespace {

// Ids of voices and streams: one counter for the whole run, never reused.
int32_t g_NextVoiceId = 0;

// Null when there is no sound system or the id is not in the catalogue.
const SoundSample* LookUpSample(int32_t sampleId) {
    SoundSystem* system = GetSoundSystem();
    return system ? system->GetSampleCatalog().GetSample(sampleId) : nullptr;
}

}  // namespace

// Maps volume through a logarithmic curve to hundredths of a decibel. Volume 1000 with factor 1: a
// = 255, b = 9 ln 256 ≈ 49.91, c = 49.91 / (8 ln 2) + 1 = 10, d = 10000 log10 10 - 10000 = 0.
// Volume 500: a = 127, c ≈ 8.875, d = -519. Volume 0: c = 1, d = -10000.
int32_t VolumeToAttenuation(int32_t volume, float factor) {
    const int32_t v = std::clamp(volume, 0, 1000);
    const int32_t a = static_cast<int32_t>(static_cast<float>(v * 255) * factor / 1000.0f);
    const float b = static_cast<float>(std::log(static_cast<float>(a + 1)) * 9.0);
    const float c = static_cast<float>(b / (std::log(2.0) * 8.0) + 1.0);
    const int32_t d = static_cast<int32_t>(std::log10(static_cast<double>(c)) * 10000.0) - 10000;
    return std::clamp(d, -10000, 0);
}

SoundVoice::SoundVoice(int32_t sampleIdValue, int32_t loopFlag, int32_t volume, SoundFinishCallback callback,
                       int32_t mode3D, const Vector3& startPosition, const Vector3& velocity,
                       float minDistance, float maxDistance)
    : loop(loopFlag), id(g_NextVoiceId++), sampleId(sampleIdValue), finishCallback(callback) {
    const SoundSample* sample = LookUpSample(sampleId);
    // Each return before the buffer is stored leaves the voice silent and without a buffer, though
    // it has already taken an id.
    if (!sample || sample->GetDataSize() <= 0) return;
    bufferSize = sample->GetDataSize();
    const audio::WaveFormat* format = sample->GetFormat();
    SoundSystem* system = GetSoundSystem();
    audio::Device* device = system ? system->GetDirectSound() : nullptr;
    if (!format || !device) return;
    audio::BufferDescription description;
    description.flags =
        audio::kCapsStatic | audio::kCapsCtrlFrequency | audio::kCapsCtrlPan | audio::kCapsCtrlVolume;
    description.bufferBytes = static_cast<uint32_t>(bufferSize);
    description.format = format;
    std::unique_ptr<audio::Buffer> created;
    if (device->CreateBuffer(description, &created) < 0) return;
    void* region = nullptr;
    uint32_t regionBytes = 0;
    // What gets filled is the region the device hands back, regionBytes long, not bufferSize.
    if (created->Lock(0, static_cast<uint32_t>(bufferSize), &region, &regionBytes, nullptr, nullptr, 0) < 0) {
        return;
    }
    int32_t copied = 0;
    sample->CopyData(region, static_cast<int32_t>(regionBytes), &copied);
    // 8-bit PCM is unsigned, so its silence is 0x80; wider samples are signed, with silence at 0.
    // Any tail the sample did not fill is set to it.
    const uint8_t silence = format->bitsPerSample == 8 ? 0x80 : 0x00;
    if (copied < static_cast<int32_t>(regionBytes)) {
        std::memset(static_cast<uint8_t*>(region) + copied, silence,
                    regionBytes - static_cast<uint32_t>(copied));
    }
    created->Unlock(region, regionBytes, nullptr, 0);
    // Stored only after a successful lock and fill, so the setters below find a buffer.
    buffer = std::move(created);

    SetVolume(volume);
    SetPosition(startPosition);
    // SetPosition has already done this. The velocity, distance and 3D calls that follow do
    // nothing.
    UpdatePan(0.0f);
    SetVelocity(velocity);
    SetMaxDistance(maxDistance);
    SetMinDistance(minDistance);
    SetMode3D(mode3D);
    Play();
}

SoundVoice::~SoundVoice() = default;

bool SoundVoice::IsDone() {
    return false;
}

int32_t SoundVoice::Play() {
    if (!buffer) return kStatusFail;
    paused = 0;
    // Play always starts from the beginning, unlike Resume, which continues where Pause stopped.
    Rewind();
    return buffer->Play(loop ? audio::kPlayLooping : 0);
}

int32_t SoundVoice::Stop() {
    if (!buffer) return kStatusFail;
    paused = 0;
    return buffer->Stop();
}

int32_t SoundVoice::Rewind() {
    if (!buffer) return kStatusFail;
    return buffer->SetCurrentPosition(0);
}

int32_t SoundVoice::Pause() {
    if (!buffer) return kStatusFail;
    if (paused) return kStatusOk;
    // The paused flag keeps Update from treating this stopped buffer as finished.
    paused = 1;
    return buffer->Stop();
}

int32_t SoundVoice::Resume() {
    if (!buffer) return kStatusFail;
    if (!paused) return kStatusOk;
    paused = 0;
    return buffer->Play(loop ? audio::kPlayLooping : 0);
}

int32_t SoundVoice::Finished() {
    return finishCallback ? finishCallback(this) : kStatusFail;
}

int32_t SoundVoice::Update() {
    if (!buffer) return kStatusFail;
    uint32_t status = 0;
    buffer->GetStatus(&status);
    // A lost buffer is restored, but the status read before the restore still decides this call.
    if (status & audio::kStatusBufferLost) buffer->Restore();
    if (status & audio::kStatusPlaying) return kStatusOk;
    // A buffer that stopped without being paused has finished; the status from Finished decides
    // whether the system removes the voice.
    if (paused) return kStatusOk;
    return Finished();
}

void SoundVoice::SetVolume(int32_t volume) {
    if (!buffer) return;
    const SoundSample* sample = LookUpSample(sampleId);
    const float factor = sample ? sample->GetVolumeFactor() : 1.0f;
    buffer->SetVolume(VolumeToAttenuation(volume, factor));
}

void SoundVoice::SetPosition(const Vector3& newPosition) {
    position = newPosition;
    UpdatePan(0.0f);
}

void SoundVoice::UpdatePan(float pan) {
    if (!buffer) return;
    float p = pan;
    // A pan of exactly 0 means derive it from the sample, so 0 cannot be forced this way. With pan
    // by position, width 800 gives half = 400. Then x = 600 with g_SoundPanFactor 0.5 gives (200 /
    // 400) * 0.5 = 0.25, and weight 0.8 gives 0.2, which is level 2000.
    if (p == 0.0f) {
        if (const SoundSample* sample = LookUpSample(sampleId)) {
            if (sample->IsPanByPosition()) {
                const int32_t width = g_Application ? g_Application->GetWidth() : 0;
                const float half = static_cast<float>(width) / 2.0f;
                const float x = half != 0.0f ? (position.x - half) / half * g_SoundPanFactor : 0.0f;
                p = std::fabs(sample->GetPanWeight()) * x;
            } else {
                p = sample->GetPanWeight();
            }
        }
    }
    // NaN would pass through clamp unchanged, so it is zeroed first.
    if (std::isnan(p)) p = 0.0f;
    p = std::clamp(p, -1.0f, 1.0f);
    const int32_t level = std::clamp(static_cast<int32_t>(10000.0f * p), -10000, 10000);
    buffer->SetPan(level);
}

int32_t SoundVoice::GetVolume() const {
    if (!buffer) return 0;
    int32_t db = 0;
    buffer->GetVolume(&db);
    // A linear scale: -10000 reads as 0 and 0 as 1000.
    return (db + 10000) * 1000 / 10000;
}

float SoundVoice::GetPan() const {
    if (!buffer) return 0.0f;
    int32_t pan = 0;
    buffer->GetPan(&pan);
    return static_cast<float>(pan) / 10000.0f;
}

int32_t SoundVoice::IsPlaying() const {
    if (!buffer) return 0;
    uint32_t status = 0;
    buffer->GetStatus(&status);
    return (status & audio::kStatusPlaying) ? 1 : 0;
}

void SoundVoice::SetVelocity(const Vector3&) {}
void SoundVoice::SetMinDistance(float) {}
void SoundVoice::SetMaxDistance(float) {}
void SoundVoice::SetMode3D(int32_t) {}
