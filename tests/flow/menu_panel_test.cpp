// The screen base (fades, Escape, sparks) and the ten modal menu panels over GUI panels built
// the way the start-up builds them.

#include <gtest/gtest.h>

#include <memory>

#include "core/game_options.h"
#include "flow/menu_panels.h"
#include "flow/player_profile.h"
#include "gui/control_params.h"
#include "gui/edit_box.h"
#include "gui/gui_manager.h"
#include "gui/list_box.h"
#include "gui/panel.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "platform/gfx_display.h"
#include "platform/recording_device.h"
#include "render/sprite_quad.h"
#include "render/vertex_buffer.h"
#include "screen_probes.h"

namespace {

// Panels are built in the GUI manager the way the start-up builds them. The presses vector records
// each mouse-down a child receives.
class MenuPanelTest : public ScreenTest {
  protected:
    // A top-level panel of that name with plain children, as the start-up loader makes them.
    Control* AddPanel(const char* name, std::initializer_list<const char*> children) {
        // The same params are reused: Reset before each child clears the name and size set for the
        // panel or the previous child.
        ControlParams params(name);
        params.Width = 400;
        params.Height = 300;
        auto panel = std::make_unique<Panel>(&params);
        for (const char* child : children) {
            params.Reset(child);
            params.Width = 50;
            params.Height = 20;
            // Every child records its own name when pressed, so a test can tell which control a
            // key or click reached.
            params.MouseDownCallback = [this](Control* control, int32_t, int32_t, int32_t) {
                presses.push_back(control->GetName());
            };
            panel->AddChild(std::make_unique<Panel>(&params));
        }
        // The GUI manager owns the panel, so the control is looked up again by the index
        // AddControl returns.
        const int32_t index = app->GetGuiManager().AddControl(std::move(panel));
        return app->GetGuiManager().GetControl(index);
    }
    // Runs the screen's fade to the end in steps of 0.05 s; the number of updates it took.
    int32_t FadeIn(Screen* screen) {
        int32_t updates = 0;
        // The cap of 100 updates ends the loop if the fade never reaches the active phase.
        while (screen->phase != kPhaseActive && updates < 100) {
            screen->Update(0.05f, nullptr);
            ++updates;
        }
        return updates;
    }

    std::vector<std::string> presses;
};

TEST_F(MenuPanelTest, EachPanelIdFindsItsPanelAndEscapeControl) {
    const int32_t ids[] = {7, 8, 9, 13, 18, 19, 22, 23, 24, 28};
    for (int32_t id : ids) {
        const MenuPanelInfo* info = FindMenuPanelInfo(id);
        ASSERT_NE(info, nullptr) << id;
        // Besides the escape control there is an unrelated child, so finding the escape control
        // has to go by name.
        Control* panel = AddPanel(info->panelName, {"Other", info->escapeControl});
        Screen* screen = screens->PushScreen(id, nullptr);
        ASSERT_NE(screen, nullptr) << id;
        EXPECT_EQ(screen->GetId(), id);
        EXPECT_EQ(screen->opaque, 0) << id;
        ASSERT_EQ(screen->panels.size(), 1u) << id;
        EXPECT_EQ(app->GetGuiManager().GetControl(screen->panels[0]), panel) << id;
        EXPECT_EQ(screen->escapeControl, panel->FindChild(info->escapeControl)->GetId()) << id;
        // The 400 by 300 panel is centred in the 1024 by 768 frame: (1024 - 400) / 2 = 312 and
        // (768 - 300) / 2 = 234.
        EXPECT_EQ(panel->GetX(), (1024 - 400) / 2) << id;
        EXPECT_EQ(panel->GetY(), (768 - 300) / 2) << id;
        EXPECT_EQ(panel->IsVisible(), 1) << id;
    }
    EXPECT_EQ(FindMenuPanelInfo(10), nullptr);
    // Id 10 has no panel info, so no screen is pushed for it.
    EXPECT_EQ(screens->PushScreen(10, nullptr), nullptr);
    EXPECT_EQ(FindMenuPanelInfo(28)->scrollWidth, 380.0f);
    EXPECT_EQ(FindMenuPanelInfo(19)->scrollStyle, 2);
}

TEST_F(MenuPanelTest, AFadeTakesTwentyStepsAndInputWaitsForIt) {
    AddPanel("PauseMenuPanel01", {"Button01"});
    Screen* pause = screens->PushScreen(7, nullptr);
    // Keys and clicks are refused while the screen is still fading in.
    EXPECT_EQ(pause->OnKeyDown(27), kStatusFail);
    EXPECT_EQ(pause->OnMouseDown(1, 1, 0), kStatusFail);
    // The fade in takes 20 updates of 0.05 s, which is one second.
    EXPECT_EQ(FadeIn(pause), 20);
    EXPECT_FLOAT_EQ(pause->backdropAlpha, 1.0f);
    EXPECT_FLOAT_EQ(pause->GetPanelAlpha(), 1.0f);
    EXPECT_EQ(pause->OnMouseDown(1, 1, 0), kStatusOk);
}

TEST_F(MenuPanelTest, EscapePressesTheEscapeControlEvenWhenDisabled) {
    Control* panel = AddPanel("RestartGameMenuPanel01", {"Button01", "Button02"});
    panel->FindChild("Button02")->SetEnabled(0);
    Screen* restart = screens->PushScreen(8, nullptr);
    FadeIn(restart);
    // Escape presses the disabled Button02 through its callback, and that press is the only one
    // recorded. The screen itself stays active, so Escape does not close a panel that has an
    // escape control.
    EXPECT_EQ(restart->OnKeyDown(27), kStatusOk);
    EXPECT_EQ(presses, (std::vector<std::string>{"Button02"}));
    EXPECT_EQ(restart->phase, kPhaseActive);
}

TEST_F(MenuPanelTest, WithoutItsPanelAPanelScreenFadesAndEscapeClosesIt) {
    Screen* exitMenu = screens->PushScreen(18, nullptr);
    ASSERT_NE(exitMenu, nullptr);
    // Without its panel there is no escape control, which is -1. Escape then starts the fade out
    // itself, and 20 more updates of 0.05 s close the screen.
    EXPECT_EQ(exitMenu->escapeControl, -1);
    FadeIn(exitMenu);
    exitMenu->OnKeyDown(27);
    EXPECT_EQ(exitMenu->phase, kPhaseFadingOut);
    for (int32_t i = 0; i < 20; ++i) exitMenu->Update(0.05f, nullptr);
    EXPECT_EQ(exitMenu->closed, 1);
}

TEST_F(MenuPanelTest, TheBackdropAndPanelAlphasFollowTheFade) {
    struct Case {
        float alpha;
        float backdrop;
        float panel;
    };
    // The cases give these values: the backdrop is at 0.5 when opacity is 0.1, and full from 0.2.
    // The panel stays at 0 up to 0.7 and reaches 0.5 at 0.85.
    const Case cases[] = {{0.1f, 0.5f, 0.0f}, {0.2f, 1.0f, 0.0f}, {0.7f, 1.0f, 0.0f}, {0.85f, 1.0f, 0.5f}};
    for (const Case& c : cases) {
        Screen screen(7);
        screen.opacity = c.alpha;
        // A zero step with no device recomputes the two alphas from the opacity that was set.
        screen.Update(0.0f, nullptr);
        EXPECT_NEAR(screen.backdropAlpha, c.backdrop, 1e-5) << c.alpha;
        EXPECT_NEAR(screen.GetPanelAlpha(), c.panel, 1e-5) << c.alpha;
    }
}

TEST_F(MenuPanelTest, SparksGoOnTheTopScreenAndEndWithTheirLife) {
    // This spark is spawned before any panel screen, so it is not on the pause screen pushed next,
    // which ends up with only the second spark.
    screens->SpawnSpark(10.0f, 10.0f, 1.0f);
    AddPanel("PauseMenuPanel01", {"Button01"});
    Screen* top = screens->PushScreen(7, nullptr);
    screens->SpawnSpark(10.0f, 20.0f, 1.0f);
    ASSERT_EQ(top->Sparks().size(), 1u);
    SparkParticle& spark = *top->Sparks()[0];
    EXPECT_EQ(spark.blendFlag, 0);
    // A negative scale rate means the spark shrinks.
    EXPECT_LT(spark.scaleRate, 0.0f);
    spark.lifeRate = 0.75f;
    int32_t updates = 0;
    while (!top->Sparks().empty() && updates < 100) {
        top->Update(0.05f, nullptr);
        ++updates;
    }
    // Life runs out after 1 / 0.75 ≈ 1.33 s. In steps of 0.05 s that is 26.7 steps, rounded up to
    // 27 updates.
    EXPECT_EQ(updates, 27) << "1.33 s at 0.75 per second";
}

TEST_F(MenuPanelTest, CreatePlayerEnablesConfirmOnlyWithAName) {
    ControlParams params("CreatePlayerMenuPanel01");
    params.Width = 400;
    params.Height = 300;
    auto panel = std::make_unique<Panel>(&params);
    for (const char* name : {"Button01", "Button02"}) {
        params.Reset(name);
        panel->AddChild(std::make_unique<Panel>(&params));
    }
    params.Reset("Edit01");
    params.Width = 200;
    params.Height = 20;
    params.Focusable = 1;
    panel->AddChild(std::make_unique<EditBox>(&params));
    Control* made = app->GetGuiManager().GetControl(app->GetGuiManager().AddControl(std::move(panel)));
    // The stale text and the disabled Button02 show that opening the panel clears the field and
    // enables Button02 again.
    made->FindChild("Edit01")->SetText("old");
    made->FindChild("Button02")->SetEnabled(0);

    Screen* create = screens->PushScreen(22, nullptr);
    EXPECT_EQ(made->FindChild("Button02")->IsEnabled(), 1);
    EXPECT_STREQ(made->FindChild("Edit01")->GetText(), "");
    EXPECT_EQ(made->FindChild("Button01")->IsEnabled(), 0) << "the activation's update saw no name";
    made->FindChild("Edit01")->SetText("A");
    // Each update re-checks the field, so Button01 follows whether a name has been typed.
    create->Update(0.05f, nullptr);
    EXPECT_EQ(made->FindChild("Button01")->IsEnabled(), 1);
    made->FindChild("Edit01")->SetText("");
    create->Update(0.05f, nullptr);
    EXPECT_EQ(made->FindChild("Button01")->IsEnabled(), 0);
}

TEST_F(MenuPanelTest, TheOptionsPanelShowsOneOfEachPair) {
    Control* panel =
        AddPanel("OptionsPanel01", {"Button01", "Button06", "Button07", "Button18", "Button19", "Button08",
                                    "Button09", "GammaFactorScrollBar01", "GammaFactorScrollBar01Fake"});
    struct Case {
        int32_t customCursor;
        int32_t lowDetail;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    const Case cases[] = {
        {0,
         1,
         {"Button06", "Button19", "Button09", "GammaFactorScrollBar01"},
         {"Button07", "Button18", "Button08", "GammaFactorScrollBar01Fake"}},
        {1,
         0,
         {"Button07", "Button18", "Button09", "GammaFactorScrollBar01"},
         {"Button06", "Button19", "Button08", "GammaFactorScrollBar01Fake"}},
    };
    // Full screen is on in every case, so Button09 is shown and Button08 hidden throughout.
    ASSERT_EQ(app->IsFullscreen(), 1) << "a new application starts in full screen";
    for (const Case& c : cases) {
        g_GameOptions.customCursor = c.customCursor;
        g_GameOptions.lowDetail = c.lowDetail;
        Screen* options = screens->PushScreen(28, nullptr);
        for (const char* name : c.shown) EXPECT_EQ(panel->FindChild(name)->IsVisible(), 1) << name;
        for (const char* name : c.hidden) EXPECT_EQ(panel->FindChild(name)->IsVisible(), 0) << name;
        // Marking the screen closed and updating the manager removes it, so the next case pushes a
        // fresh options screen that reads the new options.
        options->closed = 1;
        screens->Update(0, nullptr);
    }
}

TEST_F(MenuPanelTest, SelectAndDeletePlayerFillTheirControlsFromTheProfiles) {
    ControlParams params("SelectPlayerMenuPanel01");
    params.Width = 400;
    params.Height = 300;
    auto panel = std::make_unique<Panel>(&params);
    for (const char* name : {"Button03", "Button05", "Button06"}) {
        params.Reset(name);
        panel->AddChild(std::make_unique<Panel>(&params));
    }
    params.Reset("ListBox01");
    params.Width = 200;
    params.Height = 100;
    panel->AddChild(std::make_unique<ImageListBox>(&params));
    Control* select = app->GetGuiManager().GetControl(app->GetGuiManager().AddControl(std::move(panel)));
    Control* deletePanel = AddPanel("DeletePlayerMenuPanel01", {"Button02"});
    params.Reset("Label01");
    deletePanel->AddChild(std::make_unique<Panel>(&params));

    // With no profiles, the list has no selection, Button03 and Button05 are disabled, and the
    // delete panel's label is empty.
    Screen* empty = screens->PushScreen(19, nullptr);
    auto* list = dynamic_cast<ListBox*>(select->FindChild("ListBox01"));
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(select->FindChild("Button03")->IsEnabled(), 0);
    EXPECT_EQ(select->FindChild("Button05")->IsEnabled(), 0);
    screens->PushScreen(23, nullptr);
    EXPECT_STREQ(deletePanel->FindChild("Label01")->GetText(), "");
    empty->closed = 1;
    screens->Update(0, nullptr);

    app->AddProfile("Ann");
    app->AddProfile("Bob");
    // The profiles are Ann then Bob, with Bob current at index 1. The list follows the profile
    // order, its selection follows the current profile, and the delete label shows the current
    // player's name.
    app->SelectProfile(1);
    screens->PushScreen(19, nullptr);
    EXPECT_STREQ(list->GetItem(0), "Ann");
    EXPECT_STREQ(list->GetItem(1), "Bob");
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(select->FindChild("Button03")->IsEnabled(), 1);
    screens->PushScreen(23, nullptr);
    EXPECT_STREQ(deletePanel->FindChild("Label01")->GetText(), "Bob");
}

}  // namespace

namespace {

TEST_F(MenuPanelTest, TheGuiThrowsItsSparksOntoTheTopScreen) {
    ScreenManager* saved = g_ScreenManager;
    // The global manager and the screen renderer are cleared, so the spark below can only reach
    // the local manager made in this scope. The old manager is restored at the end.
    g_ScreenManager = nullptr;
    app->SetScreenRenderer(nullptr);
    {
        ScreenManager manager;
        AddPanel("PauseMenuPanel01", {"Button01"});
        Screen* top = manager.PushScreen(7, nullptr);
        app->SpawnSpark(5.0f, 6.0f, 1.0f);
        ASSERT_EQ(top->Sparks().size(), 1u);
        EXPECT_FLOAT_EQ(top->Sparks()[0]->position.x, 5.0f);
    }
    // Here the local manager is gone and the global one is still cleared, so this spark has
    // nowhere to go.
    app->SpawnSpark(5.0f, 6.0f, 1.0f);  // nothing is left to throw to
    g_ScreenManager = saved;
}

}  // namespace

namespace {

// A modal panel early in its fade: the veil at 0.55 of the backdrop alpha, then the rolled
// scroll, small and dark; no scroll images, so nothing else.
TEST_F(MenuPanelTest, EarlyInTheFadeAPanelDrawsTheVeilAndTheRolledScroll) {
    // A recording device with a 1024 by 768 back buffer captures the queued quads instead of
    // drawing them.
    gfx::PresentParameters params;
    params.backBufferWidth = 1024;
    params.backBufferHeight = 768;
    std::unique_ptr<gfx::Device> device =
        gfx::CreateRecordingDevice(params, gfx::DisplaySystem::StandardCaps(gfx::DeviceType::Hal));
    app->SetDevice(device.get());
    app->SetFrameForTesting(1024, 768, -1);
    TextureManager& textures = app->GetTextureManager();
    for (const char* name : {"black01.bmp", "data\\menu_win\\roll.png"}) {
        const int32_t id = textures.AddTexture(name, 0, -1, nullptr, 0, 64, 32, nullptr, 0, 0, 0, 0);
        // The textures need device textures, or the veil and the scroll would have nothing to draw
        // with.
        ASSERT_EQ(textures.GetTexture(id)->CreateDeviceTexture(), 0);
    }
    app->ReserveQuadBuffers(10);
    Screen* panel = screens->PushScreen(7, nullptr);
    // At opacity 0.1 the backdrop alpha is 0.5, as in the alpha test.
    panel->opacity = 0.1f;
    panel->Update(0.0f, device.get());
    ASSERT_EQ(panel->RenderSecondPass(device.get()), kStatusOk);
    const auto& queue = app->GetQueuedQuads();
    ASSERT_EQ(queue.size(), 2u);
    const auto alphaOf = [](const SpriteQuad& quad) {
        // The alpha is the top byte of the diffuse colour.
        return static_cast<int>(quad.vertices[0].diffuse >> 24);
    };
    // The veil's alpha is 0.55 × 0.5 = 0.275, about 70 of 255, and the quad spans the full 1024
    // width.
    EXPECT_NEAR(alphaOf(*queue[0]), 0.275 * 255, 1.0) << "the veil";
    EXPECT_EQ(queue[0]->vertices[3].x - queue[0]->vertices[0].x, 1024.0f);
    EXPECT_NEAR(alphaOf(*queue[1]), 0.5 * 255, 1.0) << "the rolled scroll at the backdrop alpha";
    // The low byte of the colour is 127 of 255, which is half brightness.
    EXPECT_EQ(queue[1]->vertices[0].diffuse & 0xFF, 127u) << "at half brightness";
    // The queued quads, screens, vertex buffers and textures are all released while the device
    // still exists. The device is then detached before it is destroyed at the end of the scope.
    app->FreeQuadBatch();
    screens->Reset();
    app->GetVertexBufferManager().DeleteAll();
    textures.DeleteAll();
    app->SetDevice(nullptr);
}

}  // namespace
