#pragma once
// One scene of a book: its scene objects and its find lists. Only what the level data model
// reaches is here so far; loading, update, drawing and the scripts come with the level itself.

#include <cstdint>
#include <memory>
#include <vector>

class SceneObject;
class TargetObject;

class Level {
  public:
    Level();
    virtual ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // The scene object of that name; null for a null or empty name or none.
    SceneObject* FindObject(const char* name) const;
    // The find list of that name; null when absent.
    TargetObject* FindTargetObject(const char* name) const;
    // Gives a newly activated find list the slot after the highest slot of the active lists and
    // places it at the end of a centred row of the active panels, above the screen. Null does
    // nothing.
    int32_t PlaceTargetObjectPanel(TargetObject* list);

    std::vector<std::unique_ptr<SceneObject>> Objects;
    std::vector<std::unique_ptr<TargetObject>> TargetObjects;
};
