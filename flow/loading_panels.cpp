// The layout of the loading panels: a 1024-unit design scaled to the back buffer (1280 x 720
// units, narrowed and centred, on a wide screen), the percentage label, a tip and the progress
// bar's black cover.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/application.h"
#include "core/status.h"
#include "core/vector3.h"
#include "flow/game_flow.h"
#include "flow/loading_screen.h"
#include "flow/menu_frame.h"
#include "gui/control.h"
#include "gui/gui_manager.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "image/texture_manager.h"

namespace {

// Text id passed to GetText to get the format string for the percentage label.
constexpr int32_t kPercentFormat = 28;

int32_t Nearest(float value) {
    return static_cast<int32_t>(RoundToNearest(value));
}

// cx is the design's horizontal centre, 512 mapped to the screen. For example, sx 1.25 and offset
// 0 give 640.
struct Design {
    MenuFrame frame;
    float cx = 512.0f;
};

Design CurrentDesign() {
    Design design;
    design.frame = CurrentMenuFrame();
    design.cx = 512.0f * design.frame.sx + design.frame.offset;
    return design;
}

// How a panel shows its tip: the start-up panel chooses one, the intro panel only shows it.
enum class TipRule { Choose, ShowChosen };

// The label is sized and placed using the text for 10 percent rather than the shown value, so its
// position and scale stay fixed as the percentage changes. k only shrinks, to fit a 187 x 25
// design box; for example, a measured width of 250 against a box width of 187 gives k = 0.748.
void LayOutLabel(Control& label, const Design& design, float fraction) {
    const FontManager& fonts = g_Application->GetFontManager();
    const char* format = g_Application->GetText(kPercentFormat);
    const auto percent = std::clamp(static_cast<int32_t>(100.0f * fraction), 0, 100);
    const std::string shown = FormatPercent(format, percent);
    const std::string measure = FormatPercent(format, 10);
    const float boxWidth = 187.0f * design.frame.sx;
    const float boxHeight = 25.0f * design.frame.sy;
    const int32_t font = label.GetFontIndex();
    const auto width = static_cast<float>(fonts.GetTextWidth(font, measure.c_str()));
    const auto height = static_cast<float>(fonts.GetTextHeight(font, measure.c_str()));
    float k = 1.0f;
    if (width * k > boxWidth) k = boxWidth / width;
    if (height * k > boxHeight) k = boxHeight / height;
    label.SetText(shown.c_str());
    label.SetX(Nearest(design.cx - width * k / 2.0f));
    label.SetY(Nearest(659.0f * design.frame.sy - height * k / 2.0f));
    label.SetScale(k);
}

// A tip is picked only under TipRule::Choose, when at least one profile exists and no tip id is
// set yet, and the pick is also stored in LoadingScreen::lastTip. With no tip the label is emptied
// and disabled.
void LayOutTip(Control& label, const Design& design, TipRule rule) {
    const char* tip = nullptr;
    if (g_Application->GetProfileCount() > 0) {
        if (rule == TipRule::Choose && g_LoadingTipId < 0) {
            g_LoadingTipId = ChooseTip(false);
            if (g_LoadingTipId >= 0) LoadingScreen::lastTip = g_LoadingTipId;
        }
        if (g_LoadingTipId >= 0) tip = g_Application->GetText(g_LoadingTipId);
    }
    if (tip == nullptr) {
        label.SetText("");
        label.SetEnabled(0);
        return;
    }
    label.SetEnabled(1);
    label.SetText(tip);
    const FontManager& fonts = g_Application->GetFontManager();
    const auto width = static_cast<float>(fonts.GetTextWidth(label.GetFontIndex(), tip));
    const auto height = static_cast<float>(fonts.GetTextHeight(label.GetFontIndex(), tip));
    // Starts at 0.6 and only shrinks, to fit 900 x 40 design units.
    float k = 0.6f;
    if (width * k > 900.0f * design.frame.sx) k = 900.0f * design.frame.sx / width;
    if (height * k > 40.0f * design.frame.sy) k = 40.0f * design.frame.sy / height;
    label.SetX(g_Application->GetWidth() / 2 - label.GetWidth() / 2);
    label.SetY(Nearest(740.0f * design.frame.sy - static_cast<float>(label.GetHeight() / 2)));
    label.SetScale(k);
}

// Fits title01.png into a 746 x 128 design box, keeping its aspect ratio and never enlarging it.
// Without the texture, the title fills the whole box.
void LayOutTitle(Control& title, const Design& design) {
    float boxWidth = 746.0f * design.frame.sx;
    float boxHeight = 128.0f * design.frame.sy;
    if (const Texture* texture = g_Application->GetTextureManager().FindTexture("title01.png")) {
        const auto width = static_cast<float>(texture->GetWidth());
        const auto height = static_cast<float>(texture->GetHeight());
        if (width > 0.0f && height > 0.0f) {
            const float k = std::min({1.0f, boxWidth / width, boxHeight / height});
            boxWidth = width * k;
            boxHeight = height * k;
        }
    }
    title.SetWidth(Nearest(boxWidth));
    title.SetHeight(Nearest(boxHeight));
    title.SetX(Nearest(design.cx - boxWidth / 2.0f));
    title.SetY(Nearest(122.0f * design.frame.sy - boxHeight / 2.0f));
}

void LayOutBar(Control& bar, const Design& design) {
    bar.SetWidth(Nearest(274.0f * design.frame.sx));
    bar.SetHeight(Nearest(124.0f * design.frame.sy));
    bar.SetX(Nearest(design.cx - 274.0f * design.frame.sx / 2.0f));
    bar.SetY(Nearest(591.0f * design.frame.sy));
}

// The black cover hides the right-hand part of the 189-unit track still to load.
void LayOutCover(Control& cover, const Design& design, float fraction) {
    // Example: sx 1, cx 512 and fraction 0.25 give full 189 and rest ceil(141.75) = 142. X is then
    // floor(512 - 94.5 + 47) = 464, so the cover ends near the track's right edge.
    const float full = std::ceil(189.0f * design.frame.sx);
    const float rest = std::ceil((1.0f - fraction) * 189.0f * design.frame.sx);
    cover.SetWidth(static_cast<int32_t>(rest));
    cover.SetHeight(static_cast<int32_t>(std::ceil(27.0f * design.frame.sy)));
    cover.SetX(static_cast<int32_t>(std::floor(design.cx - full / 2.0f + (full - rest))));
    cover.SetY(static_cast<int32_t>(std::floor(647.0f * design.frame.sy)));
}

// Fraction is clamped to 0..1 and the panel spans the whole screen. Each child is laid out only if
// found, and the bar's cover only when withCover is true.
void LayOutPanel(Control* panel, float fraction, TipRule rule, bool withCover) {
    if (panel == nullptr || g_Application == nullptr) return;
    const Design design = CurrentDesign();
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    panel->SetWidth(g_Application->GetWidth());
    panel->SetHeight(g_Application->GetHeight());
    panel->SetX(0);
    panel->SetY(0);
    if (Control* label = panel->FindChild("LLabel")) LayOutLabel(*label, design, fraction);
    if (Control* tip = panel->FindChild("TipLabel")) LayOutTip(*tip, design, rule);
    if (Control* title = panel->FindChild("TitlePanel01")) LayOutTitle(*title, design);
    if (Control* bar = panel->FindChild("Loading01")) LayOutBar(*bar, design);
    if (!withCover) return;
    if (Control* cover = panel->FindChild("Loading02")) LayOutCover(*cover, design, fraction);
}

Control* FindPanel(const char* name) {
    return g_Application != nullptr ? g_Application->GetGuiManager().FindControl(name) : nullptr;
}

}  // namespace

// The start-up panel's black overlay fades from 1 to 0 as g_LogoTimer goes from 0 to 0.7; for
// example, 0.35 gives alpha 0.5.
int32_t ShowLoadingPanel(float fraction) {
    Control* panel = FindPanel("LoadingPanel01");
    LayOutPanel(panel, fraction, TipRule::Choose, true);
    Control* black = panel != nullptr ? panel->FindChild("BlackPanel01") : nullptr;
    if (black != nullptr) {
        black->SetWidth(g_Application->GetWidth());
        black->SetHeight(g_Application->GetHeight());
        black->SetX(0);
        black->SetY(0);
        black->SetAlpha(g_LogoTimer < 0.7f ? 1.0f - g_LogoTimer / 0.7f : 0.0f);
    }
    return kStatusOk;
}

int32_t ShowLoadingPanel2(float fraction) {
    LayOutPanel(FindPanel("LoadingPanel02"), fraction, TipRule::Choose, true);
    return kStatusOk;
}

// Shown as fully loaded, without the bar's cover, and with the tip chosen earlier rather than a
// new one.
int32_t ShowAfterLoadingPanel() {
    LayOutPanel(FindPanel("AfterLoadingPanel01"), 1.0f, TipRule::ShowChosen, false);
    return kStatusOk;
}
