/*
 * Checks how decorations are attached to a level's objects from a table keyed by book number and
 * cp1251 level title. The fixture gives each global model and animation id a distinct handle and
 * builds models whose nodes are anchors such as Lamp01. It reads the resulting effects back as
 * one-line descriptions from Describe and as bound frame ids. Cases cover anchor numbering, titles
 * outside the table, objects without a model, creating twice and recreating, and every row of the
 * table with its settings.
 */
#include "scene/level_decorations.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/decoration_assets.h"
#include "leveldata/object_state.h"
#include "leveldata/well_known_assets.h"
#include "platform/cp1251.h"
#include "scene/butterfly_effect.h"
#include "scene/caustic_effect.h"
#include "scene/fire_effect.h"
#include "scene/fish_effect.h"
#include "scene/flame_effect.h"
#include "scene/fog_effect.h"
#include "scene/highlight_effect.h"
#include "scene/water_flow_effect.h"
#include "scene_env.h"

namespace {

// Formats into a 256-byte buffer, so longer text is cut. %g prints up to six significant digits
// without trailing zeros, which is why the expected strings read 0.16 or 4.71239.
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The class, kind name and the settings the table may change, as one line.
std::string Describe(const SceneEffect* effect) {
    // Each dynamic_cast is tried in turn and the first match wins; an effect of no listed class
    // gives other. Only the kind name and the settings the table may set are printed, so two
    // effects compare equal when their rows agree.
    if (auto* e = dynamic_cast<const CandleFlameEffect*>(effect)) {
        return Format("CandleFlame %s size %g", e->KindName.c_str(), e->Size);
    }
    if (auto* e = dynamic_cast<const TorchEffect*>(effect))
        return Format("Torch %s size %g", e->KindName.c_str(), e->Size);
    if (auto* e = dynamic_cast<const LampGlowEffect*>(effect)) {
        return Format("LampGlow %s models %d %d opacities %g %g centre %d size %g light %d pulse %g",
                      e->KindName.c_str(), e->LightModelA, e->LightModelB, e->LightModelFactorA,
                      e->LightModelFactorB, e->CenterAnimation, e->CenterSize, e->LightOn, e->PulseSpeed);
    }
    if (auto* e = dynamic_cast<const LampHaloEffect*>(effect)) {
        return Format("LampHalo %s light %d %d %d to %d %d %d size %g texture %d centre %d size %g",
                      e->KindName.c_str(), e->LightColorLow.r, e->LightColorLow.g, e->LightColorLow.b,
                      e->LightColorHigh.r, e->LightColorHigh.g, e->LightColorHigh.b, e->HaloSize,
                      e->GlowAnimationA, e->CenterAnimation, e->CenterSize);
    }
    if (auto* e = dynamic_cast<const ButterflyEffect*>(effect)) {
        return Format("Butterfly %s radius %g above %g below %g", e->KindName.c_str(), e->FlightRadius,
                      e->FlightAbove, e->FlightBelow);
    }
    if (auto* e = dynamic_cast<const FishEffect*>(effect)) {
        return Format("Fish %s %d %d %d", e->KindName.c_str(), e->FishAnimations[0], e->FishAnimations[1],
                      e->FishAnimations[2]);
    }
    if (auto* e = dynamic_cast<const WaterFlowEffect*>(effect)) {
        return Format("WaterFlow %s speed %g model %d", e->KindName.c_str(), e->FlowSpeed, e->WaterModel);
    }
    if (auto* e = dynamic_cast<const FireEffect*>(effect)) {
        return Format("Fire %s flat %d angle %g smoke %d size %g height %g drift %g %g %g",
                      e->KindName.c_str(), e->FlatFlame, e->FacingAngle, e->Smoking, e->Size, e->WidthFactor,
                      e->SmokeVelocity.x, e->SmokeVelocity.y, e->SmokeVelocity.z);
    }
    if (auto* e = dynamic_cast<const CausticEffect*>(effect)) return "Caustic " + e->KindName;
    if (auto* e = dynamic_cast<const FogEffect*>(effect)) return "Fog " + e->KindName;
    if (auto* e = dynamic_cast<const TransparentObjectEffect*>(effect)) return "Transparent " + e->KindName;
    return "other";
}

class DecorationTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The book is saved because SceneTitled changes the global, and TearDown puts it back.
        savedBook = g_CurrentBook;
        // Distinct handles, so that each setting shows where it came from.
        g_NautilusRoomLampLightScene = 201;
        g_NautilusBridgeLampLightScene = 202;
        g_RomeoLampaLightScenes[0] = 203;
        g_RomeoLampaLightScenes[1] = 204;
        g_TreasureKaminLightScene = 205;
        g_IvanhoeZarovnyaLightScene = 206;
        g_MusketeersKaminLightScene = 207;
        g_HolmesLampLightScenes[0] = 208;
        g_HolmesLampLightScenes[1] = 209;
        g_HolmesLampWallLightScenes[0] = 210;
        g_HolmesLampWallLightScenes[1] = 211;
        g_MoriartyLampUpScene = 212;
        g_MoriartyLampDownScene = 213;
        g_RomeoWaterfallScene = 214;
        // 215 and 220 are the centre and glow animations, which lamp descriptions show as centre
        // 215 and as texture 215 or 220.
        g_LampCenterAnimation = 215;
        g_FishAnimations[0] = 216;
        g_FishAnimations[1] = 217;
        g_FishAnimations[2] = 218;
        g_FountainWaterScene = 219;
        g_LampGlowAnimationA = 220;
        UseScreen(1024, 768);
    }
    void TearDown() override {
        // Every id the table reads is set back to -1 through its pointer list, as are the fountain
        // and glow ids, so no handle from this fixture outlives the test.
        for (int32_t* id : DecorationTableModelIds()) *id = -1;
        for (int32_t* id : DecorationTableAnimationIds()) *id = -1;
        g_FountainWaterScene = -1;
        g_LampGlowAnimationA = -1;
        g_CurrentBook = savedBook;
        SceneTest::TearDown();
    }

    // A model whose root holds a small box for each anchor name, a unit apart along x.
    static int32_t AnchorScene(const std::vector<std::string>& anchors, bool seeThrough = false) {
        scene3d::SceneDesc scene;
        scene3d::GroupDesc group;
        group.materials.push_back(scene3d::MaterialDesc{});
        // The body is a box of side 2 at the origin. Each anchor is a box of side 0.1 moved to (x,
        // 0, 2), which is why every bound effect sits at z = 2.
        group.nodes.push_back(scene3d::MeshNode("Body", scene3d::BoxMesh({-1, -1, -1}, {1, 1, 1})));
        float x = 0.0f;
        for (const std::string& name : anchors) {
            group.nodes.push_back(
                scene3d::MeshNode(name, scene3d::BoxMesh({-0.05f, -0.05f, -0.05f}, {0.05f, 0.05f, 0.05f}), 0,
                                  scene3d::Translation(x, 0.0f, 2.0f)));
            x += 1.0f;
        }
        scene.groups.push_back(group);
        const std::string bytes = scene3d::WriteScene(scene);
        // The counter gives each loaded scene its own file name within the run.
        static int counter = 0;
        const std::string file = "anchors" + std::to_string(++counter) + ".3D";
        const int32_t handle =
            g_Application->GetSceneLoader().LoadFromMemory(file.c_str(), bytes.data(), bytes.size());
        // A see-through scene is what earns an object the TransparentObject effect in these tests.
        if (seeThrough) g_Application->GetSceneLoader().GetScene(handle)->SetNmFlag(1);
        return handle;
    }

    // The level made anew with the title, in the book.
    Level& SceneTitled(const std::string& title, int32_t book) {
        // A fresh Level replaces level 0, dropping the objects and effects of any earlier case,
        // and the book goes into the global g_CurrentBook.
        world.levels[0] = std::make_unique<Level>();
        world.levels[0]->Name = title;
        g_CurrentBook = book;
        return CurrentLevel();
    }
    SceneObject* Object(int32_t index) { return CurrentLevel().Objects[static_cast<size_t>(index)].get(); }

    std::vector<std::string> Descriptions() {
        std::vector<std::string> out;
        for (const auto& effect : CurrentLevel().Effects()) out.push_back(Describe(effect.get()));
        return out;
    }
    std::vector<int32_t> FrameIds() {
        std::vector<int32_t> out;
        for (const auto& effect : CurrentLevel().Effects()) {
            auto* bound = dynamic_cast<FrameBoundEffect*>(effect.get());
            // Effects not bound to a frame show as -1.
            out.push_back(bound != nullptr ? bound->FrameId : -1);
        }
        return out;
    }

  private:
    int32_t savedBook = 0;
};

// Titles are held as cp1251 bytes, the form level names take, and must match the table's titles
// byte for byte.
const std::string kHolmesRoom = "Холмс. Комната"_cp1251.c_str();
const std::string kPier = "Холмс. Пристань"_cp1251.c_str();

TEST_F(DecorationTest, AnchorsStopAtTheFirstMissingNumber) {
    Level& level = SceneTitled(kHolmesRoom, 6);
    // Lamp03 is absent, so Lamp04 is never reached. That gives one effect each for Lamp01 and
    // Lamp02, both bound to the object and alive.
    const int32_t model = AnchorScene({"Lamp01", "Lamp02", "Lamp04"});
    const int32_t object = AddModelObject("Lamps", {{"On", model}});
    EXPECT_EQ(level.CreateObjectDecorations(Object(object)), 0);
    ASSERT_EQ(level.Effects().size(), 2u);
    EXPECT_EQ(FrameIds(), (std::vector<int32_t>{FrameId(model, "Lamp01"), FrameId(model, "Lamp02")}));
    for (const auto& effect : level.Effects()) {
        EXPECT_EQ(effect->Dead, 0);
        EXPECT_EQ(static_cast<FrameBoundEffect*>(effect.get())->ObjectIndex, object);
    }
}

TEST_F(DecorationTest, NoAnchorAbove100IsLookedAt) {
    Level& level = SceneTitled(kHolmesRoom, 6);
    std::vector<std::string> anchors;
    // %02i gives Lamp01 to Lamp99 and then Lamp100 and Lamp101. Numbering stops at 100, so the
    // last effect is bound to Lamp100.
    for (int n = 1; n <= 101; ++n) anchors.push_back(Format("Lamp%02i", n));
    const int32_t model = AnchorScene(anchors);
    level.CreateObjectDecorations(Object(AddModelObject("Lamps", {{"On", model}})));
    ASSERT_EQ(level.Effects().size(), 100u);
    EXPECT_EQ(FrameIds().back(), FrameId(model, "Lamp100"));
    EXPECT_EQ(FrameIds().front(), FrameId(model, "Lamp01"));
}

TEST_F(DecorationTest, ATitleNotInTheTableGetsOnlySeeThroughEffects) {
    static constexpr const auto& kIslandCabin = "Остров Сокровищ. Каюта"_cp1251;
    static constexpr const auto& kLowerCaseHolmes = "холмс. Комната"_cp1251;
    // Matching is exact: kIslandCabin has one space after the full stop where kTitle7 below has
    // two, and the last title differs from kHolmesRoom only in its first letter. In these levels
    // the anchors that a table scene would decorate give nothing, and only the see-through model
    // gets its effect.
    const std::vector<std::string> titles = {"Nowhere", "", kIslandCabin.c_str(), kLowerCaseHolmes.c_str()};
    for (const std::string& title : titles) {
        Level& level = SceneTitled(title, 6);
        const int32_t glass =
            AddModelObject("Glass", {{"Clear", AnchorScene({"Lamp01", "CandleFlame01"}, true)}});
        const int32_t lamps = AddModelObject("Lamps", {{"On", AnchorScene({"Lamp01", "CandleFlame01"})}});
        level.CreateObjectDecorations(Object(glass));
        level.CreateObjectDecorations(Object(lamps));
        EXPECT_EQ(Descriptions(), std::vector<std::string>{"Transparent TransparentObject"}) << title;
        EXPECT_EQ(level.Effects()[0]->Dead, 0);
    }
    // In a scene of the table the see-through effect comes first, then the row's effects.
    Level& level = SceneTitled(kHolmesRoom, 6);
    level.CreateObjectDecorations(
        Object(AddModelObject("Glass", {{"Clear", AnchorScene({"CandleFlame01"}, true)}})));
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Transparent TransparentObject",
                                                        "CandleFlame CandleFlame size 0.16"}));
}

TEST_F(DecorationTest, PierLampsGetThreeHalosOnTheSameFrame) {
    Level& level = SceneTitled(kPier, 6);
    // The Lamp row matches Lamp01 and Lamp02 but not LampWall01, which has its own row. Each lamp
    // anchor gets the row's three halos in order (large, middle, inner), all on that anchor's
    // frame, with light rising from 70 to 120 for lamps and to 90 for the wall lamp.
    const int32_t model = AnchorScene({"Lamp01", "Lamp02", "LampWall01"});
    level.CreateObjectDecorations(Object(AddModelObject("Pier", {{"Night", model}})));
    const std::string big =
        "LampHalo Lamp light 70 70 70 to 120 120 120 size 4.5 texture 220 centre -1 size 0.3";
    const std::string middle =
        "LampHalo Lamp light 70 70 70 to 120 120 120 size 2.5 texture 220 centre -1 size 0.3";
    const std::string inner =
        "LampHalo Lamp light 70 70 70 to 120 120 120 size 1.2 texture 215 centre -1 size 0.3";
    const std::string wall =
        "LampHalo LampWall light 70 70 70 to 90 90 90 size 2 texture 220 centre -1 size 0.3";
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{big, middle, inner, big, middle, inner, wall}));
    const int32_t one = FrameId(model, "Lamp01");
    const int32_t two = FrameId(model, "Lamp02");
    EXPECT_EQ(FrameIds(), (std::vector<int32_t>{one, one, one, two, two, two, FrameId(model, "LampWall01")}));
    for (const auto& effect : level.Effects()) EXPECT_EQ(effect->Dead, 0);
}

TEST_F(DecorationTest, ObjectsWithoutAModelAndOtherBooksGetNone) {
    Level& level = SceneTitled(kHolmesRoom, 6);
    // This model is see-through, so in other books only the transparent effect is made, while book
    // 6 would add the lamp row's glow as well.
    const int32_t lamps = AnchorScene({"Lamp01"}, true);
    levelfix::ObjectDesc stateless;
    stateless.name = "Ghost";
    level.Objects.push_back(ObjectFrom(stateless));
    ASSERT_EQ(level.Objects.back()->GetCurrentState(), nullptr);
    const int32_t unmodelled = AddModelObject("Empty", {{"Idle", -1}});
    const int32_t lost = AddModelObject("Lost", {{"Idle", 9999}});
    // An object with no current state, a state whose scene is -1, a scene handle that was never
    // loaded, and a null object each give 0 and no effect.
    EXPECT_EQ(level.CreateObjectDecorations(level.Objects[0].get()), 0);
    EXPECT_EQ(level.CreateObjectDecorations(Object(unmodelled)), 0);
    EXPECT_EQ(level.CreateObjectDecorations(Object(lost)), 0);
    EXPECT_EQ(level.CreateObjectDecorations(nullptr), 0);
    EXPECT_TRUE(level.Effects().empty());

    // The Holmes room in every other book.
    for (int32_t book : {0, 1, 5, 7, -1}) {
        Level& other = SceneTitled(kHolmesRoom, book);
        other.CreateObjectDecorations(Object(AddModelObject("Lamps", {{"On", lamps}})));
        // Every table row with this title is in book 6, so each other book gives the see-through
        // effect alone.
        EXPECT_EQ(Descriptions(), std::vector<std::string>{"Transparent TransparentObject"}) << book;
    }
}

TEST_F(DecorationTest, CreatingTwiceDoublesAndRecreatingReplacesEveryEffect) {
    Level& level = SceneTitled(kHolmesRoom, 6);
    const int32_t candles =
        AddModelObject("Candles", {{"Lit", AnchorScene({"CandleFlame01", "CandleFlame02"})}});
    const int32_t lamp = AddModelObject("Lamp", {{"On", AnchorScene({"Lamp01"})}});
    // Nothing prevents a second pass over the same object: each call adds both candle effects
    // again.
    level.CreateObjectDecorations(Object(candles));
    level.CreateObjectDecorations(Object(candles));
    EXPECT_EQ(level.Effects().size(), 4u);
    level.AddEffect(std::make_unique<HighlightEffect>(lamp));
    ASSERT_EQ(level.Effects().size(), 5u);

    // Recreation clears every effect, the highlight included, and builds the decorations once per
    // object in object order: the two candles, then the lamp's glow with models 208 and 209.
    EXPECT_EQ(world.RecreateDecorations(), 0);
    const std::string candle = "CandleFlame CandleFlame size 0.16";
    const std::string glow =
        "LampGlow Lamp models 208 209 opacities 0.4 0.55 centre 215 size 0.23 light 1 pulse 0.25";
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{candle, candle, glow}));

    // The world call decorates into the current level, adding the lamp's glow again.
    EXPECT_EQ(world.CreateObjectDecorations(Object(lamp)), 0);
    EXPECT_EQ(level.Effects().size(), 4u);
    // With no current level, a null object makes the world call fail, while recreation returns 0
    // and leaves level 0 as it was.
    world.currentLevel = -1;
    EXPECT_EQ(world.CreateObjectDecorations(nullptr), kStatusFail);
    EXPECT_EQ(world.RecreateDecorations(), 0);
    world.currentLevel = 0;
    EXPECT_EQ(level.Effects().size(), 4u);
}

// Every row of the table: a model with one anchor of the row's pattern gets exactly the row's
// effects, in order, with the row's settings.
TEST_F(DecorationTest, EveryRowGivesItsEffectsWithItsSettings) {
    // Shared expected texts. hearth takes a size and a height. lit takes the kind, two model
    // handles, their opacities and the centre size. dark is a lamp glow with light off, only a
    // first model and no centre.
    const std::string candle = "CandleFlame CandleFlame size 0.16";
    const std::string torch = "Torch Torch size 0.75";
    const std::string hearth = "Fire Fire flat 1 angle 4.71239 smoke 0 size %g height %g drift 0.7 0.35 0.7";
    const std::string lit = "LampGlow %s models %d %d opacities %g %g centre 215 size %g light 1 pulse 0.25";
    const std::string dark = "LampGlow %s models %d -1 opacities 1 0 centre -1 size 1 light 0 pulse 0.5";
    // Named, not inline in the list: clang 14 crashes on many literal-operator temporaries there.
    static constexpr const auto& kTitle0 = "Немо. Комната"_cp1251;
    static constexpr const auto& kTitle1 = "Немо. Рубка"_cp1251;
    static constexpr const auto& kTitle2 = "Ромео. Двор Джульетты"_cp1251;
    static constexpr const auto& kTitle3 = "Ромео. Аптекарь"_cp1251;
    static constexpr const auto& kTitle4 = "Ромео. Будуар"_cp1251;
    static constexpr const auto& kTitle5 = "Гулливер. Комната короля"_cp1251;
    static constexpr const auto& kTitle6 = "Остров Сокровищ. Таверна"_cp1251;
    static constexpr const auto& kTitle7 = "Остров Сокровищ.  Каюта"_cp1251;
    static constexpr const auto& kTitle8 = "Гамлет. Тронная зала"_cp1251;
    static constexpr const auto& kTitle9 = "Гамлет. Двор замка"_cp1251;
    static constexpr const auto& kTitle10 = "Айвенго. Лес"_cp1251;
    static constexpr const auto& kTitle11 = "Айвенго. Первая палатка"_cp1251;
    static constexpr const auto& kTitle12 = "Три мушкетера.  Комната кардинала"_cp1251;
    static constexpr const auto& kTitle13 = "Три Мушкетера. Де Тревиль"_cp1251;
    static constexpr const auto& kTitle14 = "Три Мушкетера. Таверна"_cp1251;
    static constexpr const auto& kTitle15 = "Холмс. Холл Баскервилей"_cp1251;
    static constexpr const auto& kTitle16 = "Холмс. Комната Мориарти"_cp1251;
    struct Row {
        int32_t book;
        std::string title;
        std::string anchor;
        std::vector<std::string> effects;
    };
    // Rows are listed in table order, and each anchor is the row's prefix plus 01. An anchor
    // matches only its exact name, so CandleFlameBig01 does not also get the CandleFlame row and
    // LampBig01 does not get the Lamp row. A row may give several effects, such as a halo followed
    // by a butterfly.
    const std::vector<Row> rows = {
        {0, kTitle0.c_str(), "CandleFlame01", {candle}},
        {0, kTitle0.c_str(), "Lamp01", {Format(lit.c_str(), "Lamp", -1, 201, 0.0, 0.6, 0.25)}},
        {0, kTitle1.c_str(), "Fish01", {"Fish Fish 216 217 218"}},
        {0, kTitle1.c_str(), "Lamp01", {Format(lit.c_str(), "Lamp", -1, 202, 0.0, 0.6, 0.17)}},
        {0,
         kTitle1.c_str(),
         "LampSmall01",
         {Format(lit.c_str(), "LampSmall", -1, -1, 0.0, 0.0, 0.17)}},
        {1,
         kTitle2.c_str(),
         "WaterFall01",
         {"WaterFlow WaterFall speed 0.5 model 214"}},
        {1,
         kTitle2.c_str(),
         "Fountain01",
         {"WaterFlow Fountain speed 0.37 model 219"}},
        {1,
         kTitle2.c_str(),
         "Lamp01",
         {"LampHalo Lamp light 100 100 100 to 100 100 100 size 1.5 texture 220 centre -1 size 0.3",
          "Butterfly ButterFly radius 0.2 above 0.15 below 0.15"}},
        {1,
         kTitle2.c_str(),
         "LampBig01",
         {"LampHalo Lamp light 100 100 100 to 100 100 100 size 1.5 texture 220 centre -1 size 0.3",
          "Butterfly ButterFly radius 0.23 above 0.18 below 0.11"}},
        {1,
         kTitle2.c_str(),
         "LampWall01",
         {Format(lit.c_str(), "LampWall", 203, 204, 0.4, 0.55, 0.4)}},
        {1, kTitle3.c_str(), "Fire01", {Format(hearth.c_str(), 0.6, 1.0)}},
        {1, kTitle4.c_str(), "Fire01", {Format(hearth.c_str(), 1.05, 1.15)}},
        {1, kTitle4.c_str(), "CandleFlameBig01", {"CandleFlame CandleFlame size 0.18"}},
        {1, kTitle4.c_str(), "CandleFlame01", {"CandleFlame CandleFlame size 0.1"}},
        {2, kTitle5.c_str(), "CandleFlame01", {candle}},
        {2, kTitle6.c_str(), "CandleFlame01", {candle}},
        {2, kTitle6.c_str(), "Kamin01", {Format(dark.c_str(), "Kamin", 205)}},
        {2, kTitle7.c_str(), "CandleFlame01", {candle}},
        {3, kTitle8.c_str(), "Torch01", {"Torch Torch size 0.65"}},
        {3, kTitle9.c_str(), "Torch01", {torch}},
        {4,
         kTitle10.c_str(),
         "Fire01",
         {"Fire Fire flat 0 angle 0 smoke 1 size 0.6 height 1 drift 0.64 0.24 0.8"}},
        {4, kTitle11.c_str(), "Torch01", {torch}},
        {4, kTitle11.c_str(), "Zarovnya01", {Format(dark.c_str(), "Zarovnya", 206)}},
        {4,
         kTitle11.c_str(),
         "Fire01",
         {"Fire Fire flat 0 angle 0 smoke 1 size 0.5 height 0.7 drift 0.21 0.7 0.7"}},
        {5, kTitle12.c_str(), "Fire01", {Format(hearth.c_str(), 1.0, 1.1)}},
        {5, kTitle12.c_str(), "CandleFlame01", {candle}},
        {5, kTitle13.c_str(), "CandleFlame01", {candle}},
        {5,
         kTitle14.c_str(),
         "Fire01",
         {"Fire Fire flat 0 angle 0 smoke 0 size 0.9 height 0.8 drift 0.7 0.35 0.7"}},
        {5, kTitle14.c_str(), "CandleFlame01", {"CandleFlame CandleFlame size 0.18"}},
        {5, kTitle14.c_str(), "Kamin01", {Format(dark.c_str(), "Kamin", 207)}},
        {6, kHolmesRoom, "CandleFlame01", {candle}},
        {6, kHolmesRoom, "Lamp01", {Format(lit.c_str(), "Lamp", 208, 209, 0.4, 0.55, 0.23)}},
        {6, kHolmesRoom, "LampWall01", {Format(lit.c_str(), "LampWall", 210, 211, 0.4, 0.55, 0.11)}},
        {6,
         kHolmesRoom,
         "FirePlace01",
         {"Fire FirePlace flat 1 angle 4.71239 smoke 0 size 0.6 height 1 drift 0.7 0.35 0.7"}},
        {6, kTitle15.c_str(), "Candle01", {"CandleFlame Candle size 0.13"}},
        {6, kTitle15.c_str(), "Fire01", {Format(hearth.c_str(), 0.9, 1.0)}},
        {6,
         kTitle15.c_str(),
         "Lamp01",
         {Format(lit.c_str(), "Lamp", 208, 209, 0.3, 0.3, 0.23)}},
        {6,
         kTitle15.c_str(),
         "LampWall01",
         {Format(lit.c_str(), "LampWall", 210, 211, 0.6, 0.65, 0.11)}},
        {6, kPier, "Caustic01", {"Caustic Caustic"}},
        {6, kPier, "Fog01", {"Fog Fog"}},
        {6,
         kPier,
         "Lamp01",
         {"LampHalo Lamp light 70 70 70 to 120 120 120 size 4.5 texture 220 centre -1 size 0.3",
          "LampHalo Lamp light 70 70 70 to 120 120 120 size 2.5 texture 220 centre -1 size 0.3",
          "LampHalo Lamp light 70 70 70 to 120 120 120 size 1.2 texture 215 centre -1 size 0.3"}},
        {6,
         kPier,
         "LampWall01",
         {"LampHalo LampWall light 70 70 70 to 90 90 90 size 2 texture 220 centre -1 size 0.3"}},
        {6,
         kTitle16.c_str(),
         "Lamp01",
         {Format(lit.c_str(), "Lamp", 212, 213, 0.4, 0.55, 0.23)}},
    };
    int32_t count = 0;
    // GetDecorationRows returns the table and writes its length through count; the list above must
    // match it row for row in book, title and prefix.
    const DecorationRow* table = GetDecorationRows(&count);
    ASSERT_EQ(static_cast<size_t>(count), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(table[i].book, row.book) << i;
        EXPECT_EQ(table[i].title, row.title) << i;
        EXPECT_EQ(std::string(table[i].prefix) + "01", row.anchor) << i;

        // Each row gets a fresh level of its title and book, holding one object whose model has
        // that row's single anchor.
        Level& level = SceneTitled(row.title, row.book);
        const int32_t model = AnchorScene({row.anchor});
        const int32_t object = AddModelObject("Decorated", {{"Shown", model}});
        level.CreateObjectDecorations(Object(object));
        EXPECT_EQ(Descriptions(), row.effects) << "row " << i << " " << row.anchor;
        for (const auto& effect : level.Effects()) {
            auto* bound = dynamic_cast<FrameBoundEffect*>(effect.get());
            ASSERT_NE(bound, nullptr);
            EXPECT_EQ(bound->FrameId, FrameId(model, row.anchor.c_str())) << i;
            EXPECT_EQ(bound->ObjectIndex, object) << i;
            EXPECT_EQ(bound->Dead, 0) << i;
            // z = 2 is the anchor's translation in AnchorScene, so each effect takes its position
            // from its anchor.
            EXPECT_FLOAT_EQ(bound->Position.z, 2.0f) << i;
        }
    }
}

}  // namespace
