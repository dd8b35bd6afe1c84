// The one-time resources of the start-up, as far as the frame needs them: the text tables, the
// six game fonts, the loading corridor scenes, the logos and the logo and loading panels.

#include <memory>
#include <string>

#include "core/application.h"
#include "core/status.h"
#include "core/vector3.h"
#include "flow/game_flow.h"
#include "flow/loading_screen.h"
#include "gui/control_params.h"
#include "gui/gui_manager.h"
#include "gui/panel.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/text_manager.h"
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

struct MipFile {
    const char* name;
    int32_t levels;
};

constexpr MipFile kCorridorTextures[7] = {
    {"data\\coridor\\Door_01.jpg", 3}, {"data\\coridor\\Flare.jpg", 2},    {"data\\coridor\\Floor_01.jpg", 2},
    {"data\\coridor\\Hall_01.jpg", 3}, {"data\\coridor\\Shelf_01.jpg", 3}, {"data\\coridor\\Shelf_02.jpg", 3},
    {"data\\coridor\\Wall_01.jpg", 4},
};

int32_t RegisterLogo(TextureManager& textures, const std::string& name) {
    const int32_t found = textures.FindByName(name.c_str());
    if (found >= 0) return found;
    return textures.AddTexture(name.c_str(), 1, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
}

// "LoadingPanel01": the loading picture's parts, then the black cover drawn over them; the
// cover is transparent until the loading state fades it away from the picture.
int32_t AddLoadingPanel(Application& app) {
    ControlParams params("LoadingPanel01");
    params.Width = app.GetWidth();
    params.Height = app.GetHeight();
    params.Movable = 0;
    params.ImageName = "blank.bmp";
    params.TexturePreload = 0;
    auto panel = std::make_unique<Panel>(&params);
    AddLoadingPanelChildren(*panel, "black01.bmp");
    params.Reset("BlackPanel01");
    params.Width = app.GetWidth();
    params.Height = app.GetHeight();
    params.Movable = 0;
    params.ImageName = "black01.bmp";
    params.TexturePreload = 0;
    auto cover = std::make_unique<Panel>(&params);
    cover->SetAlpha(0.0f);
    panel->AddChild(std::move(cover));
    return app.GetGuiManager().AddControl(std::move(panel));
}

// A top-level panel of the back buffer's size with one child of the same size.
// "LogoPanel01": an 800 x 600 black panel centred on the back buffer, holding the logo panel
// "LogoPanel" of the same size, transparent until the logo state fades it in.
int32_t AddLogoPanel(Application& app, const char* logoImage) {
    ControlParams params("LogoPanel01");
    params.X = static_cast<int32_t>(RoundToNearest(static_cast<float>(app.GetWidth() - 800) / 2.0f));
    params.Y = static_cast<int32_t>(RoundToNearest(static_cast<float>(app.GetHeight() - 600) / 2.0f));
    params.Width = 800;
    params.Height = 600;
    params.Movable = 0;
    params.ImageName = "black01.bmp";
    auto panel = std::make_unique<Panel>(&params);
    params.Reset("LogoPanel");
    params.Width = 800;
    params.Height = 600;
    params.Movable = 0;
    params.ImageName = logoImage;
    params.TexturePreload = 0;
    auto logo = std::make_unique<Panel>(&params);
    logo->SetAlpha(0.0f);
    panel->AddChild(std::move(logo));
    return app.GetGuiManager().AddControl(std::move(panel));
}

}  // namespace

int32_t Application::InitResources() {
    LoadTextList();
    // "localization.xml" replaces texts of both tables.
    if (g_TextManager != nullptr) g_TextManager->LoadLocalization();

    FontManager& fonts = GetFontManager();
    for (const FontFile& font : kGameFonts) fonts.AddFontFile(font.name, font.description);

    TextureManager& textures = GetTextureManager();
    if (textures.FindByName("title01.png") < 0)
        textures.AddAlphaTexture("title01.png", 1, 0, -1, nullptr, 0, 0, nullptr, 0);
    for (int32_t i = 0; i < 7; ++i) {
        const MipFile& file = kCorridorTextures[i];
        g_CorridorTextureIds[i] = textures.FindByName(file.name);
        if (g_CorridorTextureIds[i] < 0)
            g_CorridorTextureIds[i] =
                textures.AddMipFileTexture(file.name, file.levels, 0, -1, nullptr, 0, 0, nullptr, 0);
    }
    for (int32_t id : g_CorridorTextureIds) {
        if (Texture* texture = textures.GetTexture(id)) texture->EnsureLoaded();
    }

    for (int32_t i = 0; i < 2; ++i) {
        const char* path = kCorridorScenes[i];
        g_CorridorSceneIds[i] = FileExists(path) ? GetSceneLoader().Load(path) : -1;
    }

    // The first two logos always count (their default images stand in for missing ones); the
    // sequence ends at the first further logo that is missing.
    int32_t count = 0;
    for (;; ++count) {
        if (count >= 2 && !FileExists(LogoImageName(count).c_str())) break;
        RegisterLogo(textures, LogoImageName(count));
    }
    g_LogoCount = count;
    RegisterLogo(textures, "black01.bmp");

    const std::string firstLogo = g_LogoCount < 1 ? std::string("black01.bmp") : LogoImageName(0);
    AddStateControl(kStateLogos, AddLogoPanel(*this, firstLogo.c_str()));
    ReserveQuadBuffers(200);
    if (textures.FindByName("data\\menu\\loading.png") < 0)
        textures.AddAlphaTexture("data\\menu\\loading.png", 1, 1, -1, nullptr, 0, 0, nullptr, 0);

    const int32_t loadingPanel = AddLoadingPanel(*this);
    AddStateControl(kStateLoading, loadingPanel);
    g_LoadingTipId = -1;
    LoadingScreen::lastTip = -1;
    return kStatusOk;
}
