#pragma once
// What the text manager knows of a level of the book: its name, its scene objects, find lists,
// triggers and events, listed and by name. The level implements it.

#include <memory>
#include <string>
#include <vector>

class SceneObject;
class TargetObject;
class Trigger;

class ScriptLevel {
  public:
    ScriptLevel() = default;
    virtual ~ScriptLevel() = default;
    ScriptLevel(const ScriptLevel&) = delete;
    ScriptLevel& operator=(const ScriptLevel&) = delete;

    virtual const std::string& GetName() const = 0;
    // By name; null for a null or empty name or none.
    virtual SceneObject* FindObject(const char* name) const = 0;
    virtual TargetObject* FindTargetObject(const char* name) const = 0;
    virtual Trigger* FindTrigger(const char* name) const = 0;
    virtual Trigger* FindEvent(const char* name) const = 0;
    virtual const std::vector<std::unique_ptr<SceneObject>>& GetObjects() const = 0;
    virtual const std::vector<std::unique_ptr<TargetObject>>& GetTargetObjects() const = 0;
    virtual const std::vector<std::unique_ptr<Trigger>>& GetTriggers() const = 0;
    virtual const std::vector<std::unique_ptr<Trigger>>& GetEvents() const = 0;
};
