// RIFF chunk walking: descend, search inside a parent, pad bytes, ascend, sizes past the end.

#include "platform/riff.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"

namespace {

using fixtures::RiffChunk;
using fixtures::RiffWave;

// The file is built as a RIFF header, then a 3-byte junk chunk, a 16-byte fmt chunk and a 5-byte
// data chunk, so both odd-sized chunks need a pad byte to be walked past.
TEST(Riff, FindsChunksInsideTheRiffChunkPastOddSizedOnes) {
    TempDir dir;
    const std::string bytes = RiffWave(RiffChunk("junk", "abc") + RiffChunk("fmt ", std::string(16, 'f')) +
                                       RiffChunk("data", "12345"));
    const auto path = dir.Write("a.wav", bytes);
    riff::File f;
    ASSERT_EQ(f.Open(path.string()), riff::kOk);
    riff::ChunkInfo riffChunk;
    ASSERT_EQ(f.Descend(riffChunk, nullptr, 0), riff::kOk);
    EXPECT_EQ(riffChunk.id, riff::kRiff);
    EXPECT_EQ(riffChunk.formType, riff::MakeFourCc('W', 'A', 'V', 'E'));
    // The offset counts from the start of the file: 4 bytes of id and 4 of size come before the
    // chunk's data, whose first four bytes hold the form type.
    EXPECT_EQ(riffChunk.dataOffset, 8u);
    riff::ChunkInfo fmt;
    fmt.id = riff::MakeFourCc('f', 'm', 't', ' ');
    ASSERT_EQ(f.Descend(fmt, &riffChunk, riff::kFindChunk), riff::kOk);
    EXPECT_EQ(fmt.size, 16u);
    EXPECT_EQ(fmt.dataOffset, 12u + 12u + 8u);  // behind "WAVE" and the padded "junk" chunk
    char buf[4];
    // Only 4 of the 16 data bytes are read here, so Ascend has to skip the other 12 itself to land
    // on the next chunk header.
    EXPECT_EQ(f.Read(buf, 4), 4);
    ASSERT_EQ(f.Ascend(fmt), riff::kOk);
    riff::ChunkInfo data;
    data.id = riff::MakeFourCc('d', 'a', 't', 'a');
    ASSERT_EQ(f.Descend(data, &riffChunk, riff::kFindChunk), riff::kOk);
    EXPECT_EQ(data.size, 5u);
    char payload[8] = {};
    EXPECT_EQ(f.Read(payload, 8), 6);  // five bytes and the pad byte, then the end of the file
    EXPECT_EQ(std::string(payload, 5), "12345");
    // Searching again from the start for a missing chunk ends at the parent's end.
    ASSERT_EQ(f.Seek(riffChunk.dataOffset + 4), riff::kOk);
    // Seeking to dataOffset + 4, that is 12, skips the form type, so the search starts at the
    // first child chunk and walks all three before reaching the parent's end.
    riff::ChunkInfo missing;
    missing.id = riff::MakeFourCc('c', 'u', 'e', ' ');
    EXPECT_EQ(f.Descend(missing, &riffChunk, riff::kFindChunk), riff::kChunkNotFound);
}

// In the first case the junk size claims far more bytes than the file holds, so the search must
// stop there instead of finding the data chunk written after it.
TEST(Riff, ChunkSizesPastTheEndStopTheSearch) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"huge junk", RiffWave(RiffChunk("junk", "xx", 0xFFFFFFF0) + RiffChunk("data", "1234"))},
        {"empty file", ""},
        {"header only", "RIFF"},
        {"truncated chunk header", RiffWave("dat")},
    };
    for (const auto& c : cases) {
        const auto path = dir.Write("b.wav", c.bytes);
        riff::File f;
        ASSERT_EQ(f.Open(path.string()), riff::kOk);
        riff::ChunkInfo top;
        // The empty, header-only and truncated files may fail the top-level descent; such a case
        // then only checks that Open succeeds.
        if (f.Descend(top, nullptr, 0) != riff::kOk) continue;
        riff::ChunkInfo data;
        data.id = riff::MakeFourCc('d', 'a', 't', 'a');
        EXPECT_EQ(f.Descend(data, &top, riff::kFindChunk), riff::kChunkNotFound) << c.name;
    }
}

// With kFindRiff the search compares formType rather than id, and Seek(0) returns to the file's
// start before the second search.
TEST(Riff, FindRiffMatchesTheFormType) {
    TempDir dir;
    const auto path = dir.Write("c.wav", RiffWave(RiffChunk("data", "1234")));
    riff::File f;
    ASSERT_EQ(f.Open(path.string()), riff::kOk);
    riff::ChunkInfo wanted;
    wanted.formType = riff::MakeFourCc('A', 'V', 'I', ' ');
    EXPECT_EQ(f.Descend(wanted, nullptr, riff::kFindRiff), riff::kChunkNotFound);
    ASSERT_EQ(f.Seek(0), riff::kOk);
    wanted.formType = riff::MakeFourCc('W', 'A', 'V', 'E');
    EXPECT_EQ(f.Descend(wanted, nullptr, riff::kFindRiff), riff::kOk);
    EXPECT_EQ(riff::File().Open(dir.Str() + "/missing.wav"), riff::kCannotOpen);
}

}  // namespace
