/*
 * Rebuilds a record from its in-class defaults, keeping only the name, then copies four sound ids
 * from g_SoundIds as they stand at that moment.
 */
#include "gui/control_params.h"

#include "sound/sound_ids.h"

ControlParams::ControlParams(const char* name) { Reset(name); }

void ControlParams::Reset(const char* name) {
    Name = name;
    SetDefaults();
}

void ControlParams::SetDefaults() {
    const char* name = Name;
    *this = ControlParams(BlankTag{});
    Name = name;
    ClickSound = g_SoundIds[kSoundMenuClickMisc];
    TypeSound = g_SoundIds[kSoundDefaultType];
    SlideSound = g_SoundIds[kSoundDefaultSlide];
    SelectSound = g_SoundIds[kSoundDefaultSelect];
}
