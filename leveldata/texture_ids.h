#pragma once
// The well-known image, animation and scene handles that no lower folder declares for itself:
// menus and screens, mini-game pictures, avatars, the tutorial and a few effects. Each is -1
// until the staged start-up registers it; the others live beside their users
// (leveldata/well_known_assets.h, scene/level_decorations.h, render's BlankTextureId, the
// magnifier target of the game flow).

#include <cstdint>

struct TextureIds {
    // Groups picked by an offset from their first entry.
    // Menu backgrounds: "Main_Menu_00" .. "_03", then their wide forms.
    int32_t TexMainMenu[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Window frames of a panel backdrop: five per size (0 small, 1 medium, 2 big): plain, left,
    // right, left blurred, right blurred.
    int32_t TexWin[15] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The main menu's candle glow, then the glows of its buttons 1 to 4.
    int32_t TexCandleGlow[5] = {-1, -1, -1, -1, -1};
    // Old-film frames of the comics, 0 to 4.
    int32_t TexOldMov[5] = {-1, -1, -1, -1, -1};
    // The chapter cards' scene states 0 to 3.
    int32_t TexLevelState[4] = {-1, -1, -1, -1};
    // The Hamlet mini-games: bars, picture, pattern, skulls 1 to 8, frames 2 and 1, second
    // background, grave.
    int32_t TexHamletMinigame[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The archery mini-game: background, arrow, three stuck arrows, crossbow (animation), fence,
    // four trees, target, bush, deer, pine, shield.
    int32_t TexIvanhoeRobin[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    int32_t TexLight01 = -1;
    int32_t TexPencil01 = -1;
    int32_t TexBookHamlet01 = -1;
    int32_t TexStamp01 = -1;
    int32_t TexTextPanel01 = -1;
    int32_t TexDivider01 = -1;
    int32_t TexCloseButton01 = -1;
    int32_t TexTextPanel01Sel = -1;
    int32_t TexBookTreasure01 = -1;
    int32_t TexBookRomeo01 = -1;
    int32_t TexBookHamlet01Wide = -1;
    int32_t TexBookTreasure01Wide = -1;
    int32_t TexBookRomeo01Wide = -1;
    int32_t AnimMainMenuCandle01 = -1;
    int32_t TexWinRoll = -1;
    int32_t TexGate01 = -1;
    int32_t TexGate01Wide = -1;
    int32_t TexLoadingBack01 = -1;
    int32_t TexBookTutor01 = -1;
    int32_t TexBookTutor01Wide = -1;
    int32_t TexBookIvanhoe01 = -1;
    int32_t TexBookIvanhoe01Wide = -1;
    int32_t TexBookMusketeers01 = -1;
    int32_t TexBookMusketeers01Wide = -1;
    int32_t TexMiniGameMenu = -1;
    int32_t TexMiniGameMenuWide = -1;
    int32_t TexLight02 = -1;
    int32_t TexMenuButtonL = -1;
    int32_t TexMenuButtonR = -1;
    int32_t TexMenuLine = -1;
    int32_t TexMenuLock = -1;
    int32_t TexBookSherlock01 = -1;
    int32_t TexBookSherlock01Wide = -1;
    int32_t TexReplayComics = -1;
    int32_t AnimMgEffect = -1;
    int32_t TexBlack01 = -1;
    int32_t TexWhite01 = -1;
    int32_t TexMagnifier01 = -1;
    int32_t TexMagnifier02 = -1;
    int32_t TexTreasureShipBack01 = -1;
    int32_t TexTreasureShip01 = -1;
    int32_t TexTreasureShip02 = -1;
    int32_t TexTreasureShipRoza01 = -1;
    int32_t AnimTreasureShipWind01 = -1;
    int32_t TexTreasureMapHitTest01 = -1;
    int32_t TexTreasureMgLock01 = -1;
    int32_t TexTreasureMgLock02 = -1;
    int32_t TexTreasureMgLock03 = -1;
    int32_t TexTreasureMgLock04 = -1;
    int32_t TexTreasureMgLock05 = -1;
    int32_t TexTreasureMgLock06 = -1;
    int32_t TexTreasureShipBlack01 = -1;
    int32_t TexIvanhoeGear01 = -1;
    int32_t TexIvanhoeGear02 = -1;
    int32_t TexIvanhoeGear03 = -1;
    int32_t TexIvanhoeShaft01 = -1;
    int32_t TexIvanhoeGearBack01 = -1;
    int32_t TexHamletBrush = -1;
    int32_t TexHamletBrush02 = -1;
    int32_t SceneSnowflake04 = -1;
    int32_t SceneInterfaceBall02 = -1;
    int32_t SceneEffect02Material = -1;
    int32_t TexEnvFl01 = -1;
    int32_t AnimEnvFl02 = -1;
    int32_t TexMistik01 = -1;
    int32_t TexMistik02 = -1;
    int32_t TexMistik03 = -1;
    int32_t AnimSmoke01 = -1;
    int32_t TexMistikBack01 = -1;
    int32_t TexMistik04 = -1;
    int32_t TexMistik05 = -1;
    int32_t TexMistik06 = -1;
    int32_t TexMistikBack02 = -1;
    int32_t TexMistikBack03 = -1;
    int32_t SceneEnvironment01 = -1;
    int32_t SceneTable01 = -1;
    int32_t AnimFireSmallFlame01 = -1;
    int32_t AnimAvatar01 = -1;
    int32_t AnimAvatar02 = -1;
    int32_t TexTextBubble01 = -1;
    int32_t AnimGhost = -1;
    int32_t AnimNemo = -1;
    int32_t AnimTutArrow = -1;
    int32_t TexTutBubbleBig = -1;
    int32_t TexTutBubbleSmall = -1;
    int32_t TexTutClickText = -1;
    int32_t TexTutShadow01 = -1;
    int32_t TexTutShadow02 = -1;
    int32_t TexTutShadow03 = -1;
};

extern TextureIds g_TextureIds;
// The HUD layout table's images by entry number (-1 for entries without one).
extern int32_t g_HudTextureIds[100];
// The pictures of the replayable mini-games, by their index in the replay table.
extern int32_t g_MinigameScreenIds[28];
