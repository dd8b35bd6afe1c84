/*
 * Moves displayed texts between the game world and two XML files: a per-book text file and
 * "localization.xml". LoadTsf parses the book file into plain records, and ApplyTsfTexts then
 * copies them onto inventory definitions, triggers, events, objects to find and object states,
 * matching each by name. LoadLocalization parses and applies in one pass, writing into the
 * application's two numbered text tables. SaveTsf and SaveLocalizationTemplate rebuild the same
 * layouts from the live data and write them to the per-user DATA folder. Every reader refuses a
 * file that nests too deeply before it clears anything.
 */
#include "leveldata/text_manager.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/application.h"
#include "core/text_list.h"
#include "leveldata/inventory.h"
#include "leveldata/object_state.h"
#include "leveldata/object_to_find.h"
#include "leveldata/scene_object.h"
#include "leveldata/script_level.h"
#include "leveldata/target_object.h"
#include "leveldata/trigger.h"
#include "leveldata/world_services.h"
#include "leveldata/xml_nesting.h"

// Set by the first TextManager constructed and cleared only by that same instance's destructor.
TextManager* g_TextManager = nullptr;

namespace {

constexpr const char* kLocalizationFile = "localization.xml";

// The value of the element's first text child; empty when it has none.
std::string TextOf(const TiXmlElement* element) {
    // A null element, or one holding only child elements or comments, gives an empty string. This
    // lets callers pass an unchecked FirstChildElement result.
    if (element == nullptr) return {};
    for (const TiXmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText()) return text->ValueStr();
    }
    return {};
}

// Used for "NPCText" and "HeroText", so a missing child element and an empty one both read as an
// empty text.
std::string ChildText(const TiXmlElement* element, const char* name) {
    return element != nullptr ? TextOf(element->FirstChildElement(name)) : std::string();
}

// The leading decimal integer after blanks, with an optional sign; 0 when there is none.
int32_t LeadingInteger(const char* text) {
    // strtol stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0; the result is
    // narrowed to 32 bits.
    return text != nullptr ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0;
}

// Each child element of the named child of `parent`, comments skipped.
template <typename Visit>
void ForEachChild(const TiXmlNode* parent, Visit visit) {
    // Tolerates a null parent, so a missing list element such as "StateList" simply visits
    // nothing.
    if (parent == nullptr) return;
    for (const TiXmlElement* e = parent->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) visit(*e);
}

// Each element name is a letter followed by the action's index, as WriteActionLines produces them:
// "A3" gives Index 3. A one-letter name keeps Index at -1, and a name with no digits after its
// first letter gives 0.
void ReadLines(const TiXmlElement* list, std::vector<std::unique_ptr<TsfTextLine>>& lines) {
    ForEachChild(list, [&](const TiXmlElement& e) {
        auto line = std::make_unique<TsfTextLine>();
        const std::string& name = e.ValueStr();
        if (name.size() > 1) line->Index = LeadingInteger(name.c_str() + 1);
        line->Text = TextOf(&e);
        lines.push_back(std::move(line));
    });
}

// The element's own name is the trigger's name as written in the file, so it may still contain
// underscores in place of spaces.
std::unique_ptr<TsfTriggerText> ReadTriggerText(const TiXmlElement& e) {
    auto record = std::make_unique<TsfTriggerText>();
    record->Name = e.ValueStr();
    record->NpcText = ChildText(&e, "NPCText");
    record->HeroText = ChildText(&e, "HeroText");
    ReadLines(e.FirstChildElement("ActionList"), record->ActionLines);
    ReadLines(e.FirstChildElement("ElseActionList"), record->ElseActionLines);
    return record;
}

// Looks a name from a file up as written, then with its underscores made spaces.
template <typename Find>
auto FindEitherForm(const std::string& name, Find find) -> decltype(find("")) {
    // AddElement writes spaces as underscores because XML names cannot hold spaces. A world name
    // "Old Key" is stored as "Old_Key", so the first lookup fails and the second finds "Old Key";
    // a name that really has underscores matches on the first try.
    auto found = find(name.c_str());
    if (found == nullptr) found = find(SpacesFromUnderscores(name).c_str());
    return found;
}

// The hero and NPC texts are replaced even when the record's text is empty.
void ApplyTriggerText(Trigger& trigger, const TsfTriggerText& record) {
    trigger.HeroText = record.HeroText;
    trigger.NpcText = record.NpcText;
    auto apply = [](std::vector<std::unique_ptr<Action>>& actions, const auto& lines) {
        for (const auto& line : lines) {
            // Lines without an index (-1) or with an index past the end of the action list are
            // ignored, so a stale file cannot write outside the list.
            if (line->Index >= 0 && static_cast<size_t>(line->Index) < actions.size()) {
                actions[static_cast<size_t>(line->Index)]->Argument = line->Text;
            }
        }
    };
    apply(trigger.Actions, record.ActionLines);
    apply(trigger.ElseActions, record.ElseActionLines);
}

// ---- Writing ------------------------------------------------------------------------------------

// Appends an element of the name (spaces made underscores); null for an empty name.
TiXmlElement* AddElement(TiXmlNode& parent, const std::string& name) {
    // An empty name, or one the conversion leaves empty, gets no element; callers and AddText both
    // accept the null result.
    const std::string value = UnderscoresFromSpaces(name);
    if (value.empty()) return nullptr;
    return parent.LinkEndChild(new TiXmlElement(value))->ToElement();
}

void AddText(TiXmlNode* parent, const std::string& text) {
    // Empty texts are skipped, so an element written for an empty text has no text child and reads
    // back as empty through TextOf.
    if (parent != nullptr && !text.empty()) parent->LinkEndChild(new TiXmlText(text));
}

void AddTextElement(TiXmlNode* parent, const char* name, const std::string& text) {
    if (parent == nullptr || text.empty()) return;
    AddText(parent->LinkEndChild(new TiXmlElement(name)), text);
}

void WriteActionLines(TiXmlNode* parent, const char* name, const std::vector<std::unique_ptr<Action>>& actions) {
    // The list element is written even when no action carries text.
    TiXmlNode* list = parent->LinkEndChild(new TiXmlElement(name));
    for (size_t i = 0; i < actions.size(); ++i) {
        // Actions without text are skipped, but the element name keeps the action's real position
        // i, so ReadLines maps each text back to the same action.
        if (actions[i]->HasText() == 0) continue;
        AddText(list->LinkEndChild(new TiXmlElement("A" + std::to_string(i))), actions[i]->Argument);
    }
}

void WriteTriggers(TiXmlNode& parent, const char* name, const std::vector<std::unique_ptr<Trigger>>& triggers) {
    TiXmlNode* list = parent.LinkEndChild(new TiXmlElement(name));
    for (const auto& trigger : triggers) {
        // Triggers without any text are left out entirely rather than written as empty elements.
        if (trigger == nullptr || trigger->HasTexts() == 0) continue;
        TiXmlElement* element = AddElement(*list, trigger->Name);
        if (element == nullptr) continue;
        AddTextElement(element, "NPCText", trigger->NpcText);
        AddTextElement(element, "HeroText", trigger->HeroText);
        WriteActionLines(element, "ActionList", trigger->Actions);
        WriteActionLines(element, "ElseActionList", trigger->ElseActions);
    }
}

void WriteLevel(TiXmlNode& parent, const ScriptLevel& level) {
    TiXmlElement* element = AddElement(parent, level.GetName());
    if (element == nullptr) return;
    TiXmlNode* objects = element->LinkEndChild(new TiXmlElement("ObjectList"));
    for (const auto& object : level.GetObjects()) {
        if (object == nullptr || object->HasAnyTexts() == 0) continue;
        TiXmlElement* objectElement = AddElement(*objects, object->Name);
        if (objectElement == nullptr) continue;
        TiXmlNode* states = objectElement->LinkEndChild(new TiXmlElement("StateList"));
        for (const auto& state : object->States) {
            if (state == nullptr || state->HasTexts() == 0) continue;
            // AddElement may return null for an empty state name; AddTextElement then returns at
            // once, so no text is written for that state.
            TiXmlElement* stateElement = AddElement(*states, state->Name);
            AddTextElement(stateElement, "NPCText", state->NpcText);
            AddTextElement(stateElement, "HeroText", state->HeroText);
        }
    }
    TiXmlNode* lists = element->LinkEndChild(new TiXmlElement("TargetObjectList"));
    for (const auto& list : level.GetTargetObjects()) {
        TiXmlElement* listElement = list != nullptr ? AddElement(*lists, list->Name) : nullptr;
        if (listElement == nullptr) continue;
        TiXmlNode* entries = listElement->LinkEndChild(new TiXmlElement("ObjectToFindList"));
        for (const auto& entry : list->Entries) {
            // Every entry gets an element, even with no label. AddText on a null element, from an
            // empty entry name, does nothing.
            AddText(AddElement(*entries, entry->EntryName), entry->LabelText);
        }
    }
    // Triggers and events share the same layout, so ReadTriggerText reads both lists back.
    WriteTriggers(*element, "TriggerList", level.GetTriggers());
    WriteTriggers(*element, "EventList", level.GetEvents());
}

// True when the file at `path` nests its elements deeper than the parser may go. Read from
// the disk as the parser reads it (a pack entry's temporary copy must stay for the parser).
bool NestedTooDeep(const std::string& path) {
    // The file is read whole into memory and measured before the parser sees it, so deep nesting
    // cannot exhaust the stack during parsing.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return XmlNestingDepth(bytes.data(), bytes.size(), kTextFileNestingLimit) > kTextFileNestingLimit;
}

// Saves into the per-user DATA folder, making the folders it needs.
void SaveToUserData(TiXmlDocument& document, const std::string& name) {
    if (g_Application == nullptr) return;
    const std::string path = g_Application->PerUserDataPath(name.c_str());
    if (path.empty()) return;
    // Failures are swallowed, so a folder that already exists does not stop the save; a failed
    // SaveFile is not reported either.
    std::error_code ignored;
    // parent_path of the full file path is the folder to create, for example the DATA folder for
    // ".../DATA/Book.xml".
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    document.SaveFile(path);
}

}  // namespace

std::string UnderscoresFromSpaces(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == ' ') c = '_';
    }
    return out;
}

std::string SpacesFromUnderscores(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '_') c = ' ';
    }
    return out;
}

std::string BookTextFileName(const char* bookFileName) {
    // Only the first ".tsf" is tried before ".TSF"; a mixed-case ".Tsf" yields an empty name, and
    // callers treat that as nothing to do.
    if (bookFileName == nullptr || bookFileName[0] == '\0') return {};
    std::string name = bookFileName;
    size_t dot = name.find(".tsf");
    if (dot == std::string::npos) dot = name.find(".TSF");
    if (dot == std::string::npos) return {};
    // The three letters after the dot are overwritten in place: "Book.tsf" becomes "Book.xml", and
    // "a.tsf.bak" becomes "a.xml.bak".
    name.replace(dot + 1, 3, "xml");
    return name;
}

TextManager::TextManager() {
    // Reservations are only capacity hints; the vectors still grow past them.
    levels.reserve(10);
    inventoryTexts.reserve(50);
    gameTexts.reserve(50);
    // A second manager does not replace the global one.
    if (g_TextManager == nullptr) g_TextManager = this;
}

TextManager::~TextManager() {
    ClearTsf();
    ClearLocalization();
    if (g_TextManager == this) g_TextManager = nullptr;
}

void TextManager::ClearTsf() {
    bookTexts.reset();
    levels.clear();
    inventoryTexts.clear();
}

void TextManager::ClearLocalization() {
    localization.reset();
    gameTexts.clear();
}

int32_t TextManager::LoadTsf(const char* bookFileName) {
    const std::string name = BookTextFileName(bookFileName);
    // With no resolvable name, earlier book texts stay loaded.
    if (name.empty()) return 0;
    const std::string path = g_Application != nullptr ? g_Application->ResolveFilePath(name.c_str()) : std::string();
    // A file the parser would recurse too deep for is refused before anything is cleared.
    if (!path.empty() && NestedTooDeep(path)) return 0;
    // Past the depth check the old records are dropped even if the path is empty or parsing fails,
    // so a missing file leaves no book texts.
    ClearTsf();
    if (path.empty()) return 0;
    // The document is kept as a member until the next ClearTsf; the records copy their strings, so
    // they do not depend on it.
    bookTexts = std::make_unique<TiXmlDocument>(path);
    // A missing or malformed file leaves an empty document.
    if (!bookTexts->LoadFile(TIXML_ENCODING_LEGACY)) bookTexts->Clear();
    ForEachChild(bookTexts->FirstChildElement("InventoryObjectList"), [&](const TiXmlElement& e) {
        auto record = std::make_unique<TsfNamedText>();
        record->Name = e.ValueStr();
        record->Text = TextOf(&e);
        inventoryTexts.push_back(std::move(record));
    });
    ForEachChild(bookTexts->FirstChildElement("LevelList"), [&](const TiXmlElement& levelElement) {
        auto level = std::make_unique<TsfLevel>();
        level->Name = levelElement.ValueStr();
        ForEachChild(levelElement.FirstChildElement("ObjectList"), [&](const TiXmlElement& objectElement) {
            auto object = std::make_unique<TsfObject>();
            object->Name = objectElement.ValueStr();
            ForEachChild(objectElement.FirstChildElement("StateList"), [&](const TiXmlElement& stateElement) {
                auto state = std::make_unique<TsfStateText>();
                state->StateName = stateElement.ValueStr();
                state->NpcText = ChildText(&stateElement, "NPCText");
                state->HeroText = ChildText(&stateElement, "HeroText");
                object->StateTexts.push_back(std::move(state));
            });
            level->Objects.push_back(std::move(object));
        });
        ForEachChild(levelElement.FirstChildElement("TargetObjectList"), [&](const TiXmlElement& listElement) {
            ForEachChild(listElement.FirstChildElement("ObjectToFindList"), [&](const TiXmlElement& e) {
                auto record = std::make_unique<TsfNamedText>();
                record->Name = e.ValueStr();
                // Each object to find remembers its find list's element name; ApplyTsfTexts needs
                // it to locate the list before the entry.
                record->OwnerName = listElement.ValueStr();
                record->Text = TextOf(&e);
                level->ObjectsToFind.push_back(std::move(record));
            });
        });
        ForEachChild(levelElement.FirstChildElement("TriggerList"),
                     [&](const TiXmlElement& e) { level->Triggers.push_back(ReadTriggerText(e)); });
        ForEachChild(levelElement.FirstChildElement("EventList"),
                     [&](const TiXmlElement& e) { level->Events.push_back(ReadTriggerText(e)); });
        levels.push_back(std::move(level));
    });
    return 0;
}

int32_t TextManager::ApplyTsfTexts() {
    WorldServices* world = g_WorldServices;
    Inventory* inventory = world != nullptr ? world->GetInventory() : nullptr;
    // Without an inventory nothing is applied, not even level texts, and world is known to be
    // non-null below.
    if (inventory == nullptr) return 0;
    for (const auto& record : inventoryTexts) {
        InventoryObject* definition =
            FindEitherForm(record->Name, [&](const char* name) { return inventory->FindObject(name); });
        if (definition != nullptr) definition->DisplayText = record->Text;
    }
    for (const auto& levelRecord : levels) {
        // Records for levels, triggers, events, lists, entries, objects or states that no longer
        // exist are skipped silently.
        ScriptLevel* level = FindEitherForm(levelRecord->Name, [&](const char* name) { return world->FindLevel(name); });
        if (level == nullptr) continue;
        for (const auto& record : levelRecord->Triggers) {
            Trigger* trigger = FindEitherForm(record->Name, [&](const char* name) { return level->FindTrigger(name); });
            if (trigger != nullptr) ApplyTriggerText(*trigger, *record);
        }
        for (const auto& record : levelRecord->Events) {
            Trigger* event = FindEitherForm(record->Name, [&](const char* name) { return level->FindEvent(name); });
            if (event != nullptr) ApplyTriggerText(*event, *record);
        }
        for (const auto& record : levelRecord->ObjectsToFind) {
            TargetObject* list =
                FindEitherForm(record->OwnerName, [&](const char* name) { return level->FindTargetObject(name); });
            if (list == nullptr) continue;
            ObjectToFind* entry = FindEitherForm(record->Name, [&](const char* name) { return list->FindEntry(name); });
            if (entry != nullptr) entry->LabelText = record->Text;
        }
        for (const auto& record : levelRecord->Objects) {
            SceneObject* object = FindEitherForm(record->Name, [&](const char* name) { return level->FindObject(name); });
            if (object == nullptr) continue;
            for (const auto& stateRecord : record->StateTexts) {
                ObjectState* state =
                    FindEitherForm(stateRecord->StateName, [&](const char* name) { return object->FindState(name); });
                if (state == nullptr) continue;
                state->HeroText = stateRecord->HeroText;
                state->NpcText = stateRecord->NpcText;
            }
        }
    }
    return 0;
}

int32_t TextManager::LoadLocalization() {
    // This early exit happens before any path is resolved, so it has no pack temporary files to
    // delete, unlike every later exit.
    if (g_Application == nullptr || !g_Application->FileExists(kLocalizationFile)) return 0;
    const std::string path = g_Application->ResolveFilePath(kLocalizationFile);
    // A file the parser would recurse too deep for is refused before anything is cleared.
    if (!path.empty() && NestedTooDeep(path)) {
        g_Application->DeletePackTempFiles();
        return 0;
    }
    ClearLocalization();
    if (path.empty()) {
        g_Application->DeletePackTempFiles();
        return 0;
    }
    localization = std::make_unique<TiXmlDocument>(path);
    const TiXmlElement* list = nullptr;
    if (localization->LoadFile(TIXML_ENCODING_LEGACY)) list = localization->FirstChildElement("GameTextsList");
    // A parse failure or a missing "GameTextsList" leaves gameTexts empty, and the tables keep
    // their current texts.
    if (list == nullptr) {
        g_Application->DeletePackTempFiles();
        return 0;
    }
    // Only the first element must be named "GameText"; NextSiblingElement without a name visits
    // every element after it.
    for (const TiXmlElement* e = list->FirstChildElement("GameText"); e != nullptr; e = e->NextSiblingElement()) {
        auto record = std::make_unique<GameTextRecord>();
        if (const char* number = e->Attribute("Num")) record->Number = LeadingInteger(number);
        if (const char* type = e->Attribute("Type")) record->Type = LeadingInteger(type);
        (record->Type == 0 ? record->Text : record->SecondText) = TextOf(e);
        gameTexts.push_back(std::move(record));
    }
    for (const auto& record : gameTexts) {
        // Records without a "Num" attribute keep -1 and are never matched.
        if (record->Number < 0) continue;
        auto& table = record->Type == 0 ? g_Application->TextTable() : g_Application->LineTable();
        TextListEntry* entry = nullptr;
        for (const auto& candidate : table) {
            // The whole table is scanned without breaking, so when two entries share a number the
            // last one gets the text.
            if (candidate != nullptr && candidate->number == record->Number) entry = candidate.get();
        }
        if (entry == nullptr) continue;
        if (record->Type == 0) {
            // An empty main-table text leaves the current entry untouched, but a non-zero type
            // always calls SetText, even with an empty string.
            if (!record->Text.empty()) {
                entry->text = record->Text;
                entry->hasText = true;
            }
        } else {
            entry->SetText(record->SecondText.c_str());
        }
    }
    g_Application->DeletePackTempFiles();
    return 0;
}

int32_t TextManager::ReadNumberPresentation(int32_t* out) const {
    if (localization == nullptr || out == nullptr) return 0;
    const std::string value = TextOf(localization->FirstChildElement("NumberPresentation"));
    // "NumberPresentation" with no text leaves *out as it was. The return value is 0 whether or
    // not a value was found.
    if (!value.empty()) *out = LeadingInteger(value.c_str());
    return 0;
}

int32_t TextManager::SaveTsf(const char* bookFileName) {
    const std::string name = BookTextFileName(bookFileName);
    if (name.empty()) return 0;
    // The loaded book records are dropped first, and the file is built only from the live world
    // data, not from what was read.
    ClearTsf();
    TiXmlDocument document;
    WorldServices* world = g_WorldServices;
    // The document gets two top-level elements, matching the two FirstChildElement lookups in
    // LoadTsf.
    TiXmlNode* definitions = document.LinkEndChild(new TiXmlElement("InventoryObjectList"));
    if (const Inventory* inventory = world != nullptr ? world->GetInventory() : nullptr) {
        for (const auto& definition : inventory->Objects) {
            if (definition != nullptr) AddText(AddElement(*definitions, definition->Name), definition->DisplayText);
        }
    }
    TiXmlNode* levelList = document.LinkEndChild(new TiXmlElement("LevelList"));
    const int32_t count = world != nullptr ? world->GetLevelCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        // Null levels are skipped; the loop index runs over GetLevelCount.
        if (const ScriptLevel* level = world->GetLevel(i)) WriteLevel(*levelList, *level);
    }
    SaveToUserData(document, name);
    if (g_Application != nullptr) g_Application->DeletePackTempFiles();
    return 0;
}

int32_t TextManager::SaveLocalizationTemplate() {
    // The loaded localization is dropped; the template is built from the application's current
    // tables.
    ClearLocalization();
    if (g_Application == nullptr) return 0;
    TiXmlDocument document;
    const char* presentation = g_Application->ReadIniString("options.ini", "Options", "Text type index");
    TiXmlNode* number = document.LinkEndChild(new TiXmlElement("NumberPresentation"));
    // Falls back to "0" when options.ini gives no value, so the element always has a text child.
    AddText(number, presentation != nullptr && presentation[0] != '\0' ? presentation : "0");
    for (const char* comment :
         {"0-numbers will be like this 123456", "1-numbers will be like this 123.456",
          "2-numbers will be like this 123,456", "3-numbers will be like this 123 456"}) {
        TiXmlComment* node = new TiXmlComment();
        node->SetValue(comment);
        number->LinkEndChild(node);
    }
    TiXmlNode* list = document.LinkEndChild(new TiXmlElement("GameTextsList"));
    // Both tables are written into one list, each element tagged with its entry's own type.
    for (auto* table : {&g_Application->TextTable(), &g_Application->LineTable()}) {
        for (const auto& entry : *table) {
            if (entry == nullptr) continue;
            TiXmlElement* element = list->LinkEndChild(new TiXmlElement("GameText"))->ToElement();
            element->SetAttribute("Num", entry->number);
            element->SetAttribute("Type", entry->type);
            std::string text;
            if (entry->type == 0) {
                text = entry->text;
            } else {
                for (const std::string& line : entry->lines) {
                    if (line.empty()) continue;
                    // Non-empty lines are joined with "|" separators: lines "a", "", "b" give
                    // "a|b".
                    if (!text.empty()) text += "|";
                    text += line;
                }
            }
            AddText(element, text);
            // The label is written as an XML comment, which TextOf skips when the file is read
            // back.
            if (entry->hasLabel && !entry->label.empty()) {
                TiXmlComment* comment = new TiXmlComment();
                comment->SetValue(entry->label);
                element->LinkEndChild(comment);
            }
        }
    }
    SaveToUserData(document, kLocalizationFile);
    g_Application->DeletePackTempFiles();
    return 0;
}
