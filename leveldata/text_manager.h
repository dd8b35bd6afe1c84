#pragma once
// The displayed texts kept apart from the scene and book files: the per-book XML text file
// (inventory objects, states, triggers, events, text-carrying actions, objects to find) and
// "localization.xml" (the numbered texts of the two text tables and the number presentation).
// The text manager reads them into plain records and copies the texts onto the game world by
// name or number; its two writers produce the same formats from the loaded game data.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;

// An action's text by its index in its list; -1 when the element name gives none.
class TsfTextLine {
  public:
    virtual ~TsfTextLine() = default;
    int32_t Index = -1;
    std::string Text;
};

class TsfTriggerText {
  public:
    virtual ~TsfTriggerText() = default;
    std::string Name;
    std::string HeroText;
    std::string NpcText;
    std::vector<std::unique_ptr<TsfTextLine>> ActionLines;
    std::vector<std::unique_ptr<TsfTextLine>> ElseActionLines;
};

// An inventory object's text (no owner), or an object to find's (owner: the find list).
class TsfNamedText {
  public:
    virtual ~TsfNamedText() = default;
    std::string OwnerName;
    std::string Name;
    std::string Text;
};

class TsfStateText {
  public:
    virtual ~TsfStateText() = default;
    std::string StateName;
    std::string HeroText;
    std::string NpcText;
};

class TsfObject {
  public:
    virtual ~TsfObject() = default;
    std::string Name;
    std::vector<std::unique_ptr<TsfStateText>> StateTexts;
};

class TsfLevel {
  public:
    virtual ~TsfLevel() = default;
    std::vector<std::unique_ptr<TsfObject>> Objects;
    std::vector<std::unique_ptr<TsfNamedText>> ObjectsToFind;
    std::vector<std::unique_ptr<TsfTriggerText>> Triggers;
    std::vector<std::unique_ptr<TsfTriggerText>> Events;
    std::string Name;
};

// A "GameText" of "localization.xml": type 0 replaces a main-table text, any other type the
// lines of a second-table entry.
class GameTextRecord {
  public:
    virtual ~GameTextRecord() = default;
    int32_t Number = -1;
    int32_t Type = 0;
    std::string Text;
    std::string SecondText;
};

// The deepest element nesting of a text file the text manager parses; the XML parser recurses
// once per level.
constexpr size_t kTextFileNestingLimit = 1000;

class TextManager {
  public:
    TextManager();
    virtual ~TextManager();
    TextManager(const TextManager&) = delete;
    TextManager& operator=(const TextManager&) = delete;

    void ClearTsf();
    void ClearLocalization();
    // Reads the XML text file of the book (its name with ".tsf" or ".TSF" made ".xml"). A file
    // nested deeper than kTextFileNestingLimit is refused unparsed and the texts loaded before
    // stay.
    int32_t LoadTsf(const char* bookFileName);
    // Copies the loaded book texts onto the world's inventory definitions and levels.
    int32_t ApplyTsfTexts();
    // Reads "localization.xml" into the application's two text tables; refused like a book text
    // file when nested too deep.
    int32_t LoadLocalization();
    // The leading integer of "NumberPresentation"; `out` unchanged when there is none.
    int32_t ReadNumberPresentation(int32_t* out) const;
    int32_t FinishLoading() { return 0; }
    // Write the book text file and "localization.xml" from the loaded data into the per-user
    // DATA folder, wherever the source came from.
    int32_t SaveTsf(const char* bookFileName);
    int32_t SaveLocalizationTemplate();

    const std::vector<std::unique_ptr<TsfLevel>>& Levels() const { return levels; }
    const std::vector<std::unique_ptr<TsfNamedText>>& InventoryTexts() const { return inventoryTexts; }
    const std::vector<std::unique_ptr<GameTextRecord>>& GameTexts() const { return gameTexts; }

  private:
    std::unique_ptr<TiXmlDocument> localization;
    std::unique_ptr<TiXmlDocument> bookTexts;
    std::vector<std::unique_ptr<TsfLevel>> levels;
    std::vector<std::unique_ptr<TsfNamedText>> inventoryTexts;
    std::vector<std::unique_ptr<GameTextRecord>> gameTexts;
};

// The process's text manager; null while there is none.
extern TextManager* g_TextManager;

// A copy with every space made "_" (empty for an empty text), and the reverse.
std::string UnderscoresFromSpaces(const std::string& text);
std::string SpacesFromUnderscores(const std::string& text);
// The XML name of a book file: the first ".tsf" (else ".TSF") made ".xml"; empty without either.
std::string BookTextFileName(const char* bookFileName);
