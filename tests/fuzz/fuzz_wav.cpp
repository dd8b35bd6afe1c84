// Loads arbitrary bytes as a WAV sample, then plays what loaded through a hand-advanced device.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "sound/sound_sample.h"

namespace {

// The scratch path is made once per process by the static initialiser: a fresh folder under
// TMPDIR, or /tmp when that is unset or empty, holding input.wav, which every input overwrites.
// The run aborts when the folder cannot be made.
const std::string& ScratchFile() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_wav_XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) std::abort();
        return templ + "/input.wav";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 65536 bytes are passed over.
    if (size > 1 << 16) return 0;
    const std::string& path = ScratchFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    // The file is closed before the load, so SoundSample, which is given only the path, sees every
    // byte.
    std::fclose(f);

    SoundSample sample(path.c_str(), 1.0f, 0.0f, 1);
    const audio::WaveFormat* format = sample.GetFormat();
    if (!format || !sample.GetData() || sample.GetDataSize() <= 0) return 0;

    audio::SetManualDevices(true);
    std::unique_ptr<audio::Device> device;
    if (audio::CreateDevice(&device) != audio::kOk) return 0;
    audio::BufferDescription description;
    description.bufferBytes = static_cast<uint32_t>(sample.GetDataSize());
    description.format = format;
    std::unique_ptr<audio::Buffer> buffer;
    if (device->CreateBuffer(description, &buffer) != audio::kOk) return 0;
    void* region = nullptr;
    uint32_t bytes = 0;
    if (buffer->Lock(0, description.bufferBytes, &region, &bytes, nullptr, nullptr, 0) == audio::kOk) {
        int32_t copied = 0;
        sample.CopyData(region, static_cast<int32_t>(bytes), &copied);
        buffer->Unlock(region, bytes, nullptr, 0);
    }
    // The pan comes from the size: size % 20001 lies in 0..20000, so the pan spans -10000..10000.
    // A size of 30000 gives 9999 - 10000 = -1.
    buffer->SetPan(static_cast<int32_t>(size % 20001) - 10000);
    // Odd sizes play looping.
    buffer->Play(size & 1 ? audio::kPlayLooping : 0);
    std::vector<uint8_t> out;
    device->Render(512, &out);
    return 0;
}
