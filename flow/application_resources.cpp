// The one-time resources of the start-up, as far as the frame needs them: the text tables, the
// six game fonts, the loading corridor scenes, the logos and the logo and loading panels.

#include <memory>
#include <string>

#include "core/application.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "gui/control_params.h"
#include "gui/gui_manager.h"
#include "gui/panel.h"
#include "image/font_manager.h"
#include "image/texture_manager.h"
#include "render/scene_loader.h"

namespace {

struct FontFile {
    const char* name;
    const char* description;
};

// In this order the fonts get the indices 0 to 5.
constexpr FontFile kGameFonts[] = {
    {"olietta_01", "olietta_01.dat"},
    {"times_new_roman01", "times_new_roman01.dat"},
    {"times_new_roman02", "times_new_roman02.dat"},
    {"times_new_roman_add", "times_new_roman_add.dat"},
    {"olietta_add", "olietta_add.dat"},
    {"arialblack_01", "arialblack_01.dat"},
};

constexpr const char* kCorridorScenes[] = {"data\\coridor\\coridor01.3D", "data\\coridor\\coridor02.3D"};

int32_t RegisterLogo(TextureManager& textures, const std::string& name) {
    const int32_t found = textures.FindByName(name.c_str());
    if (found >= 0) return found;
    return textures.AddTexture(name.c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 1, 0);
}

// A top-level panel of the back buffer's size with one child of the same size.
int32_t AddScreenPanel(Application& app, const char* name, const char* childName, const char* childImage) {
    ControlParams params(name);
    params.Width = app.GetWidth();
    params.Height = app.GetHeight();
    params.Movable = 0;
    auto panel = std::make_unique<Panel>(&params);
    params.Reset(childName);
    params.Width = app.GetWidth();
    params.Height = app.GetHeight();
    params.Movable = 0;
    params.ImageName = childImage;
    params.TexturePreload = 0;
    panel->AddChild(std::make_unique<Panel>(&params));
    return app.GetGuiManager().AddControl(std::move(panel));
}

}  // namespace

int32_t Application::InitResources() {
    LoadTextList();

    FontManager& fonts = GetFontManager();
    for (const FontFile& font : kGameFonts) fonts.AddFontFile(font.name, font.description);

    for (int32_t i = 0; i < 2; ++i) {
        const char* path = kCorridorScenes[i];
        g_CorridorSceneIds[i] = FileExists(path) ? GetSceneLoader().Load(path) : -1;
    }

    // The first two logos always count (their default images stand in for missing ones); the
    // sequence ends at the first further logo that is missing.
    TextureManager& textures = GetTextureManager();
    int32_t count = 0;
    for (;; ++count) {
        if (count >= 2 && !FileExists(LogoImageName(count).c_str())) break;
        RegisterLogo(textures, LogoImageName(count));
    }
    g_LogoCount = count;

    const std::string firstLogo = LogoImageName(0);
    AddStateControl(kStateLogos, AddScreenPanel(*this, "LogoPanel01", "LogoPanel", firstLogo.c_str()));
    AddStateControl(kStateLoading, AddScreenPanel(*this, "LoadingPanel01", "BlackPanel01", nullptr));
    g_LoadingTipId = -1;

    ReserveQuadBuffers(200);
    return kStatusOk;
}
