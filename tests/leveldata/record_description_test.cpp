// Each record is read and written from one description of its fields: a record reads back to the
// same bytes, and a record cut anywhere fails and keeps exactly the fields read before the cut.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/inventory_records.h"
#include "level_env.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/object_to_find.h"
#include "leveldata/target_object.h"

namespace {

using levelfix::F32;
using levelfix::I32;
using levelfix::Str;
using levelfix::U32;

// One field as the file holds it, and as a loaded record writes it back when the field was never
// read (its value after clearing).
struct Field {
    // Bytes the file holds for this field.
    std::string bytes;
    // Bytes a loaded record writes for this field when a cut stopped the load before reaching it.
    std::string unread;
};

// A field that was never read writes as an empty string.
Field Text(const std::string& text) {
    return {Str(text), Str("")};
}
Field Float(float value, float unread = 0.0f) {
    return {F32(value), F32(unread)};
}
// The default of 0 fits most fields; fields that clear to another value pass it, such as Count,
// which clears to 1.
Field Int(int32_t value, int32_t unread = 0) {
    return {I32(value), I32(unread)};
}
std::vector<Field> Floats(std::initializer_list<float> values) {
    std::vector<Field> out;
    for (float v : values) out.push_back(Float(v));
    return out;
}

std::vector<Field> Join(std::initializer_list<std::vector<Field>> parts) {
    std::vector<Field> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The record the fields make, with the fields from `read` on as never read.
std::string RecordOf(const std::vector<Field>& fields, size_t read) {
    // The result always holds every field, because a record saves all of its members even after a
    // failed load: with three fields and read 2, it is the first two as written and the third as
    // cleared.
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += i < read ? fields[i].bytes : fields[i].unread;
    return out;
}

// How many fields lie wholly within the first `length` bytes.
size_t FieldsWithin(const std::vector<Field>& fields, size_t length) {
    // A field cut part way through is not counted. With fields of 4, 8 and 4 bytes and a length of
    // 10, only the first lies wholly inside, so the count is 1.
    size_t count = 0;
    size_t end = 0;
    for (const Field& field : fields) {
        end += field.bytes.size();
        if (end > length) break;
        ++count;
    }
    return count;
}

class RecordDescriptionTest : public LevelTest {
  protected:
    struct Case {
        const char* what;
        std::vector<Field> fields;
        // The fixture writer's bytes for the same record.
        std::string written;
        // Loads the bytes; the status, and what the loaded record writes.
        std::function<std::pair<int32_t, std::string>(const std::string&)> loadAndSave;
    };

    // Saves even when the load failed, so a test can see which fields a cut load kept and which
    // stayed cleared.
    template <typename Record>
    static std::pair<int32_t, std::string> LoadAndSave(const std::string& bytes) {
        Record record;
        FileReader reader(bytes.data(), bytes.size());
        const int32_t status = record.Load(reader);
        return {status, Saved([&](FILE* f) { return record.Save(f); })};
    }

    // Every description uses values that differ from the cleared ones, so a field that was read
    // and one that was not write different bytes.
    std::vector<Case> Cases() const {
        invfix::DefinitionDesc definition;
        definition.glowLevel = 0.25f;
        definition.secondObjectName = "Chest";
        definition.firstObjectName = "Door";
        definition.name = "Key";
        definition.displayText = "Old key";
        definition.pictureName = "key.png";
        definition.modelName = "key.3D";
        definition.cursorPictureName = "kc.png";
        definition.cursorModelName = "kc.3D";
        definition.animationSpeed = 0.5f;
        definition.baseAngles = {0.1f, 0.2f, 0.3f};
        definition.spinSpeeds = {1.0f, 2.0f, 3.0f};

        levelfix::FindEntryDesc entry;
        entry.glowLevel = 0.5f;
        entry.pictureName = "coin.png";
        entry.modelName = "coin.3D";
        entry.transferPictureName = "tc.png";
        entry.transferModelName = "tc.3D";
        entry.entryName = "Coins";
        entry.labelText = "Coins";
        entry.baseName = "Coin";
        entry.count = 3;
        entry.foundCount = 2;
        entry.baseAngles = {0.1f, 0.2f, 0.3f};
        entry.spinSpeeds = {1.0f, 2.0f, 3.0f};

        levelfix::StateDesc state;
        state.eventNames = {};
        state.npcPortraitName = "face.png";
        state.npcText = "Hi";
        state.heroText = "Hello";
        state.popUpKind = 6;
        state.alphaBlended = 0;
        state.pickable = 0;
        state.busy = 1;
        state.hoverTarget = 1;
        state.visible = 0;
        state.highlightTarget = 1;
        state.hoverCursor = "NULL";
        state.flyPictureName = "fly.png";
        state.flyModelName = "fly.3D";
        state.centered = 1;
        state.imageName = "img.png";
        state.modelName = "m.3D";
        state.name = "Open";
        state.altName = "Alt";
        state.time = {0.1f, 0.9f, 2.0f};
        state.positionStart = {1.0f, 2.0f, 3.0f};
        state.positionEnd = {4.0f, 5.0f, 6.0f};
        state.positionDuration = 1.5f;
        state.rotationX = {0.1f, 0.2f, 0.3f};
        state.rotationZ = {0.4f, 0.5f, 0.6f};
        state.rotationY = {0.7f, 0.8f, 0.9f};
        state.scale = {2.0f, 3.0f, 4.0f};
        state.opacity = {0.5f, 0.25f, 5.0f};
        state.nextState = "Next";
        state.clickState = "Click";
        state.effectName = "Fx";
        state.soundName = "door";

        levelfix::ObjectDesc object;
        object.is2D = 1;
        object.parentName = "Room";
        object.name = "Door";
        object.altName = "Gate";
        object.stateName = "Shut";

        levelfix::FindListDesc list;
        list.name = "Kitchen";
        list.active = 1;
        list.closing = 1;

        // The second value of each field is what it clears to. Count clears to 1, and the item
        // clears to -1. In the state record, the alpha-blend, pickable and visible flags clear to
        // 1, as do the first two scale floats and the first two opacity floats. The U32 pair is a
        // zero-length name list, which reads and clears the same.
        return {
            {"inventory definition",
             Join({{Float(0.25f), Text("Chest"), Text("Door"), Text("Key"), Text("Old key"), Text("key.png"),
                    Text("key.3D"), Text("kc.png"), Text("kc.3D"), Float(0.5f)},
                   Floats({0.1f, 0.2f, 0.3f, 1.0f, 2.0f, 3.0f})}),
             invfix::DefinitionRecord(definition), LoadAndSave<InventoryObject>},
            {"find-list entry",
             Join({{Float(0.5f), Text("coin.png"), Text("coin.3D"), Text("tc.png"), Text("tc.3D"),
                    Text("Coins"), Text("Coins"), Text("Coin"), Int(3, 1), Int(2)},
                   Floats({0.1f, 0.2f, 0.3f, 1.0f, 2.0f, 3.0f})}),
             levelfix::FindEntryRecord(entry), LoadAndSave<ObjectToFind>},
            {"object state",
             Join({{{U32(0), U32(0)},
                    Text("face.png"),
                    Text("Hi"),
                    Text("Hello"),
                    Int(6),
                    Int(0, 1),
                    Int(0, 1),
                    Int(1),
                    Int(1),
                    Int(0, 1),
                    Int(1),
                    Text("NULL"),
                    Text("fly.png"),
                    Text("fly.3D"),
                    Int(1),
                    Text("img.png"),
                    Text("m.3D"),
                    Text("Open"),
                    Text("Alt")},
                   Floats({0.1f, 0.9f, 2.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 1.5f, 0.1f, 0.2f, 0.3f, 0.4f,
                           0.5f, 0.6f, 0.7f, 0.8f, 0.9f}),
                   {Float(2.0f, 1.0f), Float(3.0f, 1.0f), Float(4.0f), Float(0.5f, 1.0f), Float(0.25f, 1.0f),
                    Float(5.0f), Text("Next"), Text("Click"), Text("Fx"), Text("door")}}),
             levelfix::StateRecord(state), LoadAndSave<ObjectState>},
            {"scene object without states",
             {Int(1), Text("Room"), Text("Door"), Text("Gate"), Text("Shut"), {U32(0), U32(0)}},
             levelfix::ObjectRecord(object),
             LoadAndSave<SceneObject>},
            {"find list without entries",
             {Text("Kitchen"), {U32(0), U32(0)}, Int(1), Int(1)},
             levelfix::FindListRecord(list),
             LoadAndSave<TargetObject>},
        };
    }
};

TEST_F(RecordDescriptionTest, EveryRecordReadsBackToTheBytesTheFixtureWrites) {
    for (const Case& c : Cases()) {
        const std::string whole = RecordOf(c.fields, c.fields.size());
        // Checks the test's own field list against the fixture writer first, so a later failure
        // points at the loader and not at the list.
        ASSERT_EQ(whole, c.written) << c.what << ": the test's field list and the fixture disagree";
        const auto [status, saved] = c.loadAndSave(whole);
        EXPECT_EQ(status, kStatusOk) << c.what;
        EXPECT_EQ(saved, whole) << c.what;
    }
}

TEST_F(RecordDescriptionTest, ARecordCutAnywhereFailsAndKeepsTheFieldsReadBeforeTheCut) {
    for (const Case& c : Cases()) {
        const std::string whole = RecordOf(c.fields, c.fields.size());
        // Every cut from 0 to one byte short fails. A cut at 0 writes back the record made only of
        // cleared values.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            const auto [status, saved] = c.loadAndSave(whole.substr(0, cut));
            EXPECT_EQ(status, kStatusFail) << c.what << ", cut at " << cut;
            EXPECT_EQ(saved, RecordOf(c.fields, FieldsWithin(c.fields, cut))) << c.what << ", cut at " << cut;
        }
    }
}

TEST_F(RecordDescriptionTest, AnItemCutAnywhereKeepsItsFieldsAndBindsOnlyAWholeDefinitionName) {
    // One definition named "Key" sits at index 0, so a fully read definition name binds to index
    // 0.
    world.inventory = std::make_unique<Inventory>();
    world.inventory->Objects.push_back(std::make_unique<InventoryObject>());
    world.inventory->Objects.back()->Name = "Key";
    // The item holds an override name, a definition name, and two integers; the first of these
    // clears to -1.
    const std::vector<Field> fields = {Text("Gold key"), Text("Key"), Int(5, -1), Int(1)};
    const std::string whole = RecordOf(fields, fields.size());
    ASSERT_EQ(whole, invfix::ItemRecord(invfix::ItemDesc{"Gold key", "Key", 5, 1}));
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        InventoryItem item;
        FileReader reader(whole.data(), cut);
        const int32_t status = item.Load(reader);
        // Only the cut at the full length succeeds; every shorter cut fails.
        EXPECT_EQ(status, cut == whole.size() ? kStatusOk : kStatusFail) << cut;
        const size_t read = FieldsWithin(fields, cut);
        EXPECT_EQ(item.NameOverride, read >= 1 ? "Gold key" : "") << cut;
        // The index is bound only once the whole definition name is read; a cut inside it leaves
        // -1.
        EXPECT_EQ(item.DefinitionIndex, read >= 2 ? 0 : -1) << cut;
        // Saving needs the definition: without it nothing is written.
        const std::string saved = Saved([&](FILE* f) { return item.Save(f); });
        EXPECT_EQ(saved, read >= 2 ? RecordOf(fields, read) : "") << cut;
    }
    // The inventory is removed so later tests start without it.
    world.inventory.reset();
}

TEST_F(RecordDescriptionTest, AStateCutInsideItsEventNamesKeepsTheNamesRead) {
    levelfix::StateDesc desc;
    desc.eventNames = {"OnLeave", "OnEnter", "OnDone"};
    const std::string whole = levelfix::StateRecord(desc);
    // The 4-byte name count plus the first two encoded names: a cut exactly there, and one 5 bytes
    // into the third name, must both keep the two whole names and drop the partial third.
    const size_t afterTwo = 4 + Str("OnLeave").size() + Str("OnEnter").size();
    for (size_t cut : {afterTwo, afterTwo + 5}) {
        ObjectState state;
        FileReader reader(whole.data(), cut);
        EXPECT_EQ(state.Load(reader), kStatusFail) << cut;
        EXPECT_EQ(state.EventNames, (std::vector<std::string>{"OnLeave", "OnEnter"})) << cut;
    }
}

}  // namespace
