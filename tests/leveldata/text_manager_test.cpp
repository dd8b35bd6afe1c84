// The text manager: the per-book XML texts and "localization.xml" in Windows-1251, applied to
// the world's objects, triggers and text tables, and its two writers.
#include "leveldata/text_manager.h"

#include <tinyxml.h>

#include "core/pack_archive.h"
#include "core/text_list.h"
#include "fixtures/inventory_records.h"
#include "fixtures/pack_builder.h"
#include "fixtures/script_records.h"
#include "fixtures/xml_texts.h"
#include "level_env.h"
#include "leveldata/object_to_find.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "platform/cp1251.h"

using namespace levelfix;
using xmlfix::Element;

namespace {

// The names are kept as Windows-1251 bytes, so they compare byte for byte with what the manager
// reads. kHallFile is the level's name as the book file spells it, with an underscore where the
// world's level name kHall has a space. The first test still sees the hall's texts applied under
// that spelling.
const std::string kKnife = "Нож"_cp1251.str();
const std::string kHall = "Большой зал"_cp1251.str();
const std::string kHallFile = "Большой_зал"_cp1251.str();
const std::string kTrigger = "Триггер"_cp1251.str();
const std::string kDoor = "Дверь"_cp1251.str();
const std::string kOpen = "Открыта"_cp1251.str();
const std::string kList = "Список"_cp1251.str();
const std::string kKey = "Ключ"_cp1251.str();

// Builds a trigger by serializing a description and loading it through the same Load path as game
// data. Every action is SET_HERO_TEXT with argument "old i", so the tests can tell which action
// lines the book texts replaced and which they kept.
std::unique_ptr<Trigger> MakeTrigger(const std::string& name, int actions) {
    TriggerDesc desc;
    desc.name = name;
    desc.npcText = "old npc";
    desc.heroText = "old hero";
    for (int i = 0; i < actions; ++i) {
        ActionDesc a;
        a.command = "SET_HERO_TEXT";
        a.argument = "old " + std::to_string(i);
        desc.actions.push_back(a);
    }
    const std::string bytes = TriggerRecord(desc);
    FileReader reader(bytes.data(), bytes.size());
    auto trigger = std::make_unique<Trigger>();
    trigger->Load(reader);
    return trigger;
}

// The book text file: the knife, and in the hall the trigger (no NPCText; lines A0 and A5),
// the door's open state and the key of the list.
std::string BookTexts() {
    // The trigger names lines A0 and A5 and has no NPCText. With three actions A5 points past the
    // last one, and the missing NPCText is expected to clear the old text rather than keep it. The
    // empty ElseActionList gives no lines.
    const std::string trigger =
        Element(kTrigger, Element("HeroText", "Герой"_cp1251.str()) +
                              Element("ActionList", Element("A0", "Первый"_cp1251.str()) + Element("A5", "lost")) +
                              Element("ElseActionList"));
    // The list of triggers starts with an XML comment that the loader must skip. After it, the
    // level holds exactly one trigger.
    const std::string level = Element(
        kHallFile, Element("ObjectList", Element(kDoor, Element("StateList", Element(kOpen, Element("NPCText", "npc") +
                                                                                               Element("HeroText", "hero"))))) +
                       Element("TargetObjectList", Element(kList, Element("ObjectToFindList", Element(kKey, "Ключик"_cp1251.str())))) +
                       Element("TriggerList", xmlfix::Comment("comment") + trigger) + Element("EventList"));
    return xmlfix::Document(Element("InventoryObjectList", Element(kKnife, "Острый нож"_cp1251.str())) +
                            Element("LevelList", level));
}

}  // namespace

// SetUp swaps the application's text and line tables into the empty saved vectors, so every test
// starts with empty tables. TearDown swaps them back, closes the main pack even when a test failed
// before closing it, and drops the world built by BuildWorld.
class TextManagerTest : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        savedText.swap(g_Application->TextTable());
        savedLines.swap(g_Application->LineTable());
    }
    void TearDown() override {
        g_Application->MainPack().Close();
        g_Application->TextTable().swap(savedText);
        g_Application->LineTable().swap(savedLines);
        world.inventory.reset();
        world.levels.clear();
        LevelTest::TearDown();
    }

    // The world: the knife, and the hall with the door, the list, the trigger of three actions
    // and an untouched trigger.
    void BuildWorld() {
        // The inventory holds one definition, the knife, whose text "old knife" the book file
        // replaces.
        invfix::InventoryDesc inventory;
        invfix::DefinitionDesc knife;
        knife.name = kKnife;
        knife.displayText = "old knife";
        inventory.definitions = {knife};
        world.inventory = std::make_unique<Inventory>();
        const std::string bytes = invfix::InventoryRecord(inventory);
        FileReader reader(bytes.data(), bytes.size());
        world.inventory->Load(reader);
        // The door has two states, and only kOpen has an old text. The book file names only kOpen,
        // and the writer test expects just that one state written back.
        auto level = std::make_unique<StandInLevel>();
        level->Name = kHall;
        ObjectDesc door;
        door.name = kDoor;
        door.states = {NamedState(kOpen), NamedState("closed")};
        door.states[0].npcText = "old";
        level->Objects.push_back(ObjectFrom(door));
        // The find list goes through a serialized record and Load, like the triggers. Its single
        // entry kKey starts with "old label".
        FindListDesc list;
        list.name = kList;
        FindEntryDesc entry;
        entry.entryName = kKey;
        entry.labelText = "old label";
        list.entries = {entry};
        const std::string listBytes = FindListRecord(list);
        FileReader listReader(listBytes.data(), listBytes.size());
        level->TargetObjects.push_back(std::make_unique<TargetObject>());
        level->TargetObjects.back()->Load(listReader);
        // The first trigger matches the book file by name. "untouched" is absent from it and shows
        // that unlisted triggers keep their texts.
        level->Triggers.push_back(MakeTrigger(kTrigger, 3));
        level->Triggers.push_back(MakeTrigger("untouched", 1));
        world.levels.push_back(std::move(level));
    }
    StandInLevel& Hall() { return *world.levels[0]; }

    // hasText is set only for a non-empty text. A line-table entry added with "" therefore starts
    // with no text until a localization file fills its lines.
    static void AddEntry(std::vector<std::unique_ptr<TextListEntry>>& table, int32_t number, int32_t type,
                         const std::string& text) {
        auto entry = std::make_unique<TextListEntry>();
        entry->number = number;
        entry->type = type;
        entry->text = text;
        entry->hasText = !text.empty();
        table.push_back(std::move(entry));
    }

    // The application's tables for the length of one test, restored in TearDown.
    std::vector<std::unique_ptr<TextListEntry>> savedText;
    std::vector<std::unique_ptr<TextListEntry>> savedLines;
};

TEST_F(TextManagerTest, BookTextsWithCyrillicNamesApplyToDefinitionsTriggersFindListsAndStates) {
    BuildWorld();
    WriteData("books/book01.xml", BookTexts());
    TextManager texts;
    // The name is given with the data prefix and an upper-case .TSF extension. The file that is
    // read is the one WriteData stored as books/book01.xml.
    EXPECT_EQ(texts.LoadTsf("data\\books\\book01.TSF"), 0);
    ASSERT_EQ(texts.Levels().size(), 1u);
    EXPECT_EQ(texts.Levels()[0]->Name, kHallFile);
    EXPECT_EQ(texts.Levels()[0]->Triggers.size(), 1u);  // the comment is skipped
    EXPECT_EQ(texts.ApplyTsfTexts(), 0);

    EXPECT_EQ(world.inventory->FindObject(kKnife.c_str())->DisplayText, "Острый нож"_cp1251.str());
    const Trigger& trigger = *Hall().Triggers[0];
    EXPECT_EQ(trigger.HeroText, "Герой"_cp1251.str());
    EXPECT_EQ(trigger.NpcText, "");  // absent from the file: cleared
    EXPECT_EQ(trigger.Actions[0]->Argument, "Первый"_cp1251.str());
    // Action 1 has no A1 line in the file, so it keeps its argument.
    EXPECT_EQ(trigger.Actions[1]->Argument, "old 1");
    EXPECT_EQ(trigger.Actions[2]->Argument, "old 2");  // line 5 of three actions is ignored
    EXPECT_EQ(Hall().Triggers[1]->NpcText, "old npc");  // not listed: kept
    // Find-list entries are matched by the entry name kKey inside the list named kList.
    EXPECT_EQ(Hall().TargetObjects[0]->FindEntry(kKey.c_str())->LabelText, "Ключик"_cp1251.str());
    const ObjectState* open = Hall().Objects[0]->FindState(kOpen.c_str());
    EXPECT_EQ(open->NpcText, "npc");
    EXPECT_EQ(open->HeroText, "hero");

    // A name without ".tsf" loads nothing and keeps the texts loaded before.
    EXPECT_EQ(texts.LoadTsf("data\\books\\book01.dat"), 0);
    // The refused name leaves the level loaded by the previous call in place.
    EXPECT_EQ(texts.Levels().size(), 1u);
}

// Once the inventory is gone, ApplyTsfTexts changes nothing at all. Even the trigger texts stay,
// although they do not belong to the inventory.
TEST_F(TextManagerTest, WithoutAnInventoryNothingIsApplied) {
    BuildWorld();
    world.inventory.reset();
    WriteData("book01.xml", BookTexts());
    TextManager texts;
    // This name has no data folder or books path, and the file is written at the top as
    // book01.xml.
    texts.LoadTsf("book01.tsf");
    ASSERT_EQ(texts.Levels().size(), 1u);
    texts.ApplyTsfTexts();
    EXPECT_EQ(Hall().Triggers[0]->HeroText, "old hero");
}

TEST_F(TextManagerTest, LocalizationReplacesTextsAndLinesByNumber) {
    AddEntry(g_Application->TextTable(), 5, 0, "five");
    AddEntry(g_Application->TextTable(), 5, 0, "five again");
    AddEntry(g_Application->TextTable(), 6, 0, "six");
    AddEntry(g_Application->LineTable(), 7, 1, "");
    AddEntry(g_Application->LineTable(), 8, 1, "");
    // Entries are matched by number and type. "  2" has leading spaces and still reads as 2.
    // Number 99 has no entry, number 6 comes with an empty text, and the Other element matches
    // entry 8 by its Num and Type attributes alone, whatever its element name.
    const std::string body =
        Element("NumberPresentation", "  2") +
        Element("GameTextsList", xmlfix::Comment("c") + xmlfix::GameText(5, 0, "а|б|в"_cp1251.str()) +
                                     xmlfix::GameText(7, 1, "x|y|z") + xmlfix::GameText(99, 0, "nobody") +
                                     xmlfix::GameText(6, 0, "") +
                                     "<Other Num=\"8\" Type=\"1\">other</Other>\n");
    WriteData("localization.xml", xmlfix::Document(body));
    TextManager texts;
    EXPECT_EQ(texts.LoadLocalization(), 0);
    // Of the two entries numbered 5, only the later one receives the file's text.
    EXPECT_EQ(g_Application->TextTable()[0]->text, "five");
    EXPECT_EQ(g_Application->TextTable()[1]->text, "а|б|в"_cp1251.str());  // the last of that number
    EXPECT_EQ(g_Application->TextTable()[2]->text, "six");               // an empty text changes nothing
    // The text of a line entry is split at each '|', so "x|y|z" becomes three lines.
    EXPECT_EQ(g_Application->LineTable()[0]->lines, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(g_Application->LineTable()[1]->lines, (std::vector<std::string>{"other"}));
    // The preset 9 shows whether the call writes the value at all.
    int32_t presentation = 9;
    EXPECT_EQ(texts.ReadNumberPresentation(&presentation), 0);
    EXPECT_EQ(presentation, 2);

    // The file has no NumberPresentation element, so the value keeps its preset 9.
    WriteData("localization.xml", xmlfix::Document(Element("GameTextsList")));
    TextManager empty;
    empty.LoadLocalization();
    presentation = 9;
    empty.ReadNumberPresentation(&presentation);
    EXPECT_EQ(presentation, 9);
}

TEST_F(TextManagerTest, BothWritersWriteIntoTheUserDataFolderAlsoForAPackSourceAndReadBackEqual) {
    BuildWorld();
    // The action with index 1 gets a command without text, so the writer leaves it out. That is
    // why the lines read back later are 0 and 2.
    Hall().Triggers[0]->Actions[1]->Command = "CHANGE_LEVEL";  // no text: not written
    // The source comes from the pack.
    PackBuilder pack;
    // The book exists only inside the pack and not as a loose file, so LoadTsf has to read it from
    // the pack.
    pack.Add("data\\books\\book02.xml", BookTexts());
    const auto packPath = pack.Write(folders->ExeFolder() / "data.grp");
    ASSERT_EQ(g_Application->MainPack().OpenPath(packPath.string()), kStatusOk);
    TextManager texts;
    texts.LoadTsf("data\\books\\book02.tsf");
    ASSERT_EQ(texts.Levels().size(), 1u);
    texts.ApplyTsfTexts();
    EXPECT_EQ(texts.SaveTsf("data\\books\\book02.tsf"), 0);
    const auto written = folders->UserDataFolder() / "books" / "book02.xml";
    ASSERT_TRUE(std::filesystem::exists(written));
    // The pack entry was read through a temporary copy, gone once the writer is done.
    for (const auto& entry : std::filesystem::directory_iterator(folders->UserFolder())) {
        // rfind at position 0 checks whether the name begins with "ru". No such file may be left
        // in the user folder.
        EXPECT_NE(entry.path().filename().string().rfind("ru", 0), 0u) << entry.path();
    }
    // With the pack closed, the next LoadTsf can only find the file SaveTsf wrote into the user
    // data folder.
    g_Application->MainPack().Close();

    TextManager again;
    again.LoadTsf("data\\books\\book02.tsf");
    ASSERT_EQ(again.InventoryTexts().size(), 1u);
    EXPECT_EQ(again.InventoryTexts()[0]->Name, kKnife);
    EXPECT_EQ(again.InventoryTexts()[0]->Text, "Острый нож"_cp1251.str());
    ASSERT_EQ(again.Levels().size(), 1u);
    const TsfLevel& level = *again.Levels()[0];
    EXPECT_EQ(level.Name, kHallFile);
    // The untouched trigger, with its one text action, is written too, which makes two triggers.
    ASSERT_EQ(level.Triggers.size(), 2u);
    EXPECT_EQ(level.Triggers[0]->Name, kTrigger);
    EXPECT_EQ(level.Triggers[0]->HeroText, "Герой"_cp1251.str());
    EXPECT_EQ(level.Triggers[0]->NpcText, "");
    ASSERT_EQ(level.Triggers[0]->ActionLines.size(), 2u);
    EXPECT_EQ(level.Triggers[0]->ActionLines[0]->Index, 0);
    // Index 2 keeps its old argument "old 2", because the book gave no A2 line.
    EXPECT_EQ(level.Triggers[0]->ActionLines[1]->Index, 2);
    EXPECT_EQ(level.Triggers[0]->ActionLines[1]->Text, "old 2");
    ASSERT_EQ(level.ObjectsToFind.size(), 1u);
    EXPECT_EQ(level.ObjectsToFind[0]->OwnerName, kList);
    EXPECT_EQ(level.ObjectsToFind[0]->Text, "Ключик"_cp1251.str());
    ASSERT_EQ(level.Objects.size(), 1u);
    // Only kOpen comes back. The "closed" state has no text and is not written.
    ASSERT_EQ(level.Objects[0]->StateTexts.size(), 1u);
    EXPECT_EQ(level.Objects[0]->StateTexts[0]->StateName, kOpen);
    EXPECT_EQ(level.Objects[0]->StateTexts[0]->HeroText, "hero");

    // The localization template, read back into tables of the same numbers.
    AddEntry(g_Application->TextTable(), 3, 0, "Три"_cp1251.str());
    // A text entry with a label and a line entry of type 2 are added before the template is
    // written.
    g_Application->TextTable().back()->label = "label";
    g_Application->TextTable().back()->hasLabel = true;
    AddEntry(g_Application->LineTable(), 4, 2, "");
    // "a||b" holds an empty middle line. It is read back below as a single space.
    g_Application->LineTable().back()->SetText("a||b");
    EXPECT_EQ(texts.SaveLocalizationTemplate(), 0);
    ASSERT_TRUE(std::filesystem::exists(folders->UserDataFolder() / "localization.xml"));
    // Both tables are changed after writing, so only reading the template can bring the values
    // back.
    g_Application->TextTable()[0]->text = "changed";
    g_Application->LineTable()[0]->lines.clear();
    TextManager reader;
    reader.LoadLocalization();
    EXPECT_EQ(g_Application->TextTable()[0]->text, "Три"_cp1251.str());
    EXPECT_EQ(g_Application->LineTable()[0]->lines, (std::vector<std::string>{"a", " ", "b"}));
    int32_t presentation = 9;
    reader.ReadNumberPresentation(&presentation);
    // The template writes a NumberPresentation of 0.
    EXPECT_EQ(presentation, 0);
}

// The XML parser recurses once per element level, so a text file nested some tens of thousands
// deep would overflow the stack: a file nested past the limit is refused unparsed and the texts
// loaded before stay; one nested to the limit loads.
TEST_F(TextManagerTest, ABookTextFileNestedPastTheLimitIsRefusedAndTheTextsLoadedBeforeStay) {
    // book01 is loaded first in every case. A refused book02 must leave its level and the knife's
    // text in place. An accepted book02 replaces both, with level "L" and no inventory texts.
    BuildWorld();
    WriteData("books/book01.xml", BookTexts());
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    };
    // The LevelList counts as one level. The list plus 999 levels below it makes 1000 levels, the
    // most that loads, while 1001 levels is refused.
    const Case cases[] = {
        {"300 KB of levels inside levels", xmlfix::Document(Element("LevelList", xmlfix::Nested("L", 100000, "", false))),
         false},
        {"the list and 1,000 levels below it", xmlfix::Document(Element("LevelList", xmlfix::Nested("L", 1000))), false},
        {"the list and 999 levels below it: the limit", xmlfix::Document(Element("LevelList", xmlfix::Nested("L", 999))),
         true},
    };
    for (const Case& c : cases) {
        WriteData("books/book02.xml", c.bytes);
        TextManager texts;
        texts.LoadTsf("data\\books\\book01.tsf");
        ASSERT_EQ(texts.Levels().size(), 1u) << c.what;
        // The call returns 0 whether book02 is refused or loaded.
        EXPECT_EQ(texts.LoadTsf("data\\books\\book02.tsf"), 0) << c.what;
        ASSERT_EQ(texts.Levels().size(), 1u) << c.what;
        EXPECT_EQ(texts.Levels()[0]->Name, c.loads ? std::string("L") : kHallFile) << c.what;
        EXPECT_EQ(texts.InventoryTexts().size(), c.loads ? 0u : 1u) << c.what;
    }
    // Checks that the first case really is at least 300,000 bytes, as its description says.
    ASSERT_GE(cases[0].bytes.size(), 300000u);
}

TEST_F(TextManagerTest, ALocalizationFileNestedPastTheLimitIsRefusedAndTheTextsLoadedBeforeStay) {
    // The first load sets entry 5 to "first" and the presentation to 2. The deep file, with
    // presentation 3, is then refused as a whole.
    AddEntry(g_Application->TextTable(), 5, 0, "five");
    const auto file = [](const char* presentation, const std::string& text, const std::string& nested) {
        return xmlfix::Document(Element("NumberPresentation", presentation) +
                                Element("GameTextsList", xmlfix::GameText(5, 0, text) + nested));
    };
    WriteData("localization.xml", file("2", "first", ""));
    TextManager texts;
    texts.LoadLocalization();
    ASSERT_EQ(g_Application->TextTable()[0]->text, "first");

    const std::string deep = file("3", "deep", xmlfix::Nested("GameText", 30000, "", false));
    ASSERT_GE(deep.size(), 300000u);
    WriteData("localization.xml", deep);
    EXPECT_EQ(texts.LoadLocalization(), 0);
    EXPECT_EQ(g_Application->TextTable()[0]->text, "first");
    // The refused file leaves the one game text from the earlier load in place.
    EXPECT_EQ(texts.GameTexts().size(), 1u);
    int32_t presentation = 9;
    texts.ReadNumberPresentation(&presentation);
    EXPECT_EQ(presentation, 2);

    // The list and 999 levels below it: the limit, read.
    WriteData("localization.xml", file("3", "at the limit", xmlfix::Nested("GameText", 999)));
    texts.LoadLocalization();
    // At the limit the file is read: the text becomes "at the limit". The presentation, still 2
    // from before, becomes 3.
    EXPECT_EQ(g_Application->TextTable()[0]->text, "at the limit");
    texts.ReadNumberPresentation(&presentation);
    EXPECT_EQ(presentation, 3);
}
