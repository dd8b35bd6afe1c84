/*
 * Tests the text-list reader. The file holds a count, then records made of an optional label,
 * optional text, a line count with its lines, a number and a type. ReadTextList puts each record
 * into a text table or a lines table by its type and returns how many it kept. TextListEntry's own
 * Read, Write and SetText are also tested, as is Application loading the list from a pack or from
 * the user data folder. TextListBuilder writes the bytes, and Data().substr(4) drops the leading
 * count to leave bare records.
 */
#include "core/text_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/file_reader.h"
#include "fixtures/game_folders.h"
#include "fixtures/pack_builder.h"
#include "fixtures/text_list_builder.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

struct Tables {
    TextTable text;
    TextTable lines;
    // The value ReadTextList returns, compared with the sizes of both tables.
    int32_t kept = 0;
};

// Wraps the bytes in a FileReader so the records are parsed from memory with no file on disk.
Tables ReadFromMemory(const std::string& data) {
    Tables tables;
    FileReader reader(data.data(), data.size());
    tables.kept = ReadTextList(reader, tables.text, tables.lines);
    return tables;
}

TEST(TextList, EmptyFileAndZeroCountGiveEmptyTables) {
    // Three inputs are tried: no bytes at all, a count of zero and a negative count; each must
    // give no records.
    for (const std::string& data : {std::string(), TextListBuilder(0).Data(), TextListBuilder(-5).Data()}) {
        Tables t = ReadFromMemory(data);
        EXPECT_EQ(t.kept, 0);
        EXPECT_TRUE(t.text.empty());
        EXPECT_TRUE(t.lines.empty());
    }
}

TEST(TextList, RecordFieldsAreReadAsStored) {
    // No label, a five-byte text, two lines of which the empty one is dropped.
    TextListBuilder b(1);
    // Traced: label length 0 (no label), text "hello", line count 2 with "abc" and an empty line,
    // number 42, then type 0, which puts the record in the text table.
    b.I32(0).Counted("hello").I32(2).Counted("abc").I32(0).I32(42).I32(0);
    Tables t = ReadFromMemory(b.Data());
    ASSERT_EQ(t.text.size(), 1u);
    const TextListEntry& e = *t.text[0];
    EXPECT_FALSE(e.hasLabel);
    EXPECT_TRUE(e.hasText);
    EXPECT_EQ(e.text, "hello");
    EXPECT_EQ(e.lines, (Lines{"abc"}));
    EXPECT_EQ(e.number, 42);
    EXPECT_EQ(e.type, 0);
}

TEST(TextList, NegativeLengthsMeanNoString) {
    TextListBuilder b(1);
    // Label length -1, text length -100, three lines (length -7, "x", empty), number 5, type 2;
    // the non-zero type sends the record to the lines table.
    b.I32(-1).I32(-100).I32(3).I32(-7).Counted("x").I32(0).I32(5).I32(2);
    Tables t = ReadFromMemory(b.Data());
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_FALSE(t.lines[0]->hasLabel);
    EXPECT_FALSE(t.lines[0]->hasText);
    EXPECT_EQ(t.lines[0]->lines, (Lines{"x"}));
}

// A truncated file keeps exactly the records that lie completely inside it.
TEST(TextList, TruncatedFileKeepsOnlyCompleteRecords) {
    TextListBuilder b(3);
    std::vector<size_t> ends;
    b.Add({"l1", "first", {"a", "b"}, 1, 0});
    ends.push_back(b.Data().size());
    b.Add({std::nullopt, "second", {}, 2, 4});
    ends.push_back(b.Data().size());
    b.Add({"l3", std::nullopt, {"c"}, 3, 0});
    ends.push_back(b.Data().size());
    const std::string full = b.Data();
    // Every cut from 0 bytes up to the full size is tried, including cuts inside the 4-byte count;
    // ends holds each record's end offset, so complete counts the records that lie wholly before
    // the cut.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        Tables t = ReadFromMemory(full.substr(0, cut));
        int32_t complete = 0;
        for (size_t end : ends) complete += end <= cut ? 1 : 0;
        EXPECT_EQ(t.kept, complete) << "cut at " << cut;
        EXPECT_EQ(static_cast<int32_t>(t.text.size() + t.lines.size()), complete) << "cut at " << cut;
    }
}

TEST(TextList, HugeLengthsAndCountsStopTheReaderWithoutAllocating) {
    struct Case {
        const char* what;
        std::string tail;
    };
    // One complete record with no count in front, placed before each bad tail.
    const std::string good = TextListBuilder(0).Add({"l", "t", {"x"}, 1, 0}).Data().substr(4);
    for (const Case& c : {
             // Each tail declares a label, text, line count or line length far beyond the bytes
             // that follow; with a count of 0x7FFFFFFF records, the reader must still stop there
             // and keep only the good record.
             Case{"label", TextListBuilder(0).I32(0x7FFFFFFF).Bytes("abc").Data().substr(4)},
             Case{"text", TextListBuilder(0).I32(0).I32(0x7FFFFFF0).Data().substr(4)},
             Case{"line count", TextListBuilder(0).I32(0).I32(0).I32(0x7FFFFFFF).I32(1).Data().substr(4)},
             Case{"line", TextListBuilder(0).I32(0).I32(0).I32(1).I32(0x40000000).Data().substr(4)},
         }) {
        TextListBuilder b(0x7FFFFFFF);
        b.Bytes(good).Bytes(c.tail);
        Tables t = ReadFromMemory(b.Data());
        EXPECT_EQ(t.kept, 1) << c.what;
        ASSERT_EQ(t.text.size(), 1u) << c.what;
        EXPECT_EQ(t.text[0]->text, "t");
    }
}

TEST(TextList, RecordsGoToTheTableOfTheirType) {
    TextListBuilder b(4);
    b.Add({"", "main seven", {}, 7, 0})
        .Add({"", "", {"line a", "line b"}, 7, 3})
        .Add({"", "duplicate", {}, 7, 0})
        .Add({"", "", {"only"}, 9, 7});
    Tables t = ReadFromMemory(b.Data());
    ASSERT_EQ(t.text.size(), 2u);
    ASSERT_EQ(t.lines.size(), 2u);
    // Type-0 records go to the text table, with both texts for number 7 kept; records of any other
    // type go to the lines table in file order.
    EXPECT_EQ(t.lines[0]->type, 3);
    EXPECT_EQ(t.lines[1]->type, 7);
}

TEST(TextListEntry, WriteThenReadGivesTheSameBytes) {
    TextListBuilder b(0);
    b.Add({"label", "text \xC0\xC1", {"one", "two"}, -3, 5});
    // A single record without the count; after Read, Write must reproduce its bytes exactly,
    // including the high bytes in the text.
    const std::string record = b.Data().substr(4);
    TextListEntry entry;
    FileReader reader(record.data(), record.size());
    ASSERT_TRUE(entry.Read(reader));

    TempDir dir;
    const fs::path path = dir.Path() / "record.bin";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(entry.Write(out), kStatusOk);
    std::fclose(out);
    EXPECT_EQ(ReadFileBytes(path), record);
    // A null stream is refused with kStatusFail instead of being written to.
    EXPECT_EQ(entry.Write(nullptr), kStatusFail);
}

TEST(TextListEntry, FailedReadLeavesTheEntryEmpty) {
    TextListEntry entry;
    const std::string good = TextListBuilder(0).Add({"l", "t", {"x"}, 1, 2}).Data().substr(4);
    FileReader first(good.data(), good.size());
    ASSERT_TRUE(entry.Read(first));
    // Dropping the last byte makes the second Read fail; the entry must then be back at its
    // defaults instead of keeping values from the first read.
    const std::string cut = good.substr(0, good.size() - 1);
    FileReader second(cut.data(), cut.size());
    EXPECT_FALSE(entry.Read(second));
    EXPECT_EQ(entry.number, -1);
    EXPECT_FALSE(entry.hasText);
    EXPECT_TRUE(entry.lines.empty());
}

TEST(TextListEntry, SetTextSplitsAtBars) {
    struct Case {
        const char* text;
        Lines expected;
    };
    for (const Case& c : {
             // The text is split at each '|' and every empty piece becomes one space, so "a||b"
             // gives three lines and "|" gives two spaces; only lines change, text is left alone.
             Case{"single", {"single"}},
             Case{"a||b", {"a", " ", "b"}},
             Case{"|", {" ", " "}},
             Case{"end|", {"end", " "}},
             Case{"|start", {" ", "start"}},
         }) {
        TextListEntry entry;
        entry.lines = {"old"};
        entry.text = "kept";
        EXPECT_EQ(entry.SetText(c.text), kStatusOk);
        EXPECT_EQ(entry.lines, c.expected) << c.text;
        EXPECT_EQ(entry.text, "kept");
    }
    // Empty and null input return ok and leave the old lines in place.
    for (const char* unchanged : {"", static_cast<const char*>(nullptr)}) {
        TextListEntry entry;
        entry.lines = {"old"};
        EXPECT_EQ(entry.SetText(unchanged), kStatusOk);
        EXPECT_EQ(entry.lines, (Lines{"old"}));
    }
}

class TextListFileTest : public ::testing::Test {
  protected:
    static std::string Sample() {
        // Five records: a text for 7, lines for 7, a second text for 7, a record for 8 with no
        // text, and lines for 9 with type 1.
        TextListBuilder b(5);
        b.Add({"a", "first 7", {}, 7, 0})
            .Add({"b", "", {"x", "y"}, 7, 3})
            .Add({"c", "second 7", {}, 7, 0})
            .Add({"d", std::nullopt, {}, 8, 0})
            .Add({"e", "", {"z"}, 9, 1});
        return b.Data();
    }

    void ExpectSampleLoaded() {
        // GetText(7) gives the first text stored for 7; 8 has no text, and 9 has only lines, so
        // both give null.
        ASSERT_STREQ(app.GetText(7), "first 7");
        EXPECT_EQ(app.GetText(8), nullptr);
        EXPECT_EQ(app.GetText(9), nullptr);
        ASSERT_NE(app.GetTextLines(7), nullptr);
        EXPECT_EQ(*app.GetTextLines(7), (Lines{"x", "y"}));
        EXPECT_EQ(*app.GetTextLines(9), (Lines{"z"}));
        EXPECT_EQ(app.GetTextLines(8), nullptr);
    }

    GameFolders folders;
    Application app;
};

TEST_F(TextListFileTest, LoadsFromThePackThroughATemporaryCopy) {
    PackBuilder builder;
    builder.Add("DATA\\TEXT_LIST.DAT", Sample()).Add("DATA\\AFTER", std::string(64, '\xFF'));
    builder.Write(folders.ExeFolder() / "data.grp");
    ASSERT_EQ(app.OpenPack("data.grp"), kStatusOk);
    EXPECT_EQ(app.LoadTextList(), kStatusOk);
    ExpectSampleLoaded();
    // Loading goes through a temporary copy, so the pack entry's extracted count stays 0.
    EXPECT_EQ(app.MainPack().GetEntry(0)->extracted, 0u);
}

TEST_F(TextListFileTest, LoadsFromTheDataFolder) {
    // With no pack open, the list is read from data/text_list.dat in the user folder.
    folders.WriteUser("data/text_list.dat", Sample());
    EXPECT_EQ(app.LoadTextList(), kStatusOk);
    ExpectSampleLoaded();
}

TEST_F(TextListFileTest, MissingFileLeavesBothTablesEmpty) {
    // A missing file is not an error: the status is ok, both tables are empty and lookups give
    // null.
    EXPECT_EQ(app.LoadTextList(), kStatusOk);
    EXPECT_TRUE(app.TextTable().empty());
    EXPECT_TRUE(app.LineTable().empty());
    EXPECT_EQ(app.GetText(0), nullptr);
    EXPECT_EQ(app.GetTextLines(0), nullptr);
}

}  // namespace
