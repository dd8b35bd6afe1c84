// Mixing 32 voices and one Ogg Vorbis music stream for 60 s of audio, with the sound update
// (and so the music decoding) run after every 1/30 s, as the game's frames do.

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "core/application.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "platform/audio.h"
#include "sound/sound_system.h"

namespace {

// With manual devices on, the benchmark pulls the mixed output itself through device->Render, once
// per simulated frame, and then runs the sound update.
void BM_Mix32VoicesAndOggStream(benchmark::State& state) {
    TempDir dir;
    audio::SetManualDevices(true);
    Application* app = g_Application;
    app->SwitchState(6);
    SoundSystem* system = app->GetSoundSystem();
    // A nonzero return skips the benchmark before any sample is added.
    if (system->Initialize(nullptr, 2, 2, 22050, 16) != 0) {
        state.SkipWithError("no sound system");
        return;
    }
    struct Kind {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    };
    // Four formats: stereo 22050 Hz 16-bit, mono 11025 Hz 8-bit, stereo 44100 Hz 16-bit and mono
    // 22050 Hz 16-bit. Each tone lasts two seconds (rate * 2 frames), at 300, 400, 500 and 600 Hz.
    const Kind kinds[] = {{2, 22050, 16}, {1, 11025, 8}, {2, 44100, 16}, {1, 22050, 16}};
    std::vector<int32_t> samples;
    for (int k = 0; k < 4; ++k) {
        const Kind& kind = kinds[k];
        const auto tone = fixtures::SineTone(300.0 + 100 * k, kind.rate, kind.rate * 2, kind.channels, 0.1);
        const std::string pcm = kind.bits == 8 ? fixtures::Pcm8Bytes(tone) : fixtures::Pcm16Bytes(tone);
        const auto path = dir.Write("v" + std::to_string(k) + ".wav",
                                    fixtures::MakeWav(kind.channels, kind.rate, kind.bits, pcm));
        samples.push_back(system->AddSample(path.c_str(), 1.0f, 0.3f, 0));
    }
    // The 32 voices cycle through the four samples, so each sample plays eight times at once.
    for (int v = 0; v < 32; ++v) system->PlaySample(samples[static_cast<size_t>(v % 4)], 1, 700, nullptr);
    const auto music = fixtures::SineTone(440.0, 44100, 44100 * 10, 2, 0.3);
    const auto oggPath = dir.Write("music.ogg", fixtures::EncodeOgg(music, 2, 44100, 0.4f));
    system->PlayMusicFile(oggPath.c_str(), 1, 1000, nullptr);

    audio::Device* device = system->GetDirectSound();
    std::vector<uint8_t> out;
    // At 22050 Hz, 1/30 s is 735 frames. The reserve is 4 bytes per frame, the size of a stereo
    // 16-bit frame.
    out.reserve(735 * 4);
    constexpr uint32_t kSeconds = 60;
    double cpuSeconds = 0.0;
    int64_t audioSeconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        // 60 * 30 = 1800 renders of 735 frames is 1,323,000 frames, which is 60 s at 22050 Hz.
        for (uint32_t frame = 0; frame < kSeconds * 30; ++frame) {
            out.clear();
            device->Render(735, &out);
            system->Update();
        }
        cpuSeconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        audioSeconds += kSeconds;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = static_cast<double>(system->GetVoices().size());
    state.counters["streams"] = static_cast<double>(system->GetMusicStreams().size());
    // For example, 0.6 s of CPU for 60 s of audio gives 10 ms per audio second and 1 percent of a
    // core.
    state.counters["cpu_ms_per_audio_s"] = audioSeconds ? 1000.0 * cpuSeconds / audioSeconds : 0.0;
    state.counters["core_percent"] = audioSeconds ? 100.0 * cpuSeconds / audioSeconds : 0.0;
    system->Shutdown();
    audio::SetManualDevices(false);
}
BENCHMARK(BM_Mix32VoicesAndOggStream)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
