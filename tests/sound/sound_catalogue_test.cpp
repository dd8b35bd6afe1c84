// The sound catalogue from "sound\sounds.csv": rows, variants, keys, the well-known ids and
// Application::PlaySound.

#include "sound/sound_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "fixtures/wav_writer.h"
#include "render/camera.h"
#include "sound/music_stream.h"
#include "sound/sound_ids.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Each WAV is 2205 stereo 16-bit frames at 22050 Hz, 0.1 s. Every byte is 0x01, so every sample
// reads 257, the value the panning test sees in the mix.
class CatalogueTest : public SoundFixture {
  protected:
    void SetUp() override {
        SoundFixture::SetUp();
        const std::string wav = fixtures::MakeWav(2, 22050, 16, std::string(4 * 2205, '\x01'));
        for (const char* name : {"door1.wav", "door2.wav", "click.wav", "found.wav", "drop.wav"}) {
            WriteSound(name, wav);
        }
        WriteSound("theme.ogg", fixtures::EncodeOgg(fixtures::SineTone(441, 22050, 22050, 2, 0.5), 2, 22050));
    }
    void WriteCsv(const std::string& text) { WriteSound("sounds.csv", text); }
    const SoundEntry& Entry(const char* name) {
        // The name is resolved first; FindSound's result is then looked up as an entry index.
        const SoundEntry* e = app->GetSoundEntry(app->FindSound(name));
        EXPECT_NE(e, nullptr) << name;
        return *e;
    }
    SampleCatalog& Samples() { return system->GetSampleCatalog(); }
};

// Two header rows; the parser drops the first two lines of the file whatever they hold.
const char kHeader[] = "name;file;loop;pan by position;volume;pan;key\r\n;;;;;;\r\n";

// ParseSoundCsv skips two header lines and empty lines, and splits rows on ';'. A row without a
// final LF is dropped, and a CR not followed by LF stays inside the field.
TEST(SoundCsv, LineEndsAndFields) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> rows;
    };
    const std::vector<Case> cases = {
        {"CR LF", "h1\r\nh2\r\na;b\r\nc;d;1\r\n", {{"a", "b"}, {"c", "d", "1"}}},
        {"LF alone", "h1\nh2\na;b\nc;d;1\n", {{"a", "b"}, {"c", "d", "1"}}},
        {"mixed, empty lines dropped", "h1\r\n\r\n\nh2\na;b\r\n\r\nc\n", {{"a", "b"}, {"c"}}},
        {"no final line end loses the last row", "h1\r\nh2\r\na;b\r\nc;d", {{"a", "b"}}},
        {"a lone CR stays in the text", "h1\r\nh2\r\na\rb;c\r\n", {{"a\rb", "c"}}},
        {"empty fields and a trailing separator", "h\nh\nx;;;;\n", {{"x", "", "", "", ""}}},
        {"headers only", "h1\r\nh2\r\n", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSoundCsv(c.text), c.rows) << c.name;
}

// Two rows with one name make one entry with two variants. GetSoundSampleId takes a key and a
// strict flag. Strict with a matching key returns that variant, and strict with no match returns
// -1. Non-strict with no match, or key -1, picks at random among all variants.
TEST_F(CatalogueTest, VariantsKeysAndStrictChoice) {
    WriteCsv(std::string(kHeader) + "door;door1.wav\r\ndoor;door2.wav;;;;;2\r\n");
    app->LoadSoundCatalogue();
    ASSERT_EQ(app->GetSoundEntryCount(), 1);
    const SoundEntry& door = Entry("door");
    ASSERT_EQ(door.variants.size(), 2u);
    EXPECT_EQ(door.variants[0]->path, "sound\\door1.wav");
    EXPECT_EQ(door.variants[1]->key, 2);
    const int32_t second = door.variants[1]->sampleId;
    const int32_t doorId = app->FindSound("door");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(app->GetSoundSampleId(doorId, 2, 1), second);
        EXPECT_EQ(app->GetSoundSampleId(doorId, 5, 1), -1);
    }
    std::set<int32_t> seen;
    // Fifty random draws over two variants are expected to hit both.
    for (int i = 0; i < 50; ++i) seen.insert(app->GetSoundSampleId(doorId, 5, 0));
    EXPECT_EQ(seen.size(), 2u);
    seen.clear();
    for (int i = 0; i < 50; ++i) seen.insert(app->GetSoundSampleId(doorId, -1, 1));
    EXPECT_EQ(seen.size(), 2u);
    // PickVariant returns the index of the variant with the key, or -1 when none has it.
    EXPECT_EQ(door.PickVariant(2), 1);
    EXPECT_EQ(door.PickVariant(7), -1);
    // Playing: key 2 strict plays the second; key 5 strict plays nothing.
    const int32_t v = app->PlaySound(doorId, Vector3(512, 384, 0), -1, 2, 1);
    ASSERT_GE(v, 0);
    EXPECT_EQ(system->FindVoice(v)->GetSampleId(), second);
    EXPECT_EQ(app->PlaySound(doorId, Vector3(), -1, 5, 1), -1);
    EXPECT_GE(app->PlaySound(doorId, Vector3(), -1, 5, 0), 0);
}

// Blank columns fall back to loop 0, pan by position 1, volume factor 1.0, pan weight 0 and key
// -1. Columns past the key are ignored.
TEST_F(CatalogueTest, AbsentFieldsTakeTheirDefaults) {
    WriteCsv(std::string(kHeader) +
             "plain;click.wav;;;;;\r\nfull;found.wav;1;0;0.5;-0.25;3;extra;columns\r\n");
    app->LoadSoundCatalogue();
    const SoundVariant& plain = *Entry("plain").variants[0];
    EXPECT_EQ(plain.loop, 0);
    EXPECT_EQ(plain.panByPosition, 1);
    EXPECT_FLOAT_EQ(plain.volumeFactor, 1.0f);
    EXPECT_FLOAT_EQ(plain.panWeight, 0.0f);
    EXPECT_EQ(plain.key, -1);
    const SoundVariant& full = *Entry("full").variants[0];
    EXPECT_EQ(full.loop, 1);
    EXPECT_EQ(full.panByPosition, 0);
    EXPECT_FLOAT_EQ(full.volumeFactor, 0.5f);
    EXPECT_FLOAT_EQ(full.panWeight, -0.25f);
    EXPECT_EQ(full.key, 3);
    // The row's volume factor and pan-by-position flag are stored on the loaded sample too.
    const SoundSample* sample = Samples().GetSample(full.sampleId);
    ASSERT_NE(sample, nullptr);
    EXPECT_FLOAT_EQ(sample->GetVolumeFactor(), 0.5f);
    EXPECT_EQ(sample->IsPanByPosition(), 0);
    // The variant's loop flag applies unless the caller overrides it.
    const int32_t a = app->PlaySound(app->FindSound("full"), Vector3(), -1, -1, 0);
    const int32_t b = app->PlaySound(app->FindSound("full"), Vector3(), 0, -1, 0);
    EXPECT_TRUE(system->FindVoice(a)->IsLooping());
    EXPECT_FALSE(system->FindVoice(b)->IsLooping());
}

// LF-only lines parse too. A nameless row and a row without a file add nothing, and the
// unterminated last row is lost, so only click and last remain.
TEST_F(CatalogueTest, LfLinesEmptyNamesAndTheLastLine) {
    WriteCsv("header\nheader2\nclick;click.wav\n;found.wav\nsingle\nlast;drop.wav\r\ntail;door1.wav");
    app->LoadSoundCatalogue();
    EXPECT_EQ(app->GetSoundEntryCount(), 2);  // click and last
    EXPECT_GE(app->FindSound("click"), 0);
    EXPECT_LT(app->FindSound("last"), app->GetSoundEntryCount());
    // An unknown name yields the entry count, one past the last index, not -1.
    EXPECT_EQ(app->FindSound("tail"), app->GetSoundEntryCount());
    EXPECT_EQ(app->FindSound("single"), app->GetSoundEntryCount());
    EXPECT_EQ(Samples().GetCount(), 2);  // the nameless row loaded nothing
}

// Rows with the same file share a sample only when their settings match. Here a and b share; c
// differs in volume and e in pan by position, so four samples load.
TEST_F(CatalogueTest, SamplesAreSharedOnlyWithEqualSettings) {
    WriteCsv(std::string(kHeader) +
             "a;click.wav\r\nb;click.wav\r\nc;click.wav;;;0.5\r\nd;click.wav;;;0.5\r\ne;click.wav;;0\r\n");
    app->LoadSoundCatalogue();
    const int32_t a = Entry("a").variants[0]->sampleId;
    EXPECT_EQ(Entry("b").variants[0]->sampleId, a);
    const int32_t c = Entry("c").variants[0]->sampleId;
    EXPECT_NE(c, a);
    // Only the first sample loaded from the file is compared: d matches c but loads again.
    EXPECT_NE(Entry("d").variants[0]->sampleId, c);
    EXPECT_NE(Entry("e").variants[0]->sampleId, a);
    EXPECT_EQ(Samples().GetCount(), 4);
}

// Ogg rows keep sampleId -1 and load no sample. PlaySound refuses them, PlayMusic streams them
// with the row's loop flag, and their length reads as 0.
TEST_F(CatalogueTest, MusicRowsStreamAndAreNeverSamples) {
    WriteCsv(std::string(kHeader) + "main_theme;theme.ogg;1\r\nclick;click.wav\r\n");
    app->LoadSoundCatalogue();
    const SoundVariant& theme = *Entry("main_theme").variants[0];
    EXPECT_EQ(theme.sampleId, -1);
    EXPECT_EQ(theme.loop, 1);
    EXPECT_EQ(Samples().GetCount(), 1);
    EXPECT_EQ(app->PlaySound(app->FindSound("main_theme"), Vector3(), -1, -1, 0), -1);
    const int32_t m = app->PlayMusic(app->FindSound("main_theme"), Vector3(), -1, -1, 0);
    auto* stream = dynamic_cast<OggMusicStream*>(system->FindMusic(m));
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->IsLooping());
    EXPECT_NE(stream->GetDecoder(), nullptr);
    EXPECT_EQ(g_SoundIds[kSoundMainTheme], app->FindSound("main_theme"));
    // With music volume 0, PlayMusic returns -1 instead of starting a stream.
    system->SetMusicVolume(0);
    EXPECT_EQ(app->PlayMusic(app->FindSound("main_theme"), Vector3(), -1, -1, 0), -1);
    EXPECT_EQ(app->GetSoundLength(app->FindSound("main_theme")), 0.0f);
    // 2205 frames at 22050 Hz give 0.1 s.
    EXPECT_NEAR(app->GetSoundLength(app->FindSound("click")), 0.1f, 1e-6f);
}

// Entries are sorted by name, so c and a load as indices 1 and 0. A missing name returns the
// count, 2, while an empty or null name returns -1.
TEST_F(CatalogueTest, FindSoundBisectsTheSortedNames) {
    WriteCsv(std::string(kHeader) + "c;click.wav\r\na;click.wav\r\n");
    app->LoadSoundCatalogue();
    EXPECT_EQ(app->FindSound("a"), 0);
    EXPECT_EQ(app->FindSound("c"), 1);
    EXPECT_EQ(app->FindSound("b"), 2);
    EXPECT_EQ(app->FindSound(""), -1);
    EXPECT_EQ(app->FindSound(nullptr), -1);
    EXPECT_EQ(app->GetSoundEntry(-1), nullptr);
    EXPECT_EQ(app->GetSoundEntry(2), nullptr);
    // Entries inserted in name order; an equal name goes before the existing one.
    SoundEntryPtr b(new SoundEntry("b"));
    SoundEntry* bRaw = b.get();
    app->InsertSoundEntry(std::move(b));
    EXPECT_EQ(app->FindSound("b"), 1);
    SoundEntryPtr b2(new SoundEntry("b"));
    SoundEntry* b2Raw = b2.get();
    app->InsertSoundEntry(std::move(b2));
    EXPECT_EQ(app->GetSoundEntry(1), b2Raw);
    EXPECT_EQ(app->GetSoundEntry(2), bRaw);
    app->SortSoundEntries();
    EXPECT_EQ(app->GetSoundEntry(0)->GetName(), "a");
    EXPECT_EQ(app->GetSoundEntry(3)->GetName(), "c");
}

// g_SoundIds holds -1 for each well-known name until a catalogue loads. Two of the ids resolve to
// the same entry as their counterparts, and a name not in the file gets the entry count, which
// plays nothing.
TEST_F(CatalogueTest, WellKnownIdsResolveByName) {
    WriteCsv(std::string(kHeader) +
             "item_found;found.wav\r\nitem_drop;drop.wav\r\nmenu_click;click.wav\r\nmg_puzzle_success;click."
             "wav\r\n");
    EXPECT_EQ(g_SoundIds[kSoundItemFound], -1);
    app->LoadSoundCatalogue();
    EXPECT_EQ(kWellKnownSoundNames[kSoundItemFound], std::string("item_found"));
    EXPECT_EQ(g_SoundIds[kSoundItemFound], app->FindSound("item_found"));
    EXPECT_EQ(g_SoundIds[kSoundMenuClick], app->FindSound("menu_click"));
    EXPECT_EQ(g_SoundIds[kSoundItemDrop], app->FindSound("item_drop"));
    EXPECT_EQ(g_SoundIds[kSoundItemDrop2], g_SoundIds[kSoundItemDrop]);
    EXPECT_EQ(g_SoundIds[kSoundMgPuzzleSuccess2], g_SoundIds[kSoundMgPuzzleSuccess]);
    EXPECT_EQ(g_SoundIds[kSoundGuide], app->GetSoundEntryCount());  // absent: plays nothing
    EXPECT_EQ(app->PlaySound(g_SoundIds[kSoundGuide], Vector3(), -1, -1, 0), -1);
    EXPECT_GE(app->PlaySound(g_SoundIds[kSoundItemFound], Vector3(), -1, -1, 0), 0);
    EXPECT_EQ(std::string(kWellKnownSoundNames[kSoundPanelDown]), "panel_down");
    EXPECT_EQ(std::string(kWellKnownSoundNames[kSoundMouseBlock]), "mouse_block");
    // Without a catalogue every id is -1.
    std::remove((folders.ExeFolder() / "DATA" / "sound" / "sounds.csv").c_str());
    app->LoadSoundCatalogue();
    EXPECT_EQ(app->GetSoundEntryCount(), 0);
    for (int32_t id : g_SoundIds) ASSERT_EQ(id, -1);
}

// With g_SoundPanFactor 1, pan by position maps screen x to a pan from -10000 to 10000 around x
// 512, ignoring the row's pan weight. At x 768 that is (768 − 512) / 512 × 10000 = 5000. The fixed
// row uses its weight instead, giving -0.5 × 10000 = -5000.
TEST_F(CatalogueTest, PlaySoundPansByTheScreenPoint) {
    WriteCsv(std::string(kHeader) + "left;click.wav;0;1;1.0;-1.0\r\nfixed;found.wav;0;0;1.0;-0.5\r\n");
    app->LoadSoundCatalogue();
    g_SoundPanFactor = 1.0f;
    auto pan = [this](int32_t voice) {
        int32_t p = 0;
        system->FindVoice(voice)->GetBuffer()->GetPan(&p);
        return p;
    };
    EXPECT_EQ(pan(app->PlaySound(app->FindSound("left"), Vector3(768, 100, 0))), 5000);
    EXPECT_EQ(pan(app->PlaySound(app->FindSound("left"), Vector3(0, 100, 0))), -10000);
    EXPECT_EQ(pan(app->PlaySound(app->FindSound("left"), Vector3(512, 100, 0))), 0);
    EXPECT_EQ(pan(app->PlaySound(app->FindSound("fixed"), Vector3(768, 100, 0))), -5000);
    // The mixed output leans to the side.
    system->StopAllSounds();
    // x 1024 pans fully right, so the left output is 0 and the right carries the full 257 sample
    // value.
    const int32_t v = app->PlaySound(app->FindSound("left"), Vector3(1024, 0, 0));
    ASSERT_GE(v, 0);
    const auto out = Advance(100, 100);
    EXPECT_EQ(out[0], 0);  // left silenced
    EXPECT_EQ(out[1], 257);
    // Sound volume 0: nothing plays and no variant is chosen.
    system->SetSoundVolume(0);
    EXPECT_EQ(app->PlaySound(app->FindSound("left"), Vector3()), -1);
}

// An empty file still replaces the old catalogue, leaving no entries or samples, so index 0 plays
// nothing and reports length 0.
TEST_F(CatalogueTest, MissingOrEmptyFileLeavesTheCatalogueEmpty) {
    WriteCsv(std::string(kHeader) + "click;click.wav\r\n");
    app->LoadSoundCatalogue();
    EXPECT_EQ(app->GetSoundEntryCount(), 1);
    WriteCsv("");
    app->LoadSoundCatalogue();
    EXPECT_EQ(app->GetSoundEntryCount(), 0);
    EXPECT_EQ(Samples().GetCount(), 0);
    EXPECT_EQ(app->PlaySound(0, Vector3()), -1);
    EXPECT_EQ(app->GetSoundLength(0), 0.0f);
}

// Reloading stops all voices and music streams and rebuilds the samples; only click is a sample,
// so the count is 1.
TEST_F(CatalogueTest, ReloadingStopsEverything) {
    WriteCsv(std::string(kHeader) + "click;click.wav;1\r\nmain_theme;theme.ogg;1\r\n");
    app->LoadSoundCatalogue();
    EXPECT_GE(app->PlaySound(app->FindSound("click"), Vector3()), 0);
    EXPECT_GE(app->PlayMusic(app->FindSound("main_theme"), Vector3()), 0);
    app->LoadSoundCatalogue();
    EXPECT_TRUE(system->GetVoices().empty());
    EXPECT_TRUE(system->GetMusicStreams().empty());
    EXPECT_EQ(Samples().GetCount(), 1);
}

// The ambient stop hook runs once during a reload, while the looping click voice is still in the
// system's list.
TEST_F(CatalogueTest, ReloadingStopsTheAmbientSoundsFirst) {
    WriteCsv(std::string(kHeader) + "click;click.wav;1\r\n");
    app->LoadSoundCatalogue();
    ASSERT_GE(app->PlaySound(app->FindSound("click"), Vector3()), 0);
    std::vector<size_t> voicesAtStop;
    system->SetAmbientSoundStop([&] { voicesAtStop.push_back(system->GetVoices().size()); });
    app->LoadSoundCatalogue();
    system->SetAmbientSoundStop(nullptr);
    EXPECT_EQ(voicesAtStop, std::vector<size_t>{1}) << "once, before the system's own sounds stop";
    EXPECT_TRUE(system->GetVoices().empty());
}

// The sound system is registered as the sound listener on the application's camera.
TEST_F(CatalogueTest, TheSoundSystemIsTheListenerOfTheApplicationsCamera) {
    EXPECT_EQ(app->GetCamera().GetSoundListener(), system);
}

}  // namespace
