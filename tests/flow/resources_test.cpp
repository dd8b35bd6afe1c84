// The one-time resources: the loading panel's parts, the corridor textures, the title and
// loading pictures, and the reset of the last tip.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "fixtures/app_fixture.h"
#include "fixtures/texture_files.h"
#include "fixtures/text_list_builder.h"
#include "fixtures/xml_texts.h"
#include "flow/game_flow.h"
#include "flow/loading_screen.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/text_manager.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"

namespace {

using ResourcesTest = AppTest;

// Text 28 is put in the text table before InitResources runs, because the loading label is built
// from it. Its %s becomes "0%", giving "Loading 0%".
TEST_F(ResourcesTest, TheLoadingPanelHoldsItsPartsUnderTheBlackCover) {
    Application& application = MakeApp();
    auto entry = std::make_unique<TextListEntry>();
    entry->number = 28;
    entry->hasText = true;
    entry->text = "Loading %s";
    application.TextTable().push_back(std::move(entry));
    // A tip index left over from earlier must be reset to -1 by InitResources.
    LoadingScreen::lastTip = 120;
    ASSERT_EQ(application.InitResources(), kStatusOk);
    EXPECT_EQ(LoadingScreen::lastTip, -1);

    Control* panel = application.GetGuiManager().FindControl("LoadingPanel01");
    ASSERT_NE(panel, nullptr);
    std::vector<std::string> names;
    // Children are read by index until GetChild returns null, so the expected vector also checks
    // their order: the black cover comes last.
    for (int32_t i = 0; panel->GetChild(i) != nullptr; ++i) names.push_back(panel->GetChild(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Loading01", "Loading02", "LLabel", "TitlePanel01", "TipLabel",
                                               "BlackPanel01"}));
    EXPECT_STREQ(panel->FindChild("LLabel")->GetText(), "Loading 0%");
    EXPECT_EQ(panel->FindChild("LLabel")->GetFontIndex(), 4);
    EXPECT_EQ(panel->FindChild("TipLabel")->IsOpaque(), 1);

    TextureManager& textures = application.GetTextureManager();
    // The number of mip levels requested for each of the seven corridor textures, in the order of
    // g_CorridorTextureIds.
    const int32_t levels[7] = {3, 2, 2, 3, 3, 3, 4};
    for (int32_t i = 0; i < 7; ++i) {
        auto* texture = dynamic_cast<MipFileTexture*>(textures.GetTexture(g_CorridorTextureIds[i]));
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_EQ(texture->GetRequestedLevels(), levels[i]) << texture->GetName();
    }
    EXPECT_EQ(textures.GetTexture(g_CorridorTextureIds[0])->GetName(), "DATA\\CORIDOR\\DOOR_01.JPG")
        << "names are kept in capitals";
    EXPECT_NE(dynamic_cast<AlphaTexture*>(textures.FindTexture("title01.png")), nullptr);
    EXPECT_NE(dynamic_cast<AlphaTexture*>(textures.FindTexture("data\\menu\\loading.png")), nullptr);
}

// "localization.xml" replaces the texts read from "text_list.dat" as soon as they are read.
TEST_F(ResourcesTest, TheLocalizationReplacesTheTextsRightAfterTheTextList) {
    // The text list holds two entries: 28 as a single text and 95 as a list of lines. The
    // localization then gives 95 the text "a|b", which GetTextLines returns split at the bar into
    // "a" and "b".
    TextListBuilder list(2);
    list.Add({std::nullopt, std::string("Loading %s"), {}, 28, 0});
    list.Add({std::nullopt, std::nullopt, {"tip"}, 95, 1});
    folders.WriteExe("DATA/text_list.dat", list.Data());
    folders.WriteExe("DATA/localization.xml",
                     xmlfix::Document(xmlfix::Element("GameTextsList", xmlfix::GameText(28, 0, "Wait %s") +
                                                                           xmlfix::GameText(95, 1, "a|b"))));
    TextManager texts;
    Application& application = MakeApp();
    ASSERT_EQ(application.InitResources(), kStatusOk);
    EXPECT_STREQ(application.GetText(28), "Wait %s");
    ASSERT_NE(application.GetTextLines(95), nullptr);
    EXPECT_EQ(*application.GetTextLines(95), (std::vector<std::string>{"a", "b"}));
    Control* panel = application.GetGuiManager().FindControl("LoadingPanel01");
    ASSERT_NE(panel, nullptr);
    // The loading label is built after the replacement, so it shows the localized text with 0% put
    // in for %s.
    EXPECT_STREQ(panel->FindChild("LLabel")->GetText(), "Wait 0%") << "the panels see the replaced text";
}

// The logo panel is 800 x 600, centred on the back buffer, over "black01.bmp"; the logo in it is
// transparent until the logo state fades it in.
TEST_F(ResourcesTest, TheLogoPanelIsCentredAtEightHundredBySixHundred) {
    // With a 1024 x 768 frame, centring 800 x 600 gives x = (1024 - 800) / 2 = 112 and y = (768 -
    // 600) / 2 = 84.
    Application& application = MakeApp();
    ASSERT_EQ(application.GetWidth(), 1024);
    ASSERT_EQ(application.GetHeight(), 768);
    ASSERT_EQ(application.InitResources(), kStatusOk);
    Control* panel = application.GetGuiManager().FindControl("LogoPanel01");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetX(), 112);
    EXPECT_EQ(panel->GetY(), 84);
    EXPECT_EQ(panel->GetWidth(), 800);
    EXPECT_EQ(panel->GetHeight(), 600);
    EXPECT_EQ(panel->GetImageName(), "black01.bmp");
    Control* logo = panel->FindChild("LogoPanel");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetX(), 0);
    EXPECT_EQ(logo->GetWidth(), 800);
    EXPECT_EQ(logo->GetHeight(), 600);
    EXPECT_EQ(logo->GetImageName(), "default_logo01.jpg") << "no logo file: the default one";
    EXPECT_FLOAT_EQ(logo->GetAlpha(), 0.0f);
    // FindByName returns a negative value when the name is not registered, so a value of 0 or more
    // shows that "black01.bmp" is known to the texture manager.
    EXPECT_GE(application.GetTextureManager().FindByName("black01.bmp"), 0);
}

// The logos and "black01.bmp" are registered for preloading: after the loading has released
// them, the preload steps make them resident again. The loading panel's black cover shows that
// picture and starts transparent.
TEST_F(ResourcesTest, TheLogosAndTheBlackPictureArePreloadedAndTheCoverStartsTransparent) {
    folders.WriteExe("DATA/black01.bmp", texfix::Bmp24(texfix::Picture(8, 8, 0xFF000000u)));
    // Only the file's name matters here, not its content. The test expects three logos: the two
    // defaults and this one.
    folders.WriteExe("DATA/logo03.jpg", "named only: the logo sequence looks for the file");
    Application& application = MakeApp();
    gfx::PresentParameters params;
    params.backBufferWidth = 1024;
    params.backBufferHeight = 768;
    auto device = gfx::CreateRecordingDevice(params, gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal));
    application.SetDevice(device.get());
    // Detaches the recording device when the test ends, including when an ASSERT returns early.
    // Without this, the application would keep a pointer to a device that has been destroyed.
    struct Detach {
        Application& app;
        ~Detach() { app.SetDevice(nullptr); }
    } detach{application};
    ASSERT_EQ(application.InitResources(), kStatusOk);
    EXPECT_EQ(g_LogoCount, 3);
    TextureManager& textures = application.GetTextureManager();
    for (const char* name : {"default_logo01.jpg", "default_logo02.jpg", "logo03.jpg", "black01.bmp"}) {
        const Texture* texture = textures.FindTexture(name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(texture->GetPreload(), 1) << name;
    }
    Texture* black = textures.FindTexture("black01.bmp");
    // The texture is released by hand, so it is only loaded again if loading steps 7 to 9 reload
    // it.
    black->Release();
    for (int32_t step = 7; step <= 9; ++step) RunLoadingStep(step);
    EXPECT_TRUE(black->IsLoaded()) << "made resident by the preload steps";

    Control* cover = application.GetGuiManager().FindControl("LoadingPanel01")->FindChild("BlackPanel01");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->GetImageName(), "black01.bmp");
    EXPECT_FLOAT_EQ(cover->GetAlpha(), 0.0f);
}

}  // namespace
