#pragma once
// What the level data asks of the game world above it: the scene objects fire the level's events,
// show texts, play sounds at points and create effects; the flights shed sparkles into the world;
// the inventory and the find lists look up definitions, the held item, the current level's
// objects and the active mini-game. The game world implements it and registers itself.

#include <cstdint>

#include "sound/sound_ids.h"

class Inventory;
class InventoryItem;
class InventoryObject;
class SceneObject;
class TargetObject;

class WorldServices {
  public:
    WorldServices() = default;
    virtual ~WorldServices() = default;
    WorldServices(const WorldServices&) = delete;
    WorldServices& operator=(const WorldServices&) = delete;

    // ---- Scene objects ----------------------------------------------------------------------
    // Fires the current level's event of that name with the source object.
    virtual int32_t FireEvent(const char* eventName, SceneObject* source) = 0;
    // Shows the hero's or an NPC's text balloon.
    virtual int32_t SetHeroText(const char* text) = 0;
    virtual int32_t SetNpcText(int32_t portrait, const char* text) = 0;
    // Plays the catalogue sound at a screen point, or at a scene point projected to the screen.
    virtual int32_t PlaySoundAtPoint(int32_t soundId, float x, float y, float z) = 0;
    virtual int32_t PlaySoundAtPoint3D(int32_t soundId, float x, float y, float z) = 0;
    // The effect (3D object) or element (2D object) a state names on entering.
    virtual int32_t CreateObjectEffect(const char* effectName, SceneObject* object) = 0;
    virtual int32_t CreateObjectElement(const char* elementName, SceneObject* object) = 0;

    // ---- Flights ------------------------------------------------------------------------------
    // Makes one sparkle of a flight's trail at the screen point and gives it to the world.
    virtual int32_t AddFlightSparkle(float x, float y, float z) = 0;

    // ---- Inventory ----------------------------------------------------------------------------
    // The book's inventory; null before a book is loaded.
    virtual Inventory* GetInventory() const = 0;
    // The inventory's definition at the index; null without an inventory or out of range.
    virtual InventoryObject* GetInventoryObject(int32_t index) const = 0;
    // The index of the definition of that name; -1 without an inventory or when absent.
    virtual int32_t FindInventoryObjectIndex(const char* name) const = 0;
    // Binds the item to the definition of that name.
    virtual int32_t SetInventoryItemObject(InventoryItem* item, const char* name) = 0;
    // The item on the mouse pointer; null when nothing is held.
    virtual InventoryItem* GetHeldItem() const = 0;
    // Null: nothing is held; else the carried item of that name.
    virtual void SetHeldItem(const char* name) = 0;

    // ---- Level --------------------------------------------------------------------------------
    // 1 while there is a current level.
    virtual int32_t HasCurrentLevel() const = 0;
    // The current level's scene object of that name; null without a level.
    virtual SceneObject* FindObject(const char* name) const = 0;
    // The current level's placing of a newly activated find list.
    virtual int32_t PlaceTargetObjectPanel(TargetObject* list) = 0;
    // The Visible flag of the active mini-game; -1 when no mini-game is active.
    virtual int32_t GetActiveMinigameVisible() const = 0;
};

// The game world's services; null while there is no world.
extern WorldServices* g_WorldServices;

// Plays the well-known sound at the screen point through the world; nothing without a world.
void PlayWorldSound(WellKnownSound sound, float x, float y, float z);
