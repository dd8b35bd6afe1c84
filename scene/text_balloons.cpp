// Text balloons: one balloon's fitting, timing and drawing, and the world's queue of them.

#include "scene/text_balloons.h"

#include <algorithm>
#include <cstring>

#include "core/application.h"
#include "core/status.h"
#include "image/animation.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "leveldata/world_services.h"
#include "render/sprite_renderer.h"
#include "scene/draw_support.h"
#include "scene/game_world.h"
#include "scene/level.h"
#include "scene/world_draw_services.h"
#include "scene/world_images.h"

namespace {

// Text id of the caption every balloon gets from the application.
constexpr int32_t kCaptionText = 78;

// The layout of the two kinds of balloon.
struct BalloonLayout {
    BalloonBox text;
    BalloonBox caption;
    float portraitX;
    float portraitY;
    float bubbleX;
    float bubbleY;
    int32_t npc;
};
// The two layouts differ only horizontally: the NPC text box sits left with the portrait at x 499,
// and the hero's sits right with the portrait at x 45. npc becomes NpcFlag, which picks the sound
// pair and the bubble's last draw argument.
constexpr BalloonLayout kNpcLayout{{107, 202, 396, 134}, {178, 359, 254, 20}, 499, 147, 84, 169, 1};
constexpr BalloonLayout kHeroLayout{{295, 202, 396, 134}, {366, 359, 254, 20}, 45, 147, 240, 169, 0};

void PlayBalloonSound(const TextLine& line, WellKnownSound hero, WellKnownSound npc) {
    // Every balloon sound plays at 400, 300, the centre of the 800 x 600 layout frame.
    PlayWorldSound(line.NpcFlag != 0 ? npc : hero, 400.0f, 300.0f, 0.0f);
}

}  // namespace

int32_t TextLine::SetText(const char* text) {
    // Null keeps the previous text, lines and time untouched.
    if (text == nullptr) return kStatusOk;
    Text = text;
    // Old lines are cleared first so a refit never keeps lines of the previous text.
    Lines.clear();
    FitWorldText(text, &Lines, &TextScale, TextFont, TextBox.width, TextBox.height, 1.0f);
    // A 50-byte text stays 2 + 4 = 6 seconds; a 20-byte text gives 3.6, raised to the 4-second
    // floor.
    RemainingTime = std::max(4.0f, 2.0f + 0.08f * static_cast<float>(Text.size()));
    return kStatusOk;
}

int32_t TextLine::SetCaption(const char* text) {
    // Cleared before the null check, so null or empty removes an earlier caption; CaptionScale is
    // then left as it was.
    Caption.clear();
    if (text == nullptr || text[0] == '\0') return kStatusOk;
    Caption = text;
    CaptionScale = 1.0f;
    if (g_Application == nullptr) return kStatusOk;
    FontManager& fonts = g_Application->GetFontManager();
    const float width = static_cast<float>(fonts.GetTextWidth(CaptionFont, text)) * CaptionScale;
    // Width is fitted first, then height is measured at the shrunk scale, so the result satisfies
    // both: width 508 in a 254 box gives 0.5, then a height of 30 becomes 15 and fits a 20 box,
    // leaving 0.5.
    if (width > CaptionBox.width) CaptionScale = CaptionBox.width / width * CaptionScale;
    const float height = static_cast<float>(fonts.GetTextHeight(CaptionFont, text)) * CaptionScale;
    if (height > CaptionBox.height) CaptionScale = CaptionBox.height / height * CaptionScale;
    return kStatusOk;
}

int32_t TextLine::Open() {
    // Only a waiting balloon opens; calls in later states do nothing.
    if (State == kWaiting) {
        State = kOpening;
        Opened = 1;
    }
    return kStatusOk;
}

int32_t TextLine::Close() {
    // Only a fully shown balloon can be closed early; during opening the call is ignored.
    if (State == kShown) State = kClosing;
    return kStatusOk;
}

int32_t TextLine::Update(float dt) {
    switch (State) {
        case kWaiting:
            Progress = 0.0f;
            break;
        case kOpening: {
            const float before = Progress;
            // Opening takes one second. Each sound fires once, on the frame Progress crosses 0 or
            // 0.5, whatever the dt.
            Progress += dt;
            if (before <= 0.0f && Progress > 0.0f) PlayBalloonSound(*this, kSoundBubbleHero1, kSoundBubbleNpc1);
            if (before <= 0.5f && Progress > 0.5f) PlayBalloonSound(*this, kSoundBubbleHero2, kSoundBubbleNpc2);
            if (Progress >= 1.0f) {
                Progress = 1.0f;
                State = kShown;
            }
            break;
        }
        case kShown:
            Progress = 1.0f;
            // The countdown set by SetText closes the balloon on its own when it runs out.
            RemainingTime -= dt;
            if (RemainingTime <= 0.0f) {
                RemainingTime = 0.0f;
                State = kClosing;
            }
            break;
        case kClosing: {
            const float before = Progress;
            // Closing runs twice as fast, half a second from 1 to 0; its sound fires on the first
            // frame Progress leaves 1.
            Progress -= 2.0f * dt;
            if (before >= 1.0f && Progress < 1.0f) PlayBalloonSound(*this, kSoundBubbleHero3, kSoundBubbleNpc3);
            if (Progress <= 0.0f) {
                Progress = 0.0f;
                // The state stays kClosing; Finished alone marks the end.
                Finished = 1;
            }
            break;
        }
        default:
            break;
    }
    return kStatusOk;
}

int32_t TextLine::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    const float p = Progress;
    // The negated test also skips drawing when the product is NaN.
    if (!(alpha * p > 0.0f) || g_Application == nullptr) return kStatusOk;
    SpriteRenderer* sprites = WorldSprites();
    if (sprites == nullptr) return kStatusOk;
    const float width = static_cast<float>(ScreenWidth());
    const float height = static_cast<float>(ScreenHeight());
    // Layout coordinates are shifted to centre the 800 x 600 frame: a 1024 x 768 screen gives ox
    // 112 and oy 84. The dimming black image still covers the whole screen.
    const auto ox = static_cast<float>((ScreenWidth() - 800) / 2);
    const auto oy = static_cast<float>((ScreenHeight() - 600) / 2);
    if (Texture* black = WorldTexture(g_BlackTexture))
        sprites->QueueImage(device, 0, 0.0f, 0.0f, width, height, black, 255, 255, 255, alpha * p * 0.6f, 0);

    const float px = PortraitX + ox;
    const float py = PortraitY + oy;
    // The appear animation is drawn at twice its frame size at time t; the portrait is drawn at
    // its own size at animation time 1.
    const auto appear = [&](float t, float a) {
        const SpriteSheetAnimation* animation = WorldAnimation(AppearAnimation);
        if (animation == nullptr) return;
        sprites->QueueAnimImage(device, 0, px, py, 2.0f * static_cast<float>(animation->GetFrameWidth()),
                                2.0f * static_cast<float>(animation->GetFrameHeight()), AppearAnimation, t, 255, 255,
                                255, a, 0);
    };
    const auto portrait = [&](float a) {
        const SpriteSheetAnimation* animation = WorldAnimation(Portrait);
        if (animation == nullptr) return;
        sprites->QueueAnimImage(device, 0, px, py, static_cast<float>(animation->GetFrameWidth()),
                                static_cast<float>(animation->GetFrameHeight()), Portrait, 1.0f, 255, 255, 255, a, 0);
    };
    // Progress below 0.5 plays the appear animation, 0.5 to 0.8 fades the portrait in over it, and
    // 0.8 to 1 fades the animation out. At p 0.65 the animation is full and the portrait is at
    // half alpha.
    if (p < 0.5f) {
        appear(p / 0.5f, alpha);
    } else if (p < 0.8f) {
        appear(1.0f, alpha);
        portrait(alpha * (p - 0.5f) / 0.3f);
    } else if (p < 1.0f) {
        appear(1.0f, alpha * (1.0f - (p - 0.8f) / 0.2f));
        portrait(alpha);
    } else {
        portrait(alpha);
    }

    // t ramps the bubble from 0 at p 0.5 to 1 at p 1. The text uses t squared so it trails: at p
    // 0.75 the bubble is at 0.5 and the text at 0.25.
    const float t = p >= 0.5f ? (p - 0.5f) / 0.5f : 0.0f;
    if (p >= 0.5f) {
        if (Texture* bubble = WorldTexture(g_TextBubbleTexture)) {
            sprites->QueueImage(device, 0, BubbleX + ox, BubbleY + oy, static_cast<float>(bubble->GetWidth()),
                                static_cast<float>(bubble->GetHeight()), bubble, 255, 255, 255, t * alpha,
                                NpcFlag == 1 ? 1 : 0);
        }
    }
    FontManager& fonts = g_Application->GetFontManager();
    // The block of lines is centred on the box: 3 lines of 20 px in a box at y 202, height 134,
    // start at 269 − 30 = 239.
    const float lineHeight = static_cast<float>(fonts.GetTextHeight(TextFont, "W")) * TextScale;
    const float textAlpha = t * t * alpha;
    const float centreX = TextBox.x + ox + TextBox.width / 2.0f;
    float y = TextBox.y + oy + TextBox.height / 2.0f - static_cast<float>(Lines.size()) * lineHeight / 2.0f;
    for (const std::string& line : Lines) {
        fonts.DrawText(TextFont, 0, centreX, y, line.c_str(), static_cast<uint32_t>(TextColour), textAlpha, 1, 0,
                       TextScale);
        y += lineHeight;
    }
    if (!Caption.empty()) {
        // The caption centre is rounded to whole pixels, unlike the text lines.
        fonts.DrawText(CaptionFont, 0, RoundToNearest(CaptionBox.x + ox + CaptionBox.width / 2.0f),
                       RoundToNearest(CaptionBox.y + oy + CaptionBox.height / 2.0f), Caption.c_str(),
                       static_cast<uint32_t>(CaptionColour), textAlpha, 1, 1, CaptionScale);
    }
    return kStatusOk;
}

// Progress, state and remaining time are copied too, so a clone taken mid-animation continues from
// the same point.
std::unique_ptr<TextLine> TextLine::Clone() const {
    auto copy = std::make_unique<TextLine>();
    copy->Text = Text;
    copy->Lines = Lines;
    copy->TextBox = TextBox;
    copy->TextFont = TextFont;
    copy->TextScale = TextScale;
    copy->TextColour = TextColour;
    copy->Caption = Caption;
    copy->CaptionBox = CaptionBox;
    copy->CaptionFont = CaptionFont;
    copy->CaptionScale = CaptionScale;
    copy->CaptionColour = CaptionColour;
    copy->BubbleX = BubbleX;
    copy->BubbleY = BubbleY;
    copy->NpcFlag = NpcFlag;
    copy->Portrait = Portrait;
    copy->AppearAnimation = AppearAnimation;
    copy->PortraitX = PortraitX;
    copy->PortraitY = PortraitY;
    copy->Opened = Opened;
    copy->State = State;
    copy->Progress = Progress;
    copy->RemainingTime = RemainingTime;
    copy->Finished = Finished;
    return copy;
}

// ---- The world's queue --------------------------------------------------------------------------

namespace {

std::unique_ptr<TextLine> MakeBalloon(const BalloonLayout& layout, int32_t portrait, const char* text) {
    auto line = std::make_unique<TextLine>();
    // Boxes are set before SetText and SetCaption, which fit against them.
    line->TextBox = layout.text;
    line->TextFont = 1;
    line->TextColour = 0xFFFFFF;
    // Null text becomes an empty balloon that still stays the 4-second minimum.
    line->SetText(text != nullptr ? text : "");
    line->CaptionBox = layout.caption;
    line->CaptionFont = 1;
    line->CaptionColour = 0;
    line->SetCaption(g_Application != nullptr ? g_Application->GetText(kCaptionText) : nullptr);
    line->Portrait = portrait;
    line->AppearAnimation = g_AvatarAppearAnimation;
    line->PortraitX = layout.portraitX;
    line->PortraitY = layout.portraitY;
    line->NpcFlag = layout.npc;
    line->BubbleX = layout.bubbleX;
    line->BubbleY = layout.bubbleY;
    return line;
}

// Texts compare by content; null or empty text never counts as queued, so empty balloons can pile
// up.
bool IsQueued(const std::vector<std::unique_ptr<TextLine>>& queue, const char* text) {
    if (text == nullptr || text[0] == '\0') return false;
    return std::any_of(queue.begin(), queue.end(),
                       [text](const auto& line) { return line != nullptr && line->Text == text; });
}

}  // namespace

int32_t GameWorld::AddHeroBalloon(const char* text) {
    // A duplicate is refused even when the queued balloon belongs to another speaker.
    if (IsQueued(textBalloons, text)) return kStatusFail;
    textBalloons.push_back(MakeBalloon(kHeroLayout, g_HeroAvatarAnimation, text));
    return kStatusOk;
}

int32_t GameWorld::AddHintBalloon(const char* text) {
    if (IsQueued(textBalloons, text)) return kStatusFail;
    // A hint balloon is a hero balloon with HintFlag set.
    textBalloons.push_back(MakeBalloon(kHeroLayout, g_HeroAvatarAnimation, text));
    textBalloons.back()->HintFlag = 1;
    return kStatusOk;
}

int32_t GameWorld::AddNpcBalloon(int32_t portrait, const char* text) {
    if (IsQueued(textBalloons, text)) return kStatusFail;
    textBalloons.push_back(MakeBalloon(kNpcLayout, portrait, text));
    return kStatusOk;
}

int32_t GameWorld::ShowHeroText(const char* text) {
    // The Add result is dropped, so a duplicate is silently skipped with kStatusOk.
    if (text != nullptr) AddHeroBalloon(text);
    return kStatusOk;
}

int32_t GameWorld::ShowNpcText(int32_t portrait, const char* text) {
    if (text != nullptr) AddNpcBalloon(portrait, text);
    return kStatusOk;
}

int32_t GameWorld::ShowHintText(const char* text) {
    if (text != nullptr) AddHintBalloon(text);
    return kStatusOk;
}

int32_t GameWorld::SetHeroText(const char* text) {
    if (text == nullptr) return kStatusOk;
    AddHeroBalloon(text);
    // The text is logged even when its balloon was refused as a duplicate; hero lines log portrait
    // −1.
    if (Level* level = GetCurrentLevel()) level->AddTextToLog(-1, text);
    return kStatusOk;
}

int32_t GameWorld::SetNpcText(int32_t portrait, const char* text) {
    if (text == nullptr) return kStatusOk;
    AddNpcBalloon(portrait, text);
    if (Level* level = GetCurrentLevel()) level->AddTextToLog(portrait, text);
    return kStatusOk;
}
