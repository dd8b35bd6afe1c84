// The inventory: definitions and carried items, their records, the panel's geometry and hit
// tests, the script operations, the held item and the per-frame behaviour.
#include "leveldata/inventory.h"

#include <cmath>
#include <cstring>

#include "find_env.h"
#include "fixtures/inventory_records.h"
#include "platform/cp1251.h"

namespace {

// Builds a definition descriptor with only its name and first object name set; every other field
// keeps the default of invfix::DefinitionDesc.
invfix::DefinitionDesc Definition(const std::string& name, const std::string& firstObject = "") {
    invfix::DefinitionDesc desc;
    desc.name = name;
    desc.firstObjectName = firstObject;
    return desc;
}

// Builds a carried-item descriptor that refers to its definition by name; the hint flag defaults
// to 0, which the usable-item tests treat as "not usable".
invfix::ItemDesc Item(const std::string& definition, int32_t slot, int32_t hint = 0) {
    invfix::ItemDesc desc;
    desc.definitionName = definition;
    desc.slot = slot;
    desc.hintFlag = hint;
    return desc;
}

}  // namespace

// Each test gets a fresh Inventory in the shared world, so state from one test never reaches the
// next.
class InventoryTest : public FindListTest {
  protected:
    void SetUp() override {
        FindListTest::SetUp();
        world.inventory = std::make_unique<Inventory>();
    }
    void TearDown() override {
        // The held pointer is cleared before the inventory is destroyed, so it never points into
        // the items of a freed inventory.
        world.heldItem = nullptr;
        world.inventory.reset();
        FindListTest::TearDown();
    }

    Inventory& Inv() { return *world.inventory; }

    // Loads the record into the world's inventory; the status of the load.
    int32_t LoadInventory(const invfix::InventoryDesc& desc) {
        // The byte string lives until Load returns, so the reader's buffer stays valid for the
        // whole load.
        const std::string bytes = invfix::InventoryRecord(desc);
        FileReader reader(bytes.data(), bytes.size());
        return Inv().Load(reader);
    }
    // Definitions of the names (in the order given), nothing carried.
    void Define(const std::vector<std::string>& names) {
        invfix::InventoryDesc desc;
        for (const auto& name : names) desc.definitions.push_back(Definition(name));
        // A failed ASSERT here returns only from this helper, as gtest fatal assertions do; the
        // calling test keeps running. Each call replaces the previous definitions, because Load
        // does not append.
        ASSERT_EQ(LoadInventory(desc), kStatusOk);
    }
    // Runs every item's flights to their end (at most 10 s of 10 ms frames).
    void LandFlights() {
        // The 1000-frame cap stops the loop if a flight never ends.
        for (int i = 0; i < 1000; ++i) {
            bool flying = false;
            // The inventory counts as flying while any item still has a flight queued.
            for (const auto& item : Inv().Items) flying = flying || !item->Flights.empty();
            if (!flying) return;
            Inv().Update(0.01f);
        }
    }
    // The background with a transparent tab column: x < 20 transparent, everything else opaque.
    void AddBackground() {
        // The picture is 229 × 317 and opaque grey; the FillRect clears columns 0–19 to alpha 0.
        // The tab hit test reads these alpha values.
        texfix::Picture picture(229, 317, 0xFF808080u);
        picture.FillRect(0, 0, 20, 317, 0x00000000u);
        WritePng("Interface_Test_1/09.png", picture);
        // The texture manager loads the file by its backslash data path. A negative index would
        // mean the load failed, which the next line rejects.
        g_InventoryBackgroundTexture = g_Application->GetTextureManager().AddTexture(
            "data\\Interface_Test_1\\09.png", 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
        // Tests that call this must call TearDownBackground, because the global texture index
        // outlives the fixture.
        ASSERT_GE(g_InventoryBackgroundTexture, 0);
    }
    // A current level holding one plain scene object of that name.
    SceneObject* UseLevelWith(const std::string& objectName) {
        // The object has one state, "Idle", and starts in it. Its name is what a definition's
        // first object name is matched against.
        levelfix::ObjectDesc desc;
        desc.name = objectName;
        desc.states.push_back(NamedState("Idle"));
        desc.stateName = "Idle";
        world.levelObjects.push_back(ObjectFrom(desc));
        world.hasLevel = true;
        // The pointer stays owned by world.levelObjects, so it is valid for the rest of the test.
        return world.levelObjects.back().get();
    }

    // A value of -1 means no background texture, which is the state ContainsPoint expects before
    // AddBackground.
    void TearDownBackground() { g_InventoryBackgroundTexture = -1; }
};

// ---- Records ------------------------------------------------------------------------------------

TEST_F(InventoryTest, DefinitionRecordReadsAndWritesBackByteForByte) {
    invfix::DefinitionDesc desc = Definition("Key", "Door");
    desc.glowLevel = 0.25f;
    desc.secondObjectName = "Chest";
    desc.displayText = "An old key";
    desc.pictureName = "data\\key.png";
    desc.modelName = "data\\key.3D";
    desc.cursorPictureName = "data\\key_c.png";
    desc.cursorModelName = "data\\key_c.3D";
    desc.animationSpeed = 0.5f;
    desc.baseAngles = {0.1f, 0.2f, 0.3f};
    desc.spinSpeeds = {1.0f, 2.0f, 3.0f};
    // The bytes come from the fixture writer. The test then checks that the loader consumes all of
    // them and that Save gives them back unchanged.
    const std::string bytes = invfix::DefinitionRecord(desc);
    InventoryObject definition;
    FileReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(definition.Load(reader), kStatusOk);
    // Nothing may be left unread, which shows that the loader reads every field the writer
    // emitted.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(definition.FirstObjectName, "Door");
    EXPECT_EQ(definition.SecondObjectName, "Chest");
    EXPECT_EQ(definition.CursorModelName, "data\\key_c.3D");
    // Loading reads only names, so the picture and model indices stay at -1 until something
    // resolves them.
    EXPECT_EQ(definition.Picture, -1);
    EXPECT_EQ(definition.Model, -1);
    EXPECT_FLOAT_EQ(definition.SpinSpeedZ, 3.0f);
    // Saving must reproduce the input byte for byte, including the glow level, angles and spin
    // speeds that the test does not check one by one.
    EXPECT_EQ(Saved([&](FILE* f) { return definition.Save(f); }), bytes);
    EXPECT_EQ(definition.Save(nullptr), kStatusFail);
    EXPECT_EQ(definition.Load(static_cast<FILE*>(nullptr)), kStatusFail);
}

// Definitions are given out of order; after loading they must be sorted by name, and each item
// binds to the index of its name in the sorted list.
TEST_F(InventoryTest, DefinitionsInAnyOrderAreSortedAndItemsBoundByName) {
    invfix::InventoryDesc desc;
    for (const char* name : {"Rope", "Axe", "Lamp", "Key", "Coin"})
        desc.definitions.push_back(Definition(name));
    desc.items = {Item("Lamp", 0), Item("Axe", 1, 1), Item("Rope", 2), Item("Missing", 3)};
    ASSERT_EQ(LoadInventory(desc), kStatusOk);
    const std::vector<std::string> sorted = {"Axe", "Coin", "Key", "Lamp", "Rope"};
    ASSERT_EQ(Inv().Objects.size(), sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(Inv().Objects[i]->Name, sorted[i]);
    const struct {
        const char* definition;
        int32_t index;
    } expected[] = {{"Lamp", 3}, {"Axe", 0}, {"Rope", 4}, {nullptr, -1}};
    ASSERT_EQ(Inv().Items.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Inv().Items[i]->DefinitionIndex, expected[i].index) << i;
        const char* name = Inv().Items[i]->GetName();
        if (expected[i].definition == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, expected[i].definition);
        }
    }
    EXPECT_EQ(Inv().Items[1]->HintFlag, 1);
    // The slot centre comes from the slot on loading.
    const Vector3 centre = Inv().GetSlotPosition(2);
    EXPECT_FLOAT_EQ(Inv().Items[2]->SlotCentre.x, centre.x);
    EXPECT_FLOAT_EQ(Inv().Items[2]->SlotCentre.y, centre.y);
}

TEST_F(InventoryTest, SavingSkipsAnItemWhoseDefinitionIsGone) {
    invfix::InventoryDesc desc;
    desc.definitions = {Definition("Axe"), Definition("Key")};
    desc.items = {Item("Axe", 0), Item("Key", 1)};
    ASSERT_EQ(LoadInventory(desc), kStatusOk);
    InventoryItem* orphan = Inv().Items[1].get();
    // Index 7 is past the two loaded definitions, so the item has nothing to name itself by.
    orphan->DefinitionIndex = 7;
    int32_t status = 0;
    // The orphan writes no bytes at all and reports failure, so it leaves nothing half-written.
    EXPECT_EQ(Saved([&](FILE* f) { return orphan->Save(f); }, &status), "");
    EXPECT_EQ(status, kStatusFail);

    // The whole record names only the items it writes, so it reads back whole.
    const std::string saved = Saved([&](FILE* f) { return Inv().Save(f); }, &status);
    EXPECT_EQ(status, kStatusOk);
    invfix::InventoryDesc expected;
    expected.definitions = desc.definitions;
    expected.items = {Item("Axe", 0)};
    EXPECT_EQ(saved, invfix::InventoryRecord(expected));
}

TEST_F(InventoryTest, ShortOrOversizedRecordsFailAndKeepWhatWasRead) {
    invfix::InventoryDesc whole;
    whole.definitions = {Definition("Axe"), Definition("Key")};
    whole.items = {Item("Key", 0), Item("Axe", 1)};
    const std::string bytes = invfix::InventoryRecord(whole);
    invfix::InventoryDesc hugeDefinitions = whole;
    // The count claims far more definitions than the data holds; the loader reads the two that are
    // present and then fails.
    hugeDefinitions.definitionCount = 0x7FFFFFFF;
    invfix::InventoryDesc negativeItems = whole;
    negativeItems.itemCount = -1;
    const struct {
        const char* what;
        std::string bytes;
        size_t definitions;
        size_t items;
    } cases[] = {
        {"empty", "", 0, 0},
        {"cut inside the second definition", bytes.substr(0, 4 + 64 + 10), 1, 0},
        {"cut inside the second item", bytes.substr(0, bytes.size() - 3), 2, 1},
        {"definition count past the data", invfix::InventoryRecord(hugeDefinitions), 2, 0},
        {"negative item count", invfix::InventoryRecord(negativeItems), 2, 0},
    };
    // The same inventory loads every case in turn, and the expected sizes are absolute. So each
    // Load must discard what the previous case left, not add to it.
    for (const auto& c : cases) {
        FileReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(Inv().Load(reader), kStatusFail) << c.what;
        EXPECT_EQ(Inv().Objects.size(), c.definitions) << c.what;
        EXPECT_EQ(Inv().Items.size(), c.items) << c.what;
    }
    EXPECT_EQ(Inv().Load(static_cast<FILE*>(nullptr)), kStatusFail);
}

// ---- Lookups ------------------------------------------------------------------------------------

TEST_F(InventoryTest, BisectionFindsEveryNameInListsOfEverySize) {
    const std::vector<std::string> all = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    for (size_t n = 1; n <= all.size(); ++n) {
        // The reverse iterators give the first n letters in descending order: for n = 3 that is C,
        // B, A. Loading must sort them to A, B, C, so letter i sits at index i.
        Define(
            std::vector<std::string>(all.rbegin() + static_cast<std::ptrdiff_t>(all.size() - n), all.rend()));
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(Inv().FindObjectIndex(all[i].c_str()), static_cast<int32_t>(i)) << n;
        // "0" sorts before every name, "AA" falls between A and B, and "Z" comes after I. "a"
        // checks that lower case does not match "A". All four must miss at every list size.
        for (const char* absent : {"0", "AA", "Z", "a"})
            EXPECT_EQ(Inv().FindObjectIndex(absent), -1) << n << absent;
    }
    EXPECT_EQ(Inv().FindObjectIndex(nullptr), -1);
    EXPECT_EQ(Inv().FindObjectIndex(""), -1);
    // Out-of-range indices on either side return null instead of reading outside the list.
    EXPECT_EQ(Inv().GetObject(-1), nullptr);
    EXPECT_EQ(Inv().GetObject(static_cast<int32_t>(all.size())), nullptr);
}

// ---- Geometry -----------------------------------------------------------------------------------

TEST_F(InventoryTest, PanelDocksAtTheRightEdgeAndSlotsFollowIt) {
    UseScreen(1024, 768);
    Inventory inventory;
    // Closed, the panel shows only its 76 px tab. Here and in the 800 × 600 case, x = width − 76
    // and y = (height − 336) / 2: 1024 − 76 = 948 and (768 − 336) / 2 = 216.
    EXPECT_FLOAT_EQ(inventory.Position.x, 948.0f);
    EXPECT_FLOAT_EQ(inventory.Position.y, 216.0f);
    inventory.OverPanel = 1;
    // Ten frames of 0.1 s open the panel fully. Fully open, it slides another 153 px left: 948 −
    // 153 = 795.
    for (int i = 0; i < 10; ++i) inventory.Update(0.1f);
    EXPECT_FLOAT_EQ(inventory.Openness, 1.0f);
    EXPECT_FLOAT_EQ(inventory.Position.x, 795.0f);
    const struct {
        int32_t slot;
        float x;
        float y;
    } slots[] = {{0, 910, 262}, {1, 985, 262}, {2, 910, 337}, {7, 985, 487}, {-1, 835, 262}};
    for (const auto& s : slots) {
        const Vector3 centre = inventory.GetSlotPosition(s.slot);
        EXPECT_FLOAT_EQ(centre.x, s.x) << s.slot;
        EXPECT_FLOAT_EQ(centre.y, s.y) << s.slot;
    }
    const struct {
        float x;
        float y;
        int32_t slot;
    } points[] = {{875, 227, 0},  {945, 297, 0},   {946, 297, -1}, {950, 297, 1},
                  {1020, 522, 7}, {1021, 522, -1}, {874, 262, -1}};
    for (const auto& p : points) EXPECT_EQ(inventory.SlotAt(p.x, p.y), p.slot) << p.x << "," << p.y;
    // Half way out the width stays fractional.
    inventory.OverPanel = 0;
    // After 1/3 s of closing, openness is 0.5, so x = 1024 − (76 + 76.5) = 871.5. The position is
    // not rounded to whole pixels.
    inventory.Update(1.0f / 3.0f);
    EXPECT_FLOAT_EQ(inventory.Position.x, 1024.0f - (76.0f + 153.0f * 0.5f));
}

TEST_F(InventoryTest, TabAreaIsTestedByPixelAndSlotAreaAsARectangle) {
    const Vector3 corner = Inv().Position;  // closed panel at 800 x 600: (724, 132)
    // Without a background texture there are no pixels to test, so no point counts as over the
    // panel.
    EXPECT_EQ(Inv().ContainsPoint(corner.x + 30, corner.y + 5, 0), 0) << "no background";
    AddBackground();
    const struct {
        const char* what;
        float dx;
        float dy;
        int32_t over;
    } cases[] = {
        {"transparent tab pixel", 10, 100, 0},
        {"opaque tab pixel", 30, 100, 1},
        {"slot area", 100, 5, 1},
        {"left of the panel", -1, 100, 0},
        {"right edge excluded", 229, 100, 0},
        {"bottom edge excluded", 100, 317, 0},
        {"last pixel inside", 228, 316, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Inv().ContainsPoint(corner.x + c.dx, corner.y + c.dy, 0), c.over) << c.what;
    }
    TearDownBackground();
}

// ---- Script operations --------------------------------------------------------------------------

TEST_F(InventoryTest, AddingFillsTheLowestFreeSlotAndANinthItemHasNone) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back("Item" + std::to_string(i));
    Define(names);
    // Unknown or null names add nothing and return 0.
    EXPECT_EQ(Inv().AddItemWithoutFly("Nothing"), 0);
    EXPECT_EQ(Inv().AddItemWithoutFly(nullptr), 0);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(Inv().AddItemWithoutFly(names[static_cast<size_t>(i)].c_str()), 1);
    ASSERT_EQ(Inv().Items.size(), 9u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Inv().Items[static_cast<size_t>(i)]->Slot, i);
    // There are only eight slots (0–7), so the ninth item is still carried but gets slot -1.
    EXPECT_EQ(Inv().Items[8]->Slot, -1);
    EXPECT_EQ(Inv().FindFreeSlot(), -1);
    // Adding a carried kind again adds nothing; removing frees its slot for the next one.
    EXPECT_EQ(Inv().AddItemWithoutFly("Item3"), 1);
    EXPECT_EQ(Inv().Items.size(), 9u);
    ASSERT_EQ(Inv().RemoveItem("Item3"), kStatusOk);
    EXPECT_EQ(Inv().FindFreeSlot(), 3);
    // Freed slot 3 is now the lowest free one, so Item9 takes it instead of staying slotless.
    EXPECT_EQ(Inv().AddItemWithoutFly("Item9"), 1);
    EXPECT_EQ(Inv().FindItem("Item9")->Slot, 3);
    // Adding without a flight plays no sound.
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(InventoryTest, AddingWithAFlightFlashesAndSendsAnotherFlightToACarriedItem) {
    Define({"Key"});
    // An unknown name fails before any effect, so no sound plays.
    EXPECT_EQ(Inv().AddItem("Nothing", -1, -1, Vector3(10, 20, 0)), 0);
    EXPECT_TRUE(Sounds().empty());
    ASSERT_EQ(Inv().AddItem("Key", -1, -1, Vector3(10, 20, 0)), 1);
    // A second add of a carried kind queues another flight on the existing item instead of
    // creating a second one. That flight runs from the new start point to the item's slot.
    ASSERT_EQ(Inv().AddItem("Key", -1, -1, Vector3(30, 40, 0)), 1);
    ASSERT_EQ(Inv().Items.size(), 1u);
    InventoryItem& item = *Inv().Items[0];
    ASSERT_EQ(item.Flights.size(), 2u);
    EXPECT_FLOAT_EQ(item.Flights[1]->Start.x, 30.0f);
    EXPECT_FLOAT_EQ(item.Flights[1]->Target.x, Inv().GetSlotPosition(0).x);
    EXPECT_FLOAT_EQ(item.Flights[0]->FlashAlpha, 1.0f);
    // Each flying add plays its flash at its own start point, so the second sound is at x = 30.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"item_flash", "item_flash"}));
    EXPECT_FLOAT_EQ(world.soundPoints[1].x, 30.0f);
    EXPECT_EQ(item.IsDoneFly(), 0);
    LandFlights();
    EXPECT_EQ(item.IsDoneFly(), 1);
    // The drop sound plays once the last flight lands.
    EXPECT_EQ(Sounds().back(), "inventory_drop");
}

TEST_F(InventoryTest, AddingFromAFindListSendsOneFlightPerCell) {
    Define({"Key"});
    // Picture 4 and model 5 are what a flight shows when its cell gives no picture of its own.
    Inv().Objects[0]->Picture = 4;
    Inv().Objects[0]->Model = 5;
    TargetObject list;
    for (int i = 0; i < 4; ++i) {
        list.Entries.push_back(EntryFrom(Entry("E" + std::to_string(i))));
        list.Entries.back()->CellCentre = Vector3(100.0f + 50.0f * static_cast<float>(i), 40.0f, 0.0f);
    }
    list.Entries[2]->TransferPicture = 9;
    list.Entries[2]->BaseAngleZ = 0.7f;
    // Without a list the add fails.
    EXPECT_EQ(Inv().AddItemFromFindList("Key", nullptr), 0);
    // The list-based add starts with no Key carried.
    Inv().Items.clear();
    ASSERT_EQ(Inv().AddItemFromFindList("Key", &list), 1);
    const InventoryItem& item = *Inv().FindItem("Key");
    ASSERT_EQ(item.Flights.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // Every cell's flight starts at that cell's centre and gets flash alpha 0.25.
        EXPECT_FLOAT_EQ(item.Flights[i]->FlashAlpha, 0.25f) << i;
        EXPECT_FLOAT_EQ(item.Flights[i]->Start.x, 100.0f + 50.0f * static_cast<float>(i)) << i;
    }
    EXPECT_EQ(item.Flights[0]->Picture, 4);
    // Entry 2's transfer picture 9 overrides the definition's picture 4, and its base angle
    // becomes the flight's starting angle.
    EXPECT_EQ(item.Flights[2]->Picture, 9);
    EXPECT_FLOAT_EQ(item.Flights[2]->AngleZ, 0.7f);
    // Only one flash sounds for the whole list, at the mean of the cell centres: (100 + 150 + 200
    // + 250) / 4 = 175 on x and 40 on y.
    ASSERT_EQ(Sounds(), std::vector<std::string>{"item_flash"});
    EXPECT_FLOAT_EQ(world.soundPoints[0].x, 175.0f);
    EXPECT_FLOAT_EQ(world.soundPoints[0].y, 40.0f);
}

TEST_F(InventoryTest, RemovingMatchesTheDefinitionNameAndReleasesTheHeldItem) {
    Define({"Axe", "Key"});
    Inv().AddItemWithoutFly("Axe");
    Inv().AddItemWithoutFly("Key");
    Inv().FindItem("Key")->NameOverride = "Gold key";
    // The held item is found by its overridden name, "Gold key".
    world.SetHeldItem("Gold key");
    ASSERT_NE(world.heldItem, nullptr);
    // RemoveItem matches the definition name only, so the override "Gold key" and the empty string
    // both fail.
    EXPECT_EQ(Inv().RemoveItem("Gold key"), kStatusFail);
    EXPECT_EQ(Inv().RemoveItem(""), kStatusFail);
    EXPECT_EQ(Inv().RemoveItem("Key"), kStatusOk);
    // Removing the held item also clears the world's held pointer.
    EXPECT_EQ(world.heldItem, nullptr);
    EXPECT_EQ(Inv().Items.size(), 1u);
    EXPECT_EQ(Inv().RemoveItem("Key"), kStatusFail);
}

TEST_F(InventoryTest, TransformFadesTheOldKindOutAndRebindsWhenTheFlightsEnd) {
    Define({"Key", "Lockpick"});
    Inv().AddItemWithoutFly("Key");
    // An empty new name and an uncarried old name both fail.
    EXPECT_EQ(Inv().TransformItem("Key", "", -1, -1, Vector3()), kStatusFail);
    EXPECT_EQ(Inv().TransformItem("Rope", "Lockpick", -1, -1, Vector3()), kStatusFail);
    for (float x : {100.0f, 200.0f, 300.0f}) {
        // GetName returns the new name as soon as the first transform is queued, so the second and
        // third calls look the item up as "Lockpick". Each call adds one flight.
        ASSERT_EQ(Inv().TransformItem(Inv().Items[0]->GetName(), "Lockpick", -1, -1, Vector3(x, 100, 0)),
                  kStatusOk);
    }
    InventoryItem& item = *Inv().Items[0];
    EXPECT_STREQ(item.GetName(), "Lockpick");
    EXPECT_EQ(item.Flights.size(), 3u);
    bool sawOldFading = false;
    bool sawNewRising = false;
    for (int i = 0; i < 1000 && !item.Flights.empty(); ++i) {
        Inv().Update(0.01f);
        if (item.Flights.empty()) break;
        // The slowest flight drives the fade. The old kind's alpha is 1 − least progress and the
        // new kind's is least progress − 1, so progress runs past 1. The old kind fades over the
        // first unit and the new kind rises over the second.
        float least = item.Flights[0]->Progress;
        for (const auto& flight : item.Flights) least = std::min(least, flight->Progress);
        EXPECT_FLOAT_EQ(item.OwnAlpha, std::max(1.0f - least, 0.0f));
        EXPECT_FLOAT_EQ(item.NewAlpha, std::max(least - 1.0f, 0.0f));
        sawOldFading = sawOldFading || (item.OwnAlpha > 0.0f && item.OwnAlpha < 1.0f);
        sawNewRising = sawNewRising || (item.NewAlpha > 0.0f && item.NewAlpha < 1.0f);
        // The item stays bound to the old definition while any flight is still in the air.
        EXPECT_EQ(item.DefinitionIndex, 0);
    }
    EXPECT_TRUE(sawOldFading);
    EXPECT_TRUE(sawNewRising);
    EXPECT_TRUE(item.Flights.empty());
    // When the last flight ends, the item rebinds to Lockpick (index 1), drops the override and
    // restores full alpha for its own picture.
    EXPECT_EQ(item.DefinitionIndex, 1);
    EXPECT_TRUE(item.NameOverride.empty());
    EXPECT_STREQ(item.GetName(), "Lockpick");
    EXPECT_FLOAT_EQ(item.OwnAlpha, 1.0f);
    EXPECT_FLOAT_EQ(item.NewAlpha, 0.0f);
}

TEST_F(InventoryTest, TransformFromAFindListNeedsABoundItem) {
    Define({"Key", "Lockpick"});
    Inv().AddItemWithoutFly("Key");
    TargetObject list;
    list.Entries.push_back(EntryFrom(Entry("E")));
    // A null new name fails even when a list is given.
    EXPECT_EQ(Inv().TransformItemFromFindList("Key", nullptr, &list), kStatusFail);
    // Without a list the transform happens at once: no flight, and the new name applies
    // immediately.
    ASSERT_EQ(Inv().TransformItemFromFindList("Key", "Lockpick", nullptr), kStatusOk);
    EXPECT_TRUE(Inv().Items[0]->Flights.empty());
    EXPECT_STREQ(Inv().Items[0]->GetName(), "Lockpick");
    // The override left by the previous transform is cleared before the next call.
    Inv().Items[0]->NameOverride.clear();
    ASSERT_EQ(Inv().TransformItemFromFindList("Key", "Lockpick", &list), kStatusOk);
    // One list entry gives one flight, and this transform plays no sound.
    EXPECT_EQ(Inv().Items[0]->Flights.size(), 1u);
    EXPECT_TRUE(Sounds().empty());
    Inv().Items[0]->NameOverride.clear();
    Inv().Items[0]->DefinitionIndex = -1;
    // An item bound to no definition cannot be transformed from a list.
    EXPECT_EQ(Inv().TransformItemFromFindList("Key", "Lockpick", &list), kStatusFail);
}

TEST_F(InventoryTest, RemovingADefinitionDeletesItsItemsAndShiftsLaterIndices) {
    Define({"Axe", "Key", "Rope"});
    for (const char* name : {"Axe", "Key", "Rope"}) Inv().AddItemWithoutFly(name);
    world.SetHeldItem("Key");
    // Removing the Key definition deletes every item of that kind, including the one held.
    ASSERT_EQ(Inv().RemoveObject(Inv().Objects[1].get()), kStatusOk);
    EXPECT_EQ(world.heldItem, nullptr);
    ASSERT_EQ(Inv().Items.size(), 2u);
    EXPECT_STREQ(Inv().Items[0]->GetName(), "Axe");
    EXPECT_STREQ(Inv().Items[1]->GetName(), "Rope");
    // Definitions after the removed one move down by one, so Rope's index goes from 2 to 1.
    EXPECT_EQ(Inv().Items[1]->DefinitionIndex, 1);
    // A null definition fails.
    EXPECT_EQ(Inv().RemoveObject(nullptr), kStatusFail);
}

TEST_F(InventoryTest, CloneCopiesDefinitionsAndItemsWithoutFlights) {
    Define({"Axe", "Key"});
    Inv().AddItem("Key", -1, -1, Vector3());
    Inv().Items[0]->HintFlag = 1;
    Inv().Openness = 0.5f;
    auto copy = Inv().Clone();
    ASSERT_EQ(copy->Objects.size(), 2u);
    ASSERT_EQ(copy->Items.size(), 1u);
    // The copy owns new definition objects, not pointers to the originals.
    EXPECT_NE(copy->Objects[1].get(), Inv().Objects[1].get());
    EXPECT_EQ(copy->Objects[1]->Name, "Key");
    EXPECT_EQ(copy->Items[0]->HintFlag, 1);
    EXPECT_EQ(copy->Items[0]->DefinitionIndex, 1);
    // The copy has no flights in progress, even though the original item was added with a flight;
    // openness is copied as it stands.
    EXPECT_TRUE(copy->Items[0]->Flights.empty());
    EXPECT_FLOAT_EQ(copy->Openness, 0.5f);
}

// ---- Mouse --------------------------------------------------------------------------------------

TEST_F(InventoryTest, ClickingSlotsTakesSwapsMovesAndReleasesTheHeldItem) {
    AddBackground();
    Define({"Axe", "Key"});
    Inv().AddItemWithoutFly("Axe");
    Inv().AddItemWithoutFly("Key");
    const Vector3 slot0 = Inv().GetSlotPosition(0);
    const Vector3 slot1 = Inv().GetSlotPosition(1);
    const Vector3 slot5 = Inv().GetSlotPosition(5);
    InventoryItem* axe = Inv().FindItem("Axe");
    InventoryItem* key = Inv().FindItem("Key");

    // Button 2 reports the click as over the panel but takes nothing.
    EXPECT_EQ(Inv().OnMouseDown(slot0.x, slot0.y, 2), 1) << "right button: over the panel, nothing else";
    EXPECT_EQ(world.heldItem, nullptr);
    struct Step {
        const char* what;
        Vector3 at;
        InventoryItem* held;
        const char* sound;
    };
    // Holding is only a pointer; the held item keeps its slot. Clicking another item swaps which
    // one is held. Clicking an empty slot moves the held item there and lets go. Clicking the held
    // item's own slot just lets go.
    const Step steps[] = {
        {"take the axe", slot0, axe, "inventory_pickup"},
        {"swap for the key", slot1, key, "inventory_pickup"},
        {"put the key into an empty slot", slot5, nullptr, "inventory_cancel"},
        {"take the key again", slot5, key, "inventory_pickup"},
        {"click the held item's own slot", slot5, nullptr, "inventory_cancel"},
    };
    for (const Step& step : steps) {
        // The log is cleared so each step's expected sound list holds only that step's sound.
        world.log.clear();
        EXPECT_EQ(Inv().OnMouseDown(step.at.x, step.at.y, 0), 1) << step.what;
        EXPECT_EQ(world.heldItem, step.held) << step.what;
        EXPECT_EQ(Sounds(), std::vector<std::string>{step.sound}) << step.what;
    }
    EXPECT_EQ(key->Slot, 5);
    // The swap left the axe in slot 0; only the key was moved, to slot 5.
    EXPECT_EQ(axe->Slot, 0);
    // An empty slot clicked with nothing held plays nothing.
    world.log.clear();
    const Vector3 slot7 = Inv().GetSlotPosition(7);
    EXPECT_EQ(Inv().OnMouseDown(slot7.x, slot7.y, 0), 1);
    EXPECT_TRUE(Sounds().empty());
    // A click outside the panel is not handled and returns 0.
    EXPECT_EQ(Inv().OnMouseDown(10, 10, 0), 0);
    TearDownBackground();
}

TEST_F(InventoryTest, HoverPlaysOnceOnEnteringAnOccupiedSlot) {
    AddBackground();
    Define({"Axe"});
    Inv().AddItemWithoutFly("Axe");
    const Vector3 slot0 = Inv().GetSlotPosition(0);
    const Vector3 slot1 = Inv().GetSlotPosition(1);
    EXPECT_EQ(Inv().OnMouseMove(slot0.x, slot0.y), 1);
    // Moving within the same slot keeps the hover and does not replay the sound.
    EXPECT_EQ(Inv().OnMouseMove(slot0.x + 1, slot0.y), 1);
    EXPECT_EQ(Inv().Items[0]->Hovered, 1);
    EXPECT_EQ(Inv().OnMouseMove(slot1.x, slot1.y), 1);
    // Moving to an empty slot clears the item's hover flag.
    EXPECT_EQ(Inv().Items[0]->Hovered, 0);
    EXPECT_EQ(Inv().OnMouseMove(10, 10), 0);
    // Leaving the panel clears OverPanel and returns 0.
    EXPECT_EQ(Inv().OverPanel, 0);
    // Only entering an occupied slot plays a sound, and only once per entry.
    EXPECT_EQ(Sounds(), std::vector<std::string>{"menu_toggle_misc"});
    TearDownBackground();
}

TEST_F(InventoryTest, TutorialTargetIsTheHelmInASlot) {
    // The _cp1251 literal gives the name in the single-byte encoding the loaded data uses, so
    // lookups compare like with like.
    Define({std::string("Немо_Штурвал"_cp1251), "Rope"});
    Inv().AddItemWithoutFly("Немо_Штурвал"_cp1251);
    Inv().AddItemWithoutFly("Rope");
    const Vector3 slot0 = Inv().GetSlotPosition(0);
    const Vector3 slot1 = Inv().GetSlotPosition(1);
    // The helm item in a slot with the third argument 0 yields target 6. Argument 1, another item,
    // or a point off the panel all give -1.
    EXPECT_EQ(Inv().GetTutorialTargetAt(slot0.x, slot0.y, 0), 6);
    EXPECT_EQ(Inv().GetTutorialTargetAt(slot0.x, slot0.y, 1), -1);
    EXPECT_EQ(Inv().GetTutorialTargetAt(slot1.x, slot1.y, 0), -1);
    EXPECT_EQ(Inv().GetTutorialTargetAt(0, 0, 0), -1);
}

// ---- Frame --------------------------------------------------------------------------------------

TEST_F(InventoryTest, UsableItemMakesTheTabPulseThreeTimesEveryEightSeconds) {
    // The definition's first object name must match an object in the current level for the item to
    // count as usable.
    UseLevelWith("Door");
    invfix::InventoryDesc desc;
    desc.definitions = {Definition("Key", "Door")};
    desc.items = {Item("Key", 0, 0)};
    ASSERT_EQ(LoadInventory(desc), kStatusOk);
    // The item is not usable while its hint flag is 0.
    EXPECT_EQ(Inv().HasUsableItem(), 0) << "hint flag 0";
    // SetItemValue sets the carried item's value, and that value turns on usability. An uncarried
    // name fails.
    Inv().SetItemValue("Key", 1);
    EXPECT_EQ(Inv().SetItemValue("Rope", 1), kStatusFail);
    EXPECT_EQ(Inv().HasUsableItem(), 1);
    screens.Open(kScreenMainMenu);
    // While a screen is open, nothing counts as usable.
    EXPECT_EQ(Inv().HasUsableItem(), 0) << "a screen is shown";
    screens.stack.clear();

    // Pulse starts counted in 0.1 s frames over 16 s: a burst at once, then every 8 s.
    std::vector<int> pulseStarts;
    float previous = 0.0f;
    for (int frame = 1; frame <= 160; ++frame) {
        Inv().Update(0.1f);
        // A pulse starts when the phase leaves 0 or drops below its previous value, meaning it
        // wrapped round into the next pulse.
        if (Inv().PulsePhase > 0.0f && (previous == 0.0f || Inv().PulsePhase < previous))
            pulseStarts.push_back(frame);
        previous = Inv().PulsePhase;
    }
    ASSERT_GE(pulseStarts.size(), 6u);
    EXPECT_LE(pulseStarts[0], 1);
    // The first and fourth starts are about 80 frames (8 s) apart and the first and second about
    // 10 frames (1 s) apart: each burst has three pulses, one per second, and bursts repeat every
    // 8 s.
    EXPECT_NEAR(pulseStarts[3] - pulseStarts[0], 80, 2);
    EXPECT_NEAR(pulseStarts[1] - pulseStarts[0], 10, 1);

    // A mini-game stops it: the pulse under way runs to its end.
    world.minigameVisible = 1;
    // Over 2 s with a mini-game visible, the flag clears, and the pulse under way finishes and is
    // not restarted; the hint timer is reset.
    for (int frame = 0; frame < 20; ++frame) Inv().Update(0.1f);
    EXPECT_EQ(Inv().UsableFlag, 0);
    EXPECT_FLOAT_EQ(Inv().PulsePhase, 0.0f);
    EXPECT_FLOAT_EQ(Inv().HintTimer, 0.0f);
}

TEST_F(InventoryTest, PanelSlidesOutWhileHoveredOrBusyAndPlaysAtEachEnd) {
    Define({"Key"});
    Inv().AddItemWithoutFly("Key");
    Inv().OverPanel = 1;
    Inv().Update(0.1f);
    // Opening runs at 3 per second, so one 0.1 s frame gives 0.3. Five more frames clamp it at 1.
    EXPECT_FLOAT_EQ(Inv().Openness, 0.3f);
    for (int i = 0; i < 5; ++i) Inv().Update(0.1f);
    EXPECT_FLOAT_EQ(Inv().Openness, 1.0f);
    Inv().OverPanel = 0;
    // A blink keeps it open until its last second.
    Inv().Items[0]->BlinkTimer = 2.0f;
    Inv().Update(0.5f);
    EXPECT_FLOAT_EQ(Inv().Openness, 1.0f);
    Inv().Update(0.6f);
    EXPECT_FLOAT_EQ(Inv().Openness, 1.0f);
    Inv().Update(0.1f);
    EXPECT_LT(Inv().Openness, 1.0f);
    for (int i = 0; i < 20; ++i) Inv().Update(0.1f);
    EXPECT_FLOAT_EQ(Inv().Openness, 0.0f);
    // Only one sound plays at each end: when the panel finishes opening and when it finishes
    // closing.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"inventory_out", "inventory_in"}));
    // Both sounds are placed at the screen centre, (400, 300) for the 800 × 600 screen.
    EXPECT_FLOAT_EQ(world.soundPoints[0].x, 400.0f);
    EXPECT_FLOAT_EQ(world.soundPoints[0].y, 300.0f);
}

TEST_F(InventoryTest, OnlyAHoveredItemWithItsHintFlagAsksForTheHighlight) {
    SceneObject* door = UseLevelWith("Door");
    invfix::InventoryDesc desc;
    invfix::DefinitionDesc key = Definition("Key", "Door");
    key.spinSpeeds = {0.0f, 0.0f, 1.0f};
    key.animationSpeed = 0.5f;
    desc.definitions = {key};
    desc.items = {Item("Key", 0)};
    ASSERT_EQ(LoadInventory(desc), kStatusOk);
    InventoryItem& item = *Inv().Items[0];
    const struct {
        const char* what;
        int32_t hovered;
        float blink;
        int32_t hint;
        bool held;
        int32_t highlight;
    } cases[] = {
        {"hovered, flag set", 1, 0.0f, 1, false, 1},
        {"hovered, flag clear", 1, 0.0f, 0, false, 0},
        {"hovered while an item is held", 1, 0.0f, 1, true, 0},
        {"blinking only", 0, 3.0f, 1, false, 0},
    };
    for (const auto& c : cases) {
        // The request is reset before each case, so a value left by an earlier case cannot pass a
        // later one.
        door->HighlightRequest = 0;
        item.Hovered = c.hovered;
        item.BlinkTimer = c.blink;
        item.HintFlag = c.hint;
        world.heldItem = c.held ? &item : nullptr;
        item.Update(0.1f, item.SlotCentre);
        EXPECT_EQ(door->HighlightRequest, c.highlight) << c.what;
    }
    world.heldItem = nullptr;

    // A blinking item spins and animates but its label stays hidden; the blink runs down.
    item.Hovered = 0;
    item.BlinkTimer = 6.0f;
    item.LabelAlpha = 0.0f;
    item.SpinAngleZ = 0.0f;
    item.AnimationTime = 0.0f;
    // Ten frames of 0.1 s at spin speed 1 and animation speed 0.5 give angle 1.0 and time 0.5, and
    // one second is taken off the blink timer.
    for (int i = 0; i < 10; ++i) item.Update(0.1f, item.SlotCentre);
    EXPECT_NEAR(item.SpinAngleZ, 1.0f, 1e-4f);
    EXPECT_NEAR(item.AnimationTime, 0.5f, 1e-4f);
    // The label stays hidden while the item is only blinking.
    EXPECT_FLOAT_EQ(item.LabelAlpha, 0.0f);
    EXPECT_NEAR(item.BlinkTimer, 5.0f, 1e-4f);
    // Hovered, the label waits for the hover hold and then fades in.
    item.Hovered = 1;
    item.Update(0.1f, item.SlotCentre);
    // The label does not appear on the first hovered frame; it starts to fade in once HoverHold
    // reaches 1.
    EXPECT_FLOAT_EQ(item.LabelAlpha, 0.0f);
    item.Update(0.1f, item.SlotCentre);
    item.Update(0.1f, item.SlotCentre);
    EXPECT_FLOAT_EQ(item.HoverHold, 1.0f);
    EXPECT_GT(item.LabelAlpha, 0.0f);
}
