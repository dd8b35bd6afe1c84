// Comics: the ".anm" reader and writer, damaged files, track evaluation and easing, the draw list
// of a parent and child, sound cues, voice stretching, editing and the registry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/file_reader.h"
#include "core/status.h"
#include "fixtures/anm_writer.h"
#include "fixtures/app_fixture.h"
#include "flow/comic.h"

namespace {

using anmfix::Object;

// Records what a comic draws and plays.
class RecordingPainter : public ComicPainter {
  public:
    // One record per painter call; for text entries the width slot holds the text scale and the
    // height and angle slots are zero.
    struct Item {
        std::string kind;
        float x, y, width, height, angle, alpha;
        uint32_t colour;
        int32_t blend;
    };
    // The frame fraction goes into its own list, so fractions[i] belongs to the i-th animation
    // item, not to the i-th entry of items.
    void QueueAnimation(gfx::Device*, int32_t blend, float x, float y, float w, float h, float angle, int32_t,
                        float fraction, uint32_t colour, float alpha) override {
        items.push_back({"anim", x, y, w, h, angle, alpha, colour, blend});
        fractions.push_back(fraction);
    }
    void QueueTexture(gfx::Device*, int32_t blend, float x, float y, float w, float h, float angle, int32_t,
                      uint32_t colour, float alpha) override {
        items.push_back({"texture", x, y, w, h, angle, alpha, colour, blend});
    }
    void DrawText(int32_t, int32_t blend, float x, float y, const char* text, uint32_t colour, float alpha, float scale,
                  float) override {
        items.push_back({std::string("text ") + text, x, y, scale, 0, 0, alpha, colour, blend});
    }
    // Fixed metrics: 10 units per character and 20 units per line, so any layout that depends on
    // text size gives predictable numbers.
    float TextWidth(int32_t, const char* text) override { return 10.0f * static_cast<float>(std::string(text).size()); }
    float TextHeight(int32_t, const char*) override { return 20.0f; }
    void PlaySound(int32_t soundId, const Vector3&) override { sounds.push_back(soundId); }
    // The sound id is the length of the name, so "voice_a" gives 7, and only the name "missing" is
    // reported as not found (-1).
    int32_t FindSound(const char* name) override {
        const std::string text(name);
        if (text == "missing") return -1;
        return static_cast<int32_t>(text.size());
    }
    // Lengths are looked up by id modulo 4, so "voice_a" (id 7) reads slot 3; a negative id gives
    // length 0. The tests fill the slots with the same formula.
    float SoundLength(int32_t soundId) override { return soundId >= 0 ? lengths[soundId % 4] : 0.0f; }

    std::vector<Item> items;
    std::vector<float> fractions;
    std::vector<int32_t> sounds;
    // All four slots start at 0, so a voice that a test does not set explicitly has length 0.
    float lengths[4] = {0, 0, 0, 0};
};

// Builds a scalar key with the given ease mode (0 by default) and, optionally, a sound name; an
// empty name means the key carries no sound.
anmfix::ScalarKey Scalar(float time, float value, int32_t mode = 0, std::string sound = "") {
    anmfix::ScalarKey key;
    key.time = time;
    key.value = value;
    key.ease.mode = mode;
    key.sound = std::move(sound);
    return key;
}

// Builds a vector key at the given time; z defaults to 0 so 2D positions and sizes stay short.
anmfix::VectorKey Vec(float time, float x, float y, float z = 0.0f) {
    anmfix::VectorKey key;
    key.time = time;
    key.value[0] = x;
    key.value[1] = y;
    key.value[2] = z;
    return key;
}

// Loads from an in-memory buffer instead of a game file and returns LoadFrom's status unchanged.
int32_t LoadBytes(Comic& comic, const std::vector<uint8_t>& bytes) {
    FileReader reader(bytes.data(), bytes.size());
    return comic.LoadFrom(reader);
}

// Writes every top-level object back behind the count, as Save does.
std::vector<uint8_t> SaveBytes(const Comic& comic) {
    char* buffer = nullptr;
    size_t length = 0;
    // open_memstream lets the objects write into a growing heap buffer. buffer and length are only
    // guaranteed to be current after a flush or close.
    FILE* sink = open_memstream(&buffer, &length);
    // The count is written as four raw bytes in host byte order. Each object's Write takes the
    // address of the stream pointer.
    const auto count = static_cast<uint32_t>(comic.GetObjectCount());
    std::fwrite(&count, 4, 1, sink);
    for (int32_t i = 0; i < comic.GetObjectCount(); ++i) EXPECT_EQ(comic.GetObject(i)->Write(&sink), kStatusOk);
    // The stream is closed before buffer is read, so the buffer holds every written byte; the copy
    // is taken before the buffer is freed.
    std::fclose(sink);
    std::vector<uint8_t> bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

// A rich object whose names are already in the reader's normal form and whose tracks are sorted.
Object RichObject() {
    // Every field differs from its default, so the round trip covers every part of the record.
    // Names are already in the form the reader produces, so nothing changes on load.
    Object o;
    o.normalBlend = 0;
    o.pickable = 1;
    o.tag = 7;
    o.name = "Hero";
    // Already upper case with a .PNG extension under DATA\KOMIX, the form the normal-form cases
    // below expect for a titles path.
    o.picture = "DATA\\KOMIX\\HERO01.PNG";
    o.textureKind = 0;
    o.animated = 1;
    o.frameCount = 12;
    o.frameFiles = 1;
    o.textId = 155;
    o.textNormalBlend = 0;
    o.textBoxWidth = 320.5f;
    o.textBoxHeight = 40.25f;
    // A bare file name with no folder: the reader strips folders from font names, so a path would
    // not survive byte for byte.
    o.font = "font01.dat";
    o.horizontalAlign = 2;
    o.verticalAlign = 0;
    // The first key gives z = 3. The second key eases x with mode 2 and a start tangent y of 0.25,
    // so the ease control points are written and read back too.
    o.position = {Vec(0.0f, -10.0f, 5.0f, 3.0f), Vec(1.5f, 20.0f, -7.5f)};
    o.position[1].easeX.mode = 2;
    o.position[1].easeX.p1[1] = 0.25f;
    o.size = {Vec(0.0f, 100.0f, 50.0f)};
    // The second scale key and the colour key carry sound names, so sound strings are covered on
    // two kinds of key.
    o.scale = {Scalar(0.0f, 1.0f), Scalar(2.0f, 2.0f, 1, "voice_hero")};
    o.alpha = {Scalar(0.0f, 0.0f), Scalar(0.5f, 1.0f)};
    o.rotation = {Scalar(0.25f, 0.5f)};
    o.frame = {Scalar(0.0f, 0.0f), Scalar(3.0f, 2.0f)};
    anmfix::ColourKey colour;
    colour.time = 1.0f;
    colour.colour = 0x00336699;
    colour.easeG.mode = 1;
    colour.sound = "chime";
    o.colour = {colour};
    // One child, so the tree holds two objects in all and the child's record follows its parent's
    // in the bytes.
    Object child;
    child.name = "Hat";
    child.picture = "hat.png";
    child.alpha = {Scalar(0.0f, 1.0f)};
    o.children.push_back(child);
    return o;
}

// Tests that touch game or user folders need the application created after the base setup, which
// is why MakeApp is called in SetUp.
class ComicTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        MakeApp();
    }
};

// GetObjectCount counts only top-level objects (2), while CountObjects also counts the rich
// object's child (3).
TEST(ComicFileTest, NormalFormFixtureRoundTripsByteForByte) {
    anmfix::File file;
    file.objects = {RichObject(), Object{}};
    const std::vector<uint8_t> bytes = anmfix::Bytes(file);
    Comic comic(nullptr);
    ASSERT_EQ(LoadBytes(comic, bytes), kStatusOk);
    ASSERT_EQ(comic.GetObjectCount(), 2);
    EXPECT_EQ(comic.CountObjects(), 3u);
    EXPECT_EQ(SaveBytes(comic), bytes);
}

// The alpha keys are stored out of order; the reader keeps them as given rather than sorting them.
// It also links each child back to its parent and leaves top-level parents null.
TEST(ComicFileTest, ReaderKeepsTheFileOrderOfTracksAndLinksChildren) {
    Object o;
    o.alpha = {Scalar(2.0f, 0.5f), Scalar(1.0f, 1.0f)};
    o.children.push_back(Object{});
    anmfix::File file;
    file.objects = {o};
    Comic comic(nullptr);
    ASSERT_EQ(LoadBytes(comic, anmfix::Bytes(file)), kStatusOk);
    ComicObject* top = comic.GetObject(0);
    EXPECT_EQ(top->alphaKeys[0]->time, 2.0f);
    EXPECT_EQ(top->alphaKeys[1]->time, 1.0f);
    EXPECT_EQ(top->GetChild(0)->parent, top);
    EXPECT_EQ(top->parent, nullptr);
}

// The expected forms: a path containing data\Komix is cut from DATA and upper-cased, and a titles
// folder also turns the extension into .PNG. Any other path is cut to its file name, and a name
// starting with Titles is upper-cased with .PNG. A font loses its folder.
TEST(ComicFileTest, PictureAndFontNamesTakeTheReadersNormalForm) {
    struct Case {
        const char* picture;
        const char* stored;
    };
    const Case cases[] = {
        {"C:\\Game\\data\\Komix\\titles\\t01.jpg", "DATA\\KOMIX\\TITLES\\T01.PNG"},
        {"C:\\Game\\data\\Komix\\pic\\t01.jpg", "DATA\\KOMIX\\PIC\\T01.JPG"},
        {"C:\\work\\pics\\Face01.jpg", "Face01.jpg"},
        {"C:\\work\\pics\\Titles_01.jpg", "TITLES_01.PNG"},
        {"Plain.png", "Plain.png"},
    };
    for (const Case& c : cases) {
        Object o;
        o.picture = c.picture;
        o.font = "C:\\fonts\\Olietta.dat";
        anmfix::File file;
        file.objects = {o};
        Comic comic(nullptr);
        ASSERT_EQ(LoadBytes(comic, anmfix::Bytes(file)), kStatusOk);
        EXPECT_EQ(comic.GetObject(0)->picture, c.stored) << c.picture;
        EXPECT_EQ(comic.GetObject(0)->font, "Olietta.dat");
    }
}

// A damaged file makes LoadFrom fail, but any top-level objects completed before the damage stay
// in the comic.
TEST(ComicFileTest, DamagedFilesEndTheDataAndKeepWhatWasRead) {
    anmfix::File two;
    two.objects = {RichObject(), RichObject()};
    const std::vector<uint8_t> whole = anmfix::Bytes(two);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t topObjects;
    };
    std::vector<Case> cases;
    // Cutting 30 bytes lands inside the second object's data, and both top-level objects are still
    // expected.
    cases.push_back({"cut in the second object", std::vector<uint8_t>(whole.begin(), whole.end() - 30), 2});
    // Only 150 bytes remain, too few for the first object, so no top-level object is kept.
    cases.push_back({"count that does not fit what remains", std::vector<uint8_t>(whole.begin(), whole.begin() + 150), 0});
    anmfix::File huge;
    huge.objects = {RichObject()};
    huge.countOverride = 0xFFFFFFFFu;
    cases.push_back({"count past the data", anmfix::Bytes(huge), 0});
    Object lying = RichObject();
    lying.childCountOverride = 100000u;
    anmfix::File liar;
    liar.objects = {lying};
    cases.push_back({"child count past the data", anmfix::Bytes(liar), 1});
    Object badKeys;
    badKeys.alpha = {Scalar(0, 1)};
    // The second field of the File is left empty, so the real object count is written.
    std::vector<uint8_t> keyBytes = anmfix::Bytes(anmfix::File{{badKeys}, std::nullopt});
    // The alpha count sits 16 bytes before the end (rotation, frame and colour counts follow it
    // after its one 40-byte key).
    const size_t alphaCount = keyBytes.size() - 12 - 40 - 4;
    // Overwriting the count's first two bytes makes it far larger than the data that follows,
    // whatever the byte order.
    keyBytes[alphaCount] = 0xFF;
    keyBytes[alphaCount + 1] = 0xFF;
    cases.push_back({"key count past the data", keyBytes, 1});
    // A 70-deep chain fails, yet the top object is kept. The 64-deep chain checked below loads
    // with Ok and keeps all 64 objects.
    Object deep = anmfix::Chain(70);
    cases.push_back({"children nested 70 deep", anmfix::Bytes(anmfix::File{{deep}, std::nullopt}), 1});

    for (const Case& c : cases) {
        Comic comic(nullptr);
        EXPECT_EQ(LoadBytes(comic, c.bytes), kStatusFail) << c.what;
        EXPECT_EQ(comic.GetObjectCount(), c.topObjects) << c.what;
        // Every object kept is usable.
        for (int32_t n = 0; ComicObject* object = comic.GetNthObject(n); ++n) {
            object->Evaluate(0.75f);
            EXPECT_GE(object->GetDuration(), 0.0f);
        }
        // Even for the damaged inputs, the number of objects kept stays within 128.
        EXPECT_LE(comic.CountObjects(), 64u * 2) << c.what;
    }

    Comic sixtyFour(nullptr);
    EXPECT_EQ(LoadBytes(sixtyFour, anmfix::Bytes(anmfix::File{{anmfix::Chain(64)}, std::nullopt})), kStatusOk);
    EXPECT_EQ(sixtyFour.CountObjects(), 64u);
}

// An absent file counts as an empty comic: Load reports Ok with no objects and a duration of 0.
TEST_F(ComicTest, MissingFileIsAnEmptyComicLoadedWithResultZero) {
    Comic comic("data\\Komix\\nothing_here.anm");
    EXPECT_EQ(comic.Load(), kStatusOk);
    EXPECT_EQ(comic.GetObjectCount(), 0);
    EXPECT_EQ(comic.GetDuration(), 0.0f);
}

TEST_F(ComicTest, LoadAndSaveGoThroughTheGameFiles) {
    anmfix::File file;
    file.objects = {RichObject()};
    const std::vector<uint8_t> bytes = anmfix::Bytes(file);
    // The file is placed under the executable's folder with forward slashes and different letter
    // case from the name the comic uses, and Load still finds it.
    folders.WriteExe("DATA/Komix/01.anm", std::string(bytes.begin(), bytes.end()));
    std::filesystem::create_directories(folders.UserDataFolder() / "Komix");
    Comic comic("data\\Komix\\01.anm");
    ASSERT_EQ(comic.Load(), kStatusOk);
    EXPECT_EQ(comic.CountObjects(), 2u);
    // Saving writes into the per-user data folder.
    ASSERT_EQ(comic.Save(), kStatusOk);
    const std::string saved = ReadFileBytes(folders.UserDataFolder() / "Komix" / "01.anm");
    EXPECT_EQ(saved, std::string(bytes.begin(), bytes.end()));

    Comic nameless(nullptr);
    // A comic made with a null name has nowhere to save and fails.
    EXPECT_EQ(nameless.Save(), kStatusFail);
    Comic unwritable("data\\no_such_folder\\deeper\\x.anm");
    // The user data folder is removed and a plain file named "data" is put in its place, so the
    // folders the save path needs cannot be created.
    std::filesystem::remove_all(folders.UserDataFolder());
    std::filesystem::create_directories(folders.UserFolder());
    {
        FILE* blocker = std::fopen((folders.UserFolder() / "data").c_str(), "wb");
        ASSERT_NE(blocker, nullptr);
        std::fclose(blocker);
    }
    EXPECT_EQ(unwritable.Save(), kStatusFail);
}

// ---- Evaluation ---------------------------------------------------------------------------------------

TEST(ComicEaseTest, EaseTable) {
    struct Case {
        int32_t mode;
        float x1, y1, x2, y2, a, b, s, expected;
    };
    // Each row is an ease mode, the tangents (x1, y1) and (x2, y2), the endpoints a and b, and the
    // parameter s. Worked: linear gives 10 + 0.25 * 10 = 12.5. With default tangents at s = 0.25,
    // 3 * 0.0625 - 2 * 0.015625 = 0.15625. NaN falls back to a, like s <= 0.
    const Case cases[] = {
        {0, 1, 0, 1, 0, 10, 20, 0.25f, 12.5f},            // linear
        {1, 1, 0, 1, 0, 10, 20, 0.99f, 10.0f},            // hold
        {2, 1, 0, 1, 0, 0, 1, 0.5f, 0.5f},                // defaults: 3s^2 - 2s^3
        {2, 1, 0, 1, 0, 0, 1, 0.25f, 0.15625f},
        {2, 1, 0, 1, 0, 4, 8, 0.0f, 4.0f},                // s <= 0 gives a
        {2, 1, 0, 1, 0, 4, 8, -3.0f, 4.0f},
        {2, 1, 0, 1, 0, 4, 8, 1.0f, 8.0f},                // s >= 1 gives b
        {2, 1, 0, 1, 0, 4, 8, NAN, 4.0f},
        {2, 1, 0, 1, 2, 0, 0, 0.5f, 0.25f},               // start tangent lifts the middle
        {2, 1, 2, 1, 0, 0, 0, 0.5f, -0.25f},              // end tangent y1 (u^3 - u^2)
        {2, 0.5f, 0, 0.5f, 0, 0, 1, 0.5f, 0.5f},          // symmetric tangents keep the middle
    };
    for (const Case& c : cases) {
        ComicEase e;
        e.mode = c.mode;
        e.p1 = Vector3(c.x1, c.y1, 0);
        e.p2 = Vector3(c.x2, c.y2, 0);
        EXPECT_NEAR(e.Interpolate(c.a, c.b, c.s), c.expected, 1e-4f)
            << "mode " << c.mode << " s " << c.s << " x1 " << c.x1 << " y1 " << c.y1;
    }
}

// FindComicKey returns the index of the last key whose time is not after t. It returns -1 before
// the first key, for NaN, and for an empty track. For example, t = 4 finds 3, since key 3 is at 3
// and key 4 is at 5.
TEST(ComicEvaluationTest, BisectionFindsTheLastKeyNotLaterThanT) {
    ComicObject o;
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f, 5.0f, 8.0f}) o.AddKeyAt(kComicTrackAlpha, t);
    struct Case {
        float t;
        int32_t index;
    };
    const Case cases[] = {{-0.5f, -1}, {0.0f, 0}, {0.5f, 0}, {1.0f, 1}, {2.9f, 2}, {3.0f, 3},
                          {4.0f, 3},   {5.0f, 4}, {7.9f, 4}, {8.0f, 5}, {100.0f, 5}, {NAN, -1}};
    for (const Case& c : cases) EXPECT_EQ(FindComicKey(o.alphaKeys, c.t), c.index) << c.t;
    ComicObject empty;
    EXPECT_EQ(FindComicKey(empty.alphaKeys, 1.0f), -1);
}

// On an unsorted track only the range is checked: the result stays between -1 and the last index,
// and which key it picks is left open.
TEST(ComicEvaluationTest, BisectionOverAnUnsortedTrackEnds) {
    ComicObject o;
    for (float t : {5.0f, 1.0f, 9.0f, 0.0f, 3.0f}) {
        o.alphaKeys.push_back(std::make_unique<ComicScalarKey>());
        o.alphaKeys.back()->time = t;
    }
    for (float t : {-1.0f, 0.0f, 2.0f, 4.0f, 6.0f, 10.0f}) {
        const int32_t i = FindComicKey(o.alphaKeys, t);
        EXPECT_GE(i, -1);
        EXPECT_LT(i, 5);
    }
}

TEST(ComicEvaluationTest, TrackDefaultsClampsHoldsAndZeroLengthSegments) {
    ComicObject o;
    // No keys: alpha 0, scale 0, colour white, position the origin.
    EXPECT_EQ(o.AlphaAt(1.0f), 0.0f);
    EXPECT_EQ(o.ScaleAt(1.0f), 0.0f);
    EXPECT_EQ(o.ColourAt(1.0f), 0x00FFFFFFu);
    EXPECT_EQ(o.PositionAt(1.0f).x, 0.0f);

    o.AddKeyAt(kComicTrackAlpha, 1.0f);
    o.AddKeyAt(kComicTrackAlpha, 2.0f);
    // Alpha keys outside 0..1 are allowed; evaluation clamps the result.
    o.SetScalarKeyValue(kComicTrackAlpha, 0, -1.0f);
    o.SetScalarKeyValue(kComicTrackAlpha, 1, 3.0f);
    EXPECT_EQ(o.AlphaAt(0.5f), 0.0f);   // before the first key
    EXPECT_EQ(o.AlphaAt(1.0f), 0.0f);   // -1 clamped
    // At 1.75 the raw value is -1 + 0.75 * (3 - -1) = 2.0, which clamps to 1.
    EXPECT_EQ(o.AlphaAt(1.75f), 1.0f);  // 2.0 clamped
    EXPECT_EQ(o.AlphaAt(9.0f), 1.0f);   // holds after the last key

    o.AddKeyAt(kComicTrackSize, 0.0f);
    // A negative size component comes out as 0, while the positive y and z pass through.
    o.SetVectorKeyValue(kComicTrackSize, 0, -5.0f, 7.0f, 9.0f);
    EXPECT_EQ(o.SizeAt(0.0f).x, 0.0f);
    EXPECT_EQ(o.SizeAt(0.0f).y, 7.0f);
    EXPECT_EQ(o.SizeAt(0.0f).z, 9.0f);

    // Colour channels interpolate on their own and stay within 0..255.
    o.AddKeyAt(kComicTrackColour, 0.0f);
    o.AddKeyAt(kComicTrackColour, 1.0f);
    // Key 0 has red 0xFF and a top byte of 0xFF; key 1 has only blue (byte 2) at 0xFF. The
    // result's top byte is expected to be 0 even though key 0 sets it.
    o.SetColourKeyValue(0, 0xFF000000u | 0x000000FFu);
    o.SetColourKeyValue(1, 0x00FF0000u);
    o.GetColourKey(1)->easeR.mode = 1;
    o.GetColourKey(1)->easeB.mode = 2;
    o.GetColourKey(1)->easeB.p2 = Vector3(1.0f, 5000.0f, 0.0f);
    const uint32_t mid = o.ColourAt(0.5f);
    EXPECT_EQ(mid & 0xFF, 0xFFu);             // red held
    EXPECT_EQ((mid >> 8) & 0xFF, 0u);         // green 0 to 0
    EXPECT_EQ((mid >> 16) & 0xFF, 255u);      // blue overshoots and is clamped
    EXPECT_EQ(mid >> 24, 0u);

    // Two keys at one time (only a file can hold them): the segment jumps to its end key.
    ComicObject twin;
    for (float v : {0.2f, 0.9f}) {
        twin.scaleKeys.push_back(std::make_unique<ComicScalarKey>());
        twin.scaleKeys.back()->time = 1.0f;
        twin.scaleKeys.back()->value = v;
    }
    const float at = twin.ScaleAt(1.5f);
    EXPECT_TRUE(std::isfinite(at));
    EXPECT_EQ(at, 0.9f);
}

// ---- Drawing and sounds -----------------------------------------------------------------------------

TEST(ComicDrawTest, ParentAndChildDrawListFollowsTheTransformAlphaAndColour) {
    // Worked: parent at origin (400, 300) + (100, 50) = (500, 350), size 40x20 * scale 2 = 80x40.
    // Child x = 500 + 10 * 2 = 520, width 8 * 1 * 2 = 16, alpha 0.5 * 0.5 = 0.25. The colour
    // channels multiply over 255: 0xFF * 0x80 -> 0x80, 0x80 * 0x80 -> 0x40, 0x40 * 0x80 -> 0x20.
    Comic comic(nullptr);
    RecordingPainter painter;
    comic.SetPainter(&painter);
    auto parent = comic.CreateObject();
    parent->pictureIndex = 4;
    parent->normalBlend = 1;
    for (int32_t track : {kComicTrackPosition, kComicTrackSize, kComicTrackScale, kComicTrackAlpha, kComicTrackColour})
        parent->AddKeyAt(track, 0.0f);
    parent->SetVectorKeyValue(kComicTrackPosition, 0, 100.0f, 50.0f, 0.0f);
    parent->SetVectorKeyValue(kComicTrackSize, 0, 40.0f, 20.0f, 0.0f);
    parent->SetScalarKeyValue(kComicTrackScale, 0, 2.0f);
    parent->SetScalarKeyValue(kComicTrackAlpha, 0, 0.5f);
    parent->SetColourKeyValue(0, 0x00FF8040u);
    auto child = comic.CreateObject();
    child->pictureIndex = 2;
    child->animated = 1;
    child->normalBlend = 0;
    for (int32_t track :
         {kComicTrackPosition, kComicTrackSize, kComicTrackScale, kComicTrackAlpha, kComicTrackColour, kComicTrackFrame})
        child->AddKeyAt(track, 0.0f);
    child->SetVectorKeyValue(kComicTrackPosition, 0, 10.0f, 0.0f, 0.0f);
    child->SetVectorKeyValue(kComicTrackSize, 0, 8.0f, 8.0f, 0.0f);
    child->SetScalarKeyValue(kComicTrackScale, 0, 1.0f);
    child->SetScalarKeyValue(kComicTrackAlpha, 0, 0.5f);
    child->SetColourKeyValue(0, 0x00808080u);
    child->SetScalarKeyValue(kComicTrackFrame, 0, 2.25f);
    parent->AddChild(std::move(child));
    comic.AddObject(std::move(parent));

    comic.Draw(nullptr, 1.0f, 1.0f, Vector3(400.0f, 300.0f, 0.0f));
    ASSERT_EQ(painter.items.size(), 2u);
    const auto& p = painter.items[0];
    // The parent is not animated, so it is queued as a texture, and it is queued before its child.
    // normalBlend 1 comes out as blend 0.
    EXPECT_EQ(p.kind, "texture");
    EXPECT_EQ(p.blend, 0);
    EXPECT_FLOAT_EQ(p.x, 500.0f);
    EXPECT_FLOAT_EQ(p.y, 350.0f);
    EXPECT_FLOAT_EQ(p.width, 80.0f);
    EXPECT_FLOAT_EQ(p.height, 40.0f);
    EXPECT_FLOAT_EQ(p.alpha, 0.5f);
    EXPECT_EQ(p.colour, 0x00FF8040u);
    const auto& c = painter.items[1];
    // The animated child with normalBlend 0 is queued with blend 3. Its frame value 2.25 passes
    // its fractional part 0.25 as the fraction.
    EXPECT_EQ(c.kind, "anim");
    EXPECT_EQ(c.blend, 3);
    // The child's position is scaled by the parent and placed from it.
    EXPECT_FLOAT_EQ(c.x, 520.0f);
    EXPECT_FLOAT_EQ(c.y, 350.0f);
    EXPECT_FLOAT_EQ(c.width, 16.0f);
    EXPECT_FLOAT_EQ(c.alpha, 0.25f);
    EXPECT_EQ(c.colour, 0x00804020u);
    EXPECT_FLOAT_EQ(painter.fractions[0], 0.25f);

    // Parent alpha 0: neither is drawn.
    comic.GetObject(0)->SetScalarKeyValue(kComicTrackAlpha, 0, 0.0f);
    painter.items.clear();
    comic.Draw(nullptr, 2.0f, 1.0f, Vector3(400.0f, 300.0f, 0.0f));
    EXPECT_TRUE(painter.items.empty());
}

TEST(ComicDrawTest, SoundCueTable) {
    ComicObject o;
    RecordingPainter painter;
    // Each cue is an id and a time. The cases show the rule: a cue above 0 plays when last < time
    // <= now, a cue at or below 0 plays when last <= time <= now, nothing plays unless now > last,
    // and cues play in list order.
    o.soundCues = {{1, 0.0f}, {2, 0.5f}, {3, 1.0f}, {4, -0.5f}};
    struct Case {
        float t0, t1;
        std::vector<int32_t> played;
    };
    const std::vector<Case> cases = {
        {-1.0f, 0.25f, {1, 4}},  // the first draw (last time -1) plays the cues at and before 0
        {0.1f, 0.5f, {2}},       // a positive cue plays when its time is reached
        {0.5f, 1.0f, {3}},       // ... and not again from its own time on
        {0.0f, 0.5f, {1, 2}},    // a cue at 0 plays again from 0 itself
        {0.0f, 0.0f, {}},        // no time passed
        {1.0f, 0.5f, {}},        // going back plays nothing
        {-0.5f, 0.2f, {1, 4}},   // a cue at or below 0 plays from its own time on
    };
    for (const Case& c : cases) {
        painter.sounds.clear();
        o.PlaySoundCues(painter, c.t0, c.t1, Vector3());
        EXPECT_EQ(painter.sounds, c.played) << c.t0 << " .. " << c.t1;
    }
}

TEST(ComicDrawTest, HiddenObjectStillPlaysItsOwnCuesButNotItsChildrens) {
    Comic comic(nullptr);
    RecordingPainter painter;
    comic.SetPainter(&painter);
    auto parent = comic.CreateObject();
    parent->soundCues = {{7, 0.5f}};
    auto child = comic.CreateObject();
    child->soundCues = {{8, 0.5f}};
    parent->AddChild(std::move(child));
    comic.AddObject(std::move(parent));
    comic.Draw(nullptr, 0.25f, 1.0f, Vector3());
    comic.Draw(nullptr, 0.75f, 1.0f, Vector3());
    EXPECT_EQ(painter.sounds, std::vector<int32_t>{7});
}

TEST(ComicVoiceTest, VoiceStretchingTable) {
    struct Case {
        const char* what;
        float length;
        // Keys of the voiced track after binding, and of a second object's track.
        std::vector<float> voiced, other;
    };
    // The voiced track has keys 0, 1 (voice) and 3; the other object has keys at 0.5, 2 and 4.
    const Case cases[] = {
        {"longer voice moves everything after the gap", 4.0f, {0, 1, 5}, {0.5f, 3.0f, 6.0f}},
        {"shorter voice pulls it in", 1.0f, {0, 1, 2}, {0.5f, 1.5f, 3.0f}},
        {"voice of length 0 stretches nothing", 0.0f, {0, 1, 3}, {0.5f, 2.0f, 4.0f}},
    };
    // Worked, voice at 1 with next key at 3 (gap 2) and length 4, factor 2: the key at 2 maps to 1
    // + 1 * 2 = 3. Keys after the gap's end shift by +2 (3 -> 5, 4 -> 6). The key at 0.5, before
    // the voice key, is untouched.
    for (const Case& c : cases) {
        Comic comic(nullptr);
        RecordingPainter painter;
        // Fills the same slot that FindSound and SoundLength give "voice_a" (7 modulo 4 = 3).
        painter.lengths[std::string("voice_a").size() % 4] = c.length;
        comic.SetPainter(&painter);
        auto voiced = comic.CreateObject();
        for (float t : {0.0f, 1.0f, 3.0f}) voiced->AddKeyAt(kComicTrackScale, t);
        voiced->GetScalarKey(kComicTrackScale, 1)->soundName = "voice_a";
        auto other = comic.CreateObject();
        for (float t : {0.5f, 2.0f, 4.0f}) other->AddKeyAt(kComicTrackAlpha, t);
        comic.AddObject(std::move(voiced));
        comic.AddObject(std::move(other));
        comic.BindSounds();
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(comic.GetObject(0)->GetKeyTime(kComicTrackScale, static_cast<int32_t>(i)), c.voiced[i], 1e-5f)
                << c.what;
            EXPECT_NEAR(comic.GetObject(1)->GetKeyTime(kComicTrackAlpha, static_cast<int32_t>(i)), c.other[i], 1e-5f)
                << c.what;
        }
        // The cue list holds the bound sound at the key's time.
        ASSERT_EQ(comic.GetObject(0)->soundCues.size(), 1u) << c.what;
        // The cue time stays at the voice key's time 1.0 even in the stretched cases.
        EXPECT_EQ(comic.GetObject(0)->soundCues[0].time, 1.0f);
    }

    // A voice key that is the last of its track stretches the rest of the comic.
    Comic comic(nullptr);
    RecordingPainter painter;
    painter.lengths[std::string("voice_b").size() % 4] = 2.0f;
    comic.SetPainter(&painter);
    auto voiced = comic.CreateObject();
    voiced->AddKeyAt(kComicTrackScale, 1.0f);
    voiced->GetScalarKey(kComicTrackScale, 0)->soundName = "voice_b";
    auto other = comic.CreateObject();
    for (float t : {0.0f, 2.0f, 5.0f}) other->AddKeyAt(kComicTrackAlpha, t);
    comic.AddObject(std::move(voiced));
    comic.AddObject(std::move(other));
    comic.BindSounds();
    // gap = duration 5 - 1 = 4, stretched to 2.
    EXPECT_NEAR(comic.GetObject(1)->GetKeyTime(kComicTrackAlpha, 1), 1.5f, 1e-5f);
    EXPECT_NEAR(comic.GetObject(1)->GetKeyTime(kComicTrackAlpha, 2), 3.0f, 1e-5f);
    EXPECT_NEAR(comic.GetDuration(), 3.0f, 1e-5f);
}

// ---- Editing and registry -------------------------------------------------------------------------------

TEST(ComicEditTest, KeysAreAddedInOrderAndTheFirstIsNeverRemoved) {
    // AddKeyAt keeps keys sorted and returns the new key's index. It returns -1 for a time that
    // already has a key, a negative time, or an unknown track.
    ComicObject o;
    EXPECT_EQ(o.AddKeyAt(kComicTrackRotation, 2.0f), 0);
    EXPECT_EQ(o.AddKeyAt(kComicTrackRotation, 4.0f), 1);
    EXPECT_EQ(o.AddKeyAt(kComicTrackRotation, 1.0f), 0);  // precedes every key
    EXPECT_EQ(o.AddKeyAt(kComicTrackRotation, 2.0f), -1); // exact time exists
    EXPECT_EQ(o.AddKeyAt(kComicTrackRotation, -1.0f), -1);
    EXPECT_EQ(o.AddKeyAt(99, 1.0f), -1);
    EXPECT_EQ(o.GetKeyCount(kComicTrackRotation), 3);
    // The first key cannot be removed, whether by index or by its time 1.0; 3.0 fails because no
    // key has that time.
    EXPECT_EQ(o.RemoveKey(kComicTrackRotation, 0), kStatusFail);
    EXPECT_EQ(o.RemoveKeyAtTime(kComicTrackRotation, 1.0f), kStatusFail);
    EXPECT_EQ(o.RemoveKeyAtTime(kComicTrackRotation, 3.0f), kStatusFail);
    EXPECT_EQ(o.RemoveKeyAtTime(kComicTrackRotation, 4.0f), kStatusOk);
    EXPECT_EQ(o.RemoveKey(kComicTrackRotation, 5), kStatusFail);
    EXPECT_EQ(o.GetKeyCount(kComicTrackRotation), 2);
    // After the removal only indices 0 and 1 exist, so index 2 is out of range.
    EXPECT_EQ(o.SetScalarKeyValue(kComicTrackRotation, 2, 1.0f), kStatusFail);
    // AddKeysAt puts a key at the time on every track, so each track ends up with at least one
    // key.
    EXPECT_EQ(o.AddKeysAt(3.0f), kStatusOk);
    for (int32_t track = 0; track < kComicTrackCount; ++track) EXPECT_GE(o.GetKeyCount(track), 1) << track;
}

TEST(ComicEditTest, ObjectTreeEditing) {
    Comic comic("x.anm");
    auto a = comic.CreateObject();
    auto b = comic.CreateObject();
    auto deepChild = comic.CreateObject();
    const ComicObject* deep = deepChild.get();
    const int32_t deepSerial = deepChild->serial;
    b->AddChild(std::move(deepChild));
    const ComicObject* first = a.get();
    const ComicObject* second = b.get();
    // Inserting b at index 0 pushes a to index 1. A null object and an index past the end are both
    // refused with -1.
    EXPECT_EQ(comic.AddObject(std::move(a)), 0);
    EXPECT_EQ(comic.InsertObject(0, std::move(b)), 0);
    EXPECT_EQ(comic.AddObject(nullptr), -1);
    EXPECT_EQ(comic.InsertObject(5, comic.CreateObject()), -1);
    EXPECT_EQ(comic.GetObject(1), first);
    EXPECT_EQ(comic.SwapObjects(first, second), kStatusOk);
    EXPECT_EQ(comic.GetObject(0), first);
    // With two top-level objects, index 2 is out of range.
    EXPECT_EQ(comic.SwapObjectsAt(0, 2), kStatusFail);
    // Serial lookup searches the whole tree, but IndexOfSerial only looks at top-level objects,
    // hence -1 for the nested child.
    EXPECT_EQ(comic.FindObjectBySerial(deepSerial), deep);
    EXPECT_EQ(comic.IndexOfSerial(deepSerial), -1);
    // The walk is depth-first, parent before children: 0 is first, 1 is second, 2 is its child.
    EXPECT_EQ(comic.GetNthObject(2), deep);
    EXPECT_EQ(comic.DeleteObject(deep), kStatusOk);
    EXPECT_EQ(comic.CountObjects(), 2u);
    // The object is already gone, so the stored pointer is only compared and no longer matches
    // anything in the tree.
    EXPECT_EQ(comic.DeleteObject(deep), kStatusFail);
    // Detaching hands ownership of the top-level object back to the caller instead of deleting it.
    auto detached = comic.DetachObjectAt(0);
    EXPECT_EQ(detached.get(), first);
    EXPECT_EQ(comic.DetachObjectAt(3), nullptr);
    EXPECT_EQ(comic.DeleteObjectAt(0), kStatusOk);
    EXPECT_EQ(comic.DeleteObjectAt(0), kStatusFail);
}

TEST(ComicRegistryTest, NamesAreFoundWithoutRegardToLetterCase) {
    ComicRegistry registry;
    // Add returns the new index and keeps names that differ only in letter case as separate
    // entries.
    EXPECT_EQ(registry.Add("data\\Komix\\01.anm"), 0);
    EXPECT_EQ(registry.Add("DATA\\KOMIX\\Start01.anm"), 1);
    EXPECT_EQ(registry.Add("data\\komix\\start01.ANM"), 2);
    EXPECT_EQ(registry.Add("intro.anm"), 3);
    // Lookup ignores letter case and returns the earliest match, so entry 2 is never found by
    // name.
    EXPECT_EQ(registry.IndexOf("Data\\Komix\\START01.anm"), 1);  // the first added of the two
    EXPECT_EQ(registry.Find("INTRO.ANM"), registry.GetComic(3));
    EXPECT_EQ(registry.IndexOf("outro.anm"), -1);
    EXPECT_EQ(registry.IndexOf(""), -1);
    EXPECT_EQ(registry.IndexOf(nullptr), -1);
    EXPECT_EQ(registry.GetComic(4), nullptr);
    registry.Clear();
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_EQ(registry.IndexOf("intro.anm"), -1);
}

}  // namespace
