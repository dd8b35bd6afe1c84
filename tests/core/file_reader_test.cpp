/*
 * Exercises FileReader over a memory block and over a temporary file stream, using byte runs 0, 1,
 * 2 and so on so that each value read shows its offset. A child reader takes the parent's next n
 * bytes at once. The parent skips past them and goes on whatever the child reads, and the child
 * cannot read past its own end. A failed reader reports !Ok() and gives failed, empty children.
 * Values are little-endian, and a counted string is a u32 length followed by its bytes.
 */
#include "core/file_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Byte i holds i, so reading 0x0201 means bytes 1 and 2 were read.
std::vector<uint8_t> Bytes(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return v;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Rewound so that a reader built on the stream starts at the first byte.
std::unique_ptr<FILE, FileCloser> StreamOf(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<FILE, FileCloser> f(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

// The same checks over a memory block and over a stream.
void CheckChildStopsAtItsEnd(FileReader& parent) {
    uint8_t first = 0;
    ASSERT_TRUE(parent.ReadU8(first));
    // From 16 bytes, a one-byte read and a four-byte child leave the parent 11, because the
    // child's bytes leave the parent when the child is made.
    FileReader child = parent.Child(4);
    EXPECT_EQ(child.Remaining(), 4u);
    EXPECT_EQ(parent.Remaining(), 11u);
    uint16_t half = 0;
    ASSERT_TRUE(child.ReadU16(half));
    EXPECT_EQ(half, 0x0201);
    // Only two of the child's four bytes are left.
    uint32_t word = 0;
    EXPECT_FALSE(child.ReadU32(word));  // would pass the child's end
    EXPECT_FALSE(child.Ok());
    // The parent goes on after the child's bytes, whatever the child read.
    uint8_t next = 0;
    ASSERT_TRUE(parent.ReadU8(next));
    EXPECT_EQ(next, 5);
    EXPECT_TRUE(parent.Ok());
}

TEST(FileReaderChild, StopsAtItsEndAndParentGoesOnAfterIt) {
    const auto data = Bytes(16);
    FileReader memory(data.data(), data.size());
    CheckChildStopsAtItsEnd(memory);
    auto file = StreamOf(data);
    FileReader stream(file.get(), data.size());
    CheckChildStopsAtItsEnd(stream);
}

TEST(FileReaderChild, NestedChildrenEachKeepTheirBound) {
    const auto data = Bytes(12);
    auto file = StreamOf(data);
    FileReader stream(file.get(), data.size());
    // chunk covers bytes 0 to 7, record bytes 0 to 2 and rest bytes 3 to 7. So rest reads 3, chunk
    // is then at its end, and the stream goes on at byte 8.
    FileReader chunk = stream.Child(8);
    FileReader record = chunk.Child(3);
    EXPECT_FALSE(record.Skip(4));
    FileReader rest = chunk.Child(5);
    uint8_t b = 0;
    ASSERT_TRUE(rest.ReadU8(b));
    EXPECT_EQ(b, 3);
    EXPECT_TRUE(chunk.AtEnd());
    ASSERT_TRUE(stream.ReadU8(b));
    EXPECT_EQ(b, 8);
}

TEST(FileReaderChild, ShortParentGivesWhatRemainsAndFails) {
    const auto data = Bytes(6);
    for (bool useStream : {false, true}) {
        auto file = StreamOf(data);
        FileReader parent =
            useStream ? FileReader(file.get(), data.size()) : FileReader(data.data(), data.size());
        uint16_t skip = 0;
        ASSERT_TRUE(parent.ReadU16(skip));
        // With 4 bytes left, a child of 100 gets those 4, and the parent fails for the shortfall.
        FileReader child = parent.Child(100);
        EXPECT_FALSE(parent.Ok());
        EXPECT_EQ(child.Remaining(), 4u);
        uint32_t word = 0;
        ASSERT_TRUE(child.ReadU32(word)) << useStream;
        EXPECT_EQ(word, 0x05040302u);
        FileReader after = parent.Child(1);  // a failed reader gives a failed child
        EXPECT_FALSE(after.Ok());
        EXPECT_EQ(after.Remaining(), 0u);
    }
}

TEST(FileReaderChild, MovedChildKeepsItsBytes) {
    const auto data = Bytes(8);
    auto file = StreamOf(data);
    FileReader parent(file.get(), data.size());
    std::vector<FileReader> children;
    // Both children share one FILE and are moved into the vector, yet each reads its own four
    // bytes.
    children.push_back(parent.Child(4));
    children.push_back(parent.Child(4));
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(children[0].ReadU32(a));
    ASSERT_TRUE(children[1].ReadU32(b));
    EXPECT_EQ(a, 0x03020100u);
    EXPECT_EQ(b, 0x07060504u);
}

// A u32 count and its bytes, as the level and book records store a string.
std::vector<uint8_t> CountedBytes(uint32_t count, const std::string& text) {
    std::vector<uint8_t> out(4 + text.size());
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(count >> (8 * i));
    for (size_t i = 0; i < text.size(); ++i) out[4 + i] = static_cast<uint8_t>(text[i]);
    return out;
}

TEST(FileReaderU32String, TextEndsAtItsFirstZeroAndACountPastTheLimitReadsNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        std::string text;
        uint64_t left;
    };
    // A failed read leaves the string empty. When the count is read but its bytes are short, the
    // four count bytes are consumed and 2 remain. When the count itself is cut short, nothing is
    // consumed. A count with the top bit set is taken as unsigned and is too large.
    const Case cases[] = {
        {"plain", CountedBytes(3, "abcX"), true, "abc", 1},
        {"empty", CountedBytes(0, "X"), true, "", 1},
        {"zero inside", CountedBytes(4, std::string("ab\0c", 4)), true, "ab", 0},
        {"count to the end", CountedBytes(2, "ab"), true, "ab", 0},
        {"count one past the end", CountedBytes(3, "ab"), false, "", 2},
        {"count with the top bit (not negative)", CountedBytes(0x80000000u, "ab"), false, "", 2},
        {"count cut short", {1, 0}, false, "", 2},
    };
    for (const Case& c : cases) {
        for (bool useStream : {false, true}) {
            auto file = StreamOf(c.bytes);
            FileReader reader = useStream ? FileReader(file.get(), c.bytes.size())
                                          : FileReader(c.bytes.data(), c.bytes.size());
            std::string text = "old";
            EXPECT_EQ(reader.ReadU32CountedString(text), c.ok) << c.what << useStream;
            EXPECT_EQ(text, c.text) << c.what << useStream;
            EXPECT_EQ(reader.Ok(), c.ok) << c.what << useStream;
            EXPECT_EQ(reader.Remaining(), c.left) << c.what << useStream;
        }
    }
}

TEST(FileReaderU32String, AStringCannotPassItsChildReader) {
    std::vector<uint8_t> bytes = CountedBytes(4, "abcd");
    FileReader parent(bytes.data(), bytes.size());
    // The record holds the count and 2 of the 4 text bytes, so the string fails inside it, while
    // the parent, 2 bytes further on, stays good.
    FileReader record = parent.Child(6);
    std::string text;
    EXPECT_FALSE(record.ReadU32CountedString(text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(parent.Ok());
    EXPECT_EQ(parent.Remaining(), 2u);
}

}  // namespace
