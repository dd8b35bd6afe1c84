// The generated book's comics and chapter pages as the game reads them: every page of every
// sequence the comics screen plays is drawn at its size in the middle of the screen for its whole
// time, its picture in a colour no other page has; every book's chapter page is the chapter
// screen's background for its book, with its painted title, a card titled for each of the book's
// scenes (the first of the chapter table's titles), and the Comics and Menu buttons where the
// screen tests them, in both the 4:3 and the wide picture; the card light is centred on its card.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/fixture_book.h"
#include "fixtures/fixture_book_chapters.h"
#include "fixtures/fixture_book_comics.h"
#include "fixtures/fixture_book_story.h"
#include "flow/chapter_screen.h"
#include "flow/comic.h"
#include "flow/comics_screen.h"
#include "flow/game_flow.h"
#include "flow/startup_assets.h"
#include "image/texel.h"
#include "image/texture.h"
#include "image/texture_manager.h"
#include "leveldata/texture_ids.h"
#include "platform/recording_device.h"
#include "screen_probes.h"

namespace {

// The pictures a comic queues.
class PagePainter : public ComicPainter {
  public:
    // Holds the arguments of one QueueTexture call. The unnamed float that follows the height is
    // not kept.
    struct Quad {
        float x, y, width, height, alpha;
        int32_t texture;
        uint32_t colour;
        int32_t blend;
    };
    // Records each picture the comic queues instead of drawing it, so a test can count and inspect
    // what one Draw call produced. The device pointer and the unnamed float are ignored.
    void QueueTexture(gfx::Device*, int32_t blend, float x, float y, float width, float height, float, int32_t texture,
                      uint32_t colour, float alpha) override {
        quads.push_back({x, y, width, height, alpha, texture, colour, blend});
    }
    // The painter only appends here, so the caller clears the list before each Draw it wants to
    // look at on its own.
    std::vector<Quad> quads;
};

// Compares only the low three bytes of 0xRRGGBB values, channel by channel, and ignores the top
// byte. Example: 0x102030 against 0x132030 differs by 3 in red, so it passes with tolerance 6 and
// fails with tolerance 2.
bool Near(uint32_t got, uint32_t expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// Writes the generated book into the exe folder and gives the application a recording device. It
// also saves g_CurrentBook, because the tests overwrite it.
class FixtureBookPagesTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Stops the setup if the book data could not be written; every check below reads that
        // data.
        ASSERT_TRUE(bookgen::CopyDataFolder(folders.ExeFolder())) << "the book could not be written (DejaVu fonts installed?)";
        device = gfx::CreateRecordingDevice();
        app->SetDevice(device.get());
        // Restored in TearDown so later tests see the book they started with.
        savedBook = g_CurrentBook;
        RegisterStartupAssets();
    }
    void TearDown() override {
        g_CurrentBook = savedBook;
        // Undoes SetUp in reverse. Screens go first, then the startup slots and the loaded
        // textures. The application drops its device pointer before the device itself is
        // destroyed.
        screens.reset();
        ClearStartupAssetSlots();
        app->GetTextureManager().DeleteAll();
        app->SetDevice(nullptr);
        device.reset();
        ScreenTest::TearDown();
    }

    // The colour (0xRRGGBB) at (x, y) of a texture's picture, as the game loads it.
    uint32_t Colour(int32_t handle, float x, float y) {
        // A texture that is missing or fails to load yields the sentinel instead of a colour.
        Texture* texture = app->GetTextureManager().GetTexture(handle);
        if (texture == nullptr || texture->EnsureLoaded() != kStatusOk) return 0xDEADBEEF;
        // When the stored surface is scaled, a picture coordinate is mapped onto the surface and
        // then truncated. Example: a 1024-wide picture on a 512-wide surface reads x = 300 at
        // surface pixel 150.
        const auto px = static_cast<int32_t>(texture->IsScaledX() ? x * static_cast<float>(texture->GetSurfaceWidth()) /
                                                                        static_cast<float>(texture->GetWidth())
                                                                  : x);
        const auto py = static_cast<int32_t>(texture->IsScaledY() ? y * static_cast<float>(texture->GetSurfaceHeight()) /
                                                                        static_cast<float>(texture->GetHeight())
                                                                  : y);
        uint32_t raw = 0;
        // A texel that cannot be read from the CPU copy also yields the sentinel.
        if (!texture->ReadCpuTexel(px, py, &raw)) return 0xDEADBEEF;
        uint8_t a = 0, r = 0, g = 0, b = 0;
        // The raw texel is split according to the texture's bit depth and format. Alpha is dropped
        // and the rest is repacked as 0xRRGGBB.
        texel::Unpack(raw, texture->GetBitsPerPixel(), texture->GetFormat(), &a, &r, &g, &b);
        return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
    }
    // For an ordinary sequence, the sequence number becomes the current book; the ending sequence
    // uses book 6 instead. The ending comics are built only on request, after the screen has been
    // added.
    ComicsScreen* OpenComics(int32_t sequence) {
        g_CurrentBook = sequence < bookgen::kEndingSequence ? sequence : 6;
        auto made = std::make_unique<ComicsScreen>();
        ComicsScreen* comics = made.get();
        screens->AddScreen(std::move(made));
        if (sequence == bookgen::kEndingSequence) comics->BuildEndingComics();
        return comics;
    }

    // Owned here. The application holds only the raw pointer set in SetUp.
    std::unique_ptr<gfx::Device> device;
    int32_t savedBook = 0;
};

TEST_F(FixtureBookPagesTest, EveryComicPageIsDrawnWholeInTheMiddleInAColourOfItsOwn) {
    // The middle point below is half of a 1024 by 768 screen, so the width is checked first.
    ASSERT_EQ(app->GetWidth(), 1024);
    const Vector3 middle(512.0f, 384.0f, 0.0f);
    std::vector<uint32_t> colours;
    // The bound is inclusive, so the ending sequence is checked as well.
    for (int32_t sequence = 0; sequence <= bookgen::kEndingSequence; ++sequence) {
        SCOPED_TRACE(sequence);
        ComicsScreen* screen = OpenComics(sequence);
        const std::vector<bookgen::ComicPage> pages = bookgen::ComicPages(sequence);
        const auto& comics = screen->Comics();
        // One more comic than pages: the blank opening animation comes before the generated pages.
        ASSERT_EQ(comics.size(), pages.size() + 1);
        EXPECT_STREQ(comics[0]->GetName(), "data\\Komix\\start01.anm");
        EXPECT_EQ(comics[0]->GetDuration(), 0.0f) << "the opening blank ends at once";
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(pages[i].file);
            Comic& comic = *comics[i + 1];
            EXPECT_EQ(std::string(comic.GetName()), "data\\Komix\\" + pages[i].file);
            EXPECT_FLOAT_EQ(comic.GetDuration(), bookgen::kComicPageSeconds);
            PagePainter painter;
            comic.SetPainter(&painter);
            // At the start, halfway and the end of its time, a page must be exactly one quad. The
            // quad must be centred, at page size, fully opaque, with a white tint and blend 0.
            for (const float t : {0.0f, comic.GetDuration() / 2.0f, comic.GetDuration()}) {
                painter.quads.clear();
                comic.Draw(nullptr, t, 1.0f, middle);
                ASSERT_EQ(painter.quads.size(), 1u) << "at " << t;
                const PagePainter::Quad& quad = painter.quads[0];
                EXPECT_FLOAT_EQ(quad.x, middle.x);
                EXPECT_FLOAT_EQ(quad.y, middle.y);
                EXPECT_FLOAT_EQ(quad.width, bookgen::kComicPageWidth);
                EXPECT_FLOAT_EQ(quad.height, bookgen::kComicPageHeight);
                EXPECT_FLOAT_EQ(quad.alpha, 1.0f);
                // Only the RGB part of the tint is compared; the top byte may hold anything.
                EXPECT_EQ(quad.colour & 0xFFFFFFu, 0xFFFFFFu);
                EXPECT_EQ(quad.blend, 0);
            }
            // Uses the handle from the last Draw (t equal to the duration), after all three draws
            // agreed on the rest of the quad.
            const int32_t texture = painter.quads[0].texture;
            ASSERT_GE(texture, 0) << "the page's picture is found";
            EXPECT_EQ(texture, app->GetTextureManager().FindByName(pages[i].picture.c_str()));
            Texture& picture = *app->GetTextureManager().GetTexture(texture);
            ASSERT_EQ(picture.EnsureLoaded(), kStatusOk);
            // The probe point is given as fractions of the picture. For example, fractions (0.5,
            // 0.5) on an 800 by 600 picture would read pixel (400, 300).
            const uint32_t probe = Colour(texture, bookgen::kComicProbe[0] * static_cast<float>(picture.GetWidth()),
                                          bookgen::kComicProbe[1] * static_cast<float>(picture.GetHeight()));
            EXPECT_TRUE(Near(probe, pages[i].colour, 6)) << std::hex << probe << " " << pages[i].colour;
            // Each page colour must differ by more than 24 on some channel from every page checked
            // before it, across all sequences, not only within this one.
            for (const uint32_t other : colours) EXPECT_FALSE(Near(pages[i].colour, other, 24)) << "another page's colour";
            colours.push_back(pages[i].colour);
        }
        // The comics screen is removed before the next sequence adds its own.
        screens->RemoveScreen(screen);
    }
    // The pages of all sequences together, the ending included.
    EXPECT_EQ(colours.size(), 47u) << "every sequence's pages";
}

// Every book's page, read through the texture manager the way the chapter screen finds it: the
// ground, the leaf with its title, a card for each scene (titled), the ground where the table
// has no scene of the book, and the two buttons' plates.
TEST_F(FixtureBookPagesTest, EveryChapterPageShowsItsTitleCardsAndButtons) {
    for (int32_t book = 0; book < bookgen::kBookCount; ++book) {
        SCOPED_TRACE(book);
        g_CurrentBook = book;
        auto made = std::make_unique<ChapterScreen>();
        ChapterScreen* chapter = made.get();
        screens->AddScreen(std::move(made));
        const std::vector<std::string> scenes = bookgen::BookSceneNames(book);
        // A book may have fewer scenes than the screen has card slots; the slots left over are
        // checked below as bare ground.
        ASSERT_LE(scenes.size(), chapter->sceneTitles.size());
        // The book's scene names must appear in order as the first entries of the screen's title
        // table.
        for (size_t i = 0; i < scenes.size(); ++i) EXPECT_EQ(scenes[i], chapter->sceneTitles[i]) << "card " << i;
        TextureManager& textures = app->GetTextureManager();
        // The screen's own background is the 4:3 picture. The wide picture is only looked up by
        // name, inside the loop below.
        EXPECT_EQ(chapter->backgroundTexture, textures.FindByName(bookgen::ChapterPagePicture(book, false)));
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(wide ? "wide" : "4:3");
            const int32_t page = textures.FindByName(bookgen::ChapterPagePicture(book, wide));
            ASSERT_GE(page, 0);
            // Layout units to the picture's pixels.
            const float scale = wide ? 0.9375f : 1.0f;
            // In the wide picture, layout point (u, v) lands at (u * 0.9375 + 160, v * 0.9375).
            // For example, (4, 4) becomes (163.75, 3.75), which Colour truncates to pixel (163,
            // 3).
            const float left = wide ? 160.0f : 0.0f;
            const auto at = [&](float u, float v) { return Colour(page, u * scale + left, v * scale); };
            // Counts the samples in [u0, u1) by [v0, v1), one layout unit apart, that lie within
            // 40 per channel of the ink colour. The 400 by 30 title band gives 12000 samples, and
            // more than 100 must be ink.
            const auto inkIn = [&](float u0, float v0, float u1, float v1) {
                int32_t ink = 0;
                for (float v = v0; v < v1; v += 1.0f) {
                    for (float u = u0; u < u1; u += 1.0f) ink += Near(at(u, v), 0x302010u, 40) ? 1 : 0;
                }
                return ink;
            };
            // Point (4, 4) is bare ground in the book's own colour; point (90, 400) lies on the
            // leaf.
            EXPECT_TRUE(Near(at(4.0f, 4.0f), bookgen::kBookPageColours[book], 8)) << std::hex << at(4.0f, 4.0f);
            EXPECT_TRUE(Near(at(90.0f, 400.0f), bookgen::kLeafColour, 8)) << std::hex << at(90.0f, 400.0f);
            EXPECT_GT(inkIn(80.0f, 185.0f, 480.0f, 215.0f), 100) << "the book's title";
            for (size_t card = 0; card < chapter->sceneTitles.size(); ++card) {
                float cardLeft = 0.0f, cardTop = 0.0f, cardRight = 0.0f, cardBottom = 0.0f;
                ChapterScreen::CardBox(static_cast<int32_t>(card), &cardLeft, &cardTop, &cardRight, &cardBottom);
                // Samples 20 units right of and 90 units below the card's top-left corner. That is
                // card colour when the book has a scene there, and ground when it has none.
                const uint32_t inside = at(cardLeft + 20.0f, cardTop + 90.0f);
                if (card < scenes.size()) {
                    EXPECT_TRUE(Near(inside, bookgen::kCardColour, 8)) << "card " << card << " " << std::hex << inside;
                    // The title band runs from 14 to 42 units below the card's top, inset 20 units
                    // on each side.
                    EXPECT_GT(inkIn(cardLeft + 20.0f, cardTop + 14.0f, cardRight - 20.0f, cardTop + 42.0f), 60)
                        << "card " << card << "'s title";
                } else {
                    EXPECT_TRUE(Near(inside, bookgen::kBookPageColours[book], 8)) << "no card " << card;
                }
            }
            // Each button is probed a little inside its stored top-left point, where its plate
            // must carry the button colour within 12 per channel.
            EXPECT_TRUE(Near(at(bookgen::kChapterReplay.first + 15.0f, bookgen::kChapterReplay.second + 28.0f),
                             bookgen::kMenuButtonColour, 12))
                << "the Comics button";
            EXPECT_TRUE(Near(at(bookgen::kChapterBack.first + 15.0f, bookgen::kChapterBack.second + 32.0f),
                             bookgen::kMenuButtonColour, 12))
                << "the Menu button";
        }
        // Removed before the next book's chapter screen is added.
        screens->RemoveScreen(chapter);
    }
}

// The light is drawn from (428, 32 + 118 i) card units at its own size: its middle is the
// card's, and it covers the card, brightest over it.
TEST_F(FixtureBookPagesTest, TheCardLightIsCentredOnItsCard) {
    // A negative id means the light texture was never registered, and nothing below could be read.
    ASSERT_GE(g_TextureIds.TexLight01, 0);
    Texture& light = *app->GetTextureManager().GetTexture(g_TextureIds.TexLight01);
    ASSERT_EQ(light.EnsureLoaded(), kStatusOk);
    const auto width = static_cast<float>(light.GetWidth());
    const auto height = static_cast<float>(light.GetHeight());
    for (int32_t card = 0; card < 4; ++card) {
        float cardLeft = 0.0f, cardTop = 0.0f, cardRight = 0.0f, cardBottom = 0.0f;
        ChapterScreen::CardBox(card, &cardLeft, &cardTop, &cardRight, &cardBottom);
        // The card in card units.
        cardLeft /= 1.28f, cardTop /= 1.28f, cardRight /= 1.28f, cardBottom /= 1.28f;
        // Card i's light starts 118 units below the one before it. For example, card 2's light
        // starts at 32 + 236 = 268.
        const float top = 32.0f + 118.0f * static_cast<float>(card);
        // Because the light is drawn at its own size from x = 428, its middle is 428 + width / 2.
        // That middle must fall within one unit of the card's middle, and the same holds
        // vertically.
        EXPECT_NEAR(428.0f + width / 2.0f, (cardLeft + cardRight) / 2.0f, 1.0f) << card;
        EXPECT_NEAR(top + height / 2.0f, (cardTop + cardBottom) / 2.0f, 1.0f) << card;
        // The light must also span the card from side to side.
        EXPECT_LE(428.0f, cardLeft);
        EXPECT_GE(428.0f + width, cardRight);
    }
    // Sum of the red, green and blue bytes, from 0 to 765.
    const auto brightness = [&](float x, float y) {
        const uint32_t c = Colour(g_TextureIds.TexLight01, x, y);
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
    };
    // The light must be bright at its centre but nearly black along its top and bottom rows.
    EXPECT_GT(brightness(width / 2.0f, height / 2.0f), 60u) << "lit over the card";
    EXPECT_LT(brightness(width / 2.0f, 1.0f), 10u) << "dark at its top";
    EXPECT_LT(brightness(width / 2.0f, height - 2.0f), 10u) << "and at its bottom";
}

}  // namespace
