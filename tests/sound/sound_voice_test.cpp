// Voices: the volume curve, pan, their life in the sound system, and the system's refusals.

#include <gtest/gtest.h>

#include "fixtures/wav_analysis.h"
#include "fixtures/wav_writer.h"
#include "sound/sound_sample.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Helpers that catalogue constant-level samples and read a voice's device buffer back.
class VoiceTest : public SoundFixture {
  protected:
    // A catalogued sample of a 16-bit stereo DC level, `frames` long.
    int32_t AddDcSample(const std::string& name, uint32_t frames, float factor = 1.0f, float pan = 0.0f,
                        int32_t byPosition = 0) {
        // 2 * frames values of 16000 make a stereo constant level, 4 bytes per frame.
        const std::vector<int16_t> dc(2 * frames, 16000);
        const std::string path = WriteSound(name, fixtures::MakeWav(2, 22050, 16, fixtures::Pcm16Bytes(dc)));
        // Returns the catalogue id. The factor, the pan weight and the by-position flag are stored
        // on the sample, so cases that differ in them need separate files.
        return system->AddSample(path.c_str(), factor, pan, byPosition);
    }
    int32_t Attenuation(const SoundVoice& v) {
        // Starts at 1, a value no test expects, so an unwritten read-back shows up as a mismatch.
        int32_t db = 1;
        v.GetBuffer()->GetVolume(&db);
        return db;
    }
    int32_t Pan(const SoundVoice& v) {
        // Starts at 1, like the attenuation read-back, so a pan that was never written fails the
        // comparison.
        int32_t pan = 1;
        v.GetBuffer()->GetPan(&pan);
        return pan;
    }
};

TEST(VolumeCurve, HundredthsOfADecibelTable) {
    // Results are hundredths of a decibel: 1000 maps to 0, zero and negative volumes map to
    // -10000, and volumes above 1000 are held at 0.
    const std::pair<int32_t, int32_t> table[] = {{4, -6727},   {10, -5555}, {50, -2871},  {100, -2015},
                                                 {250, -1107}, {500, -519}, {750, -208},  {900, -77},
                                                 {1000, 0},    {0, -10000}, {-5, -10000}, {5000, 0}};
    for (const auto& [volume, db] : table) EXPECT_EQ(VolumeToAttenuation(volume, 1.0f), db) << volume;
    // Full volume with factor 0.5 lands on the same -519 as volume 500 with factor 1.
    EXPECT_EQ(VolumeToAttenuation(1000, 0.5f), -519);  // a = 127
    EXPECT_EQ(VolumeToAttenuation(1000, 2.0f), 0);     // saturates
    EXPECT_EQ(VolumeToAttenuation(500, 0.0f), -10000);
}

TEST_F(VoiceTest, VoiceVolumeFollowsTheCurveAndTheFactor) {
    const int32_t full = AddDcSample("full.wav", 2000);
    const int32_t half = AddDcSample("half.wav", 2000, 0.5f);
    // Each voice takes its attenuation from the curve and its sample's factor. The voice with -1
    // takes the system sound volume, which SetUp sets to 1000, and so gets 0.
    const int32_t a = system->PlaySample(full, 0, 250, nullptr);
    const int32_t b = system->PlaySample(half, 0, 1000, nullptr);
    const int32_t c = system->PlaySample(full, 0, 0, nullptr);
    const int32_t d = system->PlaySample(full, 0, -1, nullptr);  // the sound volume
    EXPECT_EQ(Attenuation(*system->FindVoice(a)), -1107);
    EXPECT_EQ(Attenuation(*system->FindVoice(b)), -519);
    EXPECT_EQ(Attenuation(*system->FindVoice(c)), -10000);
    EXPECT_EQ(Attenuation(*system->FindVoice(d)), 0);
    // The straight-line read-back.
    EXPECT_EQ(system->FindVoice(a)->GetVolume(), (10000 - 1107) * 1000 / 10000);
    EXPECT_EQ(system->FindVoice(c)->GetVolume(), 0);
    // A silent voice plays and ends like any other.
    EXPECT_TRUE(system->FindVoice(c)->IsPlaying());
    // 2100 frames run past the 2000-frame sample, so the silent voice ends and is removed like a
    // loud one.
    Advance(2100);
    EXPECT_EQ(system->FindVoice(c), nullptr);
}

TEST_F(VoiceTest, PanTable) {
    struct Case {
        float weight;
        int32_t byPosition;
        float factor;
        float x;
        int32_t pan;
    };
    // With by-position pan on SetUp's 1024-wide buffer, the centre is x = 512. At x = 768, 256
    // right of centre is half the half-width, so the pan is 5000. Results clamp to ±10000, so x =
    // 5000 gives 10000.
    const Case cases[] = {
        {-0.5f, 0, 0.0f, 0.0f, -5000},   // fixed pan: the weight
        {2.0f, 0, 0.0f, 0.0f, 10000},    // clamped
        {-1.0f, 1, 1.0f, 768.0f, 5000},  // by position: the sign of the weight does not matter
        {-1.0f, 1, 1.0f, 0.0f, -10000}, {-1.0f, 1, 1.0f, 512.0f, 0},
        {1.0f, 1, 0.0f, 1000.0f, 0},                                      // no pan factor: centred
        {0.5f, 1, 0.5f, 1024.0f, 2500}, {1.0f, 1, 1.0f, 5000.0f, 10000},  // off screen
    };
    int n = 0;
    for (const auto& c : cases) {
        // g_SoundPanFactor is global; TearDown sets it back to 0.
        g_SoundPanFactor = c.factor;
        const int32_t id =
            AddDcSample("pan" + std::to_string(n++) + ".wav", 100, 1.0f, c.weight, c.byPosition);
        const int32_t voice = system->PlaySample(id, 0, 1000, nullptr);
        SoundVoice* v = system->FindVoice(voice);
        ASSERT_NE(v, nullptr);
        // The pan is worked out when the position is set.
        v->SetPosition(Vector3(c.x, 300.0f, 0.0f));
        EXPECT_EQ(Pan(*v), c.pan) << c.weight << " " << c.byPosition << " " << c.x;
        // GetPan reports the same pan as a fraction of 10000.
        EXPECT_FLOAT_EQ(v->GetPan(), c.pan / 10000.0f);
        EXPECT_EQ(v->GetSourcePosition().x, c.x);
    }
    // The pan follows the back-buffer width.
    UseScreen(800, 600);
    g_SoundPanFactor = 1.0f;
    const int32_t id = AddDcSample("wide.wav", 100, 1.0f, 1.0f, 1);
    SoundVoice* v = system->FindVoice(system->PlaySample(id, 0, 1000, nullptr));
    // On an 800-wide buffer the centre is 400; x = 600 is half the half-width right, giving 5000
    // again.
    v->SetPosition(Vector3(600.0f, 0.0f, 0.0f));
    EXPECT_EQ(Pan(*v), 5000);
}

TEST_F(VoiceTest, OneShotVoicesAreRemovedByTheNextUpdate) {
    // The short sample is 500 frames and the long one 5000.
    const int32_t shortId = AddDcSample("short.wav", 500);
    const int32_t longId = AddDcSample("long.wav", 5000);
    const int32_t a = system->PlaySample(shortId, 0, 1000, nullptr);
    const int32_t b = system->PlaySample(shortId, 0, 1000, nullptr);  // adjacent, ends with a
    const int32_t c = system->PlaySample(longId, 0, 1000, nullptr);
    const int32_t d = system->PlaySample(shortId, 1, 1000, nullptr);  // looping
    EXPECT_EQ(system->GetVoices().size(), 4u);
    // After 400 frames the short voices are still within their 500 frames. After 200 more they
    // have ended, and the update that follows the render removes both. The long voice and the
    // looping one stay.
    Advance(400, 400);
    EXPECT_NE(system->FindVoice(a), nullptr);
    Advance(200, 200);
    EXPECT_EQ(system->FindVoice(a), nullptr);
    EXPECT_EQ(system->FindVoice(b), nullptr);
    EXPECT_NE(system->FindVoice(c), nullptr);
    EXPECT_NE(system->FindVoice(d), nullptr);
    EXPECT_TRUE(system->FindVoice(d)->IsLooping());
    // Stopping a looping voice ends it; the next update removes it.
    system->FindVoice(d)->Stop();
    // Stop alone does not remove the voice; the update that follows does.
    system->Update();
    EXPECT_EQ(system->FindVoice(d), nullptr);
    EXPECT_NE(system->FindVoice(c), nullptr);
}

TEST_F(VoiceTest, FinishCallbackDecidesWhetherAnEndedVoiceStays) {
    // The counters are static so the captureless lambda can reach them. They are reset on every
    // run because statics keep their values across runs.
    static int calls = 0;
    static int32_t keep = 0;
    calls = 0;
    keep = 0;
    const int32_t id = AddDcSample("cb.wav", 100);
    // The callback runs when the 100-frame voice has ended. Its return value decides whether the
    // voice is kept: 0 keeps it, and it is asked again at the next update; kStatusFail lets it go.
    const int32_t v = system->PlaySample(id, 0, 1000, [](SoundVoice*) {
        ++calls;
        return keep;
    });
    Advance(200, 200);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(system->FindVoice(v), nullptr);  // a status of 0 keeps it, and it is asked again
    keep = kStatusFail;
    system->Update();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(system->FindVoice(v), nullptr);
}

TEST_F(VoiceTest, PauseResumeAndRewind) {
    const int32_t id = AddDcSample("pause.wav", 1000);
    SoundVoice* v = system->FindVoice(system->PlaySample(id, 0, 1000, nullptr));
    ASSERT_NE(v, nullptr);
    const int32_t vid = v->GetId();
    // After 300 frames the voice has played 300 of its 1000.
    Advance(300, 300);
    EXPECT_EQ(v->Pause(), kStatusOk);
    EXPECT_EQ(v->Pause(), kStatusOk);  // twice
    EXPECT_FALSE(v->IsPlaying());
    // 2000 frames while paused run well past the sample's length, yet the voice stays and the
    // output is silent.
    const auto silent = Advance(2000, 500);
    EXPECT_EQ(system->FindVoice(vid), v);  // a paused voice stays
    EXPECT_EQ(fixtures::Peak(fixtures::Channel(silent, 2, 0)), 0.0);
    EXPECT_EQ(v->Resume(), kStatusOk);  // once resumes
    EXPECT_TRUE(v->IsPlaying());
    EXPECT_EQ(v->Resume(), kStatusOk);
    uint32_t cursor = 0;
    v->GetBuffer()->GetCurrentPosition(&cursor, nullptr);
    // Resuming picks up from the paused spot: 300 frames * 4 bytes = 1200.
    EXPECT_EQ(cursor, 300u * 4u);
    EXPECT_EQ(v->Rewind(), kStatusOk);
    v->GetBuffer()->GetCurrentPosition(&cursor, nullptr);
    EXPECT_EQ(cursor, 0u);
    // The system pauses and resumes every voice.
    system->PauseAllSounds();
    EXPECT_TRUE(v->IsPaused());
    system->ResumeAllSounds();
    EXPECT_FALSE(v->IsPaused());
}

TEST_F(VoiceTest, VoicesWithoutABufferFailTheirCallsAndGoAtTheNextUpdate) {
    // A fmt chunk with no data chunk leaves a sample with no data.
    const std::string path = WriteSound(
        "nodata.wav", fixtures::RiffWave(fixtures::RiffChunk("fmt ", fixtures::FmtPayload(1, 1, 22050, 8))));
    const int32_t sample = system->AddSample(path.c_str(), 1.0f, 0.0f, 1);
    // PlaySample still returns an id and a voice, but the voice has no device buffer. Every
    // control call fails, GetVolume reads 0, and the setters return without effect.
    const int32_t v = system->PlaySample(sample, 0, 1000, nullptr);
    ASSERT_GE(v, 0);
    SoundVoice* voice = system->FindVoice(v);
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->HasBuffer());
    EXPECT_EQ(voice->Play(), kStatusFail);
    EXPECT_EQ(voice->Stop(), kStatusFail);
    EXPECT_EQ(voice->Pause(), kStatusFail);
    EXPECT_EQ(voice->Resume(), kStatusFail);
    EXPECT_EQ(voice->Rewind(), kStatusFail);
    EXPECT_EQ(voice->GetVolume(), 0);
    voice->SetVolume(500);
    voice->SetPosition(Vector3(1.0f, 2.0f, 0.0f));
    // A bufferless voice is dropped at the next update.
    system->Update();
    EXPECT_EQ(system->FindVoice(v), nullptr);
    // A non-PCM sample gets no device buffer either.
    const std::string adpcm = WriteSound(
        "adpcm.wav",
        fixtures::RiffWave(fixtures::RiffChunk("fmt ", fixtures::FmtPayload(2, 1, 22050, 4, true, "xx")) +
                           fixtures::RiffChunk("data", std::string(100, 'a'))));
    const int32_t s2 = system->AddSample(adpcm.c_str(), 1.0f, 0.0f, 1);
    const int32_t v2 = system->PlaySample(s2, 0, 1000, nullptr);
    EXPECT_FALSE(system->FindVoice(v2)->HasBuffer());
    system->Update();
    EXPECT_EQ(system->FindVoice(v2), nullptr);
}

TEST_F(VoiceTest, EightBitVoiceMixesAroundTheSilenceByte) {
    // 0x80 is the silence value of unsigned 8-bit samples: 100 mono frames at 11025 Hz.
    const std::string path =
        WriteSound("eight.wav", fixtures::MakeWav(1, 11025, 8, std::string(100, '\x80')));
    const int32_t sample = system->AddSample(path.c_str(), 1.0f, 0.0f, 1);
    SoundVoice* v = system->FindVoice(system->PlaySample(sample, 0, 1000, nullptr));
    ASSERT_NE(v, nullptr);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_EQ(v->GetBuffer()->Lock(0, 100, &p1, &n1, nullptr, nullptr, 0), audio::kOk);
    // The device buffer holds the bytes unconverted.
    EXPECT_EQ(std::string(static_cast<char*>(p1), n1), std::string(100, '\x80'));
    v->GetBuffer()->Unlock(p1, n1, nullptr, 0);
    // 150 frames cover the whole sample; a zero peak shows 0x80 mixed as zero rather than as an
    // offset.
    const auto out = Advance(150, 150);
    EXPECT_EQ(fixtures::Peak(fixtures::Channel(out, 2, 0)), 0.0);
}

TEST_F(VoiceTest, PlaySampleRefusals) {
    const int32_t id = AddDcSample("refuse.wav", 100);
    // No state yet (the application never returns to it, so only the test hook sets it).
    SetState(-1);
    // PlaySample refuses in states -1, 1 and 3 and plays in 0, 2 and 6.
    EXPECT_EQ(system->PlaySample(id, 0, 1000, nullptr), -1) << "state -1";
    for (int32_t state : {1, 3}) {
        SetState(state);
        EXPECT_EQ(system->PlaySample(id, 0, 1000, nullptr), -1) << "state " << state;
    }
    for (int32_t state : {0, 6, 2}) {
        SetState(state);
        EXPECT_GE(system->PlaySample(id, 0, 1000, nullptr), 0) << "state " << state;
    }
    // The 3D variant does not look at the state.
    SetState(1);
    // In state 1, where PlaySample refuses, PlaySample3D still plays.
    EXPECT_GE(system->PlaySample3D(id, 0, 1000, Vector3(), Vector3(), 1.0f, 10.0f, nullptr), 0);
    SetState(6);
    EXPECT_EQ(system->PlaySample(-1, 0, 1000, nullptr), -1);
    // id + 1 is one past the only catalogued sample, so both it and -1 are out of range.
    EXPECT_EQ(system->PlaySample(id + 1, 0, 1000, nullptr), -1);
    system->EnableSound(0);
    EXPECT_EQ(system->PlaySample(id, 0, 1000, nullptr), -1);
    EXPECT_TRUE(system->GetVoices().empty());  // disabling stopped them all
    system->EnableSound(1);
    EXPECT_GE(system->PlaySample(id, 0, 1000, nullptr), 0);
}

TEST_F(VoiceTest, IdsAreNeverReused) {
    // Voice ids come from one counter that only counts up.
    const int32_t id = AddDcSample("ids.wav", 100);
    const int32_t a = system->PlaySample(id, 0, 1000, nullptr);
    const int32_t b = system->PlaySample(id, 0, 1000, nullptr);
    EXPECT_EQ(b, a + 1);
    // Stopping every voice does not hand ids back.
    system->StopAllSounds();
    EXPECT_TRUE(system->GetVoices().empty());
    const int32_t c =
        system->PlayMusicFile("sound\\none.ogg", 0, 1000, nullptr);  // streams share the counter
    EXPECT_EQ(c, b + 1);
    // Initialising again does not reset the counter, so the next voice gets c + 1.
    ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), kStatusOk);
    const std::string path = WriteSound("ids2.wav", fixtures::MakeWav(1, 22050, 16, std::string(100, '\0')));
    const int32_t s = system->AddSample(path.c_str(), 1.0f, 0.0f, 1);
    const int32_t d = system->PlaySample(s, 0, 1000, nullptr);
    EXPECT_EQ(d, c + 1);
}

TEST_F(VoiceTest, VolumeChangesReachEveryVoiceOnlyWhenTheyChange) {
    // Both voices loop over a long sample so they last through every change. Voice a follows the
    // system volume (-1); voice b has its own volume of 100.
    const int32_t id = AddDcSample("vol.wav", 100000);
    SoundVoice* a = system->FindVoice(system->PlaySample(id, 1, -1, nullptr));
    SoundVoice* b = system->FindVoice(system->PlaySample(id, 1, 100, nullptr));
    // 1500 is held at 1000, equal to the current volume, so nothing changes and b keeps its own
    // -2015.
    system->SetSoundVolume(1500);
    EXPECT_EQ(system->GetSoundVolume(), 1000);
    EXPECT_EQ(Attenuation(*b), -2015);  // unchanged value: no voice touched
    // A real change (-5, held at 0) is written to every voice, overriding b's own volume.
    system->SetSoundVolume(-5);
    EXPECT_EQ(system->GetSoundVolume(), 0);
    EXPECT_EQ(Attenuation(*a), -10000);
    EXPECT_EQ(Attenuation(*b), -10000);
    system->SetSoundVolume(500);
    EXPECT_EQ(Attenuation(*a), -519);
    EXPECT_EQ(Attenuation(*b), -519);
    system->StopLoopingSounds();
    EXPECT_TRUE(system->GetVoices().empty());
}

TEST_F(VoiceTest, StopLoopingSoundsKeepsTheOthersInOrder) {
    const int32_t id = AddDcSample("order.wav", 100000);
    const int32_t a = system->PlaySample(id, 0, 1000, nullptr);
    system->PlaySample(id, 1, 1000, nullptr);
    const int32_t c = system->PlaySample(id, 0, 1000, nullptr);
    system->PlaySample(id, 1, 1000, nullptr);
    // Only looping voices go; the rest keep their order.
    system->StopLoopingSounds();
    ASSERT_EQ(system->GetVoices().size(), 2u);
    EXPECT_EQ(system->GetVoices()[0]->GetId(), a);
    EXPECT_EQ(system->GetVoices()[1]->GetId(), c);
    system->DeleteVoice(a);
    EXPECT_EQ(system->FindVoice(a), nullptr);
    // Deleting an id that no voice has changes nothing.
    system->DeleteVoice(12345);
    EXPECT_EQ(system->GetVoices().size(), 1u);
}

TEST_F(VoiceTest, ListenerIsAbsent) {
    // Setting the listener position has no effect, the orientation calls fail, and the rolloff
    // factor reads 0.
    system->SetListenerPosition(1, 2, 3);
    EXPECT_EQ(system->GetListenerPosition().x, 0.0f);
    EXPECT_EQ(system->SetListenerOrientation(0, 0, 1, 0, 1, 0), kStatusFail);
    Vector3 front, top;
    EXPECT_EQ(system->GetListenerOrientation(&front, &top), kStatusFail);
    EXPECT_EQ(system->GetRolloffFactor(), 0.0f);
}

// Without an audio device the system stays uninitialised and every call is harmless.
TEST(SilentSystem, FailedInitializeLeavesEveryCallHarmless) {
    // Manual devices are turned off so Initialize opens the real SDL driver named by
    // SDL_AUDIODRIVER.
    audio::SetManualDevices(false);
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // The old driver name is restored afterwards, or "dummy" when none was set, so later tests
    // still get a device.
    const std::string saved = old ? old : "dummy";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    g_Application->SetFrameForTesting(g_Application->GetWidth(), g_Application->GetHeight(), 6);
    SoundSystem* system = g_Application->GetSoundSystem();
    // An unknown driver makes Initialize return a negative status, and the system stays
    // uninitialised with no device.
    EXPECT_LT(system->Initialize(nullptr, 2, 2, 22050, 16), 0);
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    EXPECT_EQ(system->IsInitialized(), 0);
    EXPECT_EQ(system->GetDirectSound(), nullptr);
    // AddSample still returns a value, but playing it gives -1, as do music and the application's
    // PlaySound.
    const int32_t sample = system->AddSample("sound\\missing.wav", 1.0f, 0.0f, 1);
    EXPECT_EQ(system->PlaySample(sample, 0, 1000, nullptr), -1);
    EXPECT_EQ(system->PlayMusicFile("sound\\music.ogg", 1, 1000, nullptr), -1);
    EXPECT_EQ(g_Application->PlaySound(0, Vector3(), -1, -1, 0), -1);
    system->Update();
    system->PauseAllSounds();
    system->ResumeAllMusic();
    system->SetSoundVolume(300);
    system->StopAllSounds();
    system->StopAllMusic();
    system->Shutdown();
}

}  // namespace
