/*
 * Tests PackArchive, which reads the directory of a pack file found by name beside the executable,
 * looks entries up by name, hands out FILE streams placed on an entry's bytes, and copies entries
 * to temporary files that it deletes again. Packs are built with PackBuilder, whose count,
 * dataSize, truncateTo and per-record fields let a test damage the file before PackArchiveTest
 * writes it as data.grp and opens it. From the sizes used here, a pack is an 8-byte header, then a
 * data area beginning at offset 8, then directory records; each record is a 4-byte name length,
 * the name with its terminator, and 8 more bytes. Some tests go through Application instead, whose
 * OpenFile, ReadStream, BytesLeft and CloseFile work on entry streams while knowing each entry's
 * size.
 */
#include "core/pack_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/file_reader.h"
#include "fixtures/game_folders.h"
#include "fixtures/pack_builder.h"
#include "fixtures/scoped_environment.h"

namespace fs = std::filesystem;

namespace {

// The string is cut to the count fread returns, so a short read shows up as a shorter result
// rather than trailing zeros.
std::string ReadAll(FILE* stream, size_t count) {
    std::string bytes(count, '\0');
    bytes.resize(std::fread(bytes.data(), 1, count, stream));
    return bytes;
}

// rfind(prefix, 0) only tests the start of each name, so this collects the names that begin with
// prefix.
std::vector<std::string> FilesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    }
    return found;
}

class PackArchiveTest : public ::testing::Test {
  protected:
    // Writes the pack as "data.grp" beside the executable and opens it.
    void OpenPack(const PackBuilder& builder) {
        builder.Write(folders.ExeFolder() / "data.grp");
        ASSERT_EQ(pack.Open("data.grp"), kStatusOk);
    }

    GameFolders folders;
    PackArchive pack;
};

// Lookups ignore case, accept either slash, and may give or leave out the leading DATA folder.
// Stored names are upper-case with backslashes. A bare file name without its own folder, such as
// "sounds.csv", is not found, and neither is a null name.
TEST_F(PackArchiveTest, LooksUpNamesInAnyCaseAndWithEitherSlash) {
    PackBuilder builder;
    builder.Add("data\\Sound\\sounds.csv", "catalogue").Add("DATA\\a.png", "png");
    OpenPack(builder);

    const int32_t index = pack.FindEntry("sound\\sounds.csv");
    ASSERT_GE(index, 0);
    EXPECT_EQ(pack.GetEntry(index)->name, "DATA\\SOUND\\SOUNDS.CSV");
    for (const char* name : {"Data\\Sound\\sounds.csv", "DATA\\SOUND\\SOUNDS.CSV", "sound/sounds.csv",
                             "data/SOUND/Sounds.Csv", "SOUND\\SOUNDS.CSV"}) {
        EXPECT_EQ(pack.FindEntry(name), index) << name;
    }
    EXPECT_EQ(pack.FindEntry("sounds.csv"), -1);
    EXPECT_EQ(pack.FindEntry(nullptr), -1);
}

// Sixty-one names are added in descending order, and each is still found at the position it was
// added in, so lookup does not depend on the directory being sorted.
TEST_F(PackArchiveTest, NamesStoredInReverseOrderAreAllFound) {
    PackBuilder builder;
    std::vector<std::string> names;
    for (int i = 60; i >= 0; --i) {
        names.push_back("DATA\\F" + std::to_string(1000 + i) + ".BIN");
        builder.Add(names.back(), "x" + std::to_string(i));
    }
    OpenPack(builder);
    ASSERT_EQ(pack.EntryCount(), 61);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(pack.FindEntry(names[i].c_str()), static_cast<int32_t>(i)) << names[i];
    }
}

// Each damaged directory keeps the records that can be read and drops the rest. A pack left
// without entries names why; one that keeps some has no problem to name.
struct DamageCase {
    // what names the case; damage changes the builder before the pack is written; every found name
    // must open and read fully; no missing name may be found; problem is the expected Problem()
    // text.
    const char* what;
    void (*damage)(PackBuilder&);
    std::vector<const char*> found;
    std::vector<const char*> missing;
    std::string problem = "";
};

// googletest calls PrintTo to show a parameter, so failures name the case instead of dumping its
// bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.what;
}

class PackDamageTest : public PackArchiveTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PackDamageTest, KeepsReadableRecordsAndNeverReadsPastTheFile) {
    PackBuilder builder;
    builder.Add("DATA\\ONE", "1111").Add("DATA\\TWO", "2222").Add("DATA\\THREE", "3333");
    // Worked numbers for the cuts: truncateTo 72 (20 + 21 + 21 + 10) stops 10 bytes into THREE's
    // record, inside its 11-byte name. truncateTo 35 (20 + 4 + 9 + 2) stops 2 bytes into the 8
    // bytes that follow ONE's name, so no record fits at all.
    GetParam().damage(builder);
    OpenPack(builder);
    for (const char* name : GetParam().found) {
        int32_t index = pack.FindEntry(name);
        ASSERT_GE(index, 0) << name;
        uint32_t size = 0;
        // Each surviving entry must yield all size bytes, which shows that its offset and size
        // stay inside the shortened file.
        FILE* stream = pack.OpenEntryAt(index, &size);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(ReadAll(stream, size).size(), size);
        // ForgetStream hands the stream back to the archive before fclose, the same pairing used
        // wherever a test opens an entry through PackArchive directly.
        pack.ForgetStream(stream);
        std::fclose(stream);
    }
    for (const char* name : GetParam().missing) EXPECT_EQ(pack.FindEntry(name), -1) << name;
    // A damaged record is dropped from the count rather than kept as an empty slot.
    EXPECT_EQ(pack.EntryCount(), static_cast<int32_t>(GetParam().found.size()));
    EXPECT_EQ(pack.Problem(), GetParam().problem);
}

// Directory of the three-entry pack: data ends at 8 + 12 = 20; records are 4 + 9 + 8 = 21,
// 4 + 9 + 8 = 21 and 4 + 11 + 8 = 23 bytes long.
INSTANTIATE_TEST_SUITE_P(
    Damaged, PackDamageTest,
    ::testing::Values(
        DamageCase{"TruncatedInThirdRecord",
                   [](PackBuilder& b) { b.truncateTo = 20 + 21 + 21 + 10; },
                   {"ONE", "TWO"},
                   {"THREE"}},
        DamageCase{"TruncatedInFirstRecordsOffset",
                   [](PackBuilder& b) { b.truncateTo = 20 + 4 + 9 + 2; },
                   {},
                   {"ONE", "TWO", "THREE"},
                   "none of its 3 directory records fits in the file"},
        DamageCase{"RecordPastTheEndIsSkipped",
                   [](PackBuilder& b) { b.Records()[1].size = 1000; },
                   {"ONE", "THREE"},
                   {"TWO"}},
        DamageCase{"OffsetPlusSizeWrapsIn32Bits",
                   [](PackBuilder& b) {
                       // 0xFFFFFFF0 + 0x20 wraps in 32 bits to 0x10, an end that looks well inside
                       // the file; ONE must still be dropped.
                       b.Records()[0].offset = 0xFFFFFFF0u;
                       b.Records()[0].size = 0x20u;
                   },
                   {"TWO", "THREE"},
                   {"ONE"}},
        DamageCase{"NameWithoutTerminatorIsSkipped",
                   [](PackBuilder& b) { b.Records()[1].terminated = false; },
                   {"ONE", "THREE"},
                   {"TWO"}},
        DamageCase{"ZeroNameLengthEndsTheDirectory",
                   [](PackBuilder& b) {
                       // An empty, unterminated name gives a name length of 0, which ends the
                       // directory. ONE, before it, survives; TWO and THREE are lost even though
                       // THREE's record is intact.
                       b.Records()[1].name = "";
                       b.Records()[1].terminated = false;
                   },
                   {"ONE"},
                   {"TWO", "THREE"}},
        DamageCase{"HugeNameLengthEndsTheDirectory",
                   [](PackBuilder& b) { b.Records()[1].nameLength = 0xFFFFFFF0u; },
                   {"ONE"},
                   {"TWO", "THREE"}},
        DamageCase{"CountLargerThanTheRecords",
                   [](PackBuilder& b) { b.count = 1000000; },
                   {"ONE", "TWO", "THREE"},
                   {}},
        DamageCase{"NegativeCount",
                   [](PackBuilder& b) { b.count = 0x80000000u; },
                   {},
                   {"ONE", "TWO", "THREE"},
                   "none of its 2147483648 directory records fits in the file"},
        DamageCase{"DataSizePastTheFile",
                   [](PackBuilder& b) { b.dataSize = 0xFFFFFFFFu; },
                   {},
                   {"ONE", "TWO", "THREE"},
                   "its data area (4294967295 bytes) passes the end of the file (85 bytes)"},
        DamageCase{"CutInsideItsDataArea",
                   [](PackBuilder& b) { b.truncateTo = 15; },
                   {},
                   {"ONE", "TWO", "THREE"},
                   "its data area (12 bytes) passes the end of the file (15 bytes)"},
        DamageCase{"ShorterThanTheHeader",
                   [](PackBuilder& b) { b.truncateTo = 7; },
                   {},
                   {"ONE", "TWO", "THREE"},
                   "it is shorter than its 8-byte header (7 bytes)"},
        DamageCase{"DataSizeZero",
                   [](PackBuilder& b) { b.dataSize = 0; },
                   {},
                   {"ONE", "TWO", "THREE"},
                   "its header gives no data area for its 3 entries"},
        DamageCase{"CountZero", [](PackBuilder& b) { b.count = 0; }, {}, {"ONE", "TWO", "THREE"}, "it holds no entries"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.what); });

// A missing pack is not an error: Open returns kStatusOk with no entries and no problem text,
// creates no file, and lookups then give null and "".
TEST_F(PackArchiveTest, MissingPackIsEmptyAndIsNotCreated) {
    EXPECT_EQ(pack.Open("data.grp"), kStatusOk);
    EXPECT_EQ(pack.EntryCount(), 0);
    EXPECT_EQ(pack.Problem(), "") << "no pack is no damage";
    EXPECT_FALSE(fs::exists(folders.ExeFolder() / "data.grp"));
    EXPECT_EQ(pack.OpenEntry("anything", nullptr), nullptr);
    EXPECT_EQ(pack.ExtractToTemp("anything", 1), "");
}

// A folder where the pack should be and a pack without read permission both leave an empty
// archive, and Open still returns kStatusOk. Problem gives the reason, with the system's error
// text in parentheses in the second case.
TEST_F(PackArchiveTest, APackThatCannotBeReadIsEmptyAndNamesWhy) {
    const fs::path path = folders.ExeFolder() / "data.grp";
    fs::create_directories(path);
    EXPECT_EQ(pack.Open("data.grp"), kStatusOk);
    EXPECT_EQ(pack.EntryCount(), 0);
    EXPECT_EQ(pack.Problem(), "it is not a file");
    // The folder is removed so the same path can be written as a real pack.
    fs::remove(path);

    PackBuilder builder;
    builder.Add("DATA\\A", "a");
    builder.Write(path);
    fs::permissions(path, fs::perms::none);
    if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads files without read permission (root)";
    EXPECT_EQ(pack.Open("data.grp"), kStatusOk);
    EXPECT_EQ(pack.EntryCount(), 0);
    EXPECT_EQ(pack.Problem(), "it cannot be read (Permission denied)");
}

// The pack is stored as DATA.GRP yet found by opening "data.grp", so the pack's file name also
// matches in any case.
TEST_F(PackArchiveTest, PackNameIsFoundInAnyCase) {
    PackBuilder builder;
    builder.Add("DATA\\X", "x");
    builder.Write(folders.ExeFolder() / "DATA.GRP");
    EXPECT_EQ(pack.Open("data.grp"), kStatusOk);
    EXPECT_EQ(pack.EntryCount(), 1);
}

// Indices outside 0 to EntryCount() - 1, here -1 and 2, give null.
TEST_F(PackArchiveTest, GetEntryOutOfRangeIsNull) {
    PackBuilder builder;
    builder.Add("DATA\\A", "a").Add("DATA\\B", "b");
    OpenPack(builder);
    EXPECT_EQ(pack.GetEntry(-1), nullptr);
    EXPECT_EQ(pack.GetEntry(2), nullptr);
    EXPECT_NE(pack.GetEntry(1), nullptr);
}

TEST_F(PackArchiveTest, EntryStreamStartsAtItsFirstByteAndBytesLeftStopsAtItsEnd) {
    PackBuilder builder;
    builder.Add("DATA\\FIRST", "AAAA").Add("DATA\\SECOND", "0123456789").Add("DATA\\THIRD", "ZZZ");
    builder.Write(folders.ExeFolder() / "data.grp");
    Application app;
    ASSERT_EQ(app.OpenPack("data.grp"), kStatusOk);

    uint32_t size = 0;
    // MainPack's OpenEntry finds "second" without the DATA folder and reports the entry's size
    // through its second argument.
    FILE* stream = app.MainPack().OpenEntry("second", &size);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(app.BytesLeft(stream), 10u);
    EXPECT_EQ(ReadAll(stream, 4), "0123");
    // BytesLeft counts down from the entry's size as bytes are read: 10 at the start, then 6 after
    // reading 4.
    EXPECT_EQ(app.BytesLeft(stream), 6u);
    // The stream itself runs on into the following entry; only BytesLeft knows the entry's end.
    EXPECT_EQ(ReadAll(stream, 9), "456789ZZZ");
    // With 6 bytes left and 9 read, BytesLeft stops at 0 and does not go below it.
    EXPECT_EQ(app.BytesLeft(stream), 0u);
    app.CloseFile(stream);

    // OpenFile finds the same entry by name in any case; its stream starts at the entry's first
    // byte, and BytesLeft again reports the full 10.
    FILE* viaLayer = app.OpenFile("Second", "rb", 0);
    ASSERT_NE(viaLayer, nullptr);
    EXPECT_EQ(app.BytesLeft(viaLayer), 10u);
    EXPECT_EQ(ReadAll(viaLayer, 10), "0123456789");
    app.CloseFile(viaLayer);
}

// ftell and fseek use positions in the whole pack file, not in the entry: SECOND's data starts at
// 8 + 4 = 12. Seeking to the end gives the pack's size, SEEK_SET 8 reaches FIRST's bytes, and a
// negative absolute position fails.
TEST_F(PackArchiveTest, EntryStreamSeeksAndTellsInPackOffsets) {
    PackBuilder builder;
    builder.Add("DATA\\FIRST", "AAAA").Add("DATA\\SECOND", "0123456789");
    OpenPack(builder);
    const long packSize = static_cast<long>(fs::file_size(folders.ExeFolder() / "data.grp"));
    FILE* stream = pack.OpenEntry("second", nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::ftell(stream), 12);
    EXPECT_EQ(std::fseek(stream, 2, SEEK_CUR), 0);
    EXPECT_EQ(std::fgetc(stream), '2');
    EXPECT_EQ(std::fseek(stream, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(stream), packSize);
    EXPECT_EQ(std::fgetc(stream), EOF);
    EXPECT_EQ(std::fseek(stream, 8, SEEK_SET), 0);
    EXPECT_EQ(ReadAll(stream, 6), "AAAA01");
    EXPECT_NE(std::fseek(stream, -1, SEEK_SET), 0);
    pack.ForgetStream(stream);
    std::fclose(stream);
}

// Large reads through the file layer take an entry's bytes straight from the pack, past the
// stream's buffer. Mixed with the stream's own reads, seeks and pushed-back bytes, they read what
// a plain stream on the pack file reads, and the stream's position stays in step.
TEST_F(PackArchiveTest, ReadsPastTheStreamBufferStayInStepWithTheStream) {
    // Every byte tells its position in the pack.
    const auto bytesAt = [](uint32_t start, size_t count) {
        std::string bytes(count, '\0');
        // The (start + i) / 251 term shifts the byte values, so the pattern does not repeat every
        // 256 bytes as (start + i) * 7 alone would, and a read from the wrong place shows
        // different bytes.
        for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((start + i) * 7 + (start + i) / 251);
        return bytes;
    };
    PackBuilder builder;
    builder.Add("DATA\\A", std::string(40000, 'a'));
    builder.Add("DATA\\B", std::string(70000, 'b'));
    builder.Add("DATA\\C", std::string(30000, 'c'));
    // The bytes are filled in after every entry has been added, so each byte can depend on
    // DataOffset(i), the entry's start in the pack.
    for (size_t i = 0; i < builder.Records().size(); ++i) {
        PackBuilder::Record& record = builder.Records()[i];
        record.bytes = bytesAt(builder.DataOffset(i), record.bytes.size());
    }
    const fs::path packPath = builder.Write(folders.ExeFolder() / "data.grp");
    ASSERT_NE(g_Application, nullptr);
    Application& app = *g_Application;
    ASSERT_EQ(app.OpenPack("data.grp"), kStatusOk);

    // Getc, StreamRead, Ungetc and the seeks use stdio on the entry stream. LayerRead goes through
    // Application::ReadStream, and ReaderRead through a FileReader limited to the step's byte
    // count.
    enum class Op { Getc, StreamRead, LayerRead, ReaderRead, SeekCur, SeekSet, Ungetc };
    struct Step {
        Op op;
        long value;
    };
    // Entry B starts at 8 + 40000 = 40008. The steps push back a byte just before a layer read and
    // seek back over data already read; SeekSet 108 then lands in entry A, so the later reads
    // cross into B. The final 200000-byte layer read runs on to the end of the pack file, so both
    // streams come up short by the same amount.
    const std::vector<Step> steps = {
        {Op::LayerRead, 20000}, {Op::Getc, 0},          {Op::StreamRead, 3},      {Op::LayerRead, 5000},
        {Op::StreamRead, 100},  {Op::Ungetc, 0},        {Op::LayerRead, 4096},    {Op::SeekCur, -9000},
        {Op::ReaderRead, 12000}, {Op::SeekSet, 8 + 100}, {Op::StreamRead, 1},      {Op::ReaderRead, 2},
        {Op::ReaderRead, 65000}, {Op::LayerRead, 40000}, {Op::SeekCur, 50},        {Op::Getc, 0},
        {Op::LayerRead, 200000}, {Op::Getc, 0},
    };
    FILE* entry = app.OpenFile("b", "rb", 0);
    ASSERT_NE(entry, nullptr);
    FILE* plain = std::fopen(packPath.c_str(), "rb");
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(std::fseek(plain, static_cast<long>(builder.DataOffset(1)), SEEK_SET), 0);
    int last = EOF;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        std::string got;
        std::string expected;
        switch (step.op) {
            case Op::Getc:
                got = std::to_string(last = std::fgetc(entry));
                expected = std::to_string(std::fgetc(plain));
                break;
            // last holds the byte from the most recent Getc, which both streams push back.
            case Op::Ungetc:
                got = std::to_string(std::ungetc(last, entry));
                expected = std::to_string(std::ungetc(last, plain));
                break;
            case Op::StreamRead:
                got = ReadAll(entry, static_cast<size_t>(step.value));
                expected = ReadAll(plain, static_cast<size_t>(step.value));
                break;
            case Op::LayerRead:
                got.resize(static_cast<size_t>(step.value));
                got.resize(app.ReadStream(entry, got.data(), got.size()));
                expected = ReadAll(plain, static_cast<size_t>(step.value));
                break;
            case Op::ReaderRead: {
                FileReader reader(entry, static_cast<uint64_t>(step.value));
                got.resize(static_cast<size_t>(step.value));
                // A failed read becomes "<failed>", which can never equal the bytes read from the
                // plain stream.
                if (!reader.ReadBytes(got.data(), got.size())) got = "<failed>";
                expected = ReadAll(plain, static_cast<size_t>(step.value));
                break;
            }
            case Op::SeekCur:
                got = std::to_string(std::fseek(entry, step.value, SEEK_CUR));
                expected = std::to_string(std::fseek(plain, step.value, SEEK_CUR));
                break;
            case Op::SeekSet:
                got = std::to_string(std::fseek(entry, step.value, SEEK_SET));
                expected = std::to_string(std::fseek(plain, step.value, SEEK_SET));
                break;
        }
        ASSERT_EQ(got, expected) << "step " << i;
        // Comparing ftell after every step checks that reads taken past the stream's buffer still
        // move the stream's own position.
        ASSERT_EQ(std::ftell(entry), std::ftell(plain)) << "step " << i;
    }
    std::fclose(plain);
    app.CloseFile(entry);
    // g_Application is shared by every test, so the pack it opened is closed here.
    app.MainPack().Close();
}

// Each entry stream keeps its own position. Streams that are already open keep reading their
// entries after Close has dropped the archive's directory.
TEST_F(PackArchiveTest, StreamsAreIndependentAndOutliveTheArchivesDirectory) {
    PackBuilder builder;
    builder.Add("DATA\\A", "aaaaaaaa").Add("DATA\\B", "bbbbbbbb");
    OpenPack(builder);
    FILE* a = pack.OpenEntry("a", nullptr);
    FILE* b = pack.OpenEntry("b", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ReadAll(a, 3), "aaa");
    EXPECT_EQ(ReadAll(b, 3), "bbb");
    pack.Close();
    EXPECT_EQ(ReadAll(a, 5), "aaaaa");
    EXPECT_EQ(ReadAll(b, 5), "bbbbb");
    std::fclose(a);
    std::fclose(b);
}

TEST_F(PackArchiveTest, ExtractedCopyIsReusedUntilDeletedThenMadeAnew) {
    PackBuilder builder;
    builder.Add("DATA\\MUSIC.OGG", "ogg bytes").Add("DATA\\OTHER", "other");
    OpenPack(builder);

    // The copy goes straight into the per-user folder under a name beginning with "ru".
    const std::string first = pack.ExtractToTemp("music.ogg", 1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(fs::path(first).parent_path(), folders.UserFolder());
    EXPECT_EQ(fs::path(first).filename().string().rfind("ru", 0), 0u);
    EXPECT_EQ(ReadFileBytes(first), "ogg bytes");

    // A second extraction hands out the same file without copying again.
    std::ofstream(first, std::ios::trunc) << "marker";
    // While a copy exists, ExtractToTemp returns the same path without copying again, which the
    // surviving "marker" text shows.
    EXPECT_EQ(pack.ExtractToTemp("MUSIC.OGG", 1), first);
    EXPECT_EQ(ReadFileBytes(first), "marker");

    // DeleteAllTempFiles removes the copy and sets the entry's extracted marker back to 0.
    pack.DeleteAllTempFiles();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(pack.GetEntry(pack.FindEntry("music.ogg"))->extracted, 0u);

    // A new extraction after deletion writes a fresh copy under a different name.
    const std::string second = pack.ExtractToTemp("music.ogg", 1);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadFileBytes(second), "ogg bytes");
    // Close deletes any copies still present, leaving no "ru" files behind.
    pack.Close();
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(FilesStartingWith(folders.UserFolder(), "ru").empty());
}

// A per-user folder that cannot take the temporary copies gives way to the system's folder for
// temporary files ($TMPDIR), where the copies are deleted by the same passes.
TEST_F(PackArchiveTest, CopiesGoToTheSystemTempFolderWhenThePerUserFolderCannotTakeThem) {
    PackBuilder builder;
    builder.Add("DATA\\MUSIC.OGG", "ogg bytes").Add("DATA\\OTHER", "other");
    builder.Write(folders.ExeFolder() / "data.grp");
    const fs::path systemTemp = folders.Root() / "tmp";
    fs::create_directories(systemTemp);
    // TMPDIR is given with a trailing slash; the copies must still land directly in systemTemp.
    ScopedEnvironmentVariable tmpdir("TMPDIR", systemTemp.string() + "/");

    const struct {
        const char* name;
        void (*spoil)(const fs::path& userFolder);
    } cases[] = {
        {"a file where the per-user folder should be",
         [](const fs::path& userFolder) {
             // A plain file takes the per-user folder's name, so nothing can be created inside it.
             fs::remove_all(userFolder);
             std::ofstream(userFolder) << "not a folder";
         }},
        {"a per-user folder without write permission",
         [](const fs::path& userFolder) {
             fs::remove_all(userFolder);
             fs::create_directories(userFolder / "data");
             // Only read and execute remain on the per-user folder, so no file can be created in
             // it even though its data subfolder exists.
             fs::permissions(userFolder, fs::perms::owner_read | fs::perms::owner_exec);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(folders.UserFolder());
        // When the folder is still writable, as it is for root, this case cannot force the
        // fallback, so write permission is restored and the case is skipped.
        if (fs::is_directory(folders.UserFolder()) && ::access(folders.UserFolder().c_str(), W_OK) == 0) {
            fs::permissions(folders.UserFolder(), fs::perms::owner_all);
            std::printf("skipped: this user writes into folders without write permission (root)\n");
            continue;
        }
        // Each case uses a new archive, so it starts with no copies and has to decide the copy
        // folder again.
        PackArchive archive;
        ASSERT_EQ(archive.Open("data.grp"), kStatusOk);
        const std::string first = archive.ExtractToTemp("music.ogg", 1);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(fs::path(first).parent_path(), systemTemp);
        EXPECT_EQ(fs::path(first).filename().string().rfind("ru", 0), 0u);
        EXPECT_EQ(ReadFileBytes(first), "ogg bytes");
        // The second request, in upper case, gets back the same system-folder copy.
        EXPECT_EQ(archive.ExtractToTemp("MUSIC.OGG", 1), first) << "copied once until deleted";

        archive.DeleteAllTempFiles();
        EXPECT_FALSE(fs::exists(first));
        const std::string second = archive.ExtractToTemp("other", 1);
        EXPECT_EQ(ReadFileBytes(second), "other");
        archive.Close();
        EXPECT_TRUE(fs::is_empty(systemTemp)) << "the copies are gone with the archive's directory";

        // Write permission is restored first so that remove_all can clear the folder before the
        // next case.
        if (fs::is_directory(folders.UserFolder())) fs::permissions(folders.UserFolder(), fs::perms::owner_all);
        fs::remove_all(folders.UserFolder());
    }
}

TEST_F(PackArchiveTest, ExtractionThatCannotReadTheEntryLeavesNoPartialCopy) {
    PackBuilder builder;
    builder.Add("DATA\\BIG", std::string(200000, 'b'));
    OpenPack(builder);
    // The pack shrinks after its directory was read: the copy comes up short.
    fs::resize_file(folders.ExeFolder() / "data.grp", 100000);
    const fs::path systemTemp = folders.Root() / "tmp";
    fs::create_directories(systemTemp);
    ScopedEnvironmentVariable tmpdir("TMPDIR", systemTemp.string());
    // The entry is 200000 bytes but the pack now holds only 100000, so extraction fails. It
    // returns "", leaves extracted at 0, and leaves no partial file in either folder.
    EXPECT_EQ(pack.ExtractToTemp("big", 1), "");
    EXPECT_EQ(pack.GetEntry(0)->extracted, 0u);
    EXPECT_TRUE(FilesStartingWith(folders.UserFolder(), "ru").empty());
    EXPECT_TRUE(fs::is_empty(systemTemp)) << "nor in the system's temporary folder";
}

TEST_F(PackArchiveTest, DeleteTempFileOfUnknownNameFails) {
    PackBuilder builder;
    builder.Add("DATA\\A", "a");
    OpenPack(builder);
    // An unknown name and an index past the single entry both fail.
    EXPECT_EQ(pack.DeleteTempFile("nope"), kStatusFail);
    EXPECT_EQ(pack.DeleteTempFileAt(5), kStatusFail);
    // Deleting the copy of a known entry that was never extracted still succeeds.
    EXPECT_EQ(pack.DeleteTempFile("a"), kStatusOk);
}

TEST_F(PackArchiveTest, NamesLongerThanTheLimitAreRejectedNotTruncated) {
    const std::string fits(kMaxGameNameLength - 5, 'N');     // "DATA\" + 254 = 259
    const std::string tooLong(kMaxGameNameLength - 4, 'N');  // "DATA\" + 255 = 260
    PackBuilder builder;
    builder.Add("DATA\\" + fits, "fits").Add("DATA\\" + tooLong, "long");
    OpenPack(builder);
    // A full stored name of exactly kMaxGameNameLength characters is kept. One character more and
    // the entry is found in neither form, instead of matching a shortened name.
    EXPECT_GE(pack.FindEntry(fits.c_str()), 0);
    EXPECT_EQ(pack.FindEntry(tooLong.c_str()), -1);
    EXPECT_EQ(pack.FindEntry(("DATA\\" + tooLong).c_str()), -1);
}

TEST_F(PackArchiveTest, KeptOpenArchiveReadsAndExtracts) {
    PackBuilder builder;
    builder.Add("DATA\\A", "alpha");
    builder.Write(folders.ExeFolder() / "data.grp");
    // The two-argument constructor opens the pack itself, so the archive is used without calling
    // Open.
    PackArchive kept("data.grp", 1);
    ASSERT_EQ(kept.EntryCount(), 1);
    const std::string path = kept.ExtractToTemp("a", 1);
    EXPECT_EQ(ReadFileBytes(path), "alpha");
    // ReadDirectory reads the directory again and still finds one entry; the copy extracted before
    // it is gone afterwards.
    EXPECT_EQ(kept.ReadDirectory(), kStatusOk);
    EXPECT_EQ(kept.EntryCount(), 1);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
