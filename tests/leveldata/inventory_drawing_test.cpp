// The inventory on the screen: the panel and its tab, the items in their slots, blinking items,
// hover labels, flights and the held item at the pointer, in the order the game draws them; and
// the models placed in the slots and beside the pointer.
#include <cctype>
#include <cmath>
#include <map>

#include "../render/sprite_fixture.h"
#include "find_env.h"
#include "fixtures/inventory_records.h"
#include "gui/mouse_cursor.h"
#include "image/font_manager.h"
#include "leveldata/inventory.h"
#include "render/scene_frame.h"

namespace {

class InventoryDrawingTest : public FindListTest {
  protected:
    void SetUp() override {
        FindListTest::SetUp();
        world.inventory = std::make_unique<Inventory>();
        MouseCursor& cursor = g_Application->GetMouseCursor();
        savedCursor = {cursor.GetX(), cursor.GetY()};
        AddPanelTextures();
        g_InventoryBackgroundTexture = AddTexture("background", 229, 317);
        g_InventoryTabTexture = AddTexture("tab", 36, 90);
        g_InventorySlotTexture = AddTexture("frame", 70, 70);
        g_HeldItemBackgroundTexture = AddTexture("backing", 64, 64);
        g_FlyGlowAnimation = AddAnimation("glow", 4, 8);
    }
    void TearDown() override {
        g_Application->GetMouseCursor().SetPosition(savedCursor.first, savedCursor.second);
        for (int32_t* id : {&g_InventoryBackgroundTexture, &g_InventoryTabTexture, &g_InventorySlotTexture,
                            &g_HeldItemBackgroundTexture}) {
            *id = -1;
        }
        world.heldItem = nullptr;
        world.inventory.reset();
        FindListTest::TearDown();
    }

    Inventory& Inv() { return *world.inventory; }

    // Definitions of the names, each item carried in the lowest free slot of an open panel.
    void Carry(const std::vector<std::string>& names) {
        invfix::InventoryDesc desc;
        for (const auto& name : names) {
            invfix::DefinitionDesc definition;
            definition.name = name;
            definition.displayText = "The " + name;
            desc.definitions.push_back(definition);
        }
        const std::string bytes = invfix::InventoryRecord(desc);
        FileReader reader(bytes.data(), bytes.size());
        ASSERT_EQ(Inv().Load(reader), kStatusOk);
        for (const auto& name : names) ASSERT_EQ(Inv().AddItemWithoutFly(name.c_str()), 1);
        Inv().Openness = 1.0f;
        Inv().Update(0.0f);
    }
    InventoryItem& Item(const std::string& name) { return *Inv().FindItem(name.c_str()); }
    InventoryObject& Definition(const std::string& name) { return *Inv().FindObject(name.c_str()); }

    // What each draw showed, in order: the texture's label (animations by their file's stem),
    // "+" for additive blending; "model" for each pass of a 3D scene.
    std::vector<std::string> Drawn() const {
        TextureManager& textures = g_Application->GetTextureManager();
        std::map<std::string, std::string> byArg;
        for (int32_t handle = 0; handle < textures.GetCount(); ++handle) {
            Texture* texture = textures.GetTexture(handle);
            gfx::Texture* deviceTexture = textures.GetDeviceTexture(handle);
            if (texture == nullptr || deviceTexture == nullptr) continue;
            const auto label = labels.find(handle);
            std::string name = texture->GetName();
            name = name.substr(name.find_last_of("\\/") + 1);
            name = name.substr(0, name.find('_'));
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            byArg["0, tex" + std::to_string(deviceTexture->Id())] =
                label != labels.end() ? label->second : name;
        }
        std::vector<std::string> out;
        std::string bound;
        bool additive = false;
        for (const auto& record : device->GetCallLog()) {
            if (record.name == "SetTexture" && record.args.rfind("0, ", 0) == 0) bound = record.args;
            if (record.name == "SetRenderState" && record.args.rfind("DestBlend, ", 0) == 0)
                additive = record.args == "DestBlend, 2";
            if (record.name == "DrawIndexedPrimitive") out.emplace_back("model");
            if (record.name == "DrawPrimitive") {
                const auto found = byArg.find(bound);
                out.push_back((found != byArg.end() ? found->second : "?") + (additive ? "+" : ""));
            }
        }
        return out;
    }
    // The alpha byte and the top-left corner of the last immediate quad.
    static uint32_t LastQuadAlpha() {
        return ReadQuadBuffer<VertexScreen>(GetScreenRenderer()->GetScreenQuadBuffer())[0].diffuse >> 24;
    }
    static std::pair<float, float> LastQuadCentre() {
        const auto quad = ReadQuadBuffer<VertexScreen>(GetScreenRenderer()->GetScreenQuadBuffer());
        float x = 0.0f;
        float y = 0.0f;
        for (const VertexScreen& v : quad) {
            x += v.x / 4.0f;
            y += v.y / 4.0f;
        }
        return {x + 0.5f, y + 0.5f};
    }

    // Where a placed model's centre and rim land on the screen.
    static std::pair<Vector3, float> Projected(const Matrix4& m, float radius) {
        const float k = std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
        Camera& camera = g_Application->GetCamera();
        const Vector3 at(m.m[12], m.m[13], m.m[14]);
        Vector3 view;
        Vector3 up;
        camera.GetViewDirection(&view);
        camera.GetUpVector(&up);
        // The rim across the line of sight, square to the model's up.
        const Vector3 sight = at - camera.GetEye();
        const Vector3 modelUp = CrossProduct(CrossProduct(up, view), sight);
        const Vector3 rim = at + NormalizeVector(CrossProduct(sight, modelUp)) * (radius * k);
        Vector3 centre;
        Vector3 edge;
        const int32_t width = g_Application->GetWidth();
        const int32_t height = g_Application->GetHeight();
        camera.ProjectToScreen(&centre, at.x, at.y, at.z, width, height, 0);
        camera.ProjectToScreen(&edge, rim.x, rim.y, rim.z, width, height, 0);
        return {centre, VectorLength(edge - centre)};
    }
    static bool IsIdentity(const Matrix4& m) {
        const Matrix4 identity = IdentityMatrix();
        return std::equal(std::begin(m.m), std::end(m.m), std::begin(identity.m));
    }
    static float Radius(int32_t scene) {
        return g_Application->GetSceneLoader().GetScene(scene)->GetBoundingRadiusAtTime(0.0f);
    }

  private:
    std::pair<int32_t, int32_t> savedCursor;
};

TEST_F(InventoryDrawingTest, APanelFrameDrawsTheInventoryTheHeldItemFlightsAndLabelsInOrder) {
    Carry({"Axe", "Key", "Rope"});
    Definition("Key").Picture = AddAnimation("keypic", 1, 8);
    Definition("Rope").CursorPicture = AddAnimation("ropecursor", 1, 8);
    Definition("Rope").CursorModel = AddBoxScene("data\\rope.3D", 0.5f);
    Item("Axe").BlinkTimer = 3.25f;
    Item("Key").Hovered = 1;
    Item("Key").LabelAlpha = 1.0f;
    Inv().PulsePhase = 0.25f;
    world.SetHeldItem("Rope");
    Inv().AddItem("Key", -1, -1, Vector3(300.0f, 200.0f, 0.0f));
    g_Application->GetMouseCursor().SetPosition(200, 150);
    world.heldItem->PlaceModelAt(200.0f, 150.0f);
    g_Application->FreeQuadBatch();
    device->ClearCallLog();

    // The order of the game world's frame: panel, held item, flights, then the labels queued.
    ASSERT_EQ(Inv().Draw(1.0f, device.get()), kStatusOk);
    ASSERT_EQ(world.heldItem->DrawAtCursor(1.0f, device.get()), kStatusOk);
    ASSERT_EQ(Inv().DrawFlyAnimations(1.0f, device.get()), kStatusOk);
    ASSERT_EQ(Inv().DrawLabels(1.0f, GetScreenRenderer()), kStatusOk);
    const std::vector<std::string> expected = {
        // The panel and its glowing tab.
        "background", "glow+", "glow+", "tab", "tab+",
        // The blinking axe's glow, before any item.
        "glow+", "glow+",
        // Axe: veil. Key, hovered: glow frame, shadow, picture, veil. Rope, held: veil.
        "frame", "frame+", "keypic", "keypic", "frame", "frame",
        // The rope at the pointer: backing, shadow and picture, the model's silhouette and two
        // depth passes.
        "backing", "ropecursor", "ropecursor", "model", "model", "model",
        // The key taking off towards its slot: the flight's glows and its picture.
        "glow+", "glow+", "keypic"};
    EXPECT_EQ(Drawn(), expected);
    // The key's label: left end, middle, right end below its slot.
    const auto& quads = g_Application->GetQueuedQuads();
    ASSERT_EQ(quads.size(), 3u);
    const Vector3 slot = Item("Key").SlotCentre;
    EXPECT_NEAR(quads[0]->vertices[0].x + 0.5f, std::round(slot.x) - 20.0f, 0.51f);
    EXPECT_NEAR(quads[0]->vertices[0].y + 0.5f, std::round(slot.y + 56.0f) - 15.0f, 0.51f);

    EXPECT_EQ(Inv().Draw(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(Inv().DrawFlyAnimations(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(Inv().DrawLabels(1.0f, nullptr), kStatusFail);
    InventoryItem& key = Item("Key");
    EXPECT_EQ(key.DrawItem(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(key.DrawBlink(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(key.DrawFlyAnimations(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(key.DrawLabel(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(key.DrawAtCursor(1.0f, nullptr), kStatusFail);
}

TEST_F(InventoryDrawingTest, AnItemInItsSlotDrawsItsLayersByAlphaHoverHoldAndTransform) {
    Carry({"Key", "Lockpick"});
    const int32_t keyPicture = AddAnimation("keypic", 1, 8);
    Definition("Key").Picture = keyPicture;
    Definition("Key").Model = AddBoxScene("data\\key.3D", 0.5f);
    Definition("Key").GlowLevel = 0.5f;
    Definition("Lockpick").Picture = AddAnimation("pickpic", 1, 8);
    InventoryItem& key = Item("Key");
    Inv().Items.erase(Inv().Items.begin() + 1);
    struct Case {
        const char* what;
        float alpha;
        int32_t hovered;
        bool held;
        const char* transformTo;
        std::vector<std::string> layers;
        uint32_t veilAlpha;  // alpha byte of the last quad
    };
    const std::vector<std::string> model = {"model", "model", "model", "model"};
    const auto with = [&model](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), model.begin(), model.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    const Case cases[] = {
        {"shown", 1.0f, 0, false, nullptr, with({"keypic", "keypic"}, {"frame"}), 0},
        {"hovered glows", 1.0f, 1, false, nullptr, with({"frame+", "keypic", "keypic"}, {"frame"}), 0},
        {"hovered below full alpha", 0.5f, 1, false, nullptr, with({"keypic", "keypic"}, {"frame"}), 127},
        {"held at half alpha", 1.0f, 1, true, nullptr, with({"frame+", "keypic", "keypic"}, {"frame"}), 127},
        // Without alpha the picture is still drawn, the model and the veil are not.
        {"invisible", 0.0f, 0, false, nullptr, {"keypic", "keypic"}, 0},
        // The new kind over the old one, at new alpha 0: its picture only.
        {"turning", 1.0f, 0, false, "Lockpick", with({"keypic", "keypic"}, {"frame", "pickpic", "pickpic"}),
         0},
    };
    for (const Case& c : cases) {
        key.Flights.clear();
        key.NameOverride.clear();
        if (c.transformTo != nullptr) {
            ASSERT_EQ(Inv().TransformItem("Key", c.transformTo, -1, -1, Vector3(10, 10, 0)), kStatusOk);
        }
        key.Hovered = c.hovered;
        world.heldItem = c.held ? &key : nullptr;
        key.UpdateLayout();
        device->ClearCallLog();
        ASSERT_EQ(key.DrawItem(c.alpha, device.get()), kStatusOk) << c.what;
        EXPECT_EQ(Drawn(), c.layers) << c.what;
        EXPECT_EQ(LastQuadAlpha(), c.transformTo != nullptr ? 0u : c.veilAlpha) << c.what;
    }
    // As the flights arrive the new kind shows through its own matrices and the old one fades.
    Definition("Lockpick").Model = AddBoxScene("data\\pick.3D", 0.5f);
    key.Flights.clear();
    key.NameOverride.clear();
    ASSERT_EQ(Inv().TransformItem("Key", "Lockpick", -1, -1, Vector3(10, 10, 0)), kStatusOk);
    key.Hovered = 0;
    world.heldItem = nullptr;
    key.UpdateLayout();
    EXPECT_FALSE(IsIdentity(key.TransformModelMatrix));
    EXPECT_FALSE(IsIdentity(key.TransformShadowMatrix));
    key.OwnAlpha = 0.0f;
    key.NewAlpha = 1.0f;
    device->ClearCallLog();
    ASSERT_EQ(key.DrawItem(1.0f, device.get()), kStatusOk);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"keypic", "keypic", "pickpic", "pickpic", "model", "model",
                                                 "model", "frame"}));
    key.OwnAlpha = 1.0f;
    key.NewAlpha = 0.0f;

    // An item bound to nothing draws nothing.
    key.Flights.clear();
    key.NameOverride.clear();
    key.SetDefinition(-1);
    device->ClearCallLog();
    EXPECT_EQ(key.DrawItem(1.0f, device.get()), kStatusOk);
    EXPECT_EQ(key.DrawBlink(1.0f, device.get()), kStatusOk);
    EXPECT_EQ(key.DrawAtCursor(1.0f, device.get()), kStatusOk);
    EXPECT_EQ(key.DrawLabel(1.0f, GetScreenRenderer()), kStatusOk);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(InventoryDrawingTest, ABlinkingItemGlowsOncePerSecondAroundItsSlot) {
    Carry({"Key"});
    InventoryItem& key = Item("Key");
    struct Case {
        float timer;
        float ownAlpha;
        uint32_t glowAlpha;  // 0: no glow drawn
    };
    // p = frac(t) / 0.5, mirrored above 1; glow 0.6 x min(p / 0.5, 1).
    const Case cases[] = {
        {6.0f, 1.0f, 0},    {5.5f, 1.0f, 153}, {5.25f, 1.0f, 153}, {5.125f, 1.0f, 76},
        {5.875f, 1.0f, 76}, {0.0f, 1.0f, 0},   {5.5f, 0.0f, 0},    {5.5f, 0.5f, 76},
    };
    for (const Case& c : cases) {
        key.BlinkTimer = c.timer;
        key.OwnAlpha = c.ownAlpha;
        device->ClearCallLog();
        ASSERT_EQ(key.DrawBlink(1.0f, device.get()), kStatusOk);
        if (c.glowAlpha == 0) {
            EXPECT_TRUE(Drawn().empty()) << c.timer;
            continue;
        }
        EXPECT_EQ(Drawn(), (std::vector<std::string>{"glow+", "glow+"})) << c.timer;
        EXPECT_EQ(LastQuadAlpha(), c.glowAlpha) << c.timer;
        const auto [x, y] = LastQuadCentre();
        EXPECT_NEAR(x, std::trunc(key.SlotCentre.x), 0.51f);
        EXPECT_NEAR(y, std::trunc(key.SlotCentre.y), 0.51f);
    }
    // Over six seconds of frames the glow comes to its full strength six times, then stops.
    key.OwnAlpha = 1.0f;
    key.BlinkTimer = 6.0f;
    int32_t pulses = 0;
    bool bright = false;
    for (int i = 0; i < 700; ++i) {
        Inv().Update(0.01f);
        device->ClearCallLog();
        key.DrawBlink(1.0f, device.get());
        const bool now = !Drawn().empty() && LastQuadAlpha() == 153u;
        pulses += now && !bright ? 1 : 0;
        bright = now;
    }
    EXPECT_EQ(pulses, 6);
    EXPECT_FLOAT_EQ(key.BlinkTimer, 0.0f);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(InventoryDrawingTest, TheTabGlowsWithThePulsePhase) {
    Carry({});
    struct Case {
        float phase;
        std::vector<std::string> layers;
        uint32_t tabGlowAlpha;  // alpha byte of the additive tab, the last quad
    };
    const Case cases[] = {
        {0.0f, {"background", "tab"}, 0},
        {0.1f, {"background", "glow+", "glow+", "tab", "tab+"}, 51},
        {0.5f, {"background", "glow+", "glow+", "tab", "tab+"}, 255},
        {0.75f, {"background", "glow+", "glow+", "tab", "tab+"}, 127},
    };
    for (const Case& c : cases) {
        Inv().PulsePhase = c.phase;
        device->ClearCallLog();
        ASSERT_EQ(Inv().Draw(0.5f, device.get()), kStatusOk);
        EXPECT_EQ(Drawn(), c.layers) << c.phase;
        if (c.tabGlowAlpha != 0) {
            EXPECT_EQ(LastQuadAlpha(), c.tabGlowAlpha) << c.phase;
        }
    }
}

TEST_F(InventoryDrawingTest, LabelsFadeWithTheItemAndAWideOneStartsAtTheLeftEdge) {
    Carry({"Key"});
    InventoryItem& key = Item("Key");
    struct Case {
        float alpha, labelAlpha, ownAlpha;
        size_t quads;
        uint32_t quadAlpha;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 3, 255}, {1.0f, 0.5f, 1.0f, 3, 127}, {0.5f, 1.0f, 0.5f, 3, 63},
        {1.0f, 0.0f, 1.0f, 0, 0},   {1.0f, 1.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        g_Application->FreeQuadBatch();
        key.LabelAlpha = c.labelAlpha;
        key.OwnAlpha = c.ownAlpha;
        ASSERT_EQ(Inv().DrawLabels(c.alpha, GetScreenRenderer()), kStatusOk);
        const auto& quads = g_Application->GetQueuedQuads();
        ASSERT_EQ(quads.size(), c.quads) << c.labelAlpha << " " << c.ownAlpha;
        if (c.quads != 0) {
            EXPECT_EQ(quads[0]->vertices[0].diffuse >> 24, c.quadAlpha);
        }
    }
    g_Application->FreeQuadBatch();
    key.OwnAlpha = 1.0f;
    key.LabelAlpha = 1.0f;
    Definition("Key").DisplayText.clear();
    EXPECT_EQ(key.DrawLabel(1.0f, GetScreenRenderer()), kStatusOk);
    EXPECT_TRUE(g_Application->GetQueuedQuads().empty());

    // Twenty 48-pixel glyphs between 20-pixel ends: a 1000-pixel label on the 800-pixel screen,
    // shown from the panel at the right edge.
    UseWideLabelFont();
    Definition("Key").DisplayText = std::string(20, 'W');
    ASSERT_EQ(key.DrawLabel(1.0f, GetScreenRenderer()), kStatusOk);
    const auto& quads = g_Application->GetQueuedQuads();
    ASSERT_EQ(quads.size(), 3u + 20u);
    float left = 1e9f;
    float right = -1e9f;
    float textLeft = 1e9f;
    for (size_t i = 0; i < quads.size(); ++i) {
        for (const VertexScreen& v : quads[i]->vertices) {
            if (i < 3) {
                left = std::min(left, v.x + 0.5f);
                right = std::max(right, v.x + 0.5f);
            } else {
                textLeft = std::min(textLeft, v.x + 0.5f);
            }
        }
    }
    EXPECT_NEAR(left, 0.0f, 0.51f);
    EXPECT_NEAR(right, 1000.0f, 0.51f);
    EXPECT_NEAR(textLeft, 20.0f, 0.51f);
    g_Application->GetFontManager().DeleteAll();
}

TEST_F(InventoryDrawingTest, ModelsArePlacedInTheSlotAndBesideThePointer) {
    Carry({"Key"});
    InventoryItem& key = Item("Key");
    InventoryObject& definition = Definition("Key");
    const int32_t scene = AddBoxScene("data\\key.3D", 3.0f);
    // Without models every matrix is the identity.
    key.UpdateLayout();
    key.PlaceModelAt(100.0f, 100.0f);
    EXPECT_TRUE(IsIdentity(key.ModelMatrix));
    EXPECT_TRUE(IsIdentity(key.CursorModelMatrix));

    definition.Model = scene;
    definition.CursorModel = scene;
    key.UpdateLayout();
    const auto [slotCentre, slotRadius] = Projected(key.ModelMatrix, Radius(scene));
    EXPECT_NEAR(slotCentre.x, key.SlotCentre.x, 1.0f);
    EXPECT_NEAR(slotCentre.y, key.SlotCentre.y, 1.0f);
    EXPECT_NEAR(slotRadius, 29.0f, 1.0f);
    const auto [shadowCentre, shadowRadius] = Projected(key.ShadowMatrix, Radius(scene));
    EXPECT_NEAR(shadowCentre.x, key.SlotCentre.x + 3.0f, 1.0f);
    EXPECT_NEAR(shadowCentre.y, key.SlotCentre.y + 3.0f, 1.0f);

    key.PlaceModelAt(200.0f, 150.0f);
    const auto [cursorCentre, cursorRadius] = Projected(key.CursorModelMatrix, Radius(scene));
    EXPECT_NEAR(cursorCentre.x, 240.0f, 1.0f);
    EXPECT_NEAR(cursorCentre.y, 204.0f, 1.0f);
    EXPECT_NEAR(cursorRadius, 25.0f, 1.0f);
    const auto [cursorShadow, cursorShadowRadius] = Projected(key.CursorShadowMatrix, Radius(scene));
    EXPECT_NEAR(cursorShadow.x, 242.0f, 1.0f);
    EXPECT_NEAR(cursorShadow.y, 206.0f, 1.0f);
    EXPECT_NEAR(cursorShadowRadius, 25.0f, 1.0f);

    // A slot number far off the panel (read from a file) keeps the model far below the screen
    // instead of overflowing the pixel coordinate.
    key.SlotCentre = Inv().GetSlotPosition(0x7FFFFFFF);
    key.UpdateLayout();
    for (float value : key.ModelMatrix.m) EXPECT_TRUE(std::isfinite(value));
    EXPECT_GT(Projected(key.ModelMatrix, Radius(scene)).first.y, 600.0f);

    // After a display change the panel closes and the models follow their slots.
    UseScreen(1024, 768);
    Inv().RefreshLayout();
    EXPECT_FLOAT_EQ(Inv().Position.x, 1024.0f - 76.0f);
    Inv().Update(0.0f);
    const auto [moved, movedRadius] = Projected(key.ModelMatrix, Radius(scene));
    EXPECT_NEAR(moved.x, Inv().GetSlotPosition(key.Slot).x, 1.0f);
    EXPECT_NEAR(movedRadius, 29.0f, 1.0f);
}

TEST_F(InventoryDrawingTest, TheHeldItemDrawsItsBackingPictureAndModelAtThePointer) {
    Carry({"Key"});
    InventoryItem& key = Item("Key");
    InventoryObject& definition = Definition("Key");
    definition.CursorPicture = AddAnimation("keycursor", 1, 8);
    g_Application->GetMouseCursor().SetPosition(300, 200);
    device->ClearCallLog();
    ASSERT_EQ(key.DrawAtCursor(0.5f, device.get()), kStatusOk);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"backing", "keycursor", "keycursor"}));
    // The picture centred 40 right and 54 below the pointer at the given alpha.
    const auto [x, y] = LastQuadCentre();
    EXPECT_NEAR(x, 340.0f, 0.51f);
    EXPECT_NEAR(y, 254.0f, 0.51f);
    EXPECT_EQ(LastQuadAlpha(), 127u);

    // The model's passes take the alpha as colour factor; the glow pass is blended.
    definition.CursorPicture = -1;
    definition.CursorModel = AddBoxScene("data\\keycursor.3D", 0.5f);
    definition.GlowLevel = 0.5f;
    key.PlaceModelAt(300.0f, 200.0f);
    device->ClearCallLog();
    ASSERT_EQ(key.DrawAtCursor(0.5f, device.get()), kStatusOk);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"backing", "model", "model", "model", "model"}));
    std::string log;
    for (const auto& record : device->GetCallLog()) {
        if (record.name == "SetRenderState" && record.args.rfind("AlphaBlendEnable", 0) == 0)
            log += record.Text() + "\n";
        if (record.name == "DrawIndexedPrimitive") log += "draw\n";
    }
    EXPECT_NE(log.find("draw\ndraw\ndraw\nSetRenderState(AlphaBlendEnable, 1)\ndraw\n"), std::string::npos)
        << log;
}

}  // namespace
