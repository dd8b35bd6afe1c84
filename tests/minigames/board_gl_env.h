#pragma once
// A mini-game test on the OpenGL device (offscreen) at 800 x 600: one frame of a board drawn
// over black with the 2D states of the frame, read back.

#include <gtest/gtest.h>

#include <memory>

#include "minigame_env.h"
#include "platform/gfx_test_support.h"

template <typename Base>
class OnGlDevice : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        window = std::make_unique<gfxtest::TestWindow>(800, 600);
        ASSERT_NE(window->get(), nullptr);
        ASSERT_EQ(gfxtest::CreateGl(window->get(), gfxtest::WindowedParams(800, 600), &gl), gfx::kOk);
        g_Application->SetDevice(gl.get());
        GetScreenRenderer()->RecreateLayers();
    }
    void TearDown() override {
        g_Application->GetTextureManager().ReleaseAll();
        GetScreenRenderer()->ReleaseLayers();
        g_Application->SetDevice(this->device.get());
        Base::TearDown();
        gl.reset();
        window.reset();
    }

    // The back buffer after the game's Draw at opacity 1.
    gfxtest::Image DrawnFrame(Minigame& game) {
        gfx::Device& d = *gl;
        d.BeginScene();
        d.Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        d.SetRenderState(gfx::RenderState::ZEnable, 0);
        d.SetRenderState(gfx::RenderState::Lighting, 0);
        d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullNone);
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::kTopModulate);
        d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::kTaTexture);
        d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::kTaDiffuse);
        EXPECT_EQ(game.Draw(1.0f, gl.get()), 0);
        d.EndScene();
        return gfxtest::ReadBack(d);
    }
    // The colour at a board point of the frame.
    static uint32_t AtBoard(const gfxtest::Image& image, int32_t x, int32_t y) {
        return image.At(static_cast<uint32_t>(Minigame::BoardOriginX() + x),
                        static_cast<uint32_t>(Minigame::BoardOriginY() + y)) &
               0xFFFFFFu;
    }

    std::unique_ptr<gfxtest::TestWindow> window;
    std::unique_ptr<gfx::Device> gl;
};
