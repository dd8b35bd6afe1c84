// The texture manager: handles, the name index and its bisection, device-loss broadcasts.

#include <algorithm>
#include <cstring>

#include "image/name_index.h"
#include "tests/image/tex_env.h"

namespace {

using TextureManagerTest = TexTest;

// As ReleaseLevelsAndPreload shows, the second argument is the preload flag and the third the
// release level. Here there is no preload and -1, so the texture stays unloaded until first
// requested.
int32_t AddNamed(TextureManager& m, const char* name) {
    return m.AddTexture(name, 0, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
}

// Null and empty names, handle -1 and handle GetCount() (one past the last) all give -1 or nullptr
// rather than a texture.
TEST_F(TextureManagerTest, EmptyAndBadLookups) {
    TextureManager& m = Textures();
    EXPECT_EQ(m.FindByName("A"), -1);
    EXPECT_EQ(m.FindTexture("A"), nullptr);
    AddNamed(m, "A");
    EXPECT_EQ(m.FindByName(nullptr), -1);
    EXPECT_EQ(m.FindByName(""), -1);
    EXPECT_EQ(m.FindTexture(""), nullptr);
    EXPECT_EQ(m.GetTexture(-1), nullptr);
    EXPECT_EQ(m.GetTexture(m.GetCount()), nullptr);
    EXPECT_EQ(m.GetDeviceTexture(-1), nullptr);
    EXPECT_EQ(m.FindDeviceTexture("B"), nullptr);
}

// Names are stored upper-cased, as GetName shows. Only ASCII letters fold, so bytes above 0x7F
// must match exactly.
TEST_F(TextureManagerTest, NamesAreFoundInAnyAsciiCase) {
    TextureManager& m = Textures();
    const int32_t stone = AddNamed(m, "Stone");
    const int32_t cyrillic = AddNamed(m, "\xC0\xE1");  // Windows-1251 "Аб"
    EXPECT_EQ(m.FindByName("STONE"), stone);
    EXPECT_EQ(m.FindByName("stone"), stone);
    EXPECT_EQ(m.FindByName("\xC0\xE1"), cyrillic);
    EXPECT_EQ(m.FindByName("\xC0\xC1"), -1);  // differs in a Cyrillic letter's case
    EXPECT_EQ(m.GetTexture(stone)->GetName(), "STONE");
}

// Handles follow insertion order, B=0, C=1, A=2. The index lists handles by name, giving {2, 0,
// 1}.
TEST_F(TextureManagerTest, NameIndexKeepsStrcmpOrder) {
    TextureManager& m = Textures();
    AddNamed(m, "B");
    AddNamed(m, "C");
    AddNamed(m, "A");
    EXPECT_EQ(m.GetNameIndex(), (std::vector<int32_t>{2, 0, 1}));
    for (const char* name : {"A", "B", "C"}) EXPECT_EQ(m.GetTexture(m.FindByName(name))->GetName(), name);
}

// Handle 0 always holds the last name and handle count-1 the first. "0" sorts before "A" and "Z"
// after "D", so the two misses probe both ends of the bisection at each size.
TEST_F(TextureManagerTest, FirstAndLastNamesAreFoundAtEverySize) {
    for (int count = 1; count <= 4; ++count) {
        ResetManagers();
        TextureManager& m = Textures();
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(std::string(1, static_cast<char>('A' + i)));
        // Registered in reverse, so every insertion lands at the front.
        for (int i = count - 1; i >= 0; --i) AddNamed(m, names[static_cast<size_t>(i)].c_str());
        EXPECT_EQ(m.FindByName(names.front().c_str()), count - 1) << count;
        EXPECT_EQ(m.FindByName(names.back().c_str()), 0) << count;
        EXPECT_EQ(m.FindByName("0"), -1);
        EXPECT_EQ(m.FindByName("Z"), -1);
    }
}

// A fixed linear congruential sequence makes the names repeatable. With values below 100000, some
// names may repeat.
TEST_F(TextureManagerTest, RandomNamesStaySortedAndFindable) {
    TextureManager& m = Textures();
    uint32_t seed = 12345;
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i) {
        seed = seed * 214013u + 2531011u;
        names.push_back("TEX" + std::to_string((seed >> 8) % 100000));
        AddNamed(m, names.back().c_str());
    }
    EXPECT_EQ(m.GetCount(), 1500);
    const std::vector<int32_t>& index = m.GetNameIndex();
    ASSERT_EQ(index.size(), 1500u);
    for (size_t i = 1; i < index.size(); ++i) {
        EXPECT_LE(std::strcmp(m.GetTexture(index[i - 1])->GetName().c_str(), m.GetTexture(index[i])->GetName().c_str()), 0);
    }
    for (const std::string& name : names) {
        // For a repeated name either handle may come back, so the check compares names rather than
        // handles.
        const int32_t handle = m.FindByName(name.c_str());
        ASSERT_GE(handle, 0) << name;
        EXPECT_EQ(m.GetTexture(handle)->GetName(), name);
    }
}

// The second add does not replace the first; which of the two handles the lookup returns is left
// open.
TEST_F(TextureManagerTest, AddingANameTwiceMakesTwoTextures) {
    TextureManager& m = Textures();
    const int32_t first = AddNamed(m, "Same");
    const int32_t second = AddNamed(m, "same");
    EXPECT_NE(first, second);
    const int32_t found = m.FindByName("SAME");
    EXPECT_TRUE(found == first || found == second);
    EXPECT_EQ(m.GetNameIndex().size(), 2u);
}

// Handle 3 maps to an empty name and any handle outside 0 to 3 to null. A name equal to an entry
// goes before it, so "C" gives 1. The empty name gives 3, the end, not 0. In `broken`, whose
// middle entry is the empty name, "B" is appended at 3. Find returns -1 for "C", whose handle 1 is
// not listed.
TEST_F(TextureManagerTest, BisectionInsertsBeforeAnEqualNameAndAppendsPastBrokenEntries) {
    const std::vector<const char*> names = {"A", "C", "E", ""};
    const auto nameOf = [&](int32_t h) -> const char* { return h >= 0 && h < 4 ? names[static_cast<size_t>(h)] : nullptr; };
    const std::vector<int32_t> index = {0, 1, 2};
    EXPECT_EQ(name_index::InsertPosition(index, "C", nameOf), 1u);
    EXPECT_EQ(name_index::InsertPosition(index, "B", nameOf), 1u);
    EXPECT_EQ(name_index::InsertPosition(index, "D", nameOf), 2u);
    EXPECT_EQ(name_index::InsertPosition(index, "F", nameOf), 3u);
    EXPECT_EQ(name_index::InsertPosition(index, "0", nameOf), 0u);
    EXPECT_EQ(name_index::InsertPosition(index, "", nameOf), 3u);
    const std::vector<int32_t> broken = {0, 3, 2};
    EXPECT_EQ(name_index::InsertPosition(broken, "B", nameOf), 3u);
    EXPECT_EQ(name_index::Find(broken, "C", nameOf), -1);
}

TEST_F(TextureManagerTest, InsertSortedRefusesNull) {
    // A null texture fails and adds nothing to the index.
    EXPECT_EQ(Textures().InsertSorted(nullptr, 0), kStatusFail);
    EXPECT_TRUE(Textures().GetNameIndex().empty());
}

// The two adds already leave the index as {1, 0}. SortByName appends every handle again and sorts,
// so each appears twice: {1, 1, 0, 0}.
TEST_F(TextureManagerTest, SortByNameAppendsAndSorts) {
    TextureManager& m = Textures();
    AddNamed(m, "B");
    AddNamed(m, "A");
    EXPECT_EQ(m.SortByName(), kStatusOk);
    EXPECT_EQ(m.GetNameIndex(), (std::vector<int32_t>{1, 1, 0, 0}));
}

TEST_F(TextureManagerTest, KindsAndArgumentsReachTheTextures) {
    TextureManager& m = Textures();
    const int32_t mip = m.AddMipFileTexture("m", 3, 1, -1, nullptr, 0, 0, nullptr, 1);
    const int32_t alpha = m.AddAlphaTexture("a", 2, 0, 5, "data\\file.jpg", 0, 0, nullptr, 0);
    const int32_t target =
        m.AddTexture("MagnifierTexture", 0, -1, nullptr, 0, 256, 256, nullptr, 0, 1, 0, 0);
    EXPECT_EQ(m.GetTexture(mip)->GetKind(), kTextureKindMipFile);
    EXPECT_EQ(static_cast<MipFileTexture*>(m.GetTexture(mip))->GetRequestedLevels(), 3);
    EXPECT_EQ(m.GetTexture(mip)->GetPreload(), 1);
    EXPECT_TRUE(m.GetTexture(mip)->GetNearestPowerOfTwo());
    // The mip file's name is stored upper-cased as "M", while the alpha texture keeps its file
    // name exactly as given.
    EXPECT_STREQ(m.GetTexture(mip)->GetFileName(), "M");
    EXPECT_EQ(m.GetTexture(alpha)->GetKind(), kTextureKindAlpha);
    EXPECT_EQ(m.GetTexture(alpha)->GetReleaseLevel(), 5);
    EXPECT_STREQ(m.GetTexture(alpha)->GetFileName(), "data\\file.jpg");
    EXPECT_TRUE(m.GetTexture(target)->IsRenderTarget());
}

// Only `a` is loaded, through GetDeviceTexture; `b` is never requested. ReloadAll re-creates only
// loaded textures. After ReleaseAll it issues no CreateTexture call, and the next GetDeviceTexture
// loads `a` from its file again, with the same texels.
TEST_F(TextureManagerTest, DeviceLossBroadcasts) {
    TextureManager& m = Textures();
    WriteBmp("a.bmp", texfix::Picture(8, 8, 0xFF112233u));
    WriteBmp("b.bmp", texfix::Picture(8, 8, 0xFF445566u));
    const int32_t a = AddNamed(m, "data\\a.bmp");
    const int32_t b = AddNamed(m, "data\\b.bmp");
    ASSERT_NE(m.GetDeviceTexture(a), nullptr);
    EXPECT_FALSE(m.GetTexture(b)->IsLoaded());

    EXPECT_EQ(m.ReloadAll(), kStatusOk);  // a is made again, b stays without
    EXPECT_TRUE(m.GetTexture(a)->IsLoaded());
    EXPECT_FALSE(m.GetTexture(b)->IsLoaded());

    EXPECT_EQ(m.ReleaseAll(), kStatusOk);
    EXPECT_FALSE(m.GetTexture(a)->IsLoaded());
    const size_t created = Calls("CreateTexture").size();
    EXPECT_EQ(m.ReloadAll(), kStatusOk);  // nothing to re-create
    EXPECT_EQ(Calls("CreateTexture").size(), created);
    ASSERT_NE(m.GetDeviceTexture(a), nullptr);  // back on next use
    EXPECT_EQ(Texel(*m.GetTexture(a), 1, 1), 0xFF112233u);
}

// Release level 1 unloads the texture on ApplyReleaseLevels. The preloaded one was loaded at add
// time and stays loaded, and the lazy one was never loaded at all.
TEST_F(TextureManagerTest, ReleaseLevelsAndPreload) {
    TextureManager& m = Textures();
    WriteBmp("a.bmp", texfix::Picture(8, 8));
    const int32_t released = m.AddTexture("data\\a.bmp", 0, 1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
    const int32_t preloaded = m.AddTexture("data\\a.bmp", 1, -1, nullptr, 1, 0, 0, nullptr, 0, 0, 0, 0);
    const int32_t lazy = AddNamed(m, "data\\a.bmp");
    ASSERT_NE(m.GetDeviceTexture(released), nullptr);
    EXPECT_EQ(m.ApplyReleaseLevels(), kStatusOk);
    EXPECT_FALSE(m.GetTexture(released)->IsLoaded());
    EXPECT_TRUE(m.GetTexture(preloaded)->IsLoaded());
    EXPECT_FALSE(m.GetTexture(lazy)->IsLoaded());
}

TEST_F(TextureManagerTest, UpdateColorKeysTakesUpTheNewKey) {
    TextureManager& m = Textures();
    WriteBmp("a.bmp", texfix::Picture(8, 8));
    const int32_t a = AddNamed(m, "data\\a.bmp");
    ASSERT_NE(m.GetDeviceTexture(a), nullptr);
    g_Application->SetColorKey(0x010203);
    EXPECT_EQ(m.UpdateColorKeys(), kStatusOk);
    // The key pixel is the RGB value with its first and last bytes swapped: 0x010203 becomes
    // 0x00030201.
    EXPECT_EQ(m.GetTexture(a)->GetColorKeyRgb(), 0x010203u);
    EXPECT_EQ(m.GetTexture(a)->GetColorKeyPixel(), 0x00030201u);
}

// A texture with a live device texture is removed along with its handle and its name-index entry.
TEST_F(TextureManagerTest, DeleteAllEmptiesEverything) {
    TextureManager& m = Textures();
    WriteBmp("a.bmp", texfix::Picture(8, 8));
    ASSERT_NE(m.GetDeviceTexture(AddNamed(m, "data\\a.bmp")), nullptr);
    m.DeleteAll();
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_TRUE(m.GetNameIndex().empty());
    EXPECT_EQ(m.FindByName("data\\a.bmp"), -1);
}

}  // namespace
