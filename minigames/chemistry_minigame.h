#pragma once
// The chemistry experiment: five stages, each with a fixed recipe of elements. A clicked element
// flies to the retort's pour point (the burner, element 13, lights a flame instead); when the
// elements added in the stage match the recipe the stage goes on, one wrong element fails the
// experiment and starts it over. The fifth recipe solves the board. Positions, texts and the
// image prefix come from a data file.
//
// Images: 0 the background "<P>_back.jpg", retorts 1..N "<P>_retortaNN.png", papers N+1..2N
// "<P>_paperNN.png", elements 2N+1.. "<P>_elementsNN.png" (M of them), then "<P>_water01.png".

#include <memory>
#include <string>
#include <vector>

#include "core/vector3.h"
#include "minigames/minigame.h"

class Texture;

class ChemistryMinigame : public Minigame {
  public:
    static constexpr int32_t kStageCount = 5;
    static constexpr int32_t kBurner = 13;
    static constexpr int32_t kWater = 12;
    // Counts of stage and element images beyond this are read as no count at all.
    static constexpr int32_t kMaxImageCount = 64;
    static constexpr float kHintPeriod = 7.0f;
    static constexpr float kFlightSpeed = 350.0f;

    ChemistryMinigame(const char* title, const char* dataFile);
    ~ChemistryMinigame() override;

    // The recipe of the stage (empty outside 0..4).
    static const std::vector<int32_t>& Recipe(int32_t stage);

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
    int32_t Update(float dt, SceneObject** hover, SceneObject** highlight) override;
    int32_t Draw(float alpha, gfx::Device* device) override;

    int32_t GetTextureId(int32_t index) const { return GetImageId(index); }
    const std::vector<int32_t>& ImageIds() const { return imageIds; }
    // The element's image when the element has a position and an image; null otherwise.
    Texture* ElementImage(int32_t element) const;
    // The first element hit at the screen point; -1 for none.
    int32_t ElementAt(int32_t x, int32_t y) const;
    // Whether the board takes an element: nothing flies, no win, failure or change-over runs.
    bool AcceptsElements() const;

    std::string dataFile;
    int32_t hoverElement = -1;
    int32_t failTextId = -1;
    int32_t stageImageCount = 0;
    int32_t elementCount = 0;
    int32_t stage = 0;
    float stageTimer = -1.0f;
    float failTimer = -1.0f;
    Vector3 retortPosition;
    Vector3 pourPoint;
    Vector3 paperPosition;
    std::vector<Vector3> elementPositions;
    std::vector<Vector3> flights;
    std::vector<int32_t> flightElements;
    std::vector<int32_t> recipe;
    std::vector<int32_t> added;

  private:
    // The paper of stage k (0..N-1) and the retort k (1..N); null outside or when missing.
    Texture* PaperImage(int32_t k) const;
    Texture* RetortImage(int32_t k) const;
    // Sends the element on its way (the burner lights the flame), with the click sound when
    // clicked.
    void Send(int32_t element, bool clicked);
    // The next flight step of entry i; true when it ended (and was removed).
    bool StepFlight(size_t i, float dt);
    // Compares the added elements with the recipe: the stage change, the win or the failure.
    void CheckRecipe();
    void StartStage(int32_t newStage);
    // Sparkles spread over w x h from the screen point (centred when `centred`).
    static void Spread(float x, float y, int32_t w, int32_t h, bool centred);
};
