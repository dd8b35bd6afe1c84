#pragma once
// A named thing of a scene: a 2D sprite placed on the screen or a 3D model placed in the scene,
// with a parent, children and a name-sorted list of states of which one is current. The level
// owns its objects, links them by parent name, and updates, picks and draws them every frame.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"
#include "leveldata/object_state.h"

namespace gfx {
class Device;
}
class FileReader;

class SceneObject {
  public:
    // A non-empty parent name is copied; the level's loaders pass none.
    explicit SceneObject(const char* parentName = nullptr);
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // ---- Construction, copy, clean-up ---------------------------------------------------------
    // Empties the children, resets every field and deletes every state.
    void Clear();
    // A copy with cloned states; parent and children are left for the level to link again.
    std::unique_ptr<SceneObject> Clone() const;
    // Removes every occurrence of the object from the children of this object and below.
    void RemoveDescendant(const SceneObject* object);
    void RemoveState(const ObjectState* state);
    void DeleteAllStates();
    int32_t HasAnyTexts() const;

    // ---- States -----------------------------------------------------------------------------
    // Bisection over the sorted states; -1 for a null or empty name or a name not present.
    int32_t FindStateIndex(const char* name) const;
    ObjectState* FindState(const char* name) const;
    ObjectState* GetCurrentState() const;
    ObjectState* GetNextState() const;
    // A stable bubble sort by name; states without a name are not moved past.
    void SortStates();
    int32_t SetState(const char* name, int32_t withSound);
    // 0 for an index outside the list; otherwise leave event, restart, matrices, enter event,
    // sound and effect, and 1. Switching to the current state runs the same sequence.
    int32_t SwitchToStateIndex(int32_t index, int32_t withSound);
    void LoadGraphics();
    void ReleaseGraphics();
    void ReloadGraphics();
    // The value every state shares; -1 when two differ or there is no state.
    int32_t GetCommonScreenIndex() const;
    int32_t GetCommonPopUpKind() const;
    // Set on every state; a negative value is ignored.
    void SetCommonScreenIndex(int32_t value);
    void SetCommonPopUpKind(int32_t value);

    // ---- Records ----------------------------------------------------------------------------
    // The object record: 0, or kStatusFail for a null file, a failed write, or a record that
    // does not fit the data left (the states read whole are kept).
    int32_t Save(FILE* file) const;
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader);
    // The second-pass entry: the state count, then each state's ScreenIndex.
    int32_t SaveScreenIndices(FILE* file) const;
    int32_t LoadScreenIndices(FILE* file);
    int32_t LoadScreenIndices(FileReader& reader);

    // ---- Queries ------------------------------------------------------------------------------
    int32_t IsVisible() const;
    float GetAlpha() const;
    int32_t IsBusy() const;
    const char* GetHoverCursor() const;
    const char* GetAltName() const;
    // Makes the carried item that this object (or, by first names, an ancestor) needs blink.
    int32_t FlashNeededItem();
    int32_t FlashNeededItemUpTree();

    // ---- Update, picking and drawing ----------------------------------------------------------
    int32_t Update(float dt, const Matrix4* parentMatrix);
    int32_t ComputeWorldMatrix();
    // Takes a new parent matrix (none keeps the current one), deforms a 3D root while the scene
    // unfolds (unfold below 1), and rebuilds the matrices of the object and its descendants.
    int32_t UpdateTransform(const Matrix4* parentMatrix, float unfold);
    int32_t HitTestPoint(int32_t x, int32_t y, SceneObject** hover, SceneObject** highlight);
    int32_t HitTestRay(const Vector3& origin, const Vector3& direction, float* distance, SceneObject** hover,
                       SceneObject** highlight);
    int32_t Draw(float alpha, gfx::Device* device);
    int32_t IsTransparent() const;
    Vector3 GetPosition() const;
    Vector3 GetScreenPosition() const;
    float GetScale() const;
    float GetRadius() const;
    float GetScreenRadius() const;
    float GetHighlightLevel() const;

    // ---- Fields -------------------------------------------------------------------------------
    SceneObject* Parent = nullptr;
    std::string ParentName;
    std::vector<SceneObject*> Children;
    std::string Name;
    std::string AltName;
    std::string SavedStateName;
    int32_t Is2D = 0;
    float Angle = 0.0f;
    float Scale = 1.0f;
    Vector3 Position;
    Matrix4 ParentMatrix = IdentityMatrix();
    Matrix4 WorldMatrix = IdentityMatrix();
    int32_t CurrentIndex = -1;
    std::vector<std::unique_ptr<ObjectState>> States;
    int32_t HighlightRequest = 0;
    float HighlightLevel = 0.0f;
    float HighlightSpeed = 0.0f;

  private:
    static Matrix4 IdentityMatrix();
    // The size of the current picture (texture, or animation frame); false without one.
    bool GetPictureSize(const ObjectState& state, float* width, float* height) const;
    void DrawModel(const ObjectState& state, float alpha, float highlight, gfx::Device* device);
    void DrawBook(gfx::Device* device);
    bool FlashMatchingItem(bool secondNameFirst) const;
};
