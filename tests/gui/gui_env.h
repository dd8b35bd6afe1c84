#pragma once
// Shared set-up of the GUI tests: game folders, a recording device, empty texture, font and
// animation managers, an empty GUI, the five GUI sounds in a sound catalogue on a hand-driven
// audio device, and helpers to build pictures, fonts and controls.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/vector3.h"
#include "fixtures/font_file_builder.h"
#include "fixtures/game_folders.h"
#include "fixtures/texture_files.h"
#include "fixtures/wav_writer.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "gui/mouse_cursor.h"
#include "image/animation_manager.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "platform/audio.h"
#include "platform/gfx_device.h"
#include "platform/recording_device.h"
#include "sound/sound_catalogue.h"
#include "sound/sound_ids.h"
#include "sound/sound_system.h"
#include "sound/sound_voice.h"

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folders = std::make_unique<GameFolders>();
        device = gfx::CreateRecordingDevice();
        g_Application->SetDevice(device.get());
        g_Application->SetUnsupportedFormats({});
        g_Application->SetColorKey(0xFF00FF);
        g_Application->SetFrameFactor(1.0f);
        g_Application->SetFrameForTesting(1024, 768, 6);  // sounds play in the game state
        ResetGui();
        ResetManagers();
        Control::ResetUnnamedCounter();
        MouseCursor& cursor = g_Application->GetMouseCursor();
        cursor.GetShapes().Clear();
        cursor.ReleaseDeviceObjects();
        cursor.SetPosition(-1, -1);
        cursor.SetAlpha(1.0f);
        cursor.SetFrame(0);
        StartSound();
    }

    void TearDown() override {
        ResetGui();
        g_Application->GetMouseCursor().ReleaseDeviceObjects();
        StopSound();
        ResetManagers();
        g_Application->SetScreenRenderer(nullptr);
        g_Application->SetSparkThrower(nullptr);
        g_Application->SetFrameFactor(0.0f);
        g_Application->SetFrameForTesting(1024, 768, -1);
        g_Application->FreeQuadBatch();
        g_Application->SetDevice(nullptr);
        device.reset();
        folders.reset();
    }

    static void ResetGui() {
        GuiManager& gui = g_Application->GetGuiManager();
        gui.Clear();
        gui.GetFocusedControl();
        gui.GetHoveredControl();
        gui.GetPressedControl();
        gui.GetModalControl();
    }
    static void ResetManagers() {
        g_Application->GetAnimationManager().DeleteAll();
        g_Application->GetFontManager().DeleteAll();
        g_Application->GetTextureManager().DeleteAll();
    }

    // The five sounds of the controls, each from a file of its own.
    void StartSound() {
        audio::SetManualDevices(true);
        SoundSystem* system = g_Application->GetSoundSystem();
        ASSERT_EQ(system->Initialize(nullptr, 2, 2, 22050, 16), 0);
        system->EnableSound(1);
        system->SetSoundVolume(1000);
        const std::string wav = fixtures::MakeWav(2, 22050, 16, std::string(4 * 2205, '\x01'));
        std::string csv = "name;file;loop;pan by position;volume;pan;key\r\n;;;;;;\r\n";
        for (const char* name :
             {"menu_click_misc", "default_type", "default_slide", "default_select", "menu_toggle_misc"}) {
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

    // The catalogue names of the voices playing, in the order they started.
    std::vector<std::string> PlayedSounds() const {
        std::vector<std::string> names;
        for (const auto& voice : g_Application->GetSoundSystem()->GetVoices()) {
            names.push_back(SoundNameOfSample(voice->GetSampleId()));
        }
        return names;
    }
    std::vector<Vector3> PlayedPositions() const {
        std::vector<Vector3> positions;
        for (const auto& voice : g_Application->GetSoundSystem()->GetVoices()) {
            positions.push_back(voice->GetSourcePosition());
        }
        return positions;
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
    static void ForgetSounds() {
        SoundSystem* system = g_Application->GetSoundSystem();
        system->StopAllSounds();
        while (!system->GetVoices().empty()) system->DeleteVoice(system->GetVoices().front()->GetId());
    }

    // A picture file under DATA (PNG keeps alpha).
    void WritePicture(const std::string& relative, const texfix::Picture& picture) const {
        std::filesystem::create_directories((folders->ExeFolder() / "DATA" / relative).parent_path());
        ASSERT_TRUE(texfix::WriteWithMagick(folders->ExeFolder() / "DATA" / relative, picture, true))
            << relative;
    }
    void WritePicture(const std::string& relative, int32_t width, int32_t height, uint32_t colour) const {
        WritePicture(relative, texfix::Picture(width, height, colour));
    }

    // A file font whose glyphs are all `advance` wide and `lineHeight` high, over a blank atlas
    // of the given size; returns its index in the font manager.
    int32_t AddFont(const std::string& name, int32_t advance, int32_t lineHeight) {
        const FontFileBuilder builder = FontFileBuilder::Uniform(name + ".png", advance, lineHeight);
        folders->WriteExe("DATA/" + name + ".dat", builder.Build());
        // The atlas is read as its first level file.
        WritePicture(name + "_mm00.png", texfix::Picture(16 * advance, 14 * lineHeight, 0xFFFFFFFFu));
        return g_Application->GetFontManager().AddFontFile(name.c_str(), (name + ".dat").c_str());
    }

    GuiManager& Gui() { return g_Application->GetGuiManager(); }
    MouseCursor& Cursor() { return g_Application->GetMouseCursor(); }
    TextureManager& Textures() { return g_Application->GetTextureManager(); }
    FontManager& Fonts() { return g_Application->GetFontManager(); }
    AnimationManager& Animations() { return g_Application->GetAnimationManager(); }

    // Registers a control and returns it with its own type.
    template <typename T>
    T* Register(std::unique_ptr<T> control) {
        T* raw = control.get();
        EXPECT_GE(Gui().AddControl(std::move(control)), 0);
        return raw;
    }
    template <typename T>
    T* Attach(Control* parent, std::unique_ptr<T> control) {
        T* raw = control.get();
        EXPECT_GE(parent->AddChild(std::move(control)), 0);
        return raw;
    }

    // Creates every registered control and draws one frame, as the game does before input.
    void Ready() {
        Gui().CreateAll();
        RenderFrame();
    }

    // One frame of drawing: the GUI and the cursor queue their quads.
    void RenderFrame(uint32_t time = 1000) {
        g_Application->RetireQuadBatch();
        Gui().Render(time, device.get());
    }

    std::unique_ptr<GameFolders> folders;
    std::unique_ptr<gfx::Device> device;
};

// Callback counters and logs for the tests.
struct CallLog {
    std::vector<std::string> events;
    void Add(const std::string& event) { events.push_back(event); }
    void Clear() { events.clear(); }
};

// Fills the nine callbacks of a record so that each appends "<name>:<kind>" to the log.
void LogCallbacks(ControlParams* params, CallLog* log, const std::string& name);
void LogCallbacks(Control* control, CallLog* log, const std::string& name);
