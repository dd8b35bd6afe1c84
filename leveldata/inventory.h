#pragma once
// The book's inventory: the definitions of every kind of item the player can carry, and the
// items carried. Only what the scene objects read and write is here so far; the panel, the
// records and the drawing come with the inventory itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InventoryObject {
  public:
    InventoryObject() = default;
    virtual ~InventoryObject() = default;
    InventoryObject(const InventoryObject&) = delete;
    InventoryObject& operator=(const InventoryObject&) = delete;

    // The scene object the item is used on.
    std::string FirstObjectName;
    // Another scene object that needs the item.
    std::string SecondObjectName;
    // The key of the definition.
    std::string Name;
};

class InventoryItem {
  public:
    InventoryItem() = default;
    virtual ~InventoryItem() = default;
    InventoryItem(const InventoryItem&) = delete;
    InventoryItem& operator=(const InventoryItem&) = delete;

    // Seconds of blinking left.
    float BlinkTimer = 0.0f;
    // Index into the inventory's definitions, -1 none.
    int32_t DefinitionIndex = -1;
    // Set when the item can be used now.
    int32_t HintFlag = 0;
};

class Inventory {
  public:
    Inventory() = default;
    virtual ~Inventory() = default;
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    // Definitions sorted by name, and the carried items in slot order.
    std::vector<std::unique_ptr<InventoryObject>> Objects;
    std::vector<std::unique_ptr<InventoryItem>> Items;
};
