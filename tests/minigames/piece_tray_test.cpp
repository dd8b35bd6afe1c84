// The puzzle piece and what the tray puzzles share: turned extents, the tray scatter, the hit
// test of a turned piece, the slide back into the tray and the drawing order.

#include <gtest/gtest.h>

#include <vector>

#include "minigames/piece_tray.h"
#include "minigames/puzzle_piece.h"
#include "tray_env.h"

// A fixed seed makes the 200 constructions draw the same turns on every run. The loop checks the
// range, checks that each of the four turns occurs at least once, and checks the other starting
// values of a new piece.
TEST(PuzzlePieceTest, FreshPieceTurnsZeroToThreeAndCoversAllFour) {
    SeedRandom(7);
    bool seen[4] = {false, false, false, false};
    for (int i = 0; i < 200; ++i) {
        PuzzlePiece piece;
        ASSERT_GE(piece.quarterTurn, 0);
        ASSERT_LE(piece.quarterTurn, 3);
        // The two ASSERTs above end the test before an out-of-range turn could be used as an index
        // into seen.
        seen[piece.quarterTurn] = true;
        EXPECT_EQ(piece.state, 0);
        EXPECT_EQ(piece.scale, 1.0f);
        EXPECT_FALSE(piece.HasMask());
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

// Turns 0 to 3 map to multiples of the float pi/2, while 4, -1 and 100 are expected to give 0
// rather than a wrapped angle. EXPECT_EQ compares exactly, so the turn-3 angle is written as the
// float sum pi + pi/2.
TEST(PuzzlePieceTest, RotationAngleOfEachQuarterTurn) {
    const struct {
        int32_t turn;
        float angle;
    } cases[] = {{0, 0.0f}, {1, 1.5707964f}, {2, 3.1415927f}, {3, 3.1415927f + 1.5707964f},
                 {4, 0.0f}, {-1, 0.0f},      {100, 0.0f}};
    for (const auto& c : cases) {
        PuzzlePiece piece;
        piece.quarterTurn = c.turn;
        EXPECT_EQ(piece.RotationAngle(), c.angle) << c.turn;
    }
}

// Each field of the clone is checked, then the source is changed to show that the copy's mask is a
// buffer of its own.
TEST(PuzzlePieceTest, CloneCopiesFieldsAndOwnsASeparateMask) {
    PuzzlePiece source;
    source.state = 2;
    source.index = 5;
    source.scale = 0.5f;
    source.position = Vector3(1, 2, 3);
    source.target = Vector3(4, 5, 6);
    source.quarterTurn = 3;
    // A mask 3 wide and 2 tall, with one set cell at column 2, row 1.
    source.ResetMask(3, 2);
    source.SetMaskAt(2, 1, 1);
    std::unique_ptr<PuzzlePiece> copy = source.Clone();
    EXPECT_EQ(copy->state, 2);
    EXPECT_EQ(copy->index, 5);
    EXPECT_EQ(copy->scale, 0.5f);
    EXPECT_TRUE(copy->position.Equals(Vector3(1, 2, 3)));
    EXPECT_TRUE(copy->target.Equals(Vector3(4, 5, 6)));
    EXPECT_EQ(copy->quarterTurn, 3);
    ASSERT_EQ(copy->maskWidth, 3);
    ASSERT_EQ(copy->maskHeight, 2);
    EXPECT_EQ(copy->MaskAt(2, 1), 1);
    // Column by column: cell (2, 1) is byte 2 x 2 + 1.
    EXPECT_EQ(copy->mask[5], 1);

    // Setting a cell of the source after cloning must leave the same cell of the copy at 0.
    source.SetMaskAt(0, 0, 1);
    EXPECT_EQ(copy->MaskAt(0, 0), 0);
    // Emptying the source's mask leaves the copy's set cell in place.
    source.ResetMask(0, 0);
    EXPECT_EQ(copy->MaskAt(2, 1), 1);
}

// Any size with a zero or negative side counts as no mask after cloning. Reading cell (0, 0) of
// such a mask gives 0.
TEST(PuzzlePieceTest, EmptyMaskClonesEmpty) {
    for (const auto& size : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {4, 0}, {0, 3}, {-2, -2}}) {
        PuzzlePiece source;
        source.ResetMask(size.first, size.second);
        std::unique_ptr<PuzzlePiece> copy = source.Clone();
        EXPECT_FALSE(copy->HasMask());
        EXPECT_EQ(copy->MaskAt(0, 0), 0);
    }
}

using PieceTrayTest = TrayGeometryTest;

TEST_F(PieceTrayTest, TurnedHitTestFindsTheOpaqueCornerWhereTheTurnDrawsIt) {
    // 40 x 20, opaque 6 x 6 square at the image's top-left corner only.
    Texture* image = CornerDotPicture("tray\\dot", 40, 20, 6);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 40);
    PuzzlePiece piece;
    // Centred at (100, 100), the 40 x 20 box spans x 80..120 and y 90..110, so at turn 0 the dot
    // covers 80..86 by 90..96 and (82, 92) lies on it. At turn 1 the box is 20 x 40, spanning x
    // 90..110 and y 80..120, and the dot moves to 104..110 by 80..86. Turns 2 and 3 put it at
    // 114..120 by 104..110 and at 90..96 by 114..120.
    piece.position = Vector3(100, 100, 0);
    // Clockwise turns carry the image's top-left corner to the box's top-left, top-right,
    // bottom-right and bottom-left corner.
    const struct {
        int32_t turn;
        float x;
        float y;
    } corners[] = {{0, 82, 92}, {1, 108, 82}, {2, 118, 108}, {3, 92, 118}};
    for (const auto& c : corners) {
        piece.quarterTurn = c.turn;
        for (const auto& other : corners) {
            // Each probe point is opaque only under its own turn, so the sweep expects true on the
            // diagonal and false everywhere else.
            EXPECT_EQ(PieceTray::HitTestTurned(image, piece, other.x, other.y), other.turn == c.turn)
                << "turn " << c.turn << " at " << other.x << "," << other.y;
        }
    }
    // Outside the turned box nothing hits, also beside an opaque corner.
    piece.quarterTurn = 1;
    // At turn 1 the box's top edge is y 80 and its right edge is x 110. The corner point itself
    // hits, so these edges count as inside. A tenth of a pixel above or to the right misses, even
    // though it borders the opaque dot.
    EXPECT_TRUE(PieceTray::HitTestTurned(image, piece, 110.0f, 80.0f));
    EXPECT_FALSE(PieceTray::HitTestTurned(image, piece, 110.0f, 79.9f));
    EXPECT_FALSE(PieceTray::HitTestTurned(image, piece, 110.1f, 80.0f));
    EXPECT_FALSE(PieceTray::HitTestTurned(nullptr, piece, 100.0f, 100.0f));
}

TEST_F(PieceTrayTest, ScatterKeepsFittingPiecesInsideTheTrayAndCentresLargeOnes) {
    Texture* small = CornerCutPicture("tray\\small", 60, 30, 4);
    Texture* tall = CornerCutPicture("tray\\tall", 30, 500, 4);
    PieceTray tray;
    for (int i = 0; i < 100; ++i) {
        for (int32_t turn = 0; turn < 4; ++turn) {
            float w = 0.0f, h = 0.0f;
            // TurnedExtents gives the size of the turned picture's box, which the checks below use
            // to test each edge of the scattered piece against the tray.
            PieceTray::TurnedExtents(small, turn, &w, &h);
            const Vector3 p = tray.ScatterPosition(small, turn);
            // Each side allows half a pixel of slack, since the centre x is rounded to a whole
            // pixel.
            EXPECT_GE(p.x - w / 2.0f, static_cast<float>(tray.left) - 0.5f);
            EXPECT_LE(p.x + w / 2.0f, static_cast<float>(tray.right) + 0.5f);
            EXPECT_GE(p.y - h / 2.0f, static_cast<float>(tray.top) - 0.5f);
            EXPECT_LE(p.y + h / 2.0f, static_cast<float>(tray.bottom) + 0.5f);
            EXPECT_EQ(p.x, RoundToNearest(p.x));
            EXPECT_EQ(p.z, 0.0f);
        }
        // Taller than the tray: the height is the tray's centre; sideways it fits.
        EXPECT_EQ(tray.ScatterPosition(tall, 0).y, 222.0f);
        // Turned once, the 500 becomes the width, so x falls on the horizontal centre (20 + 245) /
        // 2 = 132.5, which rounding makes 133.
        EXPECT_EQ(tray.ScatterPosition(tall, 1).x, 133.0f);
        // No image: a 100 x 100 box.
        const Vector3 missing = tray.ScatterPosition(nullptr, 0);
        // The centre of a 100 x 100 box stays 50 pixels inside each side, so x runs from 20 + 50 =
        // 70 to 245 - 50 = 195.
        EXPECT_GE(missing.x, 70.0f);
        EXPECT_LE(missing.x, 195.0f);
    }
}

// A drop is pushed until the whole turned box lies in the tray; each limit is the bound plus or
// minus half the box. For the upright 40 x 20 piece that gives 20 + 20 = 40 on the left and 424 -
// 10 = 414 at the bottom, and for the turned 20 x 40 piece 424 - 20 = 404. The last case moves
// only y, because x 40 already sits on its limit.
TEST_F(PieceTrayTest, ReturnToTrayPushesAnEdgeDropInsideAndLeavesAnInsideDrop) {
    Texture* image = CornerCutPicture("tray\\piece", 40, 20, 4);
    PieceTray tray;
    const struct {
        Vector3 drop;
        int32_t turn;
        bool flies;
        Vector3 target;
    } cases[] = {
        {{20, 100, 0}, 0, true, {40, 100, 0}},      // on the left edge
        {{245, 100, 0}, 0, true, {225, 100, 0}},    // on the right edge
        {{100, 20, 0}, 1, true, {100, 40, 0}},      // turned: 20 x 40
        {{100, 424, 0}, 0, true, {100, 414, 0}},    // the bottom bound
        {{100, 423.7f, 0}, 1, true, {100, 404, 0}},  // bottom bound of a turned piece
        {{600, 300, 0}, 0, true, {225, 300, 0}},     // far outside
        {{100, 200, 0}, 0, false, {100, 200, 0}},    // inside: stays
        {{40, 10, 0}, 0, true, {40, 30, 0}},
    };
    for (const auto& c : cases) {
        PuzzlePiece piece;
        piece.quarterTurn = c.turn;
        piece.position = c.drop;
        // The result tells whether the piece has to move. A moving piece becomes returning with
        // its target on the limit; a piece inside stays free with its target at the drop point.
        EXPECT_EQ(tray.ReturnPiece(image, piece), c.flies) << c.drop.x << "," << c.drop.y;
        EXPECT_EQ(piece.state, c.flies ? kPieceReturning : kPieceFree);
        EXPECT_TRUE(piece.target.Equals(c.target)) << piece.target.x << "," << piece.target.y;
        if (!c.flies) {
            EXPECT_TRUE(piece.position.Equals(c.drop));
        }
    }
    // Larger than the tray: below the left limit it wins, beyond the right one that one does.
    Texture* wide = CornerCutPicture("tray\\wide", 300, 20, 4);
    // The 300-wide picture is wider than the 225-pixel tray, so the limits cross: the left one is
    // 20 + 150 = 170 and the right one 245 - 150 = 95. A centre below the left limit is raised to
    // 170, and one beyond the right limit is lowered to 95.
    PuzzlePiece piece;
    piece.quarterTurn = 0;
    piece.position = Vector3(100, 100, 0);
    EXPECT_TRUE(tray.ReturnPiece(wide, piece));
    EXPECT_EQ(piece.target.x, 170.0f);
    piece.position = Vector3(500, 100, 0);
    EXPECT_TRUE(tray.ReturnPiece(wide, piece));
    EXPECT_EQ(piece.target.x, 95.0f);
    // Without an image nothing happens.
    PuzzlePiece lost;
    // Without an image the call returns false and leaves the piece's state and position unchanged.
    lost.position = Vector3(600, 600, 0);
    EXPECT_FALSE(tray.ReturnPiece(nullptr, lost));
    EXPECT_EQ(lost.state, kPieceFree);
    EXPECT_TRUE(lost.position.Equals(Vector3(600, 600, 0)));
}

// Unlike ReturnPiece, the scattered return draws the target's y afresh within the tray limits each
// time. Over 20 tries, at least one y must differ from the first.
TEST_F(PieceTrayTest, ScatteredReturnDrawsANewHeightInsideTheTray) {
    Texture* image = CornerCutPicture("tray\\piece", 40, 20, 4);
    PieceTray tray;
    bool differ = false;
    float first = -1.0f;
    for (int i = 0; i < 20; ++i) {
        PuzzlePiece piece;
        piece.quarterTurn = 0;
        piece.state = kPiecePlaced;
        piece.position = Vector3(500, 200, 0);
        EXPECT_TRUE(tray.ReturnPieceScattered(image, piece));
        EXPECT_EQ(piece.state, kPieceReturning);
        // x 500 is clamped to the right limit, 245 - 20.
        EXPECT_EQ(piece.target.x, 225.0f);
        // A piece 20 pixels tall keeps y between 20 + 10 and 424 - 10.
        EXPECT_GE(piece.target.y, 30.0f);
        EXPECT_LE(piece.target.y, 414.0f);
        if (first < 0.0f) first = piece.target.y;
        if (piece.target.y != first) differ = true;
    }
    EXPECT_TRUE(differ);
}

// Of the two pieces only the returning one glides, and the callback counts each landing.
TEST_F(PieceTrayTest, GlideMovesAtAThousandPixelsASecondAndLandsOnce) {
    PieceList pieces;
    pieces.push_back(std::make_unique<PuzzlePiece>());
    pieces.push_back(std::make_unique<PuzzlePiece>());
    pieces[0]->state = kPieceReturning;
    pieces[0]->position = Vector3(300, 100, 0);
    pieces[0]->target = Vector3(200, 100, 0);
    pieces[1]->state = kPieceFree;
    pieces[1]->position = Vector3(400, 400, 0);
    pieces[1]->target = Vector3(0, 0, 0);
    int landed = 0;
    auto count = [&](PuzzlePiece&) { ++landed; };
    GlideReturningPieces(pieces, 0.04f, count);
    // 0.04 s at 1000 pixels a second is 40 pixels, so x goes from 300 to 260; the next 0.05 s
    // moves it 50 more, to 210.
    EXPECT_NEAR(pieces[0]->position.x, 260.0f, 0.001f);
    EXPECT_EQ(pieces[0]->state, kPieceReturning);
    GlideReturningPieces(pieces, 0.05f, count);
    EXPECT_NEAR(pieces[0]->position.x, 210.0f, 0.001f);
    EXPECT_EQ(landed, 0);
    // The step reaches the target exactly: it lands.
    GlideReturningPieces(pieces, 0.01f, count);
    // 10 pixels remain, and the 0.01 s step covers exactly 10, so the piece reaches its target,
    // turns free and fires the callback once.
    EXPECT_TRUE(pieces[0]->position.Equals(Vector3(200, 100, 0)));
    EXPECT_EQ(pieces[0]->state, kPieceFree);
    EXPECT_EQ(landed, 1);
    // A landed piece is free, so a further step neither moves it nor calls back.
    GlideReturningPieces(pieces, 0.01f, count);
    EXPECT_EQ(landed, 1);
    // A free piece never moves.
    EXPECT_TRUE(pieces[1]->position.Equals(Vector3(400, 400, 0)));
}

// Four entries hold index 0..3, and raising entry 1 gives the order 0, 2, 3, 1. A followed entry
// tracks its piece: the moved one goes to 3, entry 0 stays, and entries above the moved one shift
// down (2 to 1, 3 to 2). Raising the top entry changes nothing, and -1 stays -1.
TEST(PieceOrderTest, MoveToTopKeepsTheFollowedEntry) {
    const struct {
        int32_t moved;
        int32_t follow;
        int32_t followAfter;
    } cases[] = {{1, 1, 3}, {1, 0, 0}, {1, 2, 1}, {1, 3, 2}, {3, 3, 3}, {0, -1, -1}};
    for (const auto& c : cases) {
        PieceList pieces;
        for (int32_t i = 0; i < 4; ++i) {
            pieces.push_back(std::make_unique<PuzzlePiece>());
            pieces.back()->index = i;
        }
        int32_t follow = c.follow;
        // The return value is the new position of the moved entry, which is the last one.
        EXPECT_EQ(MoveToTop(pieces, c.moved, &follow), 3);
        EXPECT_EQ(pieces[3]->index, c.moved);
        EXPECT_EQ(follow, c.followAfter) << c.moved << " " << c.follow;
    }
    PieceList empty;
    int32_t follow = -1;
    // On an empty list the call returns 0.
    EXPECT_EQ(MoveToTop(empty, 0, &follow), 0);
}

// With a fixed seed, each insert after the first lands before the end, so the newest piece is
// never last. All 30 pieces are kept.
TEST(PieceOrderTest, ShuffledInsertionNeverAppendsToAFilledList) {
    SeedRandom(99);
    PieceList pieces;
    for (int32_t i = 0; i < 30; ++i) {
        auto piece = std::make_unique<PuzzlePiece>();
        piece->index = i;
        InsertShuffled(pieces, std::move(piece));
        if (i > 0) {
            EXPECT_NE(pieces.back()->index, i);
        }
    }
    EXPECT_EQ(pieces.size(), 30u);
}
