// Samples loaded from WAV and Ogg Vorbis files, and the sample catalogue.

#include "sound/sound_sample.h"

#include <gtest/gtest.h>

#include "fixtures/wav_writer.h"
#include "tests/sound/sound_fixture.h"

namespace {

using fixtures::FmtPayload;
using fixtures::RiffChunk;
using fixtures::RiffWave;

// Adds nothing to SoundFixture, so the sample tests run under their own suite name with the
// fixture's folders and its initialised sound system.
class SampleTest : public SoundFixture {};

// One row of the WAV table: the file's bytes and what the loaded sample must report. The format
// fields and extra are checked only when hasFormat is true. dataSize is compared even when hasData
// is false, so a rejected data chunk can still report its declared size, as the negative-size row
// shows.
struct WavCase {
    const char* name;
    std::string bytes;
    bool hasFormat;
    uint16_t formatTag;
    uint16_t channels;
    uint16_t bits;
    std::string extra;
    int32_t dataSize;
    bool hasData;
};

TEST_F(SampleTest, WaveFilesTable) {
    // 100 stereo 16-bit frames give 100 * 2 * 2 = 400 bytes, the dataSize expected wherever the
    // data chunk is kept. The 8-bit mono tone has 101 frames, so its data chunk has an odd size of
    // 101 bytes.
    const std::string pcm16 = fixtures::Pcm16Bytes(fixtures::SineTone(440, 22050, 100, 2, 0.5));
    const std::string pcm8 = fixtures::Pcm8Bytes(fixtures::SineTone(440, 11025, 101, 1, 0.5));
    const std::string fmt16 = RiffChunk("fmt ", FmtPayload(1, 2, 22050, 16));
    // Rows that cut the data keep what the file really holds. A declared size of 1000000 over 400
    // bytes yields 400. A file truncated to the 44 header bytes plus 10 yields 10. A size of
    // 0x80000000 reads as a negative int32 and yields no data. A non-PCM chunk that declares 9
    // extra bytes but holds 5 yields nine zero bytes and no data.
    const std::vector<WavCase> cases = {
        {"pcm16 stereo", fixtures::MakeWav(2, 22050, 16, pcm16), true, 1, 2, 16, "", 400, true},
        {"pcm8 mono, odd size", fixtures::MakeWav(1, 11025, 8, pcm8), true, 1, 1, 8, "", 101, true},
        {"chunks before fmt and between",
         RiffWave(RiffChunk("LIST", "abcde") + fmt16 + RiffChunk("fact", "1234") + RiffChunk("data", pcm16)),
         true, 1, 2, 16, "", 400, true},
        {"fmt of 14 bytes",
         RiffWave(RiffChunk("fmt ", FmtPayload(1, 2, 22050, 16).substr(0, 14)) + RiffChunk("data", pcm16)),
         false, 0, 0, 0, "", 0, false},
        {"fmt of 18 bytes, tag 1",
         RiffWave(RiffChunk("fmt ", FmtPayload(1, 2, 22050, 16) + std::string("\x07\x00", 2)) +
                  RiffChunk("data", pcm16)),
         true, 1, 2, 16, "", 400, true},
        {"non-PCM keeps its extra bytes",
         RiffWave(RiffChunk("fmt ", FmtPayload(2, 1, 22050, 4, true, "EXTRA")) + RiffChunk("data", pcm16)),
         true, 2, 1, 4, "EXTRA", 400, true},
        // The extra-size count and the extra bytes are read inside the "fmt " chunk, never from
        // the chunk after it.
        {"non-PCM without its extra-size count",
         RiffWave(RiffChunk("fmt ", FmtPayload(3, 1, 22050, 32)) + RiffChunk("data", pcm16)), false, 0, 0, 0, "",
         0, false},
        {"non-PCM extra bytes past the chunk",
         RiffWave(RiffChunk("fmt ", FmtPayload(2, 1, 22050, 4) + std::string("\x09\x00", 2) + "EXTRA") +
                  RiffChunk("data", pcm16)),
         true, 2, 1, 4, std::string(9, '\0'), 0, false},
        {"data size 0", RiffWave(fmt16 + RiffChunk("data", "")), true, 1, 2, 16, "", 0, false},
        {"data size negative", RiffWave(fmt16 + RiffChunk("data", pcm16, 0x80000000u)), true, 1, 2, 16, "",
         static_cast<int32_t>(0x80000000u), false},
        {"no data chunk", RiffWave(fmt16), true, 1, 2, 16, "", 0, false},
        {"no fmt chunk", RiffWave(RiffChunk("data", pcm16)), false, 0, 0, 0, "", 0, false},
        {"data size past the end is cut", RiffWave(fmt16 + RiffChunk("data", pcm16, 1000000)), true, 1, 2, 16,
         "", 400, true},
        {"data size past the end, truncated file",
         RiffWave(fmt16 + RiffChunk("data", pcm16, 0x7FFFFFF0)).substr(0, 44 + 10), true, 1, 2, 16, "", 10,
         true},
        {"not a RIFF file", "RIFX" + fixtures::MakeWav(2, 22050, 16, pcm16).substr(4), false, 0, 0, 0, "", 0,
         false},
        {"RIFF of another form", std::string("RIFF\x10\0\0\0", 8) + "AVI " + fmt16, false, 0, 0, 0, "", 0,
         false},
        {"empty file", "", false, 0, 0, 0, "", 0, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const WavCase& c = cases[i];
        // Each row gets its own file, case0.wav, case1.wav and so on. The returned
        // "sound\\caseN.wav" path is also the name the sample must report.
        const std::string path = WriteSound("case" + std::to_string(i) + ".wav", c.bytes);
        // The constructor takes the path, a volume factor, a pan weight and a pan-by-position
        // flag, which PcmBytesArriveUnchanged reads back.
        SoundSample sample(path.c_str(), 1.0f, 0.0f, 1);
        SCOPED_TRACE(c.name);
        // This is an ASSERT, so a row with the wrong format presence ends the loop before the
        // lines below dereference GetFormat.
        ASSERT_EQ(sample.GetFormat() != nullptr, c.hasFormat);
        if (c.hasFormat) {
            EXPECT_EQ(sample.GetFormat()->formatTag, c.formatTag);
            EXPECT_EQ(sample.GetFormat()->channels, c.channels);
            EXPECT_EQ(sample.GetFormat()->bitsPerSample, c.bits);
            // extraSize must equal the number of extra bytes actually kept: 5 for "EXTRA", 9 for
            // the row whose count runs past the chunk, 0 for PCM even with an 18-byte fmt.
            EXPECT_EQ(sample.GetFormat()->extraSize, c.extra.size());
            EXPECT_EQ(std::string(sample.GetFormatExtra().begin(), sample.GetFormatExtra().end()), c.extra);
        }
        EXPECT_EQ(sample.GetDataSize(), c.dataSize);
        EXPECT_EQ(sample.GetData() != nullptr, c.hasData);
        // A sample built directly, not through a catalogue, carries index -1.
        EXPECT_EQ(sample.GetIndex(), -1);
        EXPECT_STREQ(sample.GetName(), path.c_str());
    }
}

TEST_F(SampleTest, PcmBytesArriveUnchanged) {
    // 2205 mono 16-bit frames make 4410 bytes, which at 22050 Hz is the 0.1 s length checked
    // below.
    const std::string pcm = fixtures::Pcm16Bytes(fixtures::SineTone(1000, 22050, 2205, 1, 0.3));
    const std::string path = WriteSound("tone.WAV", fixtures::MakeWav(1, 22050, 16, pcm));
    SoundSample sample(path.c_str(), 0.5f, -0.25f, 0);
    ASSERT_NE(sample.GetData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sample.GetData()), pcm.size()), pcm);
    EXPECT_DOUBLE_EQ(sample.GetLength(), 0.1);
    EXPECT_FLOAT_EQ(sample.GetVolumeFactor(), 0.5f);
    EXPECT_FLOAT_EQ(sample.GetPanWeight(), -0.25f);
    EXPECT_EQ(sample.IsPanByPosition(), 0);
    // The buffer is filled with 0xEE so that a byte just past the copied range shows whether it
    // was written.
    std::vector<uint8_t> out(10000, 0xEE);
    int32_t copied = -1;
    // Asked for 10000 bytes, CopyData copies only the 4410 the sample holds, reports that count
    // and leaves out[4410] untouched.
    EXPECT_EQ(sample.CopyData(out.data(), 10000, &copied), kStatusOk);
    EXPECT_EQ(copied, static_cast<int32_t>(pcm.size()));
    EXPECT_EQ(out[pcm.size()], 0xEE);
    EXPECT_EQ(sample.CopyData(out.data(), 100, &copied), kStatusOk);
    EXPECT_EQ(copied, 100);
    // A null destination fails and resets the count to 0. A zero size fails as well.
    EXPECT_EQ(sample.CopyData(nullptr, 100, &copied), kStatusFail);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(sample.CopyData(out.data(), 0, &copied), kStatusFail);
}

TEST_F(SampleTest, LengthOfOneSecondMono) {
    const std::string path =
        WriteSound("second.wav", fixtures::MakeWav(1, 22050, 16, std::string(44100, '\0')));
    SoundSample sample(path.c_str(), 1.0f, 0.0f, 1);
    EXPECT_DOUBLE_EQ(sample.GetLength(), 1.0);
    // A file that does not exist still constructs, with no format and a length of 0.
    SoundSample missing("sound\\missing.wav", 1.0f, 0.0f, 1);
    EXPECT_EQ(missing.GetLength(), 0.0);
    EXPECT_EQ(missing.GetFormat(), nullptr);
}

// The tone is decoded whole to 16-bit PCM at its own rate, so one second of stereo is 22050 * 4 =
// 88200 bytes. Each spelling of the extension is written as a separate file.
TEST_F(SampleTest, OggFilesDecodeWholeWhateverTheCaseOfTheExtension) {
    const auto tone = fixtures::SineTone(440, 22050, 22050, 2, 0.5);
    const std::string ogg = fixtures::EncodeOgg(tone, 2, 22050);
    ASSERT_FALSE(ogg.empty());
    for (const char* name : {"a.ogg", "b.OGG", "c.Ogg"}) {
        const std::string path = WriteSound(name, ogg);
        SoundSample sample(path.c_str(), 1.0f, 0.0f, 1);
        ASSERT_NE(sample.GetFormat(), nullptr) << name;
        EXPECT_EQ(sample.GetFormat()->channels, 2);
        EXPECT_EQ(sample.GetFormat()->samplesPerSecond, 22050u);
        EXPECT_EQ(sample.GetFormat()->bitsPerSample, 16);
        EXPECT_EQ(sample.GetDataSize(), 22050 * 4) << name;
        ASSERT_NE(sample.GetData(), nullptr);
        EXPECT_NEAR(sample.GetLength(), 1.0, 1e-9);
    }
    // ".og" is not Ogg: read as RIFF, it fails.
    const std::string path = WriteSound("d.og", ogg);
    SoundSample notOgg(path.c_str(), 1.0f, 0.0f, 1);
    EXPECT_EQ(notOgg.GetFormat(), nullptr);
    EXPECT_EQ(notOgg.GetData(), nullptr);
    // Garbage with an Ogg name fails without a format.
    const std::string bad = WriteSound("bad.ogg", std::string(5000, 'x'));
    SoundSample broken(bad.c_str(), 1.0f, 0.0f, 1);
    EXPECT_EQ(broken.GetFormat(), nullptr);
    EXPECT_EQ(broken.GetDataSize(), 0);
}

TEST_F(SampleTest, OggCutShortKeepsWhatDecodes) {
    const auto tone = fixtures::SineTone(440, 22050, 4 * 22050, 1, 0.5);
    const std::string ogg = fixtures::EncodeOgg(tone, 1, 22050);
    // The last page claims the full length; cutting the middle out leaves less to decode.
    const std::string cut = ogg.substr(0, ogg.size() / 2) + ogg.substr(ogg.size() - 200);
    const std::string path = WriteSound("cut.ogg", cut);
    SoundSample sample(path.c_str(), 1.0f, 0.0f, 1);
    // Whether the cut stream still yields a format is not fixed. When it does, the size may not
    // exceed four seconds of 16-bit mono (176400 bytes), and data is present exactly when the size
    // is positive.
    if (sample.GetFormat()) {
        EXPECT_LE(sample.GetDataSize(), 4 * 22050 * 2);
        EXPECT_EQ(sample.GetData() != nullptr, sample.GetDataSize() > 0);
    }
}

TEST_F(SampleTest, CatalogueIdsAndLookups) {
    SampleCatalog catalog;
    const std::string a = WriteSound("a.wav", fixtures::MakeWav(1, 22050, 8, std::string(100, '\x80')));
    // Add hands out ids in call order whatever the outcome: a missing file, a repeated file and a
    // null name each still get the next id.
    EXPECT_EQ(catalog.Add(a.c_str(), 1.0f, 0.0f, 1), 0);
    EXPECT_EQ(catalog.Add("sound\\missing.wav", 1.0f, 0.0f, 1), 1);
    EXPECT_EQ(catalog.Add(a.c_str(), 0.5f, 0.0f, 1), 2);
    EXPECT_EQ(catalog.Add(nullptr, 1.0f, 0.0f, 1), 3);
    EXPECT_EQ(catalog.GetCount(), 4);
    EXPECT_EQ(catalog.GetSample(2)->GetIndex(), 2);
    // Lookup by name returns the lowest id with that name, here 0 rather than 2.
    EXPECT_EQ(catalog.FindSampleId(a.c_str()), 0);  // the first of two
    EXPECT_EQ(catalog.FindSample(a.c_str()), catalog.GetSample(0));
    EXPECT_EQ(catalog.FindSampleId(""), -1);
    EXPECT_EQ(catalog.FindSampleId(nullptr), -1);
    EXPECT_EQ(catalog.FindSampleId("sound\\other.wav"), -1);
    EXPECT_EQ(catalog.GetSample(-1), nullptr);
    EXPECT_EQ(catalog.GetSample(4), nullptr);
    // rfind with position 0 tests for a prefix: a null name gets a generated "UnknownWave" name.
    EXPECT_EQ(std::string(catalog.GetSample(3)->GetName()).rfind("UnknownWave", 0), 0u);
    EXPECT_EQ(catalog.GetSample(3)->GetFormat(), nullptr);
    EXPECT_EQ(catalog.GetSample(1)->GetDataSize(), 0);
    uint8_t buf[16];
    int32_t copied = 0;
    // Sample 0 holds 100 bytes, so a 16-byte request copies 16. An id past the count, such as 7,
    // fails.
    EXPECT_EQ(catalog.CopySampleData(0, buf, 16, &copied), kStatusOk);
    EXPECT_EQ(copied, 16);
    EXPECT_EQ(catalog.CopySampleData(7, buf, 16, &copied), kStatusFail);
    catalog.Clear();
    EXPECT_EQ(catalog.GetCount(), 0);
    EXPECT_EQ(catalog.GetSample(0), nullptr);
}

// Generated names come from one counter shared by all samples, so two samples made in a row get
// consecutive numbers. The number has three digits while it is below 1000 and one more from 1000
// on.
TEST_F(SampleTest, GeneratedNamesCountUp) {
    SoundSample first(nullptr, 1.0f, 0.0f, 1);
    SoundSample second(nullptr, 1.0f, 0.0f, 1);
    int a = -1, b = -1;
    ASSERT_EQ(std::sscanf(first.GetName(), "UnknownWave%d", &a), 1);
    ASSERT_EQ(std::sscanf(second.GetName(), "UnknownWave%d", &b), 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(std::string(first.GetName()).size(),
              std::string("UnknownWave000").size() + (a >= 1000 ? 1 : 0));
}

}  // namespace
