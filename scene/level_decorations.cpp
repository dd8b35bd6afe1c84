/*
 * Builds the decoration effects a level attaches to its scene objects. A table of rows keyed by
 * book number, level title and anchor-name prefix gives, for each matching row, a creator that
 * appends one or more effects to the level at each numbered anchor frame found in the object's
 * current model. The small helpers preset the effect fields these creators share. The globals hold
 * scene and animation handles that the creators copy into each new effect, so they must hold their
 * values before decorations are created; effects already made keep the values they got.
 */
#include "scene/level_decorations.h"

#include <array>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/application.h"
#include "core/status.h"
#include "leveldata/object_state.h"
#include "leveldata/scene_object.h"
#include "platform/cp1251.h"
#include "render/scene_frame.h"
#include "render/scene_loader.h"
#include "scene/butterfly_effect.h"
#include "scene/caustic_effect.h"
#include "scene/fire_effect.h"
#include "scene/fish_effect.h"
#include "scene/flame_effect.h"
#include "scene/fog_effect.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/water_flow_effect.h"

// Scene and animation handles for the light meshes, waterfall, lamp centre and fish, -1 until set.
// Each is read only when a decoration is created, so setting one later does not reach effects
// already made.
int32_t g_NautilusRoomLampLightScene = -1;
int32_t g_NautilusBridgeLampLightScene = -1;
int32_t g_RomeoLampaLightScenes[2] = {-1, -1};
int32_t g_TreasureKaminLightScene = -1;
int32_t g_IvanhoeZarovnyaLightScene = -1;
int32_t g_MusketeersKaminLightScene = -1;
int32_t g_HolmesLampLightScenes[2] = {-1, -1};
int32_t g_HolmesLampWallLightScenes[2] = {-1, -1};
int32_t g_MoriartyLampUpScene = -1;
int32_t g_MoriartyLampDownScene = -1;
int32_t g_RomeoWaterfallScene = -1;
int32_t g_LampCenterAnimation = -1;
int32_t g_FishAnimations[3] = {-1, -1, -1};

namespace {

// Passed to Hearth as the facing angle of the flat fireplace flame.
constexpr float kFacingAway = 4.712389f;  // 3 pi / 2

// A new effect on the anchor, appended to the level; null when it cannot be made.
template <typename Effect>
Effect* Add(Level& level, const char* kind, int32_t object, int32_t frame) {
    // The nothrow new yields null when allocation fails; AddEffect returns -1 for null, so Add
    // then returns nullptr and creates nothing. On success the level's effect list owns the effect
    // and the returned pointer is only a handle for setting fields.
    std::unique_ptr<Effect> effect(new (std::nothrow) Effect(kind, object, frame));
    Effect* added = effect.get();
    if (level.AddEffect(std::move(effect)) < 0) return nullptr;
    return added;
}

void SizedCandle(Level& level, const char* kind, int32_t object, int32_t frame, float size) {
    // The size is set only when the candle was actually added.
    if (auto* candle = Add<CandleFlameEffect>(level, kind, object, frame)) candle->Size = size;
}

// A lamp lit by its light meshes with the lamp centre sprite.
void LitLamp(Level& level, const char* kind, int32_t object, int32_t frame, int32_t modelA, int32_t modelB,
             float factorA, float factorB, float centerSize) {
    auto* lamp = Add<LampGlowEffect>(level, kind, object, frame);
    if (lamp == nullptr) return;
    // Two light meshes with their own factors; for example the room lamp row passes no mesh A,
    // mesh B set and factors 0.0 and 0.6.
    lamp->LightModelA = modelA;
    lamp->LightModelB = modelB;
    lamp->LightModelFactorA = factorA;
    lamp->LightModelFactorB = factorB;
    // Every lit lamp shares the one lamp-centre animation handle and differs only in the sprite
    // size.
    lamp->CenterAnimation = g_LampCenterAnimation;
    lamp->CenterSize = centerSize;
}

// The glow of a fireplace or a brazier: one mesh pulsing twice as fast, no light, no centre.
void DarkGlow(Level& level, const char* kind, int32_t object, int32_t frame, int32_t model) {
    auto* glow = Add<LampGlowEffect>(level, kind, object, frame);
    if (glow == nullptr) return;
    glow->LightOn = 0;
    glow->LightModelA = model;
    // Mesh B is set to -1 with factor 0 so that only mesh A shows.
    glow->LightModelB = -1;
    glow->LightModelFactorA = 1.0f;
    glow->LightModelFactorB = 0.0f;
    glow->PulseSpeed = 0.5f;
    glow->CenterAnimation = -1;
}

FireEffect* SizedFire(Level& level, const char* kind, int32_t object, int32_t frame, float size,
                      float heightFactor) {
    auto* fire = Add<FireEffect>(level, kind, object, frame);
    if (fire == nullptr) return nullptr;
    fire->Size = size;
    // The second size argument is stored in WidthFactor.
    fire->WidthFactor = heightFactor;
    return fire;
}

// A fireplace: a flat flame facing away from the scene's front, without smoke.
void Hearth(Level& level, const char* kind, int32_t object, int32_t frame, float size, float heightFactor) {
    // Builds on SizedFire, so it keeps its size and factor and then overrides the facing angle and
    // the smoke.
    auto* fire = SizedFire(level, kind, object, frame, size, heightFactor);
    if (fire == nullptr) return;
    fire->FlatFlame = 1;
    fire->FacingAngle = kFacingAway;
    fire->Smoking = 0;
}

// Returns the halo so a caller can set more fields, as the innermost halo on the pier does.
LampHaloEffect* Halo(Level& level, const char* kind, int32_t object, int32_t frame, EffectLightColor low,
                     EffectLightColor high, float size) {
    auto* halo = Add<LampHaloEffect>(level, kind, object, frame);
    if (halo == nullptr) return nullptr;
    halo->LightColorLow = low;
    halo->LightColorHigh = high;
    halo->HaloSize = size;
    return halo;
}

// A lamp halo with butterflies circling it.
ButterflyEffect* LampAndButterflies(Level& level, int32_t object, int32_t frame, float radius) {
    // The halo keeps its default settings; only the butterflies are adjusted.
    Add<LampHaloEffect>(level, "Lamp", object, frame);
    auto* butterflies = Add<ButterflyEffect>(level, "ButterFly", object, frame);
    if (butterflies != nullptr) butterflies->FlightRadius = radius;
    // Null when the butterflies could not be added, even if the halo was.
    return butterflies;
}

// Each row names a book number, a level title, an anchor prefix and a creator taking the level,
// the object index and the anchor frame id. Several rows can share one title with different
// prefixes, and CreateObjectDecorations runs every row that matches.
const DecorationRow kRows[] = {
    {0, "Немо. Комната"_cp1251, "CandleFlame",
     [](Level& l, int32_t o, int32_t f) { Add<CandleFlameEffect>(l, "CandleFlame", o, f); }},
    {0, "Немо. Комната"_cp1251, "Lamp",
     [](Level& l, int32_t o, int32_t f) {
         LitLamp(l, "Lamp", o, f, -1, g_NautilusRoomLampLightScene, 0.0f, 0.6f, 0.25f);
     }},
    {0, "Немо. Рубка"_cp1251, "Fish",
     [](Level& l, int32_t o, int32_t f) {
         if (auto* fish = Add<FishEffect>(l, "Fish", o, f)) {
             // Copies all three fish animation handles into the new effect.
             for (int i = 0; i < 3; ++i) fish->FishAnimations[i] = g_FishAnimations[i];
         }
     }},
    {0, "Немо. Рубка"_cp1251, "Lamp",
     [](Level& l, int32_t o, int32_t f) {
         LitLamp(l, "Lamp", o, f, -1, g_NautilusBridgeLampLightScene, 0.0f, 0.6f, 0.17f);
     }},
    {0, "Немо. Рубка"_cp1251, "LampSmall",
     [](Level& l, int32_t o, int32_t f) { LitLamp(l, "LampSmall", o, f, -1, -1, 0.0f, 0.0f, 0.17f); }},
    {1, "Ромео. Двор Джульетты"_cp1251, "WaterFall",
     [](Level& l, int32_t o, int32_t f) {
         if (auto* water = Add<WaterFlowEffect>(l, "WaterFall", o, f)) {
             // Only the waterfall gets a set flow speed and water model; the fountain row keeps
             // the defaults.
             water->FlowSpeed = 0.5f;
             water->WaterModel = g_RomeoWaterfallScene;
         }
     }},
    {1, "Ромео. Двор Джульетты"_cp1251, "Fountain",
     [](Level& l, int32_t o, int32_t f) { Add<WaterFlowEffect>(l, "Fountain", o, f); }},
    {1, "Ромео. Двор Джульетты"_cp1251, "Lamp",
     [](Level& l, int32_t o, int32_t f) { LampAndButterflies(l, o, f, 0.2f); }},
    {1, "Ромео. Двор Джульетты"_cp1251, "LampBig",
     [](Level& l, int32_t o, int32_t f) {
         if (auto* butterflies = LampAndButterflies(l, o, f, 0.23f)) {
             // The big lamp also limits how far above and below the halo the butterflies fly.
             butterflies->FlightAbove = 0.18f;
             butterflies->FlightBelow = 0.11f;
         }
     }},
    {1, "Ромео. Двор Джульетты"_cp1251, "LampWall",
     [](Level& l, int32_t o, int32_t f) {
         LitLamp(l, "LampWall", o, f, g_RomeoLampaLightScenes[0], g_RomeoLampaLightScenes[1], 0.4f, 0.55f,
                 0.4f);
     }},
    {1, "Ромео. Аптекарь"_cp1251, "Fire",
     [](Level& l, int32_t o, int32_t f) { Hearth(l, "Fire", o, f, 0.6f, 1.0f); }},
    {1, "Ромео. Будуар"_cp1251, "Fire",
     [](Level& l, int32_t o, int32_t f) { Hearth(l, "Fire", o, f, 1.05f, 1.15f); }},
    {1, "Ромео. Будуар"_cp1251, "CandleFlameBig",
     [](Level& l, int32_t o, int32_t f) { SizedCandle(l, "CandleFlame", o, f, 0.18f); }},
    {1, "Ромео. Будуар"_cp1251, "CandleFlame",
     [](Level& l, int32_t o, int32_t f) { SizedCandle(l, "CandleFlame", o, f, 0.1f); }},
    {2, "Гулливер. Комната короля"_cp1251, "CandleFlame",
     [](Level& l, int32_t o, int32_t f) { Add<CandleFlameEffect>(l, "CandleFlame", o, f); }},
    {2, "Остров Сокровищ. Таверна"_cp1251, "CandleFlame",
     [](Level& l, int32_t o, int32_t f) { Add<CandleFlameEffect>(l, "CandleFlame", o, f); }},
    {2, "Остров Сокровищ. Таверна"_cp1251, "Kamin",
     [](Level& l, int32_t o, int32_t f) { DarkGlow(l, "Kamin", o, f, g_TreasureKaminLightScene); }},
    {2, "Остров Сокровищ.  Каюта"_cp1251, "CandleFlame",
     [](Level& l, int32_t o, int32_t f) { Add<CandleFlameEffect>(l, "CandleFlame", o, f); }},
    {3, "Гамлет. Тронная зала"_cp1251, "Torch",
     [](Level& l, int32_t o, int32_t f) {
         if (auto* torch = Add<TorchEffect>(l, "Torch", o, f)) torch->Size = 0.65f;
     }},
    {3, "Гамлет. Двор замка"_cp1251, "Torch",
     [](Level& l, int32_t o, int32_t f) { Add<TorchEffect>(l, "Torch", o, f); }},
    {4, "Айвенго. Лес"_cp1251, "Fire",
     [](Level& l, int32_t o, int32_t f) {
         auto* fire = SizedFire(l, "Fire", o, f, 0.6f, 1.0f);
         // The smoke velocity is the direction vector scaled by 0.8, here (0.64, 0.24, 0.8).
         if (fire != nullptr) fire->SmokeVelocity = Vector3(0.8f, 0.3f, 1.0f) * 0.8f;
     }},
    {4, "Айвенго. Первая палатка"_cp1251, "Torch",
     [](Level& l, int32_t o, int32_t f) { Add<TorchEffect>(l, "Torch", o, f); }},
    {4, "Айвенго. Первая палатка"_cp1251, "Zarovnya",
     [](Level& l, int32_t o, int32_t f) { DarkGlow(l, "Zarovnya", o, f, g_IvanhoeZarovnyaLightScene); }},
    {4, "Айвенго. Первая палатка"_cp1251, "Fire",
     [](Level& l, int32_t o, int32_t f) {
         auto* fire = SizedFire(l, "Fire", o, f, 0.5f, 0.7f);
         if (fire != nullptr) fire->SmokeVelocity = Vector3(0.3f, 1.0f, 1.0f) * 0.7f;
     }},
    {5, "Три мушкетера.  Комната кардинала"_cp1251, "Fire",
     [](Level& l, int32_t o, int32_t f) { Hearth(l, "Fire", o, f, 1.0f, 1.1f); }},
    {5, "Три мушкетера.  Комната кардинала"_cp1251, "CandleFlame",
     [](Level& l, int32_t o, int32_t f) { Add<CandleFlameEffect>(l, "CandleFlame", o, f); }},
    {5, "Три Мушкетера. Де Тревиль"_cp1251, "CandleFlame",
     [](Level& l, int32_t o, int32_t f) { Add<CandleFlameEffect>(l, "CandleFlame", o, f); }},
    {5, "Три Мушкетера. Таверна"_cp1251, "Fire",
     [](Level& l, int32_t o, int32_t f) {
         // A fire without smoke that, unlike Hearth, keeps the default flame shape and facing.
         if (auto* fire = SizedFire(l, "Fire", o, f, 0.9f, 0.8f)) fire->Smoking = 0;
     }},
    {5, "Три Мушкетера. Таверна"_cp1251, "CandleFlame",
     [](Level& l, int32_t o, int32_t f) { SizedCandle(l, "CandleFlame", o, f, 0.18f); }},
    {5, "Три Мушкетера. Таверна"_cp1251, "Kamin",
     [](Level& l, int32_t o, int32_t f) { DarkGlow(l, "Kamin", o, f, g_MusketeersKaminLightScene); }},
    {6, "Холмс. Комната"_cp1251, "CandleFlame",
     [](Level& l, int32_t o, int32_t f) { Add<CandleFlameEffect>(l, "CandleFlame", o, f); }},
    {6, "Холмс. Комната"_cp1251, "Lamp",
     [](Level& l, int32_t o, int32_t f) {
         LitLamp(l, "Lamp", o, f, g_HolmesLampLightScenes[0], g_HolmesLampLightScenes[1], 0.4f, 0.55f, 0.23f);
     }},
    {6, "Холмс. Комната"_cp1251, "LampWall",
     [](Level& l, int32_t o, int32_t f) {
         LitLamp(l, "LampWall", o, f, g_HolmesLampWallLightScenes[0], g_HolmesLampWallLightScenes[1], 0.4f,
                 0.55f, 0.11f);
     }},
    {6, "Холмс. Комната"_cp1251, "FirePlace",
     [](Level& l, int32_t o, int32_t f) { Hearth(l, "FirePlace", o, f, 0.6f, 1.0f); }},
    {6, "Холмс. Холл Баскервилей"_cp1251, "Candle",
     [](Level& l, int32_t o, int32_t f) { SizedCandle(l, "Candle", o, f, 0.13f); }},
    {6, "Холмс. Холл Баскервилей"_cp1251, "Fire",
     [](Level& l, int32_t o, int32_t f) { Hearth(l, "Fire", o, f, 0.9f, 1.0f); }},
    {6, "Холмс. Холл Баскервилей"_cp1251, "Lamp",
     [](Level& l, int32_t o, int32_t f) {
         LitLamp(l, "Lamp", o, f, g_HolmesLampLightScenes[0], g_HolmesLampLightScenes[1], 0.3f, 0.3f, 0.23f);
     }},
    {6, "Холмс. Холл Баскервилей"_cp1251, "LampWall",
     [](Level& l, int32_t o, int32_t f) {
         LitLamp(l, "LampWall", o, f, g_HolmesLampWallLightScenes[0], g_HolmesLampWallLightScenes[1], 0.6f,
                 0.65f, 0.11f);
     }},
    {6, "Холмс. Пристань"_cp1251, "Caustic",
     [](Level& l, int32_t o, int32_t f) { Add<CausticEffect>(l, "Caustic", o, f); }},
    {6, "Холмс. Пристань"_cp1251, "Fog",
     [](Level& l, int32_t o, int32_t f) { Add<FogEffect>(l, "Fog", o, f); }},
    {6, "Холмс. Пристань"_cp1251, "Lamp",
     [](Level& l, int32_t o, int32_t f) {
         // Three concentric halos of sizes 4.5, 2.5 and 1.2 in the same colours; only the
         // innermost gets the lamp-centre animation.
         const EffectLightColor low{70, 70, 70};
         const EffectLightColor high{120, 120, 120};
         Halo(l, "Lamp", o, f, low, high, 4.5f);
         Halo(l, "Lamp", o, f, low, high, 2.5f);
         if (auto* inner = Halo(l, "Lamp", o, f, low, high, 1.2f))
             inner->GlowAnimationA = g_LampCenterAnimation;
     }},
    {6, "Холмс. Пристань"_cp1251, "LampWall",
     [](Level& l, int32_t o, int32_t f) {
         Halo(l, "LampWall", o, f, EffectLightColor{70, 70, 70}, EffectLightColor{90, 90, 90}, 2.0f);
     }},
    {6, "Холмс. Комната Мориарти"_cp1251, "Lamp",
     [](Level& l, int32_t o, int32_t f) {
         LitLamp(l, "Lamp", o, f, g_MoriartyLampUpScene, g_MoriartyLampDownScene, 0.4f, 0.55f, 0.23f);
     }},
};

// The anchor name: the prefix and the number with at least two digits.
std::string AnchorName(const char* prefix, int32_t number) {
    // The number is zero-padded to two digits only: prefix "Lamp" with 3 gives "Lamp03" and with
    // 12 gives "Lamp12".
    std::string name = prefix;
    if (number < 10) name += '0';
    name += std::to_string(number);
    return name;
}

// The root of the model of the object's current state; null when it has none.
SceneFrame* CurrentModel(const SceneObject& object) {
    const ObjectState* state = object.GetCurrentState();
    // With no current state or no application there is no model to search, so no anchors and no
    // effects.
    if (state == nullptr || g_Application == nullptr) return nullptr;
    return g_Application->GetSceneLoader().GetScene(state->Model);
}

}  // namespace

const DecorationRow* GetDecorationRows(int32_t* count) {
    // The count may be null, in which case only the table is returned.
    if (count != nullptr) *count = static_cast<int32_t>(std::size(kRows));
    return kRows;
}

int32_t Level::CreateObjectDecorations(SceneObject* object) {
    if (object == nullptr) return kStatusOk;
    // The object's index from the name look-up, -1 when the name is absent; every effect made for
    // this object gets it.
    const int32_t index = FindObjectIndex(object->Name.c_str());
    SceneFrame* root = CurrentModel(*object);
    // The see-through effect depends only on the model's [NM] tag, not on the book or title, so it
    // is added before the title check.
    if (root != nullptr && root->IsNmTagged() != 0) {
        std::unique_ptr<SceneEffect> see(new (std::nothrow)
                                             TransparentObjectEffect("TransparentObject", index));
        AddEffect(std::move(see));
    }
    // A level without a name can match no row, but keeps the see-through effect added above.
    if (Name.empty()) return kStatusOk;
    for (const DecorationRow& row : kRows) {
        // A row applies only to the current book and an exact title match.
        if (row.book != g_CurrentBook || Name != row.title) continue;
        root = CurrentModel(*object);
        // Without a model no row can find anchors, so the remaining rows are skipped too.
        if (root == nullptr) return kStatusOk;
        for (int32_t number = 1; number <= kMaxDecorationAnchor; ++number) {
            SceneFrame* anchor = root->FindByName(AnchorName(row.prefix, number).c_str());
            // The anchors must be numbered without gaps from 01, up to kMaxDecorationAnchor; with
            // "Fire01" and "Fire03" but no "Fire02" only the first gets a fire.
            if (anchor == nullptr) break;
            // Each anchor gets its own effects from the creator, at that frame's id.
            row.create(*this, index, anchor->GetId());
        }
    }
    return kStatusOk;
}

int32_t Level::RecreateDecorations() {
    // Clearing the list destroys every effect it owns; the elements list is left untouched.
    effects.clear();
    // Creates the decorations of each object in turn, so the order of the rebuilt effects follows
    // Objects.
    for (size_t i = 0; i < Objects.size(); ++i) CreateObjectDecorations(Objects[i].get());
    return kStatusOk;
}
