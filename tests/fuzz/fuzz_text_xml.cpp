// Reads the fuzzer's bytes as a book text file and as "localization.xml", applies them to a
// small world and the text tables, and writes both files again. Inputs go up to 1 MB (run with
// -max_len=1048576), so documents nested deep enough to overflow the parser's recursion come
// in; the nesting scan that refuses them must never count less than the parser nests.
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/application.h"
#include "core/text_list.h"
#include "fixtures/game_folders.h"
#include "fixtures/stand_ins.h"
#include "fixtures/xml_texts.h"
#include "leveldata/text_manager.h"
#include "leveldata/xml_nesting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameFolders folders;  // a fresh executable and per-user folder for the run
    if (size > 1 << 20) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t depth = XmlNestingDepth(bytes.data(), bytes.size(), kTextFileNestingLimit);
    if (depth <= kTextFileNestingLimit) {
        TiXmlDocument document;
        document.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
        if (xmlfix::ElementDepth(document) > depth) __builtin_trap();
    }
    folders.WriteExe("DATA/BOOK.XML", bytes);
    folders.WriteExe("DATA/LOCALIZATION.XML", bytes);

    StandInWorld world;
    world.inventory = std::make_unique<Inventory>();
    auto level = std::make_unique<StandInLevel>();
    level->Name = "Level";
    level->Triggers.push_back(std::make_unique<Trigger>());
    level->Triggers.back()->Name = "T";
    level->Triggers.back()->Actions.push_back(std::make_unique<Action>());
    level->Objects.push_back(std::make_unique<SceneObject>());
    level->Objects.back()->Name = "O";
    level->Objects.back()->States.push_back(std::make_unique<ObjectState>());
    level->Objects.back()->States.back()->Name = "S";
    world.levels.push_back(std::move(level));
    WorldServices* savedWorld = g_WorldServices;
    g_WorldServices = &world;
    auto savedText = std::move(g_Application->TextTable());
    g_Application->TextTable().clear();
    for (int32_t number : {0, 1, 2}) {
        g_Application->TextTable().push_back(std::make_unique<TextListEntry>());
        g_Application->TextTable().back()->number = number;
        g_Application->LineTable().push_back(std::make_unique<TextListEntry>());
        g_Application->LineTable().back()->number = number;
    }

    {
        TextManager texts;
        texts.LoadTsf("data\\book.tsf");
        texts.ApplyTsfTexts();
        texts.LoadLocalization();
        int32_t presentation = 0;
        texts.ReadNumberPresentation(&presentation);
        texts.SaveTsf("data\\book.tsf");
        texts.SaveLocalizationTemplate();
    }

    g_Application->LineTable().clear();
    g_Application->TextTable() = std::move(savedText);
    g_WorldServices = savedWorld;
    return 0;
}
