#pragma once
// One scene of a book: its scene objects, find lists, mini-games and level effects. Only what the
// level data model, the effects and the ambient sounds use is here so far; loading, the update,
// drawing, picking and the scripts come with the levels.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SceneObject;
class SceneEffect;
class LevelMinigame;
class TargetObject;
class StartUpEffect;
class StartPageEffect;
class FinishUpEffect;
class FinishPageEffect;

// Level status: 0-3 closed, opening, open, closing for a 3D level; 4-7 the same for a 2D level.
enum LevelStatus : int32_t {
    kLevelOpen3D = 2,
    kLevelOpen2D = 6,
};

class Level {
  public:
    Level();
    virtual ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // The object of that name; null for a null or empty name or none.
    SceneObject* FindObject(const char* name) const;
    // Its index in the object list, -1 when absent.
    int32_t FindObjectIndex(const char* name) const;
    // Null when out of range.
    SceneObject* GetObjectByIndex(int32_t index) const;
    int32_t IsOpen() const { return Status == kLevelOpen3D || Status == kLevelOpen2D ? 1 : 0; }

    // The find list of that name; null when absent.
    TargetObject* FindTargetObject(const char* name) const;
    // Gives a newly activated find list the slot after the highest slot of the active lists and
    // places it at the end of a centred row of the active panels, above the screen. Null does
    // nothing.
    int32_t PlaceTargetObjectPanel(TargetObject* list);

    // Take the effect (element) over; its index, -1 for null.
    int32_t AddEffect(std::unique_ptr<SceneEffect> effect);
    int32_t AddElement(std::unique_ptr<SceneEffect> element);
    // Update (dt) on each effect, then each element, in list order; one that is dead after its
    // update is deleted at once and the next takes its index.
    void UpdateEffects(float dt);
    // Empties the 1000 depth buckets, computes each effect's depth and puts the effects with a
    // depth of 0 or more below `farDistance` into buckets sorted by ascending depth. Returns the
    // effects in blended drawing order: far to near, ties in reverse list order.
    std::vector<SceneEffect*> SortEffectsByDepth(float farDistance);

    const std::vector<std::unique_ptr<SceneEffect>>& Effects() const { return effects; }

    // Appends the decorations of the object: a see-through effect when its current model is
    // [NM]-tagged, then the effects the decoration table gives the level's title in the current
    // book for the anchors of that model. The list is not cleared first. Null does nothing; 0.
    int32_t CreateObjectDecorations(SceneObject* object);
    // Deletes every effect of the list (those scripts attached too) and creates the decorations
    // of every object in list order; 0.
    int32_t RecreateDecorations();

    // Each replaces the level's page-transition effect of that kind with a new one at the first
    // object whose current state has pop-up kind 6 and starts it; none without such an object.
    int32_t CreateStartUpEffect();
    int32_t CreateStartPageEffect();
    int32_t CreateFinishUpEffect();
    int32_t CreateFinishPageEffect();
    // The first object in list order whose current state has pop-up kind 6; -1 when none.
    int32_t FindBookObjectIndex() const;
    const std::vector<std::unique_ptr<SceneEffect>>& Elements() const { return elements; }

    // The scene title (Windows-1251).
    std::string Name;
    int32_t Status = 0;
    std::vector<std::unique_ptr<SceneObject>> Objects;
    std::vector<std::unique_ptr<TargetObject>> TargetObjects;
    std::vector<std::unique_ptr<LevelMinigame>> Minigames;
    // The page transitions, driven by the level itself while it opens and closes.
    std::unique_ptr<StartUpEffect> startUpEffect;
    std::unique_ptr<StartPageEffect> startPageEffect;
    std::unique_ptr<FinishUpEffect> finishUpEffect;
    std::unique_ptr<FinishPageEffect> finishPageEffect;

  private:
    std::vector<std::unique_ptr<SceneEffect>> effects;
    std::vector<std::unique_ptr<SceneEffect>> elements;
};
