#pragma once
// Shared set-up of the tray puzzles' tests: the geometry set-up, the puzzles' sounds in a sound
// catalogue on a hand-driven audio device, the rotate button, the world's effects and balloons
// emptied, and writers for the data files and piece pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/tray_pictures.h"
#include "fixtures/wav_writer.h"
#include "gui/mouse_cursor.h"
#include "leveldata/minigame_hud_assets.h"
#include "platform/audio.h"
#include "scene/game_world.h"
#include "sound/sound_catalogue.h"
#include "sound/sound_ids.h"
#include "sound/sound_system.h"
#include "sound/sound_voice.h"
#include "tray_env.h"

class TrayGameTest : public TrayGeometryTest {
  protected:
    void SetUp() override {
        TrayGeometryTest::SetUp();
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        g_GameWorld->ClearEffects();
        g_GameWorld->ClearTextBalloons();
        g_GameWorld->minigameReplay = 0;
        StartSound();
    }
    void TearDown() override {
        StopSound();
        for (int32_t& id : g_MinigameHudTextures) id = -1;
        g_GameWorld->ClearEffects();
        g_GameWorld->ClearTextBalloons();
        TrayGeometryTest::TearDown();
    }

    void StartSound() {
        audio::SetManualDevices(true);
        SoundSystem* system = g_Application->GetSoundSystem();
        ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), 0);
        system->EnableSound(1);
        system->SetSoundVolume(1000);
        const std::string wav = fixtures::MakeWav(2, 22050, 16, std::string(4 * 2205, '\x01'));
        std::string csv = "name;file;loop;pan by position;volume;pan;key\r\n;;;;;;\r\n";
        for (const char* name : {"mg_pickup", "mg_puzzle_success", "mg_puzzle_fail", "mg_cancel", "mg_puzzle_turn",
                                 "mg_hint_activate", "mg_flash", "mg_set", "menu_click_misc", "menu_toggle_misc"}) {
            folders->WriteExe(std::string("DATA/sound/") + name + ".wav", wav);
            csv += std::string(name) + ";" + name + ".wav\r\n";
        }
        folders->WriteExe("DATA/sound/sounds.csv", csv);
        g_Application->LoadSoundCatalogue();
    }
    void StopSound() {
        std::filesystem::remove(folders->ExeFolder() / "DATA" / "sound" / "sounds.csv");
        g_Application->LoadSoundCatalogue();
        g_Application->GetSoundSystem()->Shutdown();
        audio::SetManualDevices(false);
    }

    // The catalogue names of the sounds started since the last call, in order.
    std::vector<std::string> TakeSounds() {
        std::vector<std::string> names;
        SoundSystem* system = g_Application->GetSoundSystem();
        for (const auto& voice : system->GetVoices()) names.push_back(SoundNameOfSample(voice->GetSampleId()));
        system->StopAllSounds();
        while (!system->GetVoices().empty()) system->DeleteVoice(system->GetVoices().front()->GetId());
        return names;
    }
    static std::string SoundNameOfSample(int32_t sampleId) {
        for (int32_t i = 0; i < g_Application->GetSoundEntryCount(); ++i) {
            const SoundEntry* entry = g_Application->GetSoundEntry(i);
            for (const auto& variant : entry->variants) {
                if (variant->sampleId == sampleId) return entry->GetName();
            }
        }
        return "?";
    }

    // The data file under DATA at the game's path.
    void WriteDataFile(const std::string& gamePath, const trayfix::TrayDataDesc& desc) {
        folders->WriteExe(trayfix::ExeRelative(gamePath), desc.Build());
    }
    // A piece picture "<prefix>NN.png" (read from its first level file).
    void WritePiecePicture(const std::string& prefix, int32_t number, const texfix::Picture& picture) {
        ASSERT_TRUE(trayfix::WritePiecePicture(*folders, prefix, number, picture)) << prefix << number;
    }
    // A 40 x 30 rotate button, opaque but for its transparent 8 x 8 top-left corner.
    void UseRotateButton() {
        texfix::Picture picture(40, 30, 0xFFFFFFFFu);
        picture.FillRect(0, 0, 8, 8, 0u);
        Texture* button = Register("data\\Interface_Test_1\\rotate", picture);
        g_MinigameHudTextures[kHudRotate] = g_Application->GetTextureManager().FindByName("data\\Interface_Test_1\\rotate.png");
        ASSERT_NE(button, nullptr);
    }

    static void PointAt(int32_t x, int32_t y) { g_Application->GetMouseCursor().SetPosition(x, y); }
};
