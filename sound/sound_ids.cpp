/*
 * Maps fixed sound ids to catalogue indices. A name's position in kWellKnownSoundNames is its id,
 * and g_SoundIds at the same position holds the index found for that name. Every id reads -1 until
 * ResolveSoundIds runs, and afterwards holds what FindSound returned at that call. A name that
 * appears at two positions resolves both ids to the same index.
 */
#include "sound/sound_ids.h"

#include "core/application.h"

// Entries must stay in id order; inserting a name shifts every later id.
const std::array<const char*, kSoundIdCount> kWellKnownSoundNames = {
    "mouse_block", "bubble_hero1", "bubble_hero2", "bubble_hero3", "bubble_npc1", "bubble_npc2",
    "bubble_npc3", "mg_roundlock1", "mg_roundlock2", "mg_rounddoor", "mg_set", "mg_chemistry_click",
    "mg_chemistry_success", "mg_chemistry_fail", "mg_fire", "mg_chemistry_change", "mg_cancel",
    "mg_pickup", "mg_puzzle_success", "mg_puzzle_fail", "mg_puzzle_turn", "mg_flash",
    "mg_puzzle_success", "mg_swap", "mg_click", "mg_hint_activate", "tube_turn", "tube_success",
    "mg_alchemy_success", "mg_alchemy_regular", "mg_alchemy_fail", "mg_alchemy", "mg_soup_success",
    "mg_soup_fail", "mg_soup", "mg_misc", "course_ready", "course_steady", "course_go",
    "course_wind1", "course_wind2", "mg_wreck", "mg_lock_push", "mg_lock_hit", "mg_lock_fix",
    "mg_lock_drop", "mg_lock_open", "mg_gears_0", "mg_gears_1", "mg_gears_2", "mg_gears_3",
    "mg_gears_4", "mg_gears_5", "mg_gears_6", "mg_gears_set", "mg_paint_select", "mg_paint_paint",
    "mg_clean_empty", "mg_bell", "mg_clean2", "mg_clean", "mg_archery_shot", "mg_archery_hit",
    "mg_archery_miss", "mg_archery_reload", "pickup_notes", "mg_shuffle", "mg_chess", "item_drop",
    "menu_click_misc", "default_type", "default_slide", "default_select", "menu_toggle_misc",
    "menu_click", "menu_toggle", "menu_fire", "main_theme", "gameplay_theme", "nemo",
    "romeo_and_juliet", "treasure_island", "hamlet", "ivanhoe", "three_musketeers",
    "sherlock_holmes", "intro", "intro_door", "fiat_lux", "ambient_menu", "ambient_library",
    "ambient_treasure1", "ambient_treasure2", "ambient_treasure3", "ambient_treasure4",
    "ambient_nemo1", "ambient_nemo2", "ambient_romeo1", "ambient_romeo2", "ambient_romeo3",
    "ambient_romeo4", "ambient_ivanhoe1", "ambient_ivanhoe2", "ambient_ivanhoe3",
    "ambient_ivanhoe4", "ambient_hamlet1", "ambient_hamlet2", "ambient_musketeers1",
    "ambient_holmes1", "inventory_cancel", "on_over_action", "on_over_query", "menu_roll_open",
    "menu_roll_close", "item_found", "item_drop", "item_closed", "history_out", "history_in",
    "inventory_out", "inventory_in", "inventory_use", "lock_open", "item_given", "inventory_drop",
    "item_panel_open", "item_flash", "guide_activate", "inventory_pickup", "magnifier",
    "camera_turn1", "camera_turn2", "chapter_open1", "chapter_open2", "chapter_open3",
    "chapter_open4", "chapter_close1", "chapter_close2", "chapter_close3", "guide", "panel_down",
};

namespace {
std::array<int32_t, kSoundIdCount> Unresolved() {
    std::array<int32_t, kSoundIdCount> ids{};
    // Value-initialising gives 0, so the array is filled with -1, the same value ResolveSoundIds
    // stores when it finds no application.
    ids.fill(-1);
    return ids;
}
}  // namespace

// Set during static initialisation, before any call to ResolveSoundIds.
std::array<int32_t, kSoundIdCount> g_SoundIds = Unresolved();

void ResolveSoundIds() {
    for (size_t i = 0; i < g_SoundIds.size(); ++i) {
        // Every entry is looked up again on each call, and with no application all of them become
        // -1.
        g_SoundIds[i] = g_Application ? g_Application->FindSound(kWellKnownSoundNames[i]) : -1;
    }
}
