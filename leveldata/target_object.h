#pragma once
// A find list: a named list of objects to find that the player works through in a scene. While
// active it shows as a horizontal panel of cells that slides down from above the screen; found
// objects fly into their cells, the cells count down and tick off, and the scripts ask whether
// everything is found, whether the list is done and whether its panel has gone.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "leveldata/object_to_find.h"

namespace gfx {
class Device;
}
class FileReader;
class SceneObject;
class SpriteRenderer;

class TargetObject {
  public:
    // Panel geometry in screen units.
    static constexpr float kMargin = 5.0f;
    static constexpr float kCell = 70.0f;
    static constexpr float kGap = 5.0f;

    TargetObject();
    virtual ~TargetObject();
    TargetObject(const TargetObject&) = delete;
    TargetObject& operator=(const TargetObject&) = delete;

    // Back to the constructed values (the arrival-sound flag stays), deleting every entry.
    void Clear();
    // A deep copy of everything but the arrival-sound flag, which starts at 0.
    std::unique_ptr<TargetObject> Clone() const;

    // The list record: 0, or kStatusFail for a null file, a failed write, or a record that does
    // not fit the data left (the entries read whole are kept).
    int32_t Save(FILE* file) const;
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader);

    int32_t LoadGraphics();
    int32_t ReleaseGraphics();
    int32_t ReloadGraphics();
    int32_t RefreshLayout();

    float GetPanelLength() const;
    Vector3 GetCellPosition(int32_t index) const;

    // Takes a place in the row of panels (through the game world) and comes into play.
    int32_t Activate();
    void Close() { Closing = 1; }

    int32_t UpdatePanel(float dt, const Vector3& target, int32_t keepOffset);
    int32_t DrawPanel(float alpha, gfx::Device* device);
    int32_t DrawFlyAnimations(float alpha, gfx::Device* device);
    int32_t DrawLabels(float alpha, SpriteRenderer* target);
    // 1 when the point is over a cell of this active list.
    int32_t OnMouseMove(int32_t x, int32_t y);
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button);

    ObjectToFind* FindEntry(const char* name) const;
    // 1 when an entry of that name took the object (a flight started, or counted at once).
    int32_t FlyToEntry(const char* entryName, int32_t picture, int32_t model, const Vector3& start);
    int32_t CountFound(const char* entryName);

    // Makes the objects still to find searchable; kStatusFail without a current level.
    int32_t ActivateObjects();
    // The next searchable object after the named one (none: from the start); null at the end.
    SceneObject* FindNextSearchable(const char* after) const;
    SceneObject* FindNextSearchable3D(const char* after) const;
    const char* GetNextSearchableName(const char* after) const;
    const char* GetNextSearchable3DName(const char* after) const;

    int32_t IsAllFound() const;
    int32_t IsDone() const;
    int32_t IsDisappeared() const;

    void RemoveEntry(const ObjectToFind* entry);
    void DeleteEntries() { Entries.clear(); }

    int32_t ArrivalSoundPending = 0;
    int32_t Active = 0;
    int32_t Closing = 0;
    std::string Name;
    float DoneTimer = 1.0f;
    float Fade = 0.0f;
    float Alpha = 0.0f;
    Vector3 Position;
    Vector3 Target;
    int32_t Slot = -1;
    std::vector<std::unique_ptr<ObjectToFind>> Entries;

  private:
    SceneObject* NextSearchable(const char* after, bool only3D) const;
    int32_t TakeFound(const char* entryName, bool fly, int32_t picture, int32_t model, const Vector3& start);
};
