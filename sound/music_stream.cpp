/*
 * Plays long music without loading it whole. OggMusicStream decodes Ogg data into a looping device
 * buffer. Each Update reads the play cursor, adds the bytes played since the last call, and
 * decodes fresh data into the stretch between the last write position and the cursor. Play or
 * Rewind must reset the written, played and lastCursor counters together so they stay in step with
 * the buffer. Mp3MusicStream reuses only the decoder-less base and its counters. Its own player
 * does the work, and Update polls that player's position in seconds.
 */
#include "sound/music_stream.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/application.h"
#include "core/logger.h"
#include "core/status.h"
#include "sound/sound_system.h"

namespace {

constexpr float kNoDistance = 1.0f;
constexpr float kFarDistance = 1000000000.0f;
// Longest game path the MP3 player takes, with its terminator (the platform's path limit).
constexpr size_t kMaxMp3Path = 260;

// Returns null when there is no sound system; both constructors depend on this, and the Ogg one
// then returns with no decoder.
audio::Device* SoundDevice() {
    SoundSystem* system = GetSoundSystem();
    return system ? system->GetDirectSound() : nullptr;
}

}  // namespace

// ---- OggMusicStream -------------------------------------------------------------------------

OggMusicStream::OggMusicStream(int32_t loopFlag, int32_t volume, SoundFinishCallback callback)
    : SoundVoice(-1, loopFlag, volume, callback, 1, Vector3(), Vector3(), kNoDistance, kFarDistance) {}

// Each failure returns early and leaves decoder or buffer null. IsDone is true when the decoder is
// null, and Update, Play, Pause and Resume fail when either one is null.
OggMusicStream::OggMusicStream(const char* path, int32_t loopFlag, int32_t volume,
                               SoundFinishCallback callback)
    : OggMusicStream(loopFlag, volume, callback) {
    audio::Device* device = SoundDevice();
    if (!path || !device) return;
    decoder = std::make_unique<OggDecoder>();
    if (decoder->Open(path) < 0) {
        decoder.reset();
        return;
    }
    bufferSize = static_cast<int32_t>(kMusicBufferBytes);
    const audio::WaveFormat format = decoder->GetFormat();
    audio::BufferDescription description;
    description.flags = audio::kCapsGetCurrentPosition2 | audio::kCapsCtrlVolume | audio::kCapsCtrlPan |
                        audio::kCapsCtrlFrequency;
    description.bufferBytes = kMusicBufferBytes;
    description.format = &format;
    if (device->CreateBuffer(description, &buffer) < 0) {
        buffer.reset();
        return;
    }
    // The first pass of the buffer plays silence: nothing is decoded into it before it starts.
    void* region = nullptr;
    uint32_t regionBytes = 0;
    // Locks the whole buffer as one region; if the lock fails, the buffer starts with whatever it
    // was created with.
    if (buffer->Lock(0, kMusicBufferBytes, &region, &regionBytes, nullptr, nullptr, 0) >= 0) {
        std::memset(region, 0, regionBytes);
        buffer->Unlock(region, regionBytes, nullptr, 0);
    }
    // Play resets the counters and rewinds the decoder before looping play starts, so the first
    // Update begins writing at offset 0.
    Play();
    SoundVoice::SetVolume(volume);
}

OggMusicStream::~OggMusicStream() {
    decoder.reset();
    buffer.reset();
}

bool OggMusicStream::IsDone() {
    return decoder == nullptr;
}

int32_t OggMusicStream::Play() {
    if (!buffer) return kStatusFail;
    paused = 0;
    Rewind();
    return buffer->Play(audio::kPlayLooping);
}

int32_t OggMusicStream::Rewind() {
    written = 0;
    played = 0;
    lastCursor = 0;
    if (decoder) decoder->Rewind();
    return SoundVoice::Rewind();
}

int32_t OggMusicStream::Pause() {
    if (!buffer) return kStatusFail;
    if (paused) return kStatusOk;
    paused = 1;
    return buffer->Stop();
}

int32_t OggMusicStream::Resume() {
    if (!buffer) return kStatusFail;
    if (!paused) return kStatusOk;
    paused = 0;
    // After an Update's refill, written modulo the buffer size equals the cursor that Update saw,
    // so play restarts from the last polled point.
    buffer->SetCurrentPosition(written % kMusicBufferBytes);
    return buffer->Play(audio::kPlayLooping);
}

int32_t OggMusicStream::Update() {
    if (!decoder || !buffer) return kStatusFail;
    uint32_t status = 0;
    // A lost buffer is restored before its status is used, so a stream that has stopped for that
    // reason is then treated as finished below.
    buffer->GetStatus(&status);
    if (status & audio::kStatusBufferLost) buffer->Restore();
    if (!(status & audio::kStatusPlaying)) {
        // A paused buffer is stopped on purpose and stays alive; any other stopped buffer ends the
        // stream.
        if (paused) return kStatusOk;
        return Finished();
    }
    uint32_t cursor = 0;
    buffer->GetCurrentPosition(&cursor, nullptr);
    uint32_t advance = 0;
    // Handles wrap-around. With lastCursor 500000 and cursor 10000, advance is 524288 - 500000 +
    // 10000 = 34288. An unchanged cursor counts as no movement.
    if (cursor > lastCursor)
        advance = cursor - lastCursor;
    else if (cursor < lastCursor)
        advance = kMusicBufferBytes - lastCursor + cursor;
    played += advance;
    lastCursor = cursor;

    const uint32_t w = written % kMusicBufferBytes;
    // Bytes from the write position forward to the cursor, wrapping. With w 100 and cursor 50, n
    // is 524288 - 100 + 50 = 524238; when w equals cursor nothing is written.
    const uint32_t n = w <= cursor ? cursor - w : kMusicBufferBytes - w + cursor;
    if (n > 0) Refill(w, n);

    const uint32_t pcmSize = decoder ? static_cast<uint32_t>(decoder->GetPcmSize()) : 0;
    // Until the writes have reached the track's PCM size, the played count cannot run ahead of
    // what has been written.
    if (written < pcmSize) played = std::min(played, written);
    if (!loop) {
        const uint32_t twoSeconds = decoder ? 2 * decoder->GetFormat().averageBytesPerSecond : 0;
        // A stream that does not loop stops two seconds of bytes after the track's end. At 176400
        // bytes per second, that is 352800 extra bytes, which lets the last data in the buffer
        // drain.
        if (played >= pcmSize + twoSeconds) {
            SoundVoice::Stop();
            return Finished();
        }
    } else if (played >= pcmSize) {
        // A looping stream keeps played within one track length, so GetPosition wraps back to the
        // start.
        played -= pcmSize;
    }
    return kStatusOk;
}

int32_t OggMusicStream::Refill(uint32_t offset, uint32_t length) {
    if (!decoder || !buffer) return kStatusFail;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    // The lock can split at the buffer's end into a second region. A failed lock writes nothing
    // and leaves written unchanged.
    if (buffer->Lock(offset, length, &first, &firstBytes, &second, &secondBytes, 0) < 0) return kStatusFail;
    uint32_t delivered = static_cast<uint32_t>(
        decoder->Read(static_cast<uint8_t*>(first), static_cast<int32_t>(firstBytes), loop));
    if (second && secondBytes > 0) {
        delivered += static_cast<uint32_t>(
            decoder->Read(static_cast<uint8_t*>(second), static_cast<int32_t>(secondBytes), loop));
    }
    buffer->Unlock(first, firstBytes, second, secondBytes);
    // Read pads with zeros past the end of the data, so written grows by the full locked size even
    // after a non-looping track runs out.
    written += delivered;
    return kStatusOk;
}

float OggMusicStream::GetLength() {
    if (!decoder) return 0.0f;
    const uint32_t rate = decoder->GetFormat().averageBytesPerSecond;
    // Seconds are PCM bytes divided by bytes per second; a zero rate gives 0 rather than a
    // division by zero.
    return rate ? static_cast<float>(decoder->GetPcmSize()) / static_cast<float>(rate) : 0.0f;
}

float OggMusicStream::GetPosition() {
    if (!decoder) return 0.0f;
    const uint32_t rate = decoder->GetFormat().averageBytesPerSecond;
    return rate ? static_cast<float>(played) / static_cast<float>(rate) : 0.0f;
}

// ---- Mp3MusicStream -------------------------------------------------------------------------

Mp3MusicStream::Mp3MusicStream(const char* path, int32_t loopFlag, int32_t volume,
                               SoundFinishCallback callback)
    : OggMusicStream(loopFlag, volume, callback) {
    if (!path) return;
    // The delegated base constructor creates no decoder or buffer, so this stream relies only on
    // the player.
    if (mp3::CreatePlayer(SoundDevice(), &player) < 0 || !player) {
        if (player) player->Stop();
        player.reset();
        return;
    }
    // Paths of kMaxMp3Path characters or more, or a missing application, give an empty path to the
    // player.
    const std::string resolved = std::strlen(path) < kMaxMp3Path && g_Application
                                     ? g_Application->ResolveFilePath(path)
                                     : std::string();
    duration = 0.0f;
    position = 0.0f;
    double length = 0.0;
    // Each failure here leaves duration at 0, which makes every later Update return failure.
    if (player->RenderFile(resolved) < 0) return;
    if (player->GetDuration(&length) < 0) return;
    if (player->PutCurrentPosition(0.0) < 0) return;
    // Calls this class's SetVolume, which sends an attenuation to the player rather than to a
    // device buffer.
    SetVolume(volume);
    duration = static_cast<float>(length);
    if (g_Logger) {
        g_Logger->Write("MP3 Length:");
        g_Logger->WriteFloatLine(duration);
    }
    position = 0.0f;
    Play();
}

Mp3MusicStream::~Mp3MusicStream() {
    if (player) player->Stop();
    player.reset();
}

bool Mp3MusicStream::IsDone() {
    // Never reports done; the end of a non-looping track is reported only by Update through
    // Finished.
    return false;
}

int32_t Mp3MusicStream::Play() {
    if (!player) return kStatusFail;
    Rewind();
    player->Run();
    return kStatusOk;
}

int32_t Mp3MusicStream::Stop() {
    if (!player) return kStatusFail;
    player->Stop();
    return kStatusOk;
}

int32_t Mp3MusicStream::Pause() {
    if (!player) return kStatusFail;
    player->Pause();
    return kStatusOk;
}

int32_t Mp3MusicStream::Resume() {
    if (!player) return kStatusFail;
    player->Run();
    return kStatusOk;
}

int32_t Mp3MusicStream::Rewind() {
    position = 0.0f;
    if (player) player->PutCurrentPosition(0.0);
    // Also resets the base counters; with no decoder, the base Rewind skips the decoder step.
    return OggMusicStream::Rewind();
}

int32_t Mp3MusicStream::Update() {
    if (!player) return kStatusFail;
    double now = 0.0;
    // If the position query fails, the last known position is kept.
    if (player->GetCurrentPosition(&now) >= 0) position = static_cast<float>(now);
    if (duration <= 0.0f || position < 0.0f) return kStatusFail;
    if (position >= duration) {
        if (!loop) {
            Stop();
            return Finished();
        }
        // Wraps an overshoot. With duration 180 and position 181.5, position becomes 1.5 and the
        // player is moved there.
        position = std::fmod(position, duration);
        // Catches results that are not comparable, such as NaN, and restarts from 0.
        if (!(position >= 0.0f)) position = 0.0f;
        player->PutCurrentPosition(position);
    }
    return kStatusOk;
}

void Mp3MusicStream::SetVolume(int32_t volume) {
    if (!player) return;
    player->PutVolume(VolumeToAttenuation(volume, 1.0f));
}

float Mp3MusicStream::GetLength() {
    return duration;
}
float Mp3MusicStream::GetPosition() {
    return position;
}
