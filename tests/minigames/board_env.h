#pragma once
// Shared set-up of the board mini-game tests (crosses, skulls, lock, course): board pictures
// written as alpha PNGs under the game's names, games run to their running state, the mouse
// cursor placed on the board, and the balloons and effects the world was handed.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "gui/mouse_cursor.h"
#include "minigame_env.h"
#include "scene/scene_effect.h"

class BoardTest : public MinigameTest {
  protected:
    void SetUp() override {
        MinigameTest::SetUp();
        g_Application->GetMouseCursor().SetPosition(0, 0);
    }
    void TearDown() override {
        world.ClearTextBalloons();
        MinigameTest::TearDown();
    }

    // A board picture under its game name ("data\\treasure_minigame\\ship01.png").
    void WriteImage(const std::string& gameName, const texfix::Picture& picture) {
        ASSERT_TRUE(texfix::WriteAlphaTextureLevel(folders->ExeFolder() / "DATA", gameName, picture)) << gameName;
    }
    // Small opaque pictures for every listed name.
    void WriteImages(std::initializer_list<const char*> gameNames) {
        for (const char* name : gameNames) WriteImage(name, texfix::Picture(16, 16, 0xFF808080u));
    }
    // The draw list of one Draw at full alpha, after a first one that loads the textures.
    std::vector<std::string> DrawOnce(Minigame& game) {
        game.Draw(1.0f, device.get());
        device->ClearCallLog();
        EXPECT_EQ(game.Draw(1.0f, device.get()), 0);
        return DrawList();
    }

    // Opened and run through its opening fade.
    static void Run(Minigame& game) {
        game.Open();
        game.Update(0.5f, nullptr, nullptr);
        ASSERT_EQ(game.state, 2);
    }

    // Frames of dt until `seconds` have passed.
    static void RunFor(Minigame& game, float seconds, float dt) {
        for (float t = 0.0f; t + dt * 0.5f < seconds; t += dt) game.Update(dt, nullptr, nullptr);
    }

    // The board origin on the screen.
    static float OriginX() { return static_cast<float>(Minigame::BoardOriginX()); }
    static float OriginY() { return static_cast<float>(Minigame::BoardOriginY()); }

    static void PlaceCursor(float boardX, float boardY) {
        g_Application->GetMouseCursor().SetPosition(static_cast<int32_t>(std::lround(OriginX() + boardX)),
                                                    static_cast<int32_t>(std::lround(OriginY() + boardY)));
    }

    // The texts of the balloons shown, oldest first.
    std::vector<std::string> Balloons() const {
        std::vector<std::string> texts;
        for (const auto& balloon : world.textBalloons) texts.push_back(balloon->text);
        return texts;
    }

    size_t EffectCount() const { return world.Effects().size(); }

    // How often the probe played the sound.
    template <typename Game>
    static int32_t Count(const Game& game, int32_t sound) {
        int32_t count = 0;
        for (const PlayedSound& s : game.sounds) count += s.sound == sound ? 1 : 0;
        return count;
    }
};
