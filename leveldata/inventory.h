#pragma once
// The book's inventory: the definitions of every kind of item the player can carry (sorted by
// name), and the items carried, each bound to one definition by index and placed in one of the
// eight slots of the panel docked at the right edge of the screen. Found objects fly into the
// slots; scripts add, remove and transform items and set their hint flags; the player takes an
// item out of its slot to hold it at the pointer (the game world's held item).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/vector3.h"
#include "leveldata/fly_animation.h"
#include "leveldata/panel_drawing.h"

namespace gfx {
class Device;
}
class FileReader;
class Inventory;
class InventoryItem;
class SpriteRenderer;
class TargetObject;

class InventoryObject {
  public:
    // Fewest bytes a definition record can take (every string empty).
    static constexpr uint64_t kMinRecordBytes = 4 + 8 * 4 + 7 * 4;

    InventoryObject() = default;
    virtual ~InventoryObject() = default;
    InventoryObject(const InventoryObject&) = delete;
    InventoryObject& operator=(const InventoryObject&) = delete;

    std::unique_ptr<InventoryObject> Clone() const;
    // Strings empty, handles -1, numbers 0.
    void Clear();

    // The definition record: 0, or kStatusFail for a null file, a failed write or a record that
    // does not fit the data left. Load clears first and loads no graphics.
    int32_t Save(FILE* file) const;
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader);

    int32_t LoadGraphics();
    int32_t ReleaseGraphics();
    int32_t ReloadGraphics();

    // A new item bound to the index of this definition's name in the world's inventory.
    std::unique_ptr<InventoryItem> CreateItem() const;
    // Binds the item to this definition (index by name in the world's inventory) and resets its
    // animation time and spin angles; kStatusFail for a null item.
    int32_t ApplyToItem(InventoryItem* item) const;

    // The scene object the item is used on.
    std::string FirstObjectName;
    // Another scene object that needs the item.
    std::string SecondObjectName;
    // The key of the definition.
    std::string Name;
    // The hover label.
    std::string DisplayText;
    std::string PictureName;
    int32_t Picture = -1;
    std::string ModelName;
    int32_t Model = -1;
    // Above 0: the model is drawn once more, blended, with this colour factor.
    float GlowLevel = 0.0f;
    // Shown beside the pointer while the item is held.
    std::string CursorPictureName;
    int32_t CursorPicture = -1;
    std::string CursorModelName;
    int32_t CursorModel = -1;
    // Cycles per second of the item's animation time.
    float AnimationSpeed = 0.0f;
    float BaseAngleX = 0.0f;
    float BaseAngleY = 0.0f;
    float BaseAngleZ = 0.0f;
    // Radians per second added to the spin angles while the item is hovered or blinking.
    float SpinSpeedX = 0.0f;
    float SpinSpeedY = 0.0f;
    float SpinSpeedZ = 0.0f;
};

class InventoryItem {
  public:
    // Fewest bytes an item record can take (both strings empty).
    static constexpr uint64_t kMinRecordBytes = 2 * 4 + 2 * 4;

    explicit InventoryItem(int32_t definitionIndex = -1);
    virtual ~InventoryItem() = default;
    InventoryItem(const InventoryItem&) = delete;
    InventoryItem& operator=(const InventoryItem&) = delete;

    // A copy of every field but the flights (none) and the hovered-before flag.
    std::unique_ptr<InventoryItem> Clone() const;
    // Flights deleted, every field back to its constructed value (definition -1).
    void Clear();
    // Rebinds, resets the animation time and spin angles, and recomputes the matrices.
    void SetDefinition(int32_t index);

    // The item record. Save fails (writing nothing) when the definition cannot be found. Load
    // resolves the definition name and the slot centre through the game world's inventory, or
    // through `owner` when given (the inventory being read).
    int32_t Save(FILE* file) const;
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader, const Inventory* owner = nullptr);

    // The name override when set, else the definition's name; null without either.
    const char* GetName() const;
    // The definition in the world's inventory; null when none.
    InventoryObject* GetDefinition() const;

    int32_t Update(float dt, const Vector3& slotCentre);
    // Starts a flight from the start point into the slot; negative handles take the
    // definition's picture and model.
    int32_t StartFly(int32_t picture, int32_t model, const Vector3& start, float angleX, float angleY,
                     float angleZ, float flashAlpha);
    // 1 when no flight is under way.
    int32_t IsDoneFly() const { return Flights.empty() ? 1 : 0; }
    // True while flights run towards a new kind.
    bool InTransform() const { return !Flights.empty() && !NameOverride.empty(); }

    // The slot matrices: the model in the slot and its shadow, and during a transform the new
    // kind's; identity where there is no loaded model.
    int32_t UpdateLayout();
    // UpdateLayout, and the target transform of every flight.
    int32_t RefreshLayout();
    // The cursor matrices for the held item beside the pointer at (x, y).
    int32_t PlaceModelAt(float x, float y);

    // Drawing; kStatusFail for a null device or target, nothing drawn without a definition.
    // The glow of a blinking item around its slot.
    int32_t DrawBlink(float alpha, gfx::Device* device);
    // The item in its slot (and the new kind over it during a transform).
    int32_t DrawItem(float alpha, gfx::Device* device);
    int32_t DrawFlyAnimations(float alpha, gfx::Device* device);
    // The hover label below the slot, queued in the 2D overlay.
    int32_t DrawLabel(float alpha, SpriteRenderer* target);
    // The held item beside the mouse pointer.
    int32_t DrawAtCursor(float alpha, gfx::Device* device);

    int32_t HoveredBefore = 0;
    // Seconds of blinking left.
    float BlinkTimer = 0.0f;
    float LabelAlpha = 0.0f;
    float HoverHold = 0.0f;
    int32_t Hovered = 0;
    // Index into the inventory's sorted definitions, -1 none.
    int32_t DefinitionIndex = -1;
    // 0..7, -1 none.
    int32_t Slot = -1;
    Vector3 SlotCentre;
    // Set when the item can be used now.
    int32_t HintFlag = 0;
    std::vector<std::unique_ptr<FlyAnimation>> Flights;
    // The name of the kind the item is being turned into; empty when none.
    std::string NameOverride;
    // 0..1, wraps.
    float AnimationTime = 0.0f;
    float SpinAngleX = 0.0f;
    float SpinAngleY = 0.0f;
    float SpinAngleZ = 0.0f;
    // Opacity of the new kind during a transform, and of the item's own kind.
    float NewAlpha = 0.0f;
    float OwnAlpha = 1.0f;
    // The new kind's model in the slot during a transform.
    Matrix4 TransformModelMatrix = IdentityMatrix();
    Matrix4 TransformShadowMatrix = IdentityMatrix();
    Matrix4 ModelMatrix = IdentityMatrix();
    Matrix4 ShadowMatrix = IdentityMatrix();
    // The held item's cursor model beside the pointer.
    Matrix4 CursorModelMatrix = IdentityMatrix();
    Matrix4 CursorShadowMatrix = IdentityMatrix();

  private:
    // One kind in the slot: the definition's picture and model at alpha a through the matrices.
    void DrawKind(const InventoryObject& definition, float a, const Matrix4& model, const Matrix4& shadow,
                  gfx::Device* device) const;
};

class Inventory {
  public:
    static constexpr int32_t kSlotCount = 8;
    static constexpr float kSlotSize = 70.0f;

    Inventory();
    virtual ~Inventory();
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    // Flags and timers 0, every item deleted (the held one released first), every definition
    // deleted, the panel closed.
    void Clear();
    std::unique_ptr<Inventory> Clone() const;
    // The position of a closed panel and every item's layout (after a display change).
    int32_t RefreshLayout();

    int32_t LoadGraphics();
    int32_t ReleaseGraphics();
    int32_t ReloadGraphics();

    // The inventory record: the definitions, then the items. Load clears first, keeps what it
    // read when the record stops early, and relinks; kStatusFail for a null file or a short
    // record.
    int32_t Save(FILE* file) const;
    int32_t Load(FILE* file);
    int32_t Load(FileReader& reader);

    // Bisection over the sorted definitions; -1 for a null or empty name or none.
    int32_t FindObjectIndex(const char* name) const;
    InventoryObject* GetObject(int32_t index) const;
    InventoryObject* FindObject(const char* name) const;
    // The first carried item whose name (GetName) equals the name; null for a null or empty name.
    InventoryItem* FindItem(const char* name) const;
    // Sorts the definitions by name and rebinds the items to the new indices.
    void Relink();

    static int32_t GetStripWidth() { return 76; }
    static int32_t GetPanelWidth() { return 229; }
    static int32_t GetPanelHeight() { return 317; }
    // The screen centre of the slot (any index; -1 lands over the tab).
    Vector3 GetSlotPosition(int32_t slot) const;
    // The first slot whose 70-by-70 square contains the point, bounds included; -1 when none.
    int32_t SlotAt(float x, float y) const;
    // 1 when the point is over the panel: the slot area as a rectangle, the tab area by the
    // opacity of the background image's pixels. The flag is not looked at.
    int32_t ContainsPoint(float x, float y, int32_t flag) const;
    int32_t FindFreeSlot() const;

    // Script operations.
    int32_t AddItemWithoutFly(const char* name);
    int32_t AddItem(const char* name, int32_t picture, int32_t model, const Vector3& start);
    int32_t AddItemFromFindList(const char* name, TargetObject* list);
    int32_t RemoveItem(const char* name);
    int32_t TransformItem(const char* itemName, const char* newName, int32_t picture, int32_t model,
                          const Vector3& start);
    int32_t TransformItemFromFindList(const char* itemName, const char* newName, TargetObject* list);
    int32_t SetItemValue(const char* name, int32_t value);
    // Binds the item to the definition of that name; kStatusFail for a null item or no definition.
    int32_t SetItemObject(InventoryItem* item, const char* name);

    int32_t OnMouseMove(float x, float y);
    int32_t OnMouseDown(float x, float y, int32_t button);
    // 6 when the slot under the point holds the helm of the submarine scene; -1 otherwise or
    // with the flag set.
    int32_t GetTutorialTargetAt(float x, float y, int32_t flag) const;
    int32_t HasUsableItem() const;

    int32_t Update(float dt);
    // The panel: background, tab (glowing while it pulses), the blinking items' glows, then the
    // items. kStatusFail for a null device.
    int32_t Draw(float alpha, gfx::Device* device);
    int32_t DrawFlyAnimations(float alpha, gfx::Device* device);
    // The items' hover labels; kStatusFail for a null target.
    int32_t DrawLabels(float alpha, SpriteRenderer* target);

    void DeleteItems();
    void DeleteAll();
    int32_t RemoveItemByPointer(InventoryItem* item);
    int32_t ContainsItem(const InventoryItem* item) const;
    // Deletes the items bound to the definition, moves the later indices down and deletes it.
    int32_t RemoveObject(InventoryObject* definition);

    // Pulses of the tab glow shown in the current hint burst (0..2).
    int32_t PulseCount = 0;
    int32_t UsableFlag = 0;
    float PulsePhase = 0.0f;
    float HintTimer = 0.0f;
    std::vector<std::unique_ptr<InventoryItem>> Items;
    // Sorted by name (strcmp order).
    std::vector<std::unique_ptr<InventoryObject>> Objects;
    // Top-left corner of the panel.
    Vector3 Position;
    int32_t OverPanel = 0;
    // 0 closed, 1 fully out.
    float Openness = 0.0f;

  private:
    void UpdatePosition();
    // Releases the game world's held item when it is one of these items.
    void ReleaseHeldIfOurs();
    InventoryItem* AddOrFind(const char* name);
    // One flight from every cell of the list into the item's slot.
    void FlyFromFindList(InventoryItem& item, const InventoryObject* definition, TargetObject& list);
};
