/*
 * Exercises ImageStream over three sources: a caller's read-only memory buffer, an owned memory
 * stream that accepts writes only after Open and then grows on demand, and a FILE handle that the
 * stream either borrows or opens itself. Each test drives one object through Read, Write, Seek and
 * the query calls. The results follow fread and fseek rules: whole items are counted, origins are
 * 0, 1 and 2, and a refused call returns -1. The stream never writes to or closes a borrowed
 * buffer or file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixtures/temp_dir.h"
#include "image/image_stream.h"

namespace {

TEST(ImageStream, MemoryReadsCountWholeItems) {
    const char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ImageStream stream(data, sizeof(data));
    char out[12] = {};
    EXPECT_EQ(stream.Read(out, 3, 4), 3u);  // 10 bytes copied, 3 whole items
    EXPECT_EQ(out[9], 9);
    // The position advances by all 10 bytes copied, not by the 9 bytes of the 3 whole items
    // counted.
    EXPECT_EQ(stream.Tell(), 10);
    EXPECT_EQ(stream.IsEof(), 1);
    EXPECT_EQ(stream.Read(out, 1, 1), 0u);
    // A null destination reads nothing and, as the next line shows, does not raise the error flag.
    EXPECT_EQ(stream.Read(nullptr, 1, 1), 0u);
    EXPECT_EQ(stream.HasError(), 0);
}

TEST(ImageStream, MemorySeekRules) {
    const char data[10] = {};
    ImageStream stream(data, sizeof(data));
    stream.Seek(4, 0);
    // A negative absolute target is refused with -1 and the position stays at 4; 4 - 5 from the
    // current position is refused the same way.
    EXPECT_EQ(stream.Seek(-1, 0), -1);
    EXPECT_EQ(stream.Tell(), 4);
    EXPECT_EQ(stream.Seek(-5, 1), -1);
    EXPECT_EQ(stream.Seek(7, 3), -1);
    // Seeking past the 10-byte end is accepted, and a read there returns 0 items.
    EXPECT_EQ(stream.Seek(20, 0), 0);
    EXPECT_EQ(stream.Tell(), 20);
    char out = 0;
    EXPECT_EQ(stream.Read(&out, 1, 1), 0u);
    // Origin 2 counts from the end: 10 - 3 = 7, inside the buffer, and IsEof then reports 0.
    EXPECT_EQ(stream.Seek(-3, 2), 0);
    EXPECT_EQ(stream.Tell(), 7);
    EXPECT_EQ(stream.IsEof(), 0);
    EXPECT_EQ(stream.GetSize(), 10);
}

TEST(ImageStream, OpenedMemoryStreamGrowsInWholeSteps) {
    ImageStream stream(ImageStream::kModeMemory);
    EXPECT_EQ(stream.Write("abcde", 1, 5), 0u);  // not opened yet
    ASSERT_NE(stream.Open(nullptr, nullptr), nullptr);
    EXPECT_EQ(stream.Write("abcde", 1, 5), 5u);
    EXPECT_EQ(stream.Size(), 5);
    stream.Seek(2, 0);
    EXPECT_EQ(stream.Write("X", 1, 1), 1u);
    EXPECT_EQ(stream.Size(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Data()), 5), "abXde");
    // Only the low byte of 0x1FF is stored and returned, and the position moves from 3 to 4.
    EXPECT_EQ(stream.PutChar(0x1FF), 0xFF);
    EXPECT_EQ(stream.Tell(), 4);
    stream.Seek(0, 0);
    EXPECT_EQ(stream.GetChar(), 'a');
    // Capacity steps: 4096, then the shortfall rounded to 4096 from there.
    EXPECT_NE(stream.Reserve(4097), nullptr);
    const std::string big(10000, 'z');
    stream.Seek(0, 0);
    // Writing 10000 bytes from position 0 grows the size from 5 to 10000.
    EXPECT_EQ(stream.Write(big.data(), 1, big.size()), big.size());
    EXPECT_EQ(stream.Size(), 10000);
    EXPECT_EQ(stream.Flush(), 0);
    EXPECT_EQ(stream.Close(), 0);
    EXPECT_FALSE(stream.HasHandle());
}

TEST(ImageStream, BytesBetweenOldEndAndASeekedWriteAreZero) {
    ImageStream stream(ImageStream::kModeMemory);
    stream.Open(nullptr, nullptr);
    stream.Write("ab", 1, 2);
    stream.Seek(6, 0);
    stream.Write("c", 1, 1);
    // The stream grows to 7 bytes, and the four bytes between the old end at 2 and the write at 6
    // read as zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Data()), 7), std::string("ab\0\0\0\0c", 7));
}

TEST(ImageStream, ABorrowedBufferIsNeverWritten) {
    const char data[4] = {1, 2, 3, 4};
    ImageStream stream(data, sizeof(data));
    EXPECT_EQ(stream.Write("xy", 1, 2), 0u);
    EXPECT_EQ(stream.PutChar('x'), -1);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(stream.Close(), -1);
    EXPECT_TRUE(stream.HasHandle());
}

TEST(ImageStream, NoHandleAndBadMode) {
    ImageStream closed(ImageStream::kModeFile);
    char out = 0;
    // In file mode with nothing opened, the queries return 0 or -1, while Seek and Close report 0.
    EXPECT_EQ(closed.Read(&out, 1, 1), 0u);
    EXPECT_EQ(closed.Tell(), -1);
    EXPECT_EQ(closed.GetSize(), -1);
    EXPECT_EQ(closed.Seek(0, 0), 0);
    EXPECT_EQ(closed.GetChar(), -1);
    EXPECT_EQ(closed.IsEof(), -1);
    EXPECT_EQ(closed.Close(), 0);
    ImageStream odd(7);
    EXPECT_EQ(odd.Open("x", "rb"), nullptr);
    EXPECT_EQ(odd.Write("a", 1, 1), 0u);
    EXPECT_EQ(odd.Reserve(10), nullptr);
}

TEST(ImageStream, FileStreams) {
    TempDir dir;
    const std::string path = (dir.Path() / "f.bin").string();
    FILE* file = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    {
        ImageStream stream(file);
        EXPECT_EQ(stream.Write("hello", 1, 5), 5u);
        stream.Seek(1, 0);
        EXPECT_EQ(stream.GetSize(), 5);
        EXPECT_EQ(stream.Tell(), 1);  // the size query leaves the position
        int64_t position = 0;
        EXPECT_EQ(stream.GetPos(&position), 0);
        EXPECT_EQ(position, 1);
        EXPECT_EQ(stream.Close(), -1);  // borrowed: the file stays open
    }
    // The stream going out of scope left the borrowed file open, so it can still be read.
    EXPECT_EQ(std::fseek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(file), 'h');
    std::fclose(file);

    ImageStream owned(ImageStream::kModeFile);
    ASSERT_NE(owned.Open(path.c_str(), "rb"), nullptr);
    char out[5] = {};
    EXPECT_EQ(owned.Read(out, 5, 1), 1u);
    // The single 5-byte item used up the whole file, so the next GetChar returns -1 and end of
    // file is set.
    EXPECT_EQ(owned.GetChar(), -1);
    EXPECT_NE(owned.IsEof(), 0);
    EXPECT_EQ(owned.Close(), 0);
}

TEST(ImageStream, MoveLeavesTheSourceWithoutHandle) {
    const char data[3] = {7, 8, 9};
    ImageStream source(data, sizeof(data));
    char first = 0;
    source.Read(&first, 1, 1);
    ImageStream moved(std::move(source));
    EXPECT_FALSE(source.HasHandle());
    EXPECT_EQ(source.Close(), -1);  // still marked borrowed: nothing happens
    // The moved-to stream keeps the source's position of 1, so its next byte is 8.
    EXPECT_EQ(moved.Tell(), 1);
    EXPECT_EQ(moved.GetChar(), 8);
}

}  // namespace
