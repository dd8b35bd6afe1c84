/*
 * Exercises ObjectToFind, one entry of a find list: reading and writing its record, instance
 * naming and counting, the hover, label and completion timing that Update drives, flights that
 * drop into the cell, and resolving, laying out and drawing its graphics. Each test builds an
 * entry through the fixture's EntryFrom from a description, calls its methods in the order a level
 * would, and checks fields, the bytes Save writes (captured by Saved), the sounds logged in world,
 * or the calls logged by the device. Several tests put graphics or fonts into the shared
 * application before drawing, and remove them where later tests would see them.
 */
#include "leveldata/object_to_find.h"

#include <cmath>

#include "find_env.h"
#include "fixtures/font_file_builder.h"
#include "image/font_manager.h"
#include "render/scene_frame.h"

namespace {

using ObjectToFindTest = FindListTest;

// Treats the 16 floats as a 4x4 matrix whose diagonal sits at indices 0, 5, 10 and 15, the ones
// with i % 5 == 0. The comparison is exact, so only an untouched identity passes.
bool IsIdentity(const Matrix4& m) {
    for (int i = 0; i < 16; ++i) {
        if (m.m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    }
    return true;
}

// Gives every field a distinct value that differs from its cleared one, so a field read into the
// wrong member or left unread shows up. The three angles and speeds are in X, Y, Z order: the test
// below reads BaseAngleY as 0.2 and SpinSpeedZ as 3.0.
levelfix::FindEntryDesc FullEntry() {
    levelfix::FindEntryDesc desc;
    desc.glowLevel = 0.5f;
    desc.pictureName = "data\\key.png";
    desc.modelName = "data\\key.3D";
    desc.transferPictureName = "data\\key_inv.png";
    desc.transferModelName = "data\\key_inv.3D";
    desc.entryName = "Keys";
    desc.labelText = "Three keys";
    desc.baseName = "Key";
    desc.count = 3;
    desc.foundCount = 1;
    desc.baseAngles = {0.1f, 0.2f, 0.3f};
    desc.spinSpeeds = {1.0f, 2.0f, 3.0f};
    return desc;
}

// Loading only reads the file: Picture and Model stay -1 until graphics are resolved, and Save
// must reproduce the fixture's bytes exactly.
TEST_F(ObjectToFindTest, RecordReadsEveryFieldAndWritesTheSameBytes) {
    const levelfix::FindEntryDesc desc = FullEntry();
    const std::string bytes = levelfix::FindEntryRecord(desc);
    auto entry = EntryFrom(desc);
    EXPECT_FLOAT_EQ(entry->GlowLevel, 0.5f);
    EXPECT_EQ(entry->PictureName, desc.pictureName);
    EXPECT_EQ(entry->ModelName, desc.modelName);
    EXPECT_EQ(entry->TransferPictureName, desc.transferPictureName);
    EXPECT_EQ(entry->TransferModelName, desc.transferModelName);
    EXPECT_EQ(entry->EntryName, "Keys");
    EXPECT_EQ(entry->LabelText, "Three keys");
    EXPECT_EQ(entry->BaseName, "Key");
    EXPECT_EQ(entry->Count, 3);
    EXPECT_EQ(entry->FoundCount, 1);
    EXPECT_FLOAT_EQ(entry->BaseAngleY, 0.2f);
    EXPECT_FLOAT_EQ(entry->SpinSpeedZ, 3.0f);
    EXPECT_EQ(entry->Picture, -1);
    EXPECT_EQ(entry->Model, -1);
    EXPECT_EQ(Saved([&](FILE* f) { return entry->Save(f); }), bytes);

    // Loading again starts from a cleared entry.
    entry->Hovered = 1;
    // Runtime fields get nonzero values first so that the reload shows Load clears them too, and
    // not only the fields the file holds.
    entry->SpinAngleX = 2.0f;
    entry->CompletionFade = 1.0f;
    FILE* stream = StreamOf(levelfix::FindEntryRecord(levelfix::FindEntryDesc{}));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(entry->Load(stream), kStatusOk);
    std::fclose(stream);
    EXPECT_EQ(entry->Hovered, 0);
    EXPECT_EQ(entry->SpinAngleX, 0.0f);
    EXPECT_EQ(entry->CompletionFade, 0.0f);
    EXPECT_TRUE(entry->PictureName.empty());
    EXPECT_EQ(entry->Count, 1);

    // A null stream fails both ways instead of writing or reading anything.
    EXPECT_EQ(entry->Save(nullptr), kStatusFail);
    EXPECT_EQ(entry->Load(static_cast<FILE*>(nullptr)), kStatusFail);
}

// The cuts fall at no bytes, inside the 4-byte glow float (3), just after it (4), inside the first
// string (10), inside Count (the tail is Count, FoundCount and six floats, 32 bytes, so size - 30
// lies two bytes into Count) and before the last byte. From 4 bytes on the glow level survives,
// and with only the final float missing Count is already 3.
TEST_F(ObjectToFindTest, ATruncatedRecordFailsAndKeepsWhatWasRead) {
    const std::string bytes = levelfix::FindEntryRecord(FullEntry());
    for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{10}, bytes.size() - 30, bytes.size() - 1}) {
        ObjectToFind entry;
        FileReader reader(bytes.data(), cut);
        EXPECT_EQ(entry.Load(reader), kStatusFail) << cut;
        if (cut >= 4) {
            EXPECT_FLOAT_EQ(entry.GlowLevel, 0.5f) << cut;
        }
        if (cut == bytes.size() - 1) {
            EXPECT_EQ(entry.Count, 3);
        }
    }
    // A string count past the end is not allocated.
    const std::string huge = levelfix::F32(1.0f) + levelfix::U32(0xFFFFFFF0u) + "abc";
    ObjectToFind entry;
    FileReader reader(huge.data(), huge.size());
    EXPECT_EQ(entry.Load(reader), kStatusFail);
    EXPECT_TRUE(entry.PictureName.empty());
}

// Flights still in the air are saved as found, so 1 found plus 2 flying writes FoundCount 3.
// Flights themselves are not saved, and a reload starts with none.
TEST_F(ObjectToFindTest, SavingWhileObjectsFlyCountsThemFound) {
    auto entry = EntryFrom(Entry("Coin", 5, 1));
    entry->StartFly(-1, -1, Vector3(10.0f, 500.0f, 0.0f));
    entry->StartFly(-1, -1, Vector3(20.0f, 500.0f, 0.0f));
    const std::string bytes = Saved([&](FILE* f) { return entry->Save(f); });
    EXPECT_EQ(bytes, levelfix::FindEntryRecord(Entry("Coin", 5, 3)));
    auto loaded = std::make_unique<ObjectToFind>();
    FileReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded->Load(reader), kStatusOk);
    EXPECT_TRUE(loaded->Flights.empty());
    EXPECT_EQ(loaded->FoundCount, 3);
}

// One instance takes the bare base name; more are numbered with two digits from 01, so index 2 of
// three is "Key03".
TEST_F(ObjectToFindTest, InstancesAreTheBaseNameOrNumberedFromOne) {
    auto single = EntryFrom(Entry("Key", 1));
    EXPECT_EQ(single->InstanceName(0), "Key");
    auto three = EntryFrom(Entry("Key", 3));
    EXPECT_EQ(three->InstanceName(0), "Key01");
    EXPECT_EQ(three->InstanceName(2), "Key03");
    EXPECT_EQ(three->InstanceCount(), 3);
    // A count from a damaged file does not make the walks endless.
    auto huge = EntryFrom(Entry("Key", 0x7FFFFFFF));
    // Count is clamped for the walks: 0x7FFFFFFF gives kMaxInstances and a negative count gives 0.
    EXPECT_EQ(huge->InstanceCount(), ObjectToFind::kMaxInstances);
    EXPECT_EQ(EntryFrom(Entry("Key", -4))->InstanceCount(), 0);
}

TEST_F(ObjectToFindTest, TheLabelShowsAfterTheHoverRestsAndFadesOut) {
    auto entry = EntryFrom(Entry("Key"));
    entry->SpinSpeedZ = 10.0f;
    entry->Hovered = 1;
    const Vector3 centre(100.0f, 39.0f, 0.0f);
    // 0.2 s of rest before the label starts.
    for (int i = 0; i < 19; ++i) entry->Update(0.01f, centre);
    EXPECT_LT(entry->HoverHold, 1.0f);
    EXPECT_EQ(entry->LabelAlpha, 0.0f);
    EXPECT_GT(entry->SpinAngleZ, 0.0f);
    EXPECT_LT(entry->SpinAngleZ, 6.2832f);
    // The 20th step reaches the 0.2 s hold; the following 0.25 s brings the label to about 0.5, so
    // it fades in at about 2 per second, and 0.5 s more clamps it at 1.
    entry->Update(0.01f, centre);
    entry->Update(0.25f, centre);
    EXPECT_FLOAT_EQ(entry->HoverHold, 1.0f);
    EXPECT_NEAR(entry->LabelAlpha, 0.5f, 0.03f);
    entry->Update(0.5f, centre);
    EXPECT_FLOAT_EQ(entry->LabelAlpha, 1.0f);
    // Spin angles stay in 0..2 pi.
    EXPECT_GE(entry->SpinAngleZ, 0.0f);
    EXPECT_LT(entry->SpinAngleZ, 6.2832f);
    // Leaving: spin and hold drop at once, the label fades in a quarter second.
    entry->Hovered = 0;
    // After the hover ends, 0.125 s takes the label from 1 to 0.5, a rate of 4 per second; the
    // next 0.2 s would go below zero and clamps at 0. CellCentre takes the centre passed to
    // Update.
    entry->Update(0.125f, centre);
    EXPECT_EQ(entry->SpinAngleZ, 0.0f);
    EXPECT_EQ(entry->HoverHold, 0.0f);
    EXPECT_FLOAT_EQ(entry->LabelAlpha, 0.5f);
    entry->Update(0.2f, centre);
    EXPECT_EQ(entry->LabelAlpha, 0.0f);
    EXPECT_FLOAT_EQ(entry->CellCentre.x, 100.0f);
}

TEST_F(ObjectToFindTest, HoveringACompletedEntrySoundsButNeitherSpinsNorShowsTheLabel) {
    // With 1 of 1 found, the first Update starts the completion fade. HoverTest still reports the
    // hit and plays the toggle sound, but a further second of updates neither spins the model nor
    // raises the label.
    auto entry = EntryFrom(Entry("Key", 1, 1));
    entry->CellCentre = Vector3(100.0f, 39.0f, 0.0f);
    entry->SpinSpeedX = 5.0f;
    entry->Update(0.1f, entry->CellCentre);
    ASSERT_GT(entry->CompletionFade, 0.0f);
    world.log.clear();
    EXPECT_EQ(entry->HoverTest(100, 39), 1);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"menu_toggle_misc"}));
    for (int i = 0; i < 100; ++i) entry->Update(0.01f, entry->CellCentre);
    EXPECT_EQ(entry->SpinAngleX, 0.0f);
    EXPECT_EQ(entry->LabelAlpha, 0.0f);
}

TEST_F(ObjectToFindTest, HoverTestCoversTheCellWithItsBoundsAndSoundsOnlyWhenNew) {
    auto entry = EntryFrom(Entry("Key"));
    // With the centre at (100, 50), the hit area runs from 37 pixels before the centre to 33 after
    // it on both axes, edges included: x 63..133 and y 13..83. One pixel past each edge misses.
    entry->CellCentre = Vector3(100.0f, 50.0f, 0.0f);
    struct Case {
        int32_t x, y, inside;
    };
    const Case cases[] = {{63, 13, 1},  {133, 83, 1}, {100, 50, 1}, {62, 50, 0},
                          {134, 50, 0}, {100, 12, 0}, {100, 84, 0}};
    for (const Case& c : cases) {
        // Both hover flags are cleared before each probe, so every hit is new and plays exactly
        // one sound.
        entry->Hovered = 0;
        entry->HoveredBefore = 0;
        world.log.clear();
        EXPECT_EQ(entry->HoverTestButton(c.x, c.y, 1), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(entry->Hovered, c.inside) << c.x << "," << c.y;
        EXPECT_EQ(Sounds().size(), static_cast<size_t>(c.inside)) << c.x << "," << c.y;
    }
    world.log.clear();
    world.soundPoints.clear();
    // A pointer that was already over the cell hits without sounding again; a new hit sounds at
    // the pointer position (70, 60), not at the cell centre.
    entry->HoveredBefore = 1;
    EXPECT_EQ(entry->HoverTest(100, 50), 1);
    EXPECT_TRUE(Sounds().empty());
    entry->HoveredBefore = 0;
    entry->HoverTest(70, 60);
    ASSERT_EQ(world.soundPoints.size(), 1u);
    EXPECT_FLOAT_EQ(world.soundPoints[0].x, 70.0f);
    EXPECT_FLOAT_EQ(world.soundPoints[0].y, 60.0f);
}

TEST_F(ObjectToFindTest, AFlightDropsIntoTheCellThenCountsAndClosesTheEntry) {
    // With 2 to find and 1 found, starting one flight at once drops the shown counter to 0 while
    // FoundCount stays 1. The flight counts only when it is removed, after its Progress has passed
    // 1.
    auto entry = EntryFrom(Entry("Coin", 2, 1));
    const Vector3 centre(200.0f, 39.0f, 0.0f);
    entry->CellCentre = centre;
    entry->StartFly(-1, -1, Vector3(400.0f, 500.0f, 0.0f));
    ASSERT_EQ(entry->Flights.size(), 1u);
    EXPECT_EQ(entry->RemainingShown(), 1);
    // Until the flight is done the object is not counted, but the counter drops on arrival.
    bool sawArrival = false;
    for (int i = 0; i < 1000 && !entry->Flights.empty(); ++i) {
        entry->Update(0.01f, centre);
        if (!entry->Flights.empty() && entry->Flights[0]->Progress > 1.0f) {
            sawArrival = true;
            EXPECT_EQ(entry->FoundCount, 1);
            EXPECT_EQ(entry->RemainingShown(), 0);
        }
    }
    EXPECT_TRUE(sawArrival);
    EXPECT_TRUE(entry->Flights.empty());
    EXPECT_EQ(entry->FoundCount, 2);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"item_drop", "item_closed"}));
    // Both the drop and the closing sound are placed at the cell centre's x of 200.
    for (const Vector3& point : world.soundPoints) EXPECT_FLOAT_EQ(point.x, 200.0f);
    // The completion fade takes half a second and closes the entry once.
    const float fade = entry->CompletionFade;
    // From the fade value reached on completion, 0.1 s adds 0.2, so the fade lasts half a second.
    // It clamps at 1, and no second closing sound is played.
    entry->Update(0.1f, centre);
    EXPECT_FLOAT_EQ(entry->CompletionFade, std::min(fade + 0.2f, 1.0f));
    entry->Update(1.0f, centre);
    EXPECT_FLOAT_EQ(entry->CompletionFade, 1.0f);
    EXPECT_EQ(Sounds().size(), 2u);
}

TEST_F(ObjectToFindTest, TheCounterClampsToZeroAndNinetyNine) {
    struct Case {
        int32_t count, found, shown;
    };
    // Shown is count minus found clamped to 0..99: 150 - 3 shows 99 and 3 - 5 shows 0. The last
    // two pairs differ by more than an int32 can hold, yet they still come out as 99 and 0.
    for (const Case& c : {Case{2, 0, 2}, Case{150, 3, 99}, Case{3, 5, 0}, Case{0x7FFFFFFF, -0x7FFFFFFF, 99},
                          Case{-0x7FFFFFFF, 0x7FFFFFFF, 0}}) {
        auto entry = EntryFrom(Entry("Coin", c.count, c.found));
        EXPECT_EQ(entry->RemainingShown(), c.shown) << c.count << " " << c.found;
    }
}

TEST_F(ObjectToFindTest, AFlightTakesTheEntryAnglesForItsOwnPictureOrModel) {
    auto entry = EntryFrom(FullEntry());
    entry->Picture = 4;
    entry->Model = 7;
    struct Case {
        int32_t picture, model;
        int32_t wantPicture, wantModel;
        bool onlyZ, allAngles;
    };
    // Both negative takes the entry's Picture 4 and Model 7 with only the Z angle. A picture alone
    // gets only Z; a model alone gets all three base angles and the glow level; an explicit
    // picture and model together get no angles.
    const Case cases[] = {
        {-1, -1, 4, 7, true, false},  // both negative: the entry's own, picture first
        {4, -1, 4, -1, true, false},
        {-1, 7, -1, 7, false, true},
        {2, 3, 2, 3, false, false},
    };
    for (const Case& c : cases) {
        entry->Flights.clear();
        entry->StartFly(c.picture, c.model, Vector3(0.0f, 300.0f, 0.0f));
        ASSERT_EQ(entry->Flights.size(), 1u);
        const FlyAnimation& flight = *entry->Flights[0];
        EXPECT_EQ(flight.Picture, c.wantPicture);
        EXPECT_EQ(flight.Model, c.wantModel);
        EXPECT_FLOAT_EQ(flight.AngleZ, c.onlyZ || c.allAngles ? 0.3f : 0.0f) << c.picture << "," << c.model;
        EXPECT_FLOAT_EQ(flight.AngleX, c.allAngles ? 0.1f : 0.0f) << c.picture << "," << c.model;
        EXPECT_FLOAT_EQ(flight.GlowLevel, c.allAngles ? 0.5f : 0.0f) << c.picture << "," << c.model;
    }
    entry->Picture = -1;
    entry->Model = -1;
}

TEST_F(ObjectToFindTest, CloneCopiesFlightsAndResetsHoveredBefore) {
    // The flight is started before cloning, so the copy must hold its own FlyAnimation object and
    // not share one with the original.
    auto entry = EntryFrom(FullEntry());
    entry->HoveredBefore = 1;
    entry->Hovered = 1;
    entry->CompletionFade = 0.25f;
    entry->StartFly(-1, -1, Vector3(0.0f, 300.0f, 0.0f));
    auto copy = entry->Clone();
    EXPECT_EQ(copy->HoveredBefore, 0);
    EXPECT_EQ(copy->Hovered, 1);
    EXPECT_FLOAT_EQ(copy->CompletionFade, 0.25f);
    ASSERT_EQ(copy->Flights.size(), 1u);
    EXPECT_NE(copy->Flights[0].get(), entry->Flights[0].get());
    EXPECT_EQ(Saved([&](FILE* f) { return copy->Save(f); }), Saved([&](FILE* f) { return entry->Save(f); }));
}

TEST_F(ObjectToFindTest, GraphicsResolveRegisterAndRelease) {
    const int32_t known = AddAnimation("key", 1, 8);
    const int32_t scene = AddBoxScene("data\\key.3D", 0.5f);
    ASSERT_GE(known, 0);
    ASSERT_GE(scene, 0);
    levelfix::FindEntryDesc desc;
    // The upper-cased name resolves to the animation registered as "key", so names compare without
    // regard to case.
    desc.pictureName = "DATA\\ANIM\\KEY.BMP";  // names compare upper-cased
    desc.modelName = "data\\key.3D";
    desc.transferPictureName = "data\\anim\\missing.bmp";
    desc.transferModelName = "data\\missing.3D";
    // The missing transfer model stays -1, while the missing transfer picture is added as a new
    // sprite sheet, which the animation count checks.
    auto entry = EntryFrom(desc);
    const int32_t animations = g_Application->GetAnimationManager().GetCount();
    EXPECT_EQ(entry->LoadGraphics(), kStatusOk);
    EXPECT_EQ(entry->Picture, known);
    EXPECT_EQ(entry->Model, scene);
    EXPECT_EQ(entry->TransferModel, -1);
    // An absent picture is registered as a sprite sheet; without its files it has no frames.
    EXPECT_EQ(g_Application->GetAnimationManager().GetCount(), animations + 1);
    // The model is placed in its cell, turned to the camera.
    entry->CellCentre = Vector3(300.0f, 39.0f, 0.0f);
    // With a model resolved, UpdateLayout moves the model and its shadow away from identity; after
    // ReleaseGraphics sets every index to -1, it leaves the model matrix as identity.
    entry->UpdateLayout();
    EXPECT_FALSE(IsIdentity(entry->ModelMatrix));
    EXPECT_FALSE(IsIdentity(entry->ShadowMatrix));
    EXPECT_EQ(entry->ReleaseGraphics(), kStatusOk);
    EXPECT_EQ(entry->Picture, -1);
    EXPECT_EQ(entry->Model, -1);
    EXPECT_EQ(entry->TransferPicture, -1);
    entry->UpdateLayout();
    EXPECT_TRUE(IsIdentity(entry->ModelMatrix));
    // ReloadGraphics resolves the same names again and gets the same scene index back.
    EXPECT_EQ(entry->ReloadGraphics(), kStatusOk);
    EXPECT_EQ(entry->Model, scene);
}

TEST_F(ObjectToFindTest, TheModelKeepsTwentyNinePixelsOfRadiusOnTheScreen) {
    // Boxes whose half sizes differ sixtyfold must all show the same 29-pixel radius, so the scale
    // is derived from each model's bounding radius rather than fixed.
    for (float half : {0.05f, 0.5f, 3.0f}) {
        auto entry = EntryFrom(Entry("Box"));
        entry->Model = AddBoxScene("data\\box" + std::to_string(half) + ".3D", half);
        ASSERT_GE(entry->Model, 0);
        entry->CellCentre = Vector3(400.0f, 300.0f, 0.0f);
        entry->UpdateLayout();
        // The scale row length is the scale k; the projected radius is r * k.
        const Matrix4& m = entry->ModelMatrix;
        // Only scale and rotation act on the first row of the matrix, so its length is the uniform
        // scale k.
        const float k = std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
        const float r = g_Application->GetSceneLoader().GetScene(entry->Model)->GetBoundingRadiusAtTime(0.0f);
        Vector3 centre;
        Vector3 edge;
        Camera& camera = g_Application->GetCamera();
        const Vector3 at(m.m[12], m.m[13], m.m[14]);
        Vector3 view;
        camera.GetViewDirection(&view);
        Vector3 up;
        camera.GetUpVector(&up);
        // The rim point is offset along a vector perpendicular to both view and up, which lies in
        // the screen plane, so its projected distance from the centre is the on-screen radius.
        const Vector3 side = NormalizeVector(CrossProduct(up, view));
        const Vector3 rim = at + side * (r * k);
        // Projected on an 800x600 screen, the model's position must land on the cell centre (400,
        // 300) within a pixel.
        camera.ProjectToScreen(&centre, at.x, at.y, at.z, 800, 600, 0);
        camera.ProjectToScreen(&edge, rim.x, rim.y, rim.z, 800, 600, 0);
        EXPECT_NEAR(centre.x, 400.0f, 1.0f) << half;
        EXPECT_NEAR(centre.y, 300.0f, 1.0f) << half;
        EXPECT_NEAR(VectorLength(edge - centre), 29.0f, 1.0f) << half;
    }
}

TEST_F(ObjectToFindTest, AModelWithoutRadiusKeepsScaleOne) {
    // A zero bounding radius cannot be scaled up to 29 pixels, so the scale stays 1; the matrix
    // still carries the cell position and is not identity.
    auto entry = EntryFrom(Entry("Dot"));
    entry->Model = AddBoxScene("data\\dot.3D", 0.0f);
    ASSERT_GE(entry->Model, 0);
    ASSERT_EQ(g_Application->GetSceneLoader().GetScene(entry->Model)->GetBoundingRadiusAtTime(0.0f), 0.0f);
    entry->CellCentre = Vector3(400.0f, 300.0f, 0.0f);
    entry->UpdateLayout();
    const Matrix4& m = entry->ModelMatrix;
    EXPECT_NEAR(std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]), 1.0f, 1e-5f);
    EXPECT_FALSE(IsIdentity(m));
}

TEST_F(ObjectToFindTest, TheCellDrawsItsLayersInOrder) {
    AddPanelTextures();
    // The tick animation set here is drawn as an unnamed texture, logged as "?", while the entry's
    // completion fade is running.
    g_FindTickAnimation = AddAnimation("tick", 15, 8);
    labels[-100] = "unused";
    struct Case {
        const char* what;
        float alpha;
        int32_t count, found;
        float fade;
        int32_t hovered, left, right;
        std::vector<std::string> layers;
    };
    // In these cases a cell is drawn only with alpha above 0, and a second cell glows only when
    // hovered at full alpha. The left flag adds the joint, and the right flag turns the badge into
    // "badge+". A count of 1 shows no badge; a count of 14 shows digits 1 and 4. While the fade
    // runs the tick is drawn, and once the fade reaches 1 the badge goes.
    const Case cases[] = {
        {"open", 1.0f, 1, 0, 0.0f, 0, 0, 0, {"cell", "veil"}},
        {"hovered glows", 1.0f, 1, 0, 0.0f, 1, 0, 0, {"cell", "cell", "veil"}},
        {"hovered below full alpha", 0.9f, 1, 0, 0.0f, 1, 0, 0, {"cell", "veil"}},
        {"joint to the left", 1.0f, 1, 0, 0.0f, 0, 1, 1, {"cell", "joint", "veil"}},
        {"fading in", 0.2f, 1, 0, 0.0f, 0, 1, 0, {"cell", "joint", "veil"}},
        {"invisible", 0.0f, 1, 0, 0.0f, 0, 1, 0, {"veil"}},
        {"counter", 1.0f, 3, 1, 0.0f, 0, 0, 0, {"cell", "veil", "badge", "digit2"}},
        {"counter joined", 1.0f, 3, 1, 0.0f, 0, 0, 1, {"cell", "veil", "badge+", "digit2"}},
        {"two digits", 1.0f, 14, 0, 0.0f, 0, 0, 0, {"cell", "veil", "badge", "digit1", "digit4"}},
        {"ticking", 1.0f, 1, 1, 0.5f, 1, 0, 0, {"cell", "veil", "?"}},
        {"counter fading", 1.0f, 2, 2, 0.5f, 0, 0, 0, {"cell", "veil", "?", "badge", "digit0"}},
        {"counter gone", 1.0f, 2, 2, 1.0f, 0, 0, 0, {"cell", "veil", "?"}},
    };
    for (const Case& c : cases) {
        auto entry = EntryFrom(Entry("Coin", c.count, c.found));
        entry->CellCentre = Vector3(200.0f, 39.0f, 0.0f);
        entry->PanelAlpha = 1.0f;
        entry->CompletionFade = c.fade;
        entry->Hovered = c.hovered;
        device->ClearCallLog();
        EXPECT_EQ(entry->DrawCell(c.alpha, device.get(), c.left, c.right), kStatusOk);
        EXPECT_EQ(DrawnTextures(), c.layers) << c.what;
    }
    // Each draw method fails on a null device before touching the entry.
    ObjectToFind entry;
    EXPECT_EQ(entry.DrawCell(1.0f, nullptr, 0, 0), kStatusFail);
    EXPECT_EQ(entry.DrawFlyAnimations(1.0f, nullptr), kStatusFail);
    EXPECT_EQ(entry.DrawLabel(1.0f, nullptr), kStatusFail);
}

TEST_F(ObjectToFindTest, ThePictureAndModelShowWithTheirShadows) {
    AddPanelTextures();
    auto entry = EntryFrom(Entry("Key"));
    entry->Picture = AddAnimation("key", 1, 8);
    entry->Model = AddBoxScene("data\\key.3D", 0.5f);
    entry->GlowLevel = 0.5f;
    entry->CellCentre = Vector3(200.0f, 39.0f, 0.0f);
    entry->PanelAlpha = 1.0f;
    entry->UpdateLayout();
    device->ClearCallLog();
    ASSERT_EQ(entry->DrawCell(1.0f, device.get(), 0, 0), kStatusOk);
    // Cell; the picture's shadow and the picture; the model's silhouette, its two depth passes
    // and its glow; the veil.
    EXPECT_EQ(DrawnTextures(), (std::vector<std::string>{"cell", "?", "?", "?", "?", "?", "?", "veil"}));
    std::string log;
    // Only the render states and draw calls are kept, so that the model's pass sequence can be
    // found as one substring of the log.
    for (const auto& record : device->GetCallLog()) {
        if (record.name == "SetRenderState") log += record.Text() + "\n";
        if (record.name == "DrawIndexedPrimitive") log += "draw\n";
    }
    // The silhouette draws with depth test and depth writes off. The two depth passes write depth
    // with multisampling off, each with its own compare function. The glow is alpha blended, and
    // multisampling is switched back on last.
    const std::string model =
        "SetRenderState(ZEnable, 0)\nSetRenderState(ZWriteEnable, 0)\ndraw\n"
        "SetRenderState(ZEnable, 0)\nSetRenderState(ZWriteEnable, 1)\n"
        "SetRenderState(MultisampleAntialias, 0)\nSetRenderState(ZFunc, 5)\ndraw\n"
        "SetRenderState(ZFunc, 4)\ndraw\n"
        "SetRenderState(AlphaBlendEnable, 1)\ndraw\nSetRenderState(AlphaBlendEnable, 0)\n"
        "SetRenderState(MultisampleAntialias, 1)\n";
    EXPECT_NE(log.find(model), std::string::npos) << log;
}

TEST_F(ObjectToFindTest, TheLabelIsABalloonKeptOnTheScreen) {
    AddPanelTextures();
    struct Case {
        float centreX;
        float wantLeft;
    };
    // Left end 20 wide, no text width (no fonts): x = round(cx - 2) - 20.
    const Case cases[] = {{200.0f, 178.0f}, {10.0f, 0.0f}, {790.0f, 760.0f}};
    for (const Case& c : cases) {
        // The shared quad batch is emptied before each case so only this label's quads are
        // counted.
        g_Application->FreeQuadBatch();
        auto entry = EntryFrom(Entry("Key"));
        entry->LabelText = "Key";
        entry->CellCentre = Vector3(c.centreX, 39.0f, 0.0f);
        entry->PanelAlpha = 1.0f;
        entry->LabelAlpha = 0.5f;
        ASSERT_EQ(entry->DrawLabel(1.0f, GetScreenRenderer()), kStatusOk);
        const auto& quads = g_Application->GetQueuedQuads();
        ASSERT_EQ(quads.size(), 3u) << c.centreX;
        float left = 1e9f;
        float right = -1e9f;
        for (const auto& quad : quads) {
            for (const VertexScreen& v : quad->vertices) {
                left = std::min(left, v.x);
                right = std::max(right, v.x);
            }
            EXPECT_EQ(quad->statePreset, 1);
        }
        // Quad vertices sit half a pixel before the pixel edges, so 0.5 is added back before
        // comparing.
        EXPECT_NEAR(left + 0.5f, c.wantLeft, 0.51f) << c.centreX;
        EXPECT_NEAR(right - left, 40.0f, 0.01f) << c.centreX;
        // Top: anchor y (39 + 55) minus half the left end's height.
        EXPECT_NEAR(quads[0]->vertices[0].y + 0.5f, 94.0f - 15.0f, 0.51f);
        // LabelAlpha 0.5 times 255 gives 127.5, which ends up as 127 in the top byte of the vertex
        // colour.
        EXPECT_EQ(quads[0]->vertices[0].diffuse >> 24, 127u);
    }
    // Nothing without alpha or text.
    g_Application->FreeQuadBatch();
    auto entry = EntryFrom(Entry("Key"));
    entry->PanelAlpha = 1.0f;
    entry->LabelAlpha = 1.0f;
    // Empty label text, and a zero draw alpha, each return success without queuing a quad.
    EXPECT_EQ(entry->DrawLabel(1.0f, GetScreenRenderer()), kStatusOk);
    entry->LabelText = "Key";
    EXPECT_EQ(entry->DrawLabel(0.0f, GetScreenRenderer()), kStatusOk);
    EXPECT_TRUE(g_Application->GetQueuedQuads().empty());
}

TEST_F(ObjectToFindTest, ALabelWiderThanTheScreenStartsAtTheLeftEdgeWithItsText) {
    AddPanelTextures();
    // Twenty 48-pixel glyphs: 960 pixels of text between the 20-pixel ends make a 1000-pixel
    // label on the 800-pixel screen.
    UseWideLabelFont();
    FontManager& fonts = g_Application->GetFontManager();
    ASSERT_EQ(g_Application->GetWidth(), 800);
    // The cell in the middle, near the left edge and near the right edge.
    for (const float centreX : {400.0f, 10.0f, 790.0f}) {
        g_Application->FreeQuadBatch();
        auto entry = EntryFrom(Entry("Key"));
        entry->LabelText = std::string(20, 'W');
        entry->CellCentre = Vector3(centreX, 39.0f, 0.0f);
        entry->PanelAlpha = 1.0f;
        entry->LabelAlpha = 1.0f;
        ASSERT_EQ(entry->DrawLabel(1.0f, GetScreenRenderer()), kStatusOk);
        const auto& quads = g_Application->GetQueuedQuads();
        ASSERT_EQ(quads.size(), 3u + 20u) << centreX;  // left end, middle, right end, the glyphs
        // Returns the horizontal pixel extent of quads[first, last), with the half pixel added
        // back to both edges.
        const auto extent = [&quads](size_t first, size_t last) {
            float left = 1e9f;
            float right = -1e9f;
            for (size_t i = first; i < last; ++i) {
                for (const VertexScreen& v : quads[i]->vertices) {
                    left = std::min(left, v.x);
                    right = std::max(right, v.x);
                }
            }
            return std::pair<float, float>(left + 0.5f, right + 0.5f);
        };
        const auto [balloonLeft, balloonRight] = extent(0, 3);
        EXPECT_NEAR(balloonLeft, 0.0f, 0.51f) << centreX;
        EXPECT_NEAR(balloonRight, 1000.0f, 0.51f) << centreX;
        const auto [textLeft, textRight] = extent(3, quads.size());
        EXPECT_NEAR(textLeft, 20.0f, 0.51f) << centreX;
        EXPECT_NEAR(textRight, 980.0f, 0.51f) << centreX;
    }
    // The wide font is removed so that later tests measure text without it.
    fonts.DeleteAll();
}

}  // namespace
