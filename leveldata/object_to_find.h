#pragma once
// One entry of a find list: a kind of hidden object the player must find, shown as one square
// cell of the list's panel. It keeps how many objects of its kind exist and how many have been
// found, the picture or model shown in the cell, the hover label, and the flights of found
// objects travelling into the cell; it counts an object when its flight ends.
//
// An entry of count 1 stands for the scene object named by its base name; an entry of count n
// of 2 or more for the objects named base name + "01" .. n ("%s%02i").

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"
#include "leveldata/fly_animation.h"

namespace gfx {
class Device;
}
class FileReader;
class SpriteRenderer;

class ObjectToFind {
  public:
    // Cell size, and the offset of the cell's top-left drawing corner from its centre.
    static constexpr float kCellSize = 70.0f;
    static constexpr float kCornerOffset = 37.0f;
    // Fewest bytes an entry record can take (every string empty).
    static constexpr uint64_t kMinRecordBytes = 4 + 7 * 4 + 2 * 4 + 6 * 4;

    ObjectToFind();
    virtual ~ObjectToFind();
    ObjectToFind(const ObjectToFind&) = delete;
    ObjectToFind& operator=(const ObjectToFind&) = delete;

    // A deep copy (flights cloned); the hovered-before flag starts at 0.
    std::unique_ptr<ObjectToFind> Clone() const;
    // Deletes the flights and sets every field back to its constructed value.
    void Clear();

    // The entry record: 0, or kStatusFail for a null file, a failed write, or a record that does
    // not fit the data left (the fields read stay).
    int32_t Save(FILE* file) const;
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader);

    // Resolves (registering or loading when absent) the pictures and models by name.
    int32_t LoadGraphics();
    int32_t ReleaseGraphics();
    int32_t ReloadGraphics();
    // Recomputes the model and shadow matrices for the cell centre.
    int32_t UpdateLayout();
    // UpdateLayout, and the target transform of every flight.
    int32_t RefreshLayout();

    int32_t Update(float dt, const Vector3& cellCentre);
    // Starts a flight from the start point into the cell; negative handles take the entry's own.
    int32_t StartFly(int32_t picture, int32_t model, const Vector3& start);
    void IncrementFound() { ++FoundCount; }

    int32_t DrawCell(float alpha, gfx::Device* device, int32_t hasLeftNeighbour, int32_t hasRightNeighbour);
    int32_t DrawFlyAnimations(float alpha, gfx::Device* device);
    int32_t DrawLabel(float alpha, SpriteRenderer* target);

    // 1 when (x, y) lies in the cell; sets the hovered flag (with the hover sound when it was
    // not hovered before). The button is not looked at.
    int32_t HoverTest(int32_t x, int32_t y);
    int32_t HoverTestButton(int32_t x, int32_t y, int32_t button);

    // The scene object name of instance i (from 0) of this entry.
    std::string InstanceName(int32_t index) const;
    // How many instances a walk over the entry's objects visits (the count, at most
    // kMaxInstances, none below 1).
    int32_t InstanceCount() const;
    static constexpr int32_t kMaxInstances = 1000;
    // Flights that reached the cell (Progress above 1) but have not ended yet.
    int32_t ArrivedFlights() const;
    // The number the counter shows: objects still to find, 0..99.
    int32_t RemainingShown() const;

    int32_t HoveredBefore = 0;
    std::vector<std::unique_ptr<FlyAnimation>> Flights;
    float PanelAlpha = 0.0f;
    float CompletionFade = 0.0f;
    float ListDoneTimer = 1.0f;
    Vector3 CellCentre;
    int32_t Count = 1;
    int32_t FoundCount = 0;
    std::string EntryName;
    std::string LabelText;
    std::string BaseName;
    float LabelAlpha = 0.0f;
    float HoverHold = 0.0f;
    int32_t Hovered = 0;
    std::string PictureName;
    int32_t Picture = -1;
    std::string ModelName;
    int32_t Model = -1;
    float BaseAngleX = 0.0f;
    float BaseAngleY = 0.0f;
    float BaseAngleZ = 0.0f;
    float SpinAngleX = 0.0f;
    float SpinAngleY = 0.0f;
    float SpinAngleZ = 0.0f;
    float SpinSpeedX = 0.0f;
    float SpinSpeedY = 0.0f;
    float SpinSpeedZ = 0.0f;
    Matrix4 ModelMatrix;
    Matrix4 ShadowMatrix;
    float GlowLevel = 0.0f;
    std::string TransferPictureName;
    int32_t TransferPicture = -1;
    std::string TransferModelName;
    int32_t TransferModel = -1;

  private:
    // The placement of the model for a screen point; identity when the camera cannot give a ray.
    Matrix4 PlacementAt(float x, float y) const;
    void DrawModel(gfx::Device* device) const;
    void DrawCounter(gfx::Device* device, float cornerX, float cornerY, float alpha,
                     int32_t hasRightNeighbour);
};
