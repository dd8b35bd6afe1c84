/*
 * Tests for the GIF codec. Frames are built with the shared `WriteGif` fixture or byte by byte,
 * then decoded through `DecodeBytes` or `ImageGif`. The tests check row order, colour tables,
 * transparency, extensions and recovery from broken code streams. The encoder is checked for its
 * error texts, its byte layout and round trips through this decoder and through ImageMagick.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/image_fixtures.h"
#include "fixtures/image_magick.h"
#include "fixtures/temp_dir.h"
#include "image/codec_gif.h"
#include "image/image.h"
#include "image/image_stream.h"
#include "image_test_support.h"

namespace {

// Returns `entries` RGB triples. Red rises evenly from 0 to 255, green is half of red and blue is
// 255 minus red. With 4 entries, red is 0, 85, 170 and 255.
std::vector<uint8_t> GreyTable(int entries) {
    std::vector<uint8_t> table;
    for (int i = 0; i < entries; ++i) {
        // `std::max` keeps the divisor at 1 for a one-entry table, avoiding a division by zero.
        const auto v = static_cast<uint8_t>(i * 255 / std::max(entries - 1, 1));
        table.insert(table.end(), {v, static_cast<uint8_t>(v / 2), static_cast<uint8_t>(255 - v)});
    }
    return table;
}

GifFrameSpec Frame(int32_t width, int32_t height, std::vector<uint8_t> indexes, bool interlaced = false,
                   int32_t transparent = -1, uint8_t codeSize = 0) {
    GifFrameSpec frame;
    frame.width = width;
    frame.height = height;
    frame.indexes = std::move(indexes);
    frame.interlaced = interlaced;
    frame.transparent = transparent;
    frame.codeSize = codeSize;
    return frame;
}

// Line i of a frame holds index i in every pixel; returns the picture rows, top first.
std::vector<int> RowOrder(int32_t height, bool interlaced) {
    std::vector<uint8_t> indexes;
    // Each line has 3 pixels. With `GreyTable(32)` below, the line numbers used as indexes are all
    // valid for heights up to 32.
    for (int32_t line = 0; line < height; ++line) indexes.insert(indexes.end(), 3, static_cast<uint8_t>(line));
    GifFrameSpec frame = Frame(3, height, indexes, interlaced);
    Decoded d;
    DecodeBytes(d, WriteGif(3, height, GreyTable(32), {frame}), kImageFormatGif);
    EXPECT_TRUE(d.ok);
    std::vector<int> order(static_cast<size_t>(height));
    // The image counts rows from the bottom, so row number `row` from the top is read at y =
    // height - 1 - row. `order[line]` ends up holding the picture row where that line was placed.
    for (int32_t row = 0; row < height; ++row) order[static_cast<size_t>(d.image.GetPixelIndex(1, height - 1 - row))] = row;
    return order;
}

TEST(GifCodec, InterlacedLinesGoToTheirRows) {
    // With 16 lines, the four interlace passes place lines at rows 0 and 8 (every 8th), then 4 and
    // 12, then 2, 6, 10 and 14, then the odd rows.
    EXPECT_EQ(RowOrder(16, true), (std::vector<int>{0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}));
    // With 4 lines the every-8th pass gives row 0, the pass starting at 4 finds nothing, the next
    // gives row 2, and the last gives rows 1 and 3.
    EXPECT_EQ(RowOrder(4, true), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(RowOrder(2, true), (std::vector<int>{0, 1}));
    EXPECT_EQ(RowOrder(5, false), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(GifCodec, SignatureAndFrameChecks) {
    Decoded d;
    // A wrong signature fails without setting any error text.
    DecodeBytes(d, "GIF7" + std::string(40, '\0'), kImageFormatGif);
    EXPECT_FALSE(d.ok);
    EXPECT_STREQ(d.image.GetLastError(), "");
    const GifFrameSpec frame = Frame(2, 2, {0, 1, 1, 0});
    const std::string twoFrames = WriteGif(2, 2, GreyTable(4), {frame, frame});
    // Frame numbers start at 0, so frame 2 does not exist in a two-frame file.
    DecodeBytes(d, twoFrames, kImageFormatGif, 2);
    EXPECT_FALSE(d.ok);
    // The count is known even though the decode failed.
    ImageGif gif;
    // Even though decoding fails, `GetFrameCount` still reports both frames.
    gif.SetFrameToRead(2);
    ImageStream stream(twoFrames.data(), twoFrames.size());
    EXPECT_FALSE(gif.Decode(&stream));
    EXPECT_EQ(gif.GetFrameCount(), 2);
    DecodeBytes(d, twoFrames, kImageFormatGif, 1);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetFrameCount(), 2);
}

TEST(GifCodec, BitCountFollowsTheColourTable) {
    struct Case {
        int entries;
        uint16_t bits;
    };
    // Each case is a table size and the bit depth it should produce: 2 entries give 1 bit, 4 to 16
    // give 4 bits, and 32 or more give 8 bits.
    for (const Case& c : {Case{2, 1}, Case{4, 4}, Case{8, 4}, Case{16, 4}, Case{32, 8}, Case{256, 8}}) {
        Decoded d;
        DecodeBytes(d, WriteGif(2, 1, GreyTable(c.entries), {Frame(2, 1, {0, 1})}), kImageFormatGif);
        ASSERT_TRUE(d.ok) << c.entries;
        EXPECT_EQ(d.image.GetBpp(), c.bits) << c.entries;
        EXPECT_EQ(d.image.GetPixelIndex(1, 0), 1) << c.entries;
        // `GreyTable(c.entries)[3]` is the red of entry 1, which must become palette entry 1.
        EXPECT_EQ(d.image.GetPaletteColor(1).red, GreyTable(c.entries)[3]) << c.entries;
    }
}

// A local colour table replaces the table in use: later frames without one go on with it.
TEST(GifCodec, LocalColourTableStaysInUseForLaterFrames) {
    const std::vector<uint8_t> global = GreyTable(4);
    // A two-entry local table makes the frame 1 bit deep.
    const std::vector<uint8_t> local = {200, 10, 20, 201, 11, 21};  // 2 entries: a 1-bit frame
    // A third table, with three entries, which produces a 4-bit frame.
    const std::vector<uint8_t> other = {90, 80, 70, 91, 81, 71, 92, 82, 72};
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> tables;  // local table of each frame, empty for none
        int32_t frame;
        std::vector<uint8_t> expected;             // the table the frame is shown with
    };
    const Case cases[] = {
        {"first frame, global", {{}, {}}, 0, global},
        {"local, then none", {local, {}}, 1, local},
        {"local, none, none", {local, {}, {}}, 2, local},
        {"none, then local", {{}, local}, 1, local},
        {"local, other local, none", {local, other, {}}, 2, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GifFrameSpec> frames;
        for (const auto& table : c.tables) {
            GifFrameSpec frame = Frame(2, 1, {0, 1});
            frame.localTable = table;
            frames.push_back(frame);
        }
        Decoded d;
        // `c.frame` picks which frame to decode, so the table in use has to carry over from the
        // earlier frames.
        DecodeBytes(d, WriteGif(2, 1, global, frames), kImageFormatGif, c.frame);
        ASSERT_TRUE(d.ok);
        const size_t entries = c.expected.size() / 3;
        // A two-entry table makes a 1-bit image; the three- and four-entry tables make 4-bit
        // images.
        EXPECT_EQ(d.image.GetBpp(), entries <= 2 ? 1 : 4);
        for (uint8_t i = 0; i < 2; ++i) {
            const RgbQuad colour = d.image.GetPixelColor(i, 0);
            // The GIF tables store red, green, blue, while RgbQuad lists blue first, so the triple
            // is reversed.
            EXPECT_EQ(colour, (RgbQuad{c.expected[3 * i + 2], c.expected[3 * i + 1], c.expected[3 * i], 0})) << int{i};
        }
    }
}

TEST(GifCodec, TransparentFramesGetWhiteBeyondTheirTable) {
    Decoded d;
    // The frame marks index 1 transparent; the table has 32 entries.
    DecodeBytes(d, WriteGif(2, 1, GreyTable(32), {Frame(2, 1, {0, 1}, false, 1)}), kImageFormatGif);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetTransparentIndex(), 1);
    // Entry 31 is the last one the file provides: red 255 and blue 0.
    EXPECT_EQ(d.image.GetPaletteColor(31).red, 255);
    EXPECT_EQ(d.image.GetPaletteColor(31).blue, 0);
    // The decoder fills entries 32 to 255 with white when the frame has transparency.
    EXPECT_EQ(d.image.GetPaletteColor(32), (RgbQuad{255, 255, 255, 0}));
    EXPECT_EQ(d.image.GetPaletteColor(255), (RgbQuad{255, 255, 255, 0}));
    // A full table without white: entry 255 becomes white.
    std::vector<uint8_t> full(256 * 3, 7);
    // The table has all 256 entries set to 7 and pixel 0 uses index 255. With transparency on,
    // entry 255 is replaced by white.
    DecodeBytes(d, WriteGif(2, 1, full, {Frame(2, 1, {255, 1}, false, 1)}), kImageFormatGif);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetPixelColor(0, 0), (RgbQuad{255, 255, 255, 0}));
    EXPECT_EQ(d.image.GetPixelColor(1, 0), (RgbQuad{7, 7, 7, 0}));
    // Without transparency the full table stays as it is.
    DecodeBytes(d, WriteGif(2, 1, full, {Frame(2, 1, {255, 1})}), kImageFormatGif);
    EXPECT_EQ(d.image.GetPixelColor(0, 0), (RgbQuad{7, 7, 7, 0}));
}

TEST(GifCodec, BadMinimumCodeSizeLeavesThePixelsAsCreated) {
    Decoded d;
    // A minimum code size of 10 is passed to `Frame`; decoding still succeeds.
    DecodeBytes(d, WriteGif(3, 2, GreyTable(4), {Frame(3, 2, {1, 2, 3, 1, 2, 3}, false, -1, 10)}),
                kImageFormatGif);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetWidth(), 3);
    // The image keeps its size, but no pixel is written, so row 1 (the top row) stays at index 0.
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(d.image.GetPixelIndex(x, 1), 0);
}

// Broken code streams end the frame with what was stored, never past the tables.
TEST(GifCodec, BrokenCodeStreamsEndTheFrame) {
    // 13 header bytes plus a four-entry table of 12 bytes: the file up to where the first frame
    // would begin.
    const std::string head = WriteGif(4, 4, GreyTable(4), {}).substr(0, 13 + 12);
    auto frame = [&](const std::string& data) {
        ByteWriter w;
        // The image descriptor at (0,0) is 4 x 4, with no local table and no interlace. `data` is
        // inserted unchanged and the trailer byte follows.
        w.Bytes(head).U8(0x2C).U16(0).U16(0).U16(4).U16(4).U8(0).Bytes(data).U8(0x3B);
        return w.Str();
    };
    struct Case {
        const char* name;
        std::string data;
    };
    // Each case begins with a minimum code size of 2, which makes clear code 4 and end code 5. The
    // last two cases end before the sub-block terminator or have no sub-blocks at all.
    for (const Case& c : {Case{"no end code", Bytes({2, 2, 0x44, 0x44, 0})},
                          Case{"codes past the table", Bytes({2, 3, 0x04, 0xFF, 0xFF, 0})},
                          Case{"truncated", Bytes({2, 10, 0x44})},
                          Case{"endless clears", Bytes({2, 3, 0x24, 0x49, 0x92, 0})},
                          Case{"no data", Bytes({2})}}) {
        Decoded d;
        DecodeBytes(d, frame(c.data), kImageFormatGif);
        // Each broken stream still decodes as a 4 x 4 image rather than failing.
        EXPECT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.image.GetWidth(), 4) << c.name;
    }
}

TEST(GifCodec, ExtensionsAreTakenUp) {
    ByteWriter w;
    // The screen header plus a two-entry table of 6 bytes.
    const std::string screen = WriteGif(1, 1, GreyTable(2), {}).substr(0, 13 + 6);
    w.Bytes(screen);
    // A comment extension with the sub-blocks "hello" and "abc". Only the first reaches
    // `GetComment`.
    w.Bytes({0x21, 0xFE, 5}).Bytes("hello").U8(3).Bytes("abc").U8(0);
    // The NETSCAPE2.0 block holds 1 followed by 0x05 0x01, a little-endian loop count of 0x105.
    w.Bytes({0x21, 0xFF, 11}).Bytes("NETSCAPE2.0").Bytes({3, 1, 0x05, 0x01, 0});
    w.Bytes({0x21, 0xFF, 11}).Bytes("XMP DataXMP").Bytes({5, 'x', 'x', 'x', 'x', 'x', 0});
    // A plain text extension with one 12-byte block; like the XMP block above, it must be skipped
    // without ending the file.
    w.Bytes({0x21, 0x01, 12}).Fill(12, 0).U8(0);
    // Graphic control: packed byte 0x05 sets disposal 1 (bits 2 to 4) and the transparency flag.
    // The delay is 0x002A = 42 and the transparent index is 1.
    w.Bytes({0x21, 0xF9, 4, 0x05, 0x2A, 0x00, 0x01, 0});
    // A 1 x 1 image descriptor with no local table, prefixed to the literal code data built with
    // code size 2.
    w.Bytes(GifLiteralData({}, 2).insert(0, Bytes({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0})).substr(0));
    w.U8(0x3B);
    ImageGif gif;
    ImageStream stream(w.Str().data(), w.Size());
    ASSERT_TRUE(gif.Decode(&stream));
    char comment[256] = {};
    gif.GetComment(comment);
    EXPECT_STREQ(comment, "hello");
    EXPECT_EQ(gif.GetLoops(), 0x105);
    EXPECT_EQ(gif.GetDisposal(), 1);
    EXPECT_EQ(gif.GetFrameDelay(), 42u);
    EXPECT_EQ(gif.GetTransparentIndex(), 1);
    // None of the extensions counts as a frame.
    EXPECT_EQ(gif.GetFrameCount(), 1);
}

std::string EncodeGif(ImageGif& gif, bool* ok) {
    ImageStream stream(ImageStream::kModeMemory);
    // A memory stream opened with null arguments collects the encoder's output; `Data` and `Size`
    // are then copied into the returned string.
    stream.Open(nullptr, nullptr);
    *ok = gif.Encode(&stream);
    return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<size_t>(stream.Size()));
}

TEST(GifCodec, EncoderTexts) {
    Image rgb(2, 2, 24, kImageFormatBmp);
    bool ok = true;
    EncodeBytes(rgb, kImageFormatGif, &ok);
    EXPECT_FALSE(ok);
    // The encoder refuses anything deeper than 8 bits.
    EXPECT_STREQ(rgb.GetLastError(), "GIF Images must be 8 bit or less");
    ImageGif gif;
    gif.Create(2, 2, 8, kImageFormatGif);
    EXPECT_FALSE(gif.Encode(nullptr));
    EXPECT_STREQ(gif.GetLastError(), "Can't open GIF for writing");
    // A stream that refuses writes makes the encode fail.
    const char buffer[4] = {};
    // A stream built over a constant buffer accepts no writes, so the encoder reports a write
    // error.
    ImageStream readOnly(buffer, sizeof(buffer));
    EXPECT_FALSE(gif.Encode(&readOnly));
    EXPECT_STREQ(gif.GetLastError(), "Write Error in GIF file");
    ImageStream out(ImageStream::kModeMemory);
    out.Open(nullptr, nullptr);
    // `EncodeMultipage` checks the stream first, then the frame array, then each frame pointer;
    // each check has its own text.
    EXPECT_FALSE(gif.EncodeMultipage(nullptr, nullptr, 0));
    EXPECT_STREQ(gif.GetLastError(), "invalid file pointer");
    EXPECT_FALSE(gif.EncodeMultipage(&out, nullptr, 2));
    EXPECT_STREQ(gif.GetLastError(), "multipage GIF, no images!");
    Image frame(2, 2, 8, kImageFormatBmp);
    Image* frames[2] = {&frame, nullptr};
    EXPECT_FALSE(gif.EncodeMultipage(&out, frames, 2));
    EXPECT_STREQ(gif.GetLastError(), "Bad image pointer");
}

TEST(GifCodec, EncoderLayout) {
    ImageGif mono;
    mono.Create(3, 2, 1, kImageFormatGif);
    bool ok = false;
    std::string bytes = EncodeGif(mono, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(bytes.substr(0, 6), "GIF87a");
    // Byte 10 is the packed screen field. 0x80 sets the global table flag with a size field of 0,
    // which means 2 entries.
    EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 0x80);  // global table of 2 entries
    // Header 13 + table 6 + control extension 8 + descriptor 10, then the code size.
    EXPECT_EQ(static_cast<uint8_t>(bytes[13 + 6 + 8 + 10]), 2);
    // An empty comment writes no comment extension at all.
    EXPECT_EQ(bytes.find('\x21' + std::string("\xFE")), std::string::npos);  // empty comment
    EXPECT_EQ(bytes.back(), 0x3B);

    ImageGif commented;
    commented.Create(2, 2, 8, kImageFormatGif);
    // A 300-character comment is set on the second encoder.
    commented.SetComment(std::string(300, 'c').c_str());
    bytes = EncodeGif(commented, &ok);
    const size_t at = bytes.find("\x21\xFE");
    ASSERT_NE(at, std::string::npos);
    // The comment is written as one sub-block of 255 bytes.
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 2]), 255);
    // The byte after the first 255 characters is a terminator, so the remaining 45 characters are
    // dropped rather than written as a second block.
    EXPECT_EQ(bytes[at + 3 + 255], '\0');
}

// Runs of one colour fill the code table: a clear code follows when code 4096 is reached.
TEST(GifCodec, LongRunsRestartTheTableAndDecodeBack) {
    ImageGif gif;
    gif.Create(400, 300, 8, kImageFormatGif);
    for (int32_t y = 0; y < 300; ++y) {
        // In the diagonal bands where (x/97 + y/13) % 3 is 0 the pixels are index 5, giving long
        // runs; elsewhere the indexes vary. Together they fill the 4096-code table more than once.
        for (int32_t x = 0; x < 400; ++x) gif.SetPixelIndex(x, y, static_cast<uint8_t>((x / 97 + y / 13) % 3 == 0 ? 5 : (x * 7 + y) % 256));
    }
    for (uint32_t i = 0; i < 256; ++i) gif.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 9);
    bool ok = false;
    const std::string bytes = EncodeGif(gif, &ok);
    ASSERT_TRUE(ok);
    Decoded d;
    DecodeBytes(d, bytes, kImageFormatGif);
    ASSERT_TRUE(d.ok);
    int32_t different = 0;
    for (int32_t y = 0; y < 300; ++y) {
        // Any pixel that differs after the round trip counts against the table restarts.
        for (int32_t x = 0; x < 400; ++x) different += d.image.GetPixelIndex(x, y) != gif.GetPixelIndex(x, y);
    }
    EXPECT_EQ(different, 0);
}

TEST(GifCodec, WrittenFilesReadBackInImageMagick) {
    if (!MagickAvailable()) GTEST_SKIP();
    TempDir dir;
    for (int32_t bits : {1, 4, 8}) {
        Image image(23, 7, bits, kImageFormatBmp);
        for (uint32_t i = 0; i < image.GetColorsUsed(); ++i) {
            image.SetPaletteColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 11), static_cast<uint8_t>(255 - i));
        }
        FillPattern(image);
        const auto path = dir.Path() / ("w" + std::to_string(bits) + ".gif");
        WriteFileBytes(path, EncodeBytes(image, kImageFormatGif));
        const auto ref = MagickDecode(path.string());
        ASSERT_TRUE(ref.has_value()) << bits;
        int32_t wrong = 0;
        for (int32_t y = 0; y < 7; ++y) {
            for (int32_t x = 0; x < 23; ++x) {
                // ImageMagick returns rows top first, so row y is compared with image row 6 - y of
                // this 7-row image.
                const RgbQuad c = image.GetPixelColor(x, 6 - y);
                const uint16_t* r = ref->At(x, y);
                wrong += c.red != r[0] >> 8 || c.green != r[1] >> 8 || c.blue != r[2] >> 8;
            }
        }
        EXPECT_EQ(wrong, 0) << bits;
    }
    // An animation of three frames with a loop count.
    Image a(6, 4, 8, kImageFormatBmp);
    // Frame b differs from a only at (2,2), which is set to index 1 with red 255.
    Image b(6, 4, 8, kImageFormatBmp);
    a.SetPaletteColor(1, 255, 0, 0);
    b.SetPaletteColor(1, 255, 0, 0);
    b.SetPixelIndex(2, 2, 1);
    // The first and third frames are the same image.
    Image* frames[3] = {&a, &b, &a};
    ImageGif writer;
    // The loop count is set on the writer before the three frames are encoded.
    writer.SetLoops(3);
    const auto path = dir.Path() / "anim.gif";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ImageStream stream(file);
    ASSERT_TRUE(writer.EncodeMultipage(&stream, frames, 3));
    std::fclose(file);
    // The second argument picks frame 1, the middle frame b, counted from 0.
    const auto second = MagickDecode(path.string(), 1);
    ASSERT_TRUE(second.has_value());
    // Image row 2 of a 4-row picture is ImageMagick's row 1, so the changed pixel must read as
    // full red.
    EXPECT_EQ(second->At(2, 1)[0] >> 8, 255);
    Decoded d;
    // 4096 bytes is the most this test reads back; `resize` trims the string to the bytes actually
    // read.
    std::string bytes(4096, '\0');
    file = std::fopen(path.c_str(), "rb");
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    // Decoding frame 2, the last one, must succeed and must report all three frames.
    DecodeBytes(d, bytes, kImageFormatGif, 2);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.image.GetFrameCount(), 3);
}

}  // namespace
