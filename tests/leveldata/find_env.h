#pragma once
// Set-up shared by the find-list tests: distinct well-known sound ids (so the world's sound log
// names them), the panel textures as small BMP files of known sizes, and a log of the textures
// bound for each immediate draw.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/font_file_builder.h"
#include "fixtures/scene3d_writer.h"
#include "fixtures/sprite_sheet_builder.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "level_env.h"
#include "leveldata/object_to_find.h"
#include "leveldata/target_object.h"
#include "sound/sound_ids.h"

class FindListTest : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        soundIds = std::make_unique<DistinctSoundIds>();
        g_Application->FreeQuadBatch();
    }
    void TearDown() override {
        g_Application->FreeQuadBatch();
        world.hasLevel = false;
        world.levelObjects.clear();
        soundIds.reset();
        LevelTest::TearDown();
    }

    // The catalogue names of the sounds played so far, in order.
    std::vector<std::string> Sounds() const { return DistinctSoundIds::Names(world.log); }

    // A plain texture of the size, registered under its own name; remembered by label.
    int32_t AddTexture(const std::string& label, int32_t width, int32_t height) {
        const std::string file = "panel/" + label + ".bmp";
        WriteData(file, texfix::Bmp24(texfix::Picture(width, height, 0xFF808080u)));
        const int32_t handle = g_Application->GetTextureManager().AddTexture(
            ("data\\" + file).c_str(), 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
        labels[handle] = label;
        return handle;
    }
    // Every panel texture, with the sizes the game's pictures have.
    void AddPanelTextures() {
        g_FindCellTexture = AddTexture("cell", 74, 74);
        g_FindCellVeilTexture = AddTexture("veil", 74, 74);
        g_FindLabelLeftTexture = AddTexture("left", 20, 30);
        g_FindLabelRightTexture = AddTexture("right", 20, 30);
        g_FindLabelMiddleTexture = AddTexture("middle", 4, 30);
        g_FindCounterTexture = AddTexture("badge", 30, 24);
        g_FindCounterJoinedTexture = AddTexture("badge+", 34, 24);
        g_FindCellJointTexture = AddTexture("joint", 10, 74);
        for (int32_t i = 0; i < 10; ++i)
            g_FindCounterDigitTextures[i] = AddTexture("digit" + std::to_string(i), 12, 16);
    }

    // Font 1 with glyphs 48 pixels wide and 24 high.
    void UseWideLabelFont() {
        FontManager& fonts = g_Application->GetFontManager();
        fonts.DeleteAll();
        WriteData("label.dat", FontFileBuilder::Uniform("label.png", 48, 24).Build());
        WritePng("label_mm00.png", texfix::Picture(16 * 48, 14 * 24, 0xFFFFFFFFu));
        ASSERT_EQ(fonts.AddFontFile("first", "label.dat"), 0);
        ASSERT_EQ(fonts.AddFontFile("label", "label.dat"), 1);
    }

    // A sprite-sheet animation of one size x size frame per part, registered with the find
    // lists' arguments.
    int32_t AddAnimation(const std::string& name, int32_t frames, int32_t size) {
        SpriteSheetBuilder layout;
        layout.frameWidth = size;
        layout.frameHeight = size;
        SpriteSheetPart part;
        for (int32_t i = 0; i < frames; ++i) part.frames.push_back(SpriteSheetFrameEntry{i * size, 0, 0});
        layout.parts.push_back(part);
        WriteData("anim/" + name + ".DAT", layout.Build());
        WriteData("anim/" + name + "_part00.bmp",
                  texfix::Bmp24(texfix::Picture(frames * size, size, 0xFFFFFFFFu)));
        const int32_t handle = g_Application->GetAnimationManager().AddSpriteSheetAnimation(
            ("data\\anim\\" + name + ".bmp").c_str(), frames, 0, -1, 0, 1, 0, 0);
        return handle;
    }

    // A ".3D" scene of one box of the given half size, loaded from memory under the name.
    int32_t AddBoxScene(const std::string& name, float half) {
        scene3d::SceneDesc scene;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        group.nodes.push_back(
            scene3d::MeshNode("Box", scene3d::BoxMesh({-half, -half, -half}, {half, half, half})));
        scene.groups.push_back(group);
        const std::string bytes = scene3d::WriteScene(scene);
        return g_Application->GetSceneLoader().LoadFromMemory(name.c_str(), bytes.data(), bytes.size());
    }

    // The label of the texture bound to stage 0 at each immediate draw ("?" for others).
    std::vector<std::string> DrawnTextures() const {
        std::map<std::string, std::string> byArg;
        for (const auto& [handle, label] : labels) {
            gfx::Texture* texture = g_Application->GetTextureManager().GetDeviceTexture(handle);
            if (texture != nullptr) byArg["0, tex" + std::to_string(texture->Id())] = label;
        }
        std::vector<std::string> out;
        std::string bound;
        for (const auto& record : device->GetCallLog()) {
            if (record.name == "SetTexture" && record.args.rfind("0, ", 0) == 0) bound = record.args;
            if (record.name == "DrawPrimitive" || record.name == "DrawIndexedPrimitive") {
                const auto found = byArg.find(bound);
                out.push_back(found != byArg.end() ? found->second : "?");
            }
        }
        return out;
    }

    // An entry from a record description.
    static std::unique_ptr<ObjectToFind> EntryFrom(const levelfix::FindEntryDesc& desc) {
        const std::string bytes = levelfix::FindEntryRecord(desc);
        auto entry = std::make_unique<ObjectToFind>();
        FileReader reader(bytes.data(), bytes.size());
        EXPECT_EQ(entry->Load(reader), kStatusOk);
        return entry;
    }
    static levelfix::FindEntryDesc Entry(const std::string& name, int32_t count = 1, int32_t found = 0) {
        levelfix::FindEntryDesc desc;
        desc.entryName = name;
        desc.baseName = name;
        desc.count = count;
        desc.foundCount = found;
        return desc;
    }

    // Runs the entry's flights until none is left (at most 10 s of 10 ms frames).
    static void LandFlights(ObjectToFind& entry) {
        for (int i = 0; i < 1000 && !entry.Flights.empty(); ++i) entry.Update(0.01f, entry.CellCentre);
    }

    std::map<int32_t, std::string> labels;

  private:
    std::unique_ptr<DistinctSoundIds> soundIds;
};
