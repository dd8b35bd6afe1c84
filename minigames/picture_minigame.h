#pragma once
// The picture rubbed clean in two passes. An overlay picture is stretched over the picture area
// as a mesh of 18 x 20 cells whose vertices carry a coverage 0..1; the overlay shows at each
// vertex as strongly as its coverage. Rubbing with the left button held raises the coverage in
// the first pass; at four fifths of the maximum the overlay fills in within a second, and in the
// second pass rubbing lowers it until 35 percent is left. A gauge shows each pass's progress.
//
// Images "data\holmes_minigame\picture01.png" to "picture06.png": background, first-pass
// picture, overlay, flash picture, gauge frame and gauge bar.

#include <memory>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class PictureMinigame : public Minigame {
  public:
    static constexpr float kHintPeriod = 23.0f;
    static constexpr float kStampStrength = 0.05f;
    static constexpr float kChangeOverShare = 0.8f;
    static constexpr float kSolvedShare = 0.35f;

    explicit PictureMinigame(const char* title);
    ~PictureMinigame() override;

    int32_t Restart() override;
    int32_t ArrangeSolution() override;
    std::unique_ptr<LevelMinigame> Clone() const override;
    int32_t UseHint() override;
    int32_t Reset() override;
    int32_t Open() override;
    int32_t LoadResources() override;
    int32_t ReleaseResources() override;
    int32_t OnMouseMove(int32_t x, int32_t y) override;
    int32_t OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** hover,
                        SceneObject** highlight) override;
    int32_t OnMouseUp(int32_t x, int32_t y, int32_t button) override;
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }
    float CellWidth() const { return areaWidth / static_cast<float>(columns); }
    float CellHeight() const { return areaHeight / static_cast<float>(rows); }
    float BrushRadius() const;
    int32_t VertexCount() const { return (columns + 1) * (rows + 1); }
    // The board point of mesh vertex (i, j).
    Vector3 VertexPosition(int32_t i, int32_t j) const;
    // One touch of the brush at the board point; true when it changed a vertex.
    bool Stamp(const Vector3& point);
    // The sum of all coverage values (0 without coverage).
    float CoverageSum() const;

    float soundTimer = 1.0f;
    Vector3 areaOrigin{215.0f, 13.0f, 0.0f};
    float areaWidth = 368.0f;
    float areaHeight = 406.0f;
    int32_t columns = 18;
    int32_t rows = 20;
    // One value per mesh vertex, row by row; empty while there is none (after Reset).
    std::vector<float> coverage;
    int32_t rubbing = 0;
    float progress = 0.0f;
    int32_t secondPass = 0;
    float passTimer = 0.0f;

  private:
    // The coverage mesh of the overlay through the device; kStatusFail when the lock fails.
    int32_t DrawMesh(float alpha, float overlayFade, float fill, gfx::Device* device);
};
