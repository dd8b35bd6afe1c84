// The ten steps of loading a book, shared by the staged start-up, the loading screen and the
// reload after a device reset.

#include <cstdlib>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/status.h"
#include "flow/game_flow.h"
#include "flow/menu_frame.h"
#include "flow/player_profile.h"
#include "flow/screen_manager.h"
#include "image/animation.h"
#include "image/animation_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/text_manager.h"
#include "leveldata/texture_ids.h"
#include "leveldata/well_known_assets.h"
#include "scene/level_decorations.h"

namespace {

// Null without a screen manager; every step checks before use.
ScreenWorld* World() {
    return g_ScreenManager != nullptr ? &g_ScreenManager->World() : nullptr;
}

// The profile at the application's current index, or null without an application.
PlayerProfile* CurrentProfile() {
    return g_Application != nullptr ? g_Application->GetProfile(g_Application->GetCurrentProfileIndex())
                                    : nullptr;
}

// During a reload the book is loaded again only while a loading screen is loading it.
bool ReloadSkipsBook() {
    // A missing screen manager counts as no loading screen, so a reload then skips the book.
    return g_Application != nullptr && g_Application->GetState() == kStateReload &&
           (g_ScreenManager == nullptr || g_ScreenManager->FindScreen(kScreenLoading) == nullptr);
}

// The leading decimal value of an option; an empty or missing key gives `fallback`.
int32_t IniNumber(const char* key, int32_t fallback, bool* present = nullptr) {
    // Needs g_Application to be non-null. atoi reads the leading decimal digits, so "12x" gives 12
    // and a non-numeric value such as "x" gives 0 rather than the fallback; present tells whether
    // a non-empty value was read.
    const char* text = g_Application->ReadIniString("options.ini", "Options", key);
    const bool found = text != nullptr && text[0] != '\0';
    if (present != nullptr) *present = found;
    return found ? std::atoi(text) : fallback;
}

void ReleaseBookResources() {
    TextureManager& textures = g_Application->GetTextureManager();
    // Releases every loaded texture without the preload flag; preloaded ones stay loaded, so
    // PreloadThird finds them ready.
    for (int32_t i = 0; i < textures.GetCount(); ++i) {
        Texture* texture = textures.GetTexture(i);
        if (texture != nullptr && texture->IsLoaded() && texture->GetPreload() == 0) texture->Release();
    }
    ReleaseDeviceBuffers();
}

void LoadBook() {
    // The world's graphics are released even when a reload skips the rest of this step.
    if (ScreenWorld* world = World()) world->ReleaseGraphics();
    if (ReloadSkipsBook()) return;
    PlayerProfile* profile = CurrentProfile();
    const bool useCurrentPack = IniNumber("UseCurrentPack", 0) != 0;
    // Applied before g_CurrentBook is tested, so the tutorial reset and the click block follow the
    // pack chosen in options.ini.
    ApplyCurrentPackOption();
    if (profile != nullptr && g_CurrentBook == 0) {
        if (useCurrentPack) {
            // With the pack option on, the tutorial restarts at step 0 with no last step.
            profile->TutorialNextStep = 0;
            profile->TutorialLastStep = -1;
        }
        // Clicks are blocked while a tutorial step is due, or when the last step was 9 or 10 with
        // none following; after the reset above NextStep is 0, so the block then applies.
        const bool blocked = profile->TutorialNextStep >= 0 ||
                             ((profile->TutorialLastStep == 9 || profile->TutorialLastStep == 10) &&
                              profile->TutorialNextStep == -1);
        if (blocked && g_ScreenManager != nullptr) g_ScreenManager->SetBlockOnClick(1);
    }
    // An empty profile name is passed as null.
    const char* name = profile != nullptr && !profile->Name.empty() ? profile->Name.c_str() : nullptr;
    if (ScreenWorld* world = World()) world->LoadBook(BookFileName(g_CurrentBook), name);
}

void LoadBookGraphics() {
    ScreenWorld* world = World();
    // Graphics are loaded even on a skipped reload; only orbiting the current level needs the
    // book.
    if (world != nullptr) world->LoadGraphics();
    if (ReloadSkipsBook()) return;
    if (world != nullptr) world->OrbitCurrentLevel();
}

void LoadBookTexts() {
    if (ReloadSkipsBook()) return;
    // Applied again so the texts come from the same book number LoadBook used, as long as
    // options.ini is unchanged.
    ApplyCurrentPackOption();
    const char* book = BookFileName(g_CurrentBook);
    if (book == nullptr || g_TextManager == nullptr) return;
    g_TextManager->LoadTsf(book);
    g_TextManager->ApplyTsfTexts();
}

// Step 5: the menu backgrounds of the screen's shape, then the book's cover and animations.
void LoadBookPictures() {
    const bool wide = g_Application->IsWideScreen() != 0;
    std::vector<int32_t> textures;
    // Wide screens take TexMainMenu entries 4..7 and the wide minigame menu, others entries 0..3
    // and the normal one.
    for (int32_t i = 0; i < 4; ++i) textures.push_back(g_TextureIds.TexMainMenu[(wide ? 4 : 0) + i]);
    textures.push_back(wide ? g_TextureIds.TexMiniGameMenuWide : g_TextureIds.TexMiniGameMenu);
    const int32_t candle[] = {g_CandleFlameAnimation, g_CandleGlowAnimationA, g_CandleGlowAnimationB};
    const int32_t lamp[] = {g_LampCenterAnimation, g_LampGlowAnimationA, g_LampGlowAnimationB};
    std::vector<int32_t> animations;
    auto addAll = [&animations](std::initializer_list<int32_t> ids) {
        animations.insert(animations.end(), ids.begin(), ids.end());
    };
    // Adds the wide or narrow cover of the book.
    auto cover = [&textures, wide](int32_t narrow, int32_t wideCover) { textures.push_back(wide ? wideCover : narrow); };
    // An unknown book number adds no animations and no cover, leaving only the menu textures.
    switch (g_CurrentBook) {
        case 0:
            addAll({g_TextureIds.AnimTutArrow, candle[0], candle[1], candle[2], lamp[0], lamp[1], lamp[2],
                    g_FishAnimations[0], g_FishAnimations[1], g_FishAnimations[2]});
            for (int32_t id : {g_TextureIds.TexTutBubbleBig, g_TextureIds.TexTutBubbleSmall,
                               g_TextureIds.TexTutClickText, g_TextureIds.TexTutShadow01,
                               g_TextureIds.TexTutShadow02, g_TextureIds.TexTutShadow03})
                textures.push_back(id);
            cover(g_TextureIds.TexBookTutor01, g_TextureIds.TexBookTutor01Wide);
            break;
        case 1:
            // This book's water animation is looked up by name rather than through a global id.
            addAll({candle[0], candle[1], candle[2], lamp[0], lamp[1], lamp[2],
                    g_Application->GetAnimationManager().FindByName("water01.png"), g_FireFlameAnimation});
            cover(g_TextureIds.TexBookRomeo01, g_TextureIds.TexBookRomeo01Wide);
            break;
        case 2:
            addAll({candle[0], candle[1], candle[2]});
            cover(g_TextureIds.TexBookTreasure01, g_TextureIds.TexBookTreasure01Wide);
            break;
        case 3:
            addAll({g_TorchFlameAnimation});
            cover(g_TextureIds.TexBookHamlet01, g_TextureIds.TexBookHamlet01Wide);
            break;
        case 4:
            addAll({g_TorchFlameAnimation, g_FireFlameAnimation, g_SmokeAnimation});
            cover(g_TextureIds.TexBookIvanhoe01, g_TextureIds.TexBookIvanhoe01Wide);
            break;
        case 5:
            addAll({candle[0], candle[1], candle[2], g_FireFlameAnimation});
            cover(g_TextureIds.TexBookMusketeers01, g_TextureIds.TexBookMusketeers01Wide);
            break;
        case 6:
            addAll({candle[0], candle[1], candle[2], g_FireFlameAnimation, g_TextureIds.AnimFireSmallFlame01,
                    g_CausticAnimation, g_SmokeAnimation, lamp[0], lamp[1], lamp[2]});
            cover(g_TextureIds.TexBookSherlock01, g_TextureIds.TexBookSherlock01Wide);
            break;
        default:
            break;
    }
    TextureManager& textureManager = g_Application->GetTextureManager();
    // Textures already loaded are skipped, while Load is called on every listed animation each
    // time.
    for (int32_t id : textures) {
        Texture* texture = textureManager.GetTexture(id);
        if (texture != nullptr && !texture->IsLoaded()) texture->CreateDeviceTexture();
    }
    for (int32_t id : animations) {
        if (SpriteSheetAnimation* animation = g_Application->GetAnimationManager().GetAnimation(id))
            animation->Load();
    }
}

void PreloadComics() {
    if (g_ScreenManager == nullptr) return;
    // Each file from BookComicFiles is handed to the loading work, the two shared leading files
    // included.
    for (const std::string& file : BookComicFiles(g_CurrentBook)) g_ScreenManager->Loading().PreloadComic(file.c_str());
}

// Steps 7 to 9: the textures registered with the preload flag, a third of the list per step.
void PreloadThird(int32_t third) {
    TextureManager& textures = g_Application->GetTextureManager();
    const int32_t count = textures.GetCount();
    // Integer division splits the table with no gap or overlap: with 10 textures the thirds cover
    // 0..2, 3..5 and 6..9.
    const int32_t begin = third * count / 3;
    const int32_t end = (third + 1) * count / 3;
    for (int32_t i = begin; i < end; ++i) {
        Texture* texture = textures.GetTexture(i);
        // Only preload-flagged textures not yet loaded are created, so those kept by step 0 cost
        // nothing here.
        if (texture != nullptr && !texture->IsLoaded() && texture->GetPreload() != 0) texture->CreateDeviceTexture();
    }
}

}  // namespace

void ApplyCurrentPackOption() {
    // CurrentPack replaces g_CurrentBook only when UseCurrentPack is non-zero and CurrentPack has
    // a non-empty value; the number is not range-checked here.
    if (g_Application == nullptr || IniNumber("UseCurrentPack", 0) == 0) return;
    bool present = false;
    const int32_t book = IniNumber("CurrentPack", 0, &present);
    if (present) g_CurrentBook = book;
}

std::vector<std::string> BookComicFiles(int32_t book) {
    static const std::vector<std::vector<const char*>> kComics = {
        {"01", "02", "03", "04", "05", "06", "07", "08", "Title_01"},
        {"09", "10", "11", "12", "12_1", "Title_02"},
        {"13", "14", "15", "16", "Title_03"},
        {"17", "18", "19", "20", "Title_04"},
        {"21", "22", "Title_05"},
        {"23", "24", "25", "26", "27", "Title_06"},
        {"28", "29", "Title_07", "30", "31", "32", "33", "34", "35", "36", "37", "38", "39"},
    };
    // Every list starts with the black and start comics, then the book's own files: book 4 gives
    // black01, start01, 21, 22 and Title_05. A book outside 0..6 gets blank.anm instead.
    std::vector<std::string> files = {"data\\Komix\\black01.anm", "data\\Komix\\start01.anm"};
    if (book < 0 || book >= static_cast<int32_t>(kComics.size())) {
        files.emplace_back("data\\Komix\\blank.anm");
        return files;
    }
    for (const char* name : kComics[static_cast<size_t>(book)]) files.push_back(std::string("data\\Komix\\") + name + ".anm");
    return files;
}

int32_t RunLoadingStep(int32_t step) {
    // Without an application every step is skipped; numbers outside 0..9 also do nothing, and
    // kStatusOk is returned in every case.
    if (g_Application == nullptr) return kStatusOk;
    switch (step) {
        case 0:
            ReleaseBookResources();
            break;
        case 1:
            LoadBook();
            break;
        case 2:
            LoadBookGraphics();
            break;
        case 3:
            // The world snapshot is stored only when this load actually loaded the book.
            if (!ReloadSkipsBook()) {
                if (ScreenWorld* world = World()) world->StoreSnapshot();
            }
            break;
        case 4:
            LoadBookTexts();
            break;
        case 5:
            LoadBookPictures();
            break;
        case 6:
            PreloadComics();
            break;
        case 7:
        case 8:
        case 9:
            PreloadThird(step - 7);
            break;
        default:
            break;
    }
    return kStatusOk;
}
