// Reads arbitrary bytes as a font description with a "_shift" companion, then measures and lays
// out text with every glyph.

#include <cstdint>
#include <string>

#include "core/application.h"
#include "fixtures/game_folders.h"
#include "image/font.h"
#include "image/font_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameFolders folders;  // a fresh executable and per-user folder for the run
    if (size > 1 << 16) return 0;
    // The first two bytes say how many of the rest go to the description; the others form the
    // "_shift" file.
    size_t split = size;
    if (size >= 2) split = 2 + ((static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8)) % (size - 1));
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    folders.WriteExe("DATA/font.dat", bytes.substr(size >= 2 ? 2 : 0, split - (size >= 2 ? 2 : 0)));
    folders.WriteExe("DATA/font.dat_shift", bytes.substr(split));

    FontManager& fonts = g_Application->GetFontManager();
    Font* font = fonts.GetFont(fonts.AddFontFile("fuzz", "font.dat"));
    if (font != nullptr) {
        std::string all;
        for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
        font->GetTextWidth(all.c_str());
        font->GetTextHeight(all.c_str());
        for (int32_t align = 0; align < 3; ++align) {
            font->LayoutText(TextStart::Snapped, 10.5f, 20.5f, all.c_str(), align, align, 1.5f);
            font->LayoutRotated(10.0f, 20.0f, all.c_str(), align, align, 0.75f, 0.7f);
        }
        font->LoadAtlas();
    }
    fonts.DeleteAll();
    return 0;
}
