#pragma once
// A sound system on a hand-advanced device, with game folders to put sound files in.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "fixtures/game_folders.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "sound/sound_system.h"
#include "sound/sound_voice.h"

class SoundFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        audio::SetManualDevices(true);
        app = g_Application;
        ASSERT_NE(app, nullptr);
        UseScreen(1024, 768);
        SetState(6);
        system = app->GetSoundSystem();
        ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), kStatusOk);
        system->EnableSound(1);
        system->EnableMusic(1);
        system->SetSoundVolume(1000);
        system->SetMusicVolume(1000);
        g_SoundPanFactor = 0.0f;
        SeedRandom(1);
    }

    void TearDown() override {
        std::remove((folders.ExeFolder() / "DATA" / "sound" / "sounds.csv").c_str());
        app->LoadSoundCatalogue();  // empties the catalogue
        system->Shutdown();
        audio::SetManualDevices(false);
        platform::SetScreenSizeOverride(0, 0);
        g_SoundPanFactor = 0.0f;
    }

    // The application state, which the sound system reads, set directly.
    void SetState(int32_t state) { app->SetFrameForTesting(app->GetWidth(), app->GetHeight(), state); }

    // The back buffer takes the size of a screen of this size (the pan follows its width).
    void UseScreen(int32_t width, int32_t height) {
        platform::SetScreenSizeOverride(width, height);
        app->ChooseWindowSize();
    }

    // Writes a file under the folder the game calls "sound\".
    std::string WriteSound(const std::string& name, const std::string& bytes) {
        folders.WriteExe("DATA/sound/" + name, bytes);
        return "sound\\" + name;
    }

    // Mixes `frames` frames, running the sound update after every `block` frames (a frame of
    // the game at 30 frames a second by default).
    std::vector<int16_t> Advance(uint32_t frames, uint32_t block = 735) {
        std::vector<int16_t> out;
        while (frames > 0) {
            const uint32_t n = std::min(frames, block);
            EXPECT_EQ(system->GetDirectSound()->Render16(n, &out), audio::kOk);
            system->Update();
            frames -= n;
        }
        return out;
    }

    GameFolders folders;
    Application* app = nullptr;
    SoundSystem* system = nullptr;
};
