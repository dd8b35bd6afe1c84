/*
 * Runs the paper mini-game. A pile of scraps is built over the paper at index 0, and each scrap
 * lists the higher-indexed scraps lying over it. Restart lays the pile with PlacePair and
 * UpdateExposed, and LinkCovers then fills the cover lists. A click goes through ScrapAt and
 * HitTestScrap; a matching pair is taken out of the cover lists by RemoveCover and set flying, and
 * Update moves it until it leaves the board. Shuffle moves the lying scraps into shuffledScraps
 * with new places, Draw animates from the old places to the new ones, and FinishShuffle puts them
 * back at the front of scraps.
 */
#include "minigames/paper_minigame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/application.h"
#include "core/random.h"
#include "core/status.h"
#include "image/font_manager.h"
#include "image/texture.h"
#include "minigames/board_sprites.h"
#include "render/sprite_renderer.h"
#include "sound/sound_ids.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegree = kPi / 180.0f;
constexpr int32_t kCaptionFont = 4;
// Distances that settle the cover and pick tests without the edge tests.
constexpr float kAlwaysOverlap = 88.0f;
// The cover rectangle's half diagonal is about 62.2 (sqrt(37² + 50²)), so two centres 124.4 or
// more apart can never have crossing edges. 126 therefore skips the edge test only where it could
// not succeed.
constexpr float kNeverOverlap = 126.0f;
// This equals kPickAlong, the pick rectangle's shorter half extent, so a point closer than 44 to
// the centre lies inside it at any angle.
constexpr float kAlwaysHit = 44.0f;
constexpr float kNeverHit = 76.0f;
// Half extents of the cover rectangle and of the pick rectangle, along the angle and across.
constexpr float kCoverAlong = 37.0f;
constexpr float kCoverAcross = 50.0f;
constexpr float kPickAlong = 44.0f;
constexpr float kPickAcross = 63.0f;
constexpr float kEpsilon = 0.00001f;
// Flying scraps are gone once their centre leaves the board enlarged by 90 on each side.
constexpr float kFlightLeft = -90.0f;
// With 90 added on each side, these limits give a board of 800 by 440.
constexpr float kFlightRight = 890.0f;
constexpr float kFlightTop = -90.0f;
constexpr float kFlightBottom = 530.0f;

// A unit vector at `angle` radians; it is scaled for reaches, velocities and rectangle axes.
Vector3 Direction(float angle) {
    return Vector3(std::cos(angle), std::sin(angle), 0.0f);
}

// Corners c0..c3 of a rectangle of half extents `along` and `across` turned by `angle`.
void Corners(const Vector3& centre, float angle, float along, float across, Vector3 corners[4]) {
    // At angle 0 with along 37 and across 50, the corners run (-37,-50), (-37,50), (37,50),
    // (37,-50) from the centre. That is one walk round the rectangle, which the edge tests rely
    // on.
    const Vector3 u = Direction(angle) * along;
    const Vector3 v = Direction(angle + kPi / 2.0f) * across;
    corners[0] = centre - u - v;
    corners[1] = centre - u + v;
    corners[2] = centre + u + v;
    corners[3] = centre + u - v;
}

// Two scraps cover each other: near centres always, far ones never, else crossing edges of
// their cover rectangles.
bool Overlap(const Vector3& a, float angleA, const Vector3& b, float angleB) {
    // Between the two thresholds, each edge of the first rectangle is tested against each edge of
    // the second, 16 segment pairs, and any crossing counts as cover.
    const float d = VectorLength(a - b);
    if (d < kAlwaysOverlap) return true;
    if (d >= kNeverOverlap) return false;
    Vector3 first[4];
    Vector3 second[4];
    Corners(a, angleA, kCoverAlong, kCoverAcross, first);
    Corners(b, angleB, kCoverAlong, kCoverAcross, second);
    for (int32_t k = 0; k < 4; ++k) {
        const Vector3& s = first[(k + 3) % 4];
        const Vector3 e = first[k] - s;
        for (int32_t m = 0; m < 4; ++m) {
            const Vector3& r = second[(m + 3) % 4];
            const Vector3 f = second[m] - r;
            const float den = e.x * f.y - e.y * f.x;
            // Parallel or degenerate edges give no single crossing point and are skipped.
            if (std::fabs(den) <= kEpsilon) continue;
            // This solves s + e·t = r + f·w for t by crossing both sides with f; t in 0..1 puts
            // the crossing on the first edge.
            const float t = ((s.y - r.y) * f.x - (s.x - r.x) * f.y) / den;
            if (t < 0.0f || t > 1.0f) continue;
            float w = 0.0f;
            // w comes from whichever component of f is not near zero, which avoids dividing by
            // zero on axis-aligned edges.
            if (std::fabs(f.x) > kEpsilon) {
                w = ((s.x - r.x) + e.x * t) / f.x;
            } else if (std::fabs(f.y) > kEpsilon) {
                w = ((s.y - r.y) + e.y * t) / f.y;
            } else {
                continue;
            }
            // The crossing must also lie on the second edge, 0 ≤ w ≤ 1.
            if (w >= 0.0f && w <= 1.0f) return true;
        }
    }
    return false;
}

// Every index passed into the pile model goes through this check first, so -1 and stale indices
// simply fail.
bool InList(const std::vector<std::unique_ptr<PaperScrap>>& list, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

// The clamp keeps levels below 0 or above 255 from reaching the narrowing cast; 300 becomes 255.
uint8_t Grey(float level) {
    return static_cast<uint8_t>(std::clamp(level, 0.0f, 255.0f));
}

}  // namespace

// ---- PaperScrap -------------------------------------------------------------------------------

PaperScrap::PaperScrap() {
    // state starts at kLying, and the velocity is a random direction at 1000 pixels per second,
    // used only once the scrap flies.
    angle = RandomFloat(kTwoPi);
    shuffleAngle = RandomFloat(kTwoPi);
    spin = RandomInt(2) == 0 ? -7.5f : 7.5f;
    kind = RandomInt(12);
    velocity = Direction(RandomFloat(kTwoPi)) * 1000.0f;
    coveredBy.reserve(5);
    shuffleCoveredBy.reserve(5);
}

// The shuffled cover list is copied into coveredBy and then emptied, so no entries are left over
// for the next shuffle.
void PaperScrap::CommitShuffle() {
    angle = shuffleAngle;
    position = shufflePosition;
    coveredBy = shuffleCoveredBy;
    shuffleCoveredBy.clear();
}

// The implicit copy constructor copies the cover lists as well, so the clone shares nothing with
// this scrap.
std::unique_ptr<PaperScrap> PaperScrap::Clone() const {
    return std::make_unique<PaperScrap>(*this);
}

// ---- PaperMinigame ----------------------------------------------------------------------------

PaperMinigame::PaperMinigame(const char* title) : Minigame(title) {
    rulesTextId = 187;
    winTextId = 189;
    hintPeriod = 7.0f;
    rulesShown = 1;
    scraps.reserve(60);
    shuffledScraps.reserve(60);
    imageIds.reserve(30);
    // Images are numbered 01 to 15. The first twelve must stay in kind order because
    // GetImage(scrap.kind) indexes them directly; 13 to 15 match the Image enum.
    for (int32_t i = 1; i <= kImageCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "data\\musk_minigame\\bumagi_mg%02i.png", i);
        AddImage(name);
    }
}

PaperMinigame::~PaperMinigame() {
    // The qualified call runs this class's Reset, which drops the hint and every scrap, before the
    // image ids are cleared.
    PaperMinigame::Reset();
    imageIds.clear();
}

Vector3 PaperMinigame::PileCentre() const {
    // With the default area {90, 90, 620, 230}, the centre is (400, 205).
    return Vector3(pileArea[0] + pileArea[2] / 2.0f, pileArea[1] + pileArea[3] / 2.0f, 0.0f);
}

bool PaperMinigame::InPile(const Vector3& p) const {
    // The area is half-open: x from 90 up to but not including 710, and y from 90 up to but not
    // including 320.
    return p.x >= pileArea[0] && p.x < pileArea[0] + pileArea[2] && p.y >= pileArea[1] &&
           p.y < pileArea[1] + pileArea[3];
}

Vector3 PaperMinigame::RandomPilePoint() const {
    const float x = pileArea[0] + RandomFloat(pileArea[2]);
    const float y = pileArea[1] + RandomFloat(pileArea[3]);
    return Vector3(x, y, 0.0f);
}

void PaperMinigame::DestroyScraps() {
    scraps.clear();
    shuffledScraps.clear();
}

void PaperMinigame::ClearHint() {
    hintFirst = -1;
    hintSecond = -1;
    hintPulseCount = 0;
    hintPulseTime = 0.0f;
}

void PaperMinigame::PlacePair(const std::vector<PaperScrap*>& exposed, bool shuffled, bool drawKind,
                              int32_t* i, int32_t* j, Vector3* p1, Vector3* p2, int32_t* kind) const {
    // exposed is never empty when called, because Restart and Shuffle both start it with the
    // paper, so the index draws below always find an entry.
    const auto size = static_cast<int32_t>(exposed.size());
    const auto near = [&](const PaperScrap& scrap) {
        const Vector3& from = shuffled ? scrap.shufflePosition : scrap.position;
        // Each new scrap lands at a reach of 30 plus a random part from the exposed scrap it goes
        // on, in a random direction.
        const float reach = RandomFloat(30.0f) + 30.0f;
        return from + Direction(RandomFloat(kTwoPi)) * reach;
    };
    bool in1 = false;
    bool in2 = false;
    // tries takes the values 1 and 2, so there are exactly two attempts before the fallback; i and
    // j may pick the same exposed entry.
    for (int32_t tries = 1; tries < 3; ++tries) {
        *i = std::max(RandomInt(size), 0);
        *j = std::max(RandomInt(size), 0);
        const PaperScrap& a = *exposed[static_cast<size_t>(*i)];
        const PaperScrap& b = *exposed[static_cast<size_t>(*j)];
        // At most three kinds are excluded (the paper's kind and the two chosen scraps' kinds), so
        // with kindCount 12 at least nine remain for the loop to draw.
        if (drawKind) {
            do {
                *kind = RandomInt(kindCount);
            } while (*kind == targetKind || *kind == a.kind || *kind == b.kind);
        }
        *p1 = near(a);
        *p2 = near(b);
        in1 = InPile(*p1);
        in2 = InPile(*p2);
        // An attempt is kept only when both points lie in the area and are at most 40 apart.
        if (VectorLength(*p1 - *p2) <= 40.0f && in1 && in2) return;
    }
    // The fallback keeps any point already inside the area and redraws the others anywhere in it,
    // until the two are more than 40 apart. i and j keep the last attempt's entries.
    do {
        if (in1 && !in2) {
            *p2 = RandomPilePoint();
        } else if (in2 && !in1) {
            *p1 = RandomPilePoint();
        } else {
            *p1 = RandomPilePoint();
            *p2 = RandomPilePoint();
        }
    } while (VectorLength(*p1 - *p2) <= 40.0f);
}

void PaperMinigame::UpdateExposed(std::vector<PaperScrap*>& exposed, int32_t i, int32_t j, PaperScrap* s1,
                                  PaperScrap* s2) {
    // When both new scraps went on one entry, it is removed once.
    if (i == j) {
        exposed.erase(exposed.begin() + i);
    } else {
        // The higher index is erased first so the lower one still names the same entry. For i=2
        // and j=5, erasing 2 first would shift the target at 5 to 4.
        exposed.erase(exposed.begin() + std::max(i, j));
        exposed.erase(exposed.begin() + std::min(i, j));
    }
    exposed.push_back(s1);
    exposed.push_back(s2);
}

int32_t PaperMinigame::Restart() {
    // effectTimer -1 marks no win effect running, which lets clicks and shuffles through.
    effectTimer = -1.0f;
    shuffleTime = 0.0f;
    highlightPhase = 0.0f;
    hoverIndex = -1;
    selectedIndex = -1;
    ClearHint();
    DestroyScraps();
    pileArea[0] = 90.0f;
    pileArea[1] = 90.0f;
    pileArea[2] = 620.0f;
    pileArea[3] = 230.0f;
    targetKind = 4;
    pairCount = 20;
    kindCount = 12;

    // The paper gets targetKind, and PlacePair never draws that kind for a pair, so no scrap can
    // ever match the paper.
    auto paper = std::make_unique<PaperScrap>();
    paper->kind = targetKind;
    paper->angle = (RandomFloat(10.0f) - 5.0f) * kDegree;
    paper->position = PileCentre();
    // exposed holds the scraps that nothing has been laid on yet. Every new pair covers two of
    // them and then becomes exposed itself.
    std::vector<PaperScrap*> exposed{paper.get()};
    scraps.push_back(std::move(paper));
    for (int32_t laid = 0; laid < pairCount; ++laid) {
        int32_t i = 0;
        int32_t j = 0;
        int32_t kind = 0;
        Vector3 p1;
        Vector3 p2;
        // 20 rounds give 41 scraps in all, with each pair pushed after the scraps it was laid on.
        PlacePair(exposed, false, true, &i, &j, &p1, &p2, &kind);
        auto s1 = std::make_unique<PaperScrap>();
        auto s2 = std::make_unique<PaperScrap>();
        s1->kind = kind;
        s2->kind = kind;
        s1->position = p1;
        s2->position = p2;
        UpdateExposed(exposed, i, j, s1.get(), s2.get());
        scraps.push_back(std::move(s1));
        scraps.push_back(std::move(s2));
    }
    // Covers can only be linked once every position is final, because each test compares a scrap
    // with all later ones.
    LinkCovers(false);
    return kStatusOk;
}

void PaperMinigame::LinkCovers(bool shuffled) {
    // Each of the i < j pairs is tested once, 820 tests for 41 scraps. A hit adds j to i's list,
    // so a higher index always counts as lying on top.
    auto& list = shuffled ? shuffledScraps : scraps;
    const auto count = static_cast<int32_t>(list.size());
    for (int32_t i = 0; i < count; ++i) {
        PaperScrap& scrap = *list[static_cast<size_t>(i)];
        for (int32_t j = i + 1; j < count; ++j) {
            if (shuffled ? ShuffledScrapsOverlap(i, j) != 0 : ScrapsOverlap(i, j) != 0)
                (shuffled ? scrap.shuffleCoveredBy : scrap.coveredBy).push_back(j);
        }
    }
}

int32_t PaperMinigame::ArrangeSolution() {
    // Setting every scrap to kGone, the paper included, leaves nothing lying or flying, and
    // Update's left count of 0 then steps the win sequence.
    for (const auto& scrap : scraps) scrap->state = PaperScrap::kGone;
    return kStatusOk;
}

int32_t PaperMinigame::ScrapsOverlap(int32_t i, int32_t j) const {
    if (!InList(scraps, i) || !InList(scraps, j)) return 0;
    const PaperScrap& a = *scraps[static_cast<size_t>(i)];
    const PaperScrap& b = *scraps[static_cast<size_t>(j)];
    // Only lying scraps can cover; flying and gone ones always give 0.
    if (a.state != PaperScrap::kLying || b.state != PaperScrap::kLying) return 0;
    return Overlap(a.position, a.angle, b.position, b.angle) ? 1 : 0;
}

int32_t PaperMinigame::ShuffledScrapsOverlap(int32_t i, int32_t j) const {
    if (!InList(shuffledScraps, i) || !InList(shuffledScraps, j)) return 0;
    const PaperScrap& a = *shuffledScraps[static_cast<size_t>(i)];
    const PaperScrap& b = *shuffledScraps[static_cast<size_t>(j)];
    if (a.state != PaperScrap::kLying || b.state != PaperScrap::kLying) return 0;
    return Overlap(a.shufflePosition, a.shuffleAngle, b.shufflePosition, b.shuffleAngle) ? 1 : 0;
}

int32_t PaperMinigame::HitTestScrap(int32_t index, int32_t partner, int32_t x, int32_t y) const {
    // Nothing can be picked while the shuffle animation runs.
    if (shuffleTime > 0.0f || !InList(scraps, index)) return 0;
    const PaperScrap& scrap = *scraps[static_cast<size_t>(index)];
    if (scrap.state != PaperScrap::kLying) return 0;
    // A scrap is free when nothing covers it, or when its only cover is the given partner of the
    // same kind. That lets a second pick take the scrap directly under the first.
    const bool free = scrap.coveredBy.empty() ||
                      (scrap.coveredBy.size() == 1 && scrap.coveredBy[0] == partner &&
                       InList(scraps, partner) && scraps[static_cast<size_t>(partner)]->kind == scrap.kind);
    if (!free) return 0;
    const Vector3 q(static_cast<float>(x), static_cast<float>(y), 0.0f);
    const float d = VectorLength(q - scrap.position);
    // As with Overlap, near points hit without the corner test and far points miss.
    if (d < kAlwaysHit) return 1;
    if (d >= kNeverHit) return 0;
    Vector3 c[4];
    Corners(scrap.position, scrap.angle, kPickAlong, kPickAcross, c);
    for (int32_t k = 0; k < 4; ++k) {
        const Vector3& start = c[(k + 3) % 4];
        const Vector3 e = c[k] - start;
        const Vector3 w = q - start;
        // The corners go round so that a point inside gives a negative cross product on each edge.
        // At angle 0 the centre gives -88·63 = -5544 on the edge c3→c0, and any positive value
        // means the point is outside.
        if (e.x * w.y - e.y * w.x > 0.0f) return 0;
    }
    return 1;
}

void PaperMinigame::RemoveCover(int32_t index) {
    // Only lower indices can list `index`, because LinkCovers appends j to i's list only when j >
    // i, so the loop stops there.
    const int32_t below = std::min(index, static_cast<int32_t>(scraps.size()));
    for (int32_t k = 0; k < below; ++k) {
        std::vector<int32_t>& covers = scraps[static_cast<size_t>(k)]->coveredBy;
        const auto found = std::find(covers.begin(), covers.end(), index);
        if (found != covers.end()) covers.erase(found);
    }
}

int32_t PaperMinigame::Shuffle() {
    // shuffledScraps is empty here, since a running shuffle refuses a new one and FinishShuffle
    // empties it.
    if (effectTimer >= 0.0f || shuffleTime > 0.0f || scraps.size() < 2) return kStatusOk;
    PlayAt(kSoundMgShuffle, 400.0f, 300.0f);
    shuffleTime = 1.0f;
    hoverIndex = -1;
    selectedIndex = -1;
    int32_t lying = 0;
    for (const auto& scrap : scraps) {
        scrap->shuffleCoveredBy.clear();
        lying += scrap->state == PaperScrap::kLying ? 1 : 0;
    }
    // The paper counts among the lying scraps when it lies, hence the minus one. For example, the
    // paper and 6 lying scraps give 3 pairs.
    int32_t pairs = (lying - 1) / 2;

    // The front scrap is always taken as the paper and laid again near the centre, whatever its
    // state.
    PaperScrap& paper = *scraps.front();
    paper.shuffleAngle = (RandomFloat(10.0f) - 5.0f) * kDegree;
    const float reach = RandomFloat(20.0f) + 10.0f;
    paper.shufflePosition = PileCentre() + Direction(RandomFloat(kTwoPi)) * reach;
    std::vector<PaperScrap*> exposed{&paper};
    shuffledScraps.push_back(std::move(scraps.front()));
    scraps.erase(scraps.begin());
    // The lowest lying scrap with a later lying scrap of its kind, and the first such partner.
    const auto findPair = [&](size_t* p, size_t* q) {
        // The search runs after the paper has been erased, so index 0 here is the lowest remaining
        // scrap.
        for (*p = 0; *p < scraps.size(); ++*p) {
            if (scraps[*p]->state != PaperScrap::kLying) continue;
            for (*q = *p + 1; *q < scraps.size(); ++*q) {
                if (scraps[*q]->state == PaperScrap::kLying && scraps[*q]->kind == scraps[*p]->kind)
                    return true;
            }
        }
        return false;
    };
    for (; pairs > 0; --pairs) {
        size_t p = 0;
        size_t q = 0;
        if (!findPair(&p, &q)) break;
        int32_t i = 0;
        int32_t j = 0;
        int32_t kind = 0;
        Vector3 p1;
        Vector3 p2;
        PlacePair(exposed, true, false, &i, &j, &p1, &p2, &kind);
        // The raw pointers are taken before the move, because the moved-from unique_ptrs in scraps
        // are null afterwards.
        PaperScrap* first = scraps[p].get();
        PaperScrap* second = scraps[q].get();
        shuffledScraps.push_back(std::move(scraps[p]));
        shuffledScraps.push_back(std::move(scraps[q]));
        // q > p, so erasing q first keeps p valid.
        scraps.erase(scraps.begin() + static_cast<std::ptrdiff_t>(q));
        scraps.erase(scraps.begin() + static_cast<std::ptrdiff_t>(p));
        first->shuffleAngle = RandomFloat(kTwoPi);
        second->shuffleAngle = RandomFloat(kTwoPi);
        first->shufflePosition = p1;
        second->shufflePosition = p2;
        UpdateExposed(exposed, i, j, first, second);
    }
    // Lying scraps left without a partner are dropped, so the new layout holds only the paper and
    // whole pairs.
    for (const auto& scrap : scraps) {
        if (scrap->state == PaperScrap::kLying) scrap->state = PaperScrap::kGone;
    }
    LinkCovers(true);
    return kStatusOk;
}

int32_t PaperMinigame::FinishShuffle() {
    if (effectTimer >= 0.0f) return kStatusOk;
    shuffleTime = 0.0f;
    for (auto& scrap : shuffledScraps) scrap->CommitShuffle();
    // The shuffled scraps go in front, so their new cover lists, which were indexed in
    // shuffledScraps, index the same scraps in scraps. Flying and gone scraps follow after them.
    scraps.insert(scraps.begin(), std::make_move_iterator(shuffledScraps.begin()),
                  std::make_move_iterator(shuffledScraps.end()));
    shuffledScraps.clear();
    return kStatusOk;
}

int32_t PaperMinigame::ScrapAt(int32_t x, int32_t y) const {
    // The loop runs from the top down and stops above 0, so the highest picked scrap wins and the
    // paper is never picked.
    for (auto k = static_cast<int32_t>(scraps.size()) - 1; k > 0; --k) {
        if (HitTestScrap(k, selectedIndex, x, y) != 0) return k;
    }
    return -1;
}

float PaperMinigame::CaptionScale(const char* caption) {
    if (g_Application == nullptr || caption == nullptr) return 1.0f;
    const FontManager& fonts = g_Application->GetFontManager();
    float s = 1.0f;
    // The height limit is applied first and the width limit second. For example, height 50 and
    // width 400 give 0.8, while height 30 and width 760 give 570/760 = 0.75.
    const auto height = static_cast<float>(fonts.GetTextHeight(kCaptionFont, caption));
    if (height * s > 40.0f) s = s * 40.0f / height;
    const auto width = static_cast<float>(fonts.GetTextWidth(kCaptionFont, caption));
    if (width * s > 570.0f) s = s * 570.0f / width;
    return s;
}

std::unique_ptr<LevelMinigame> PaperMinigame::Clone() const {
    // Hover, selection, hint and highlight state are not copied and keep their defaults in the
    // copy.
    auto copy = std::make_unique<PaperMinigame>(title.c_str());
    copy->CopyBaseFields(*this);
    copy->rulesTextId = rulesTextId;
    copy->captionTextId = captionTextId;
    copy->winTextId = winTextId;
    copy->effectTimer = effectTimer;
    copy->shuffleTime = shuffleTime;
    copy->targetKind = targetKind;
    copy->pairCount = pairCount;
    copy->kindCount = kindCount;
    std::copy(std::begin(pileArea), std::end(pileArea), std::begin(copy->pileArea));
    for (const auto& scrap : scraps) copy->scraps.push_back(scrap->Clone());
    for (const auto& scrap : shuffledScraps) copy->shuffledScraps.push_back(scrap->Clone());
    return copy;
}

void PaperMinigame::ShowHintSparkles(int32_t index) const {
    if (!InList(scraps, index)) return;
    const PaperScrap& scrap = *scraps[static_cast<size_t>(index)];
    const Vector3 along = Direction(scrap.angle);
    const Vector3 across = Direction(scrap.angle + kPi / 2.0f);
    const Vector3 origin(static_cast<float>(BoardOriginX()), static_cast<float>(BoardOriginY()), 0.0f);
    // The sparkle count is asked for the pick rectangle's full area, 88 by 126, and the points are
    // scattered uniformly over it in the scrap's own axes.
    const int32_t count = HintSparkleCount(2.0f * kPickAlong * 2.0f * kPickAcross);
    for (int32_t n = 0; n < count; ++n) {
        const float a = kPickAlong - RandomFloat(2.0f * kPickAlong);
        const float b = kPickAcross - RandomFloat(2.0f * kPickAcross);
        const Vector3 at = origin + scrap.position + along * a + across * b;
        AddHintSparkle(at.x, at.y);
    }
}

int32_t PaperMinigame::UseHint() {
    // A hint always starts the pulse count, even when the search below finds nothing or is skipped
    // during a shuffle.
    if (!BeginHint()) return kStatusOk;
    hintFirst = -1;
    hintSecond = -1;
    hintPulseTime = 1.0f;
    hintPulseCount = kHintPulses;
    if (shuffleTime > 0.0f) return kStatusOk;
    const auto count = static_cast<int32_t>(scraps.size());
    const auto open = [&](int32_t k) {
        const PaperScrap& scrap = *scraps[static_cast<size_t>(k)];
        return scrap.state == PaperScrap::kLying && scrap.coveredBy.empty();
    };
    // A pair here needs two lying scraps with empty cover lists; the partner rule of HitTestScrap
    // is not used.
    for (int32_t i = 0; i < count; ++i) {
        if (!open(i)) continue;
        for (int32_t j = 0; j < count; ++j) {
            if (j == i || !open(j) ||
                scraps[static_cast<size_t>(j)]->kind != scraps[static_cast<size_t>(i)]->kind)
                continue;
            hintFirst = i;
            hintSecond = j;
            ShowHintSparkles(i);
            ShowHintSparkles(j);
            return kStatusOk;
        }
    }
    // With no free pair, the pulses are cancelled and the pile is laid anew. Shuffle may still
    // refuse, for example with fewer than two scraps.
    ClearHint();
    Shuffle();
    return kStatusOk;
}

int32_t PaperMinigame::Reset() {
    Minigame::Reset();
    ClearHint();
    DestroyScraps();
    ResetShell();
    return kStatusOk;
}

int32_t PaperMinigame::Open() {
    // A new pile is laid only when BeginOpen allows it.
    if (BeginOpen()) Restart();
    return kStatusOk;
}

int32_t PaperMinigame::LoadResources() {
    LoadImages();
    return kStatusOk;
}

int32_t PaperMinigame::ReleaseResources() {
    ReleaseImages();
    return kStatusOk;
}

int32_t PaperMinigame::OnMouseMove(int32_t x, int32_t y) {
    hoverIndex = -1;
    if (ShellMouseMove(x, y) != 0) return 1;
    // Pointer coordinates are turned into board coordinates before the pile is tested, and nothing
    // is hovered while the win effect runs.
    if (effectTimer < 0.0f) hoverIndex = ScrapAt(x - BoardOriginX(), y - BoardOriginY());
    return 1;
}

int32_t PaperMinigame::OnMouseDown(int32_t x, int32_t y, int32_t button, SceneObject** /*hover*/,
                                   SceneObject** /*highlight*/) {
    // Any press ends the hint pulses, even one that the HUD consumes.
    ClearHint();
    hoverIndex = -1;
    if (ShellMouseDown(x, y) != 0) return 1;
    if (effectTimer >= 0.0f) return 1;
    if (button == 2) {
        Shuffle();
        return 1;
    }
    const int32_t hit = ScrapAt(x - BoardOriginX(), y - BoardOriginY());
    if (hit < 0) {
        selectedIndex = -1;
        return 1;
    }
    const Vector3 pointer = board::CursorOnScreen();
    // The first pick only selects. Picking the same scrap again deselects it, and any other scrap
    // completes the attempt.
    if (selectedIndex < 0) {
        PlayAt(kSoundMgClick, pointer.x, pointer.y);
        selectedIndex = hit;
    } else if (hit == selectedIndex) {
        selectedIndex = -1;
    } else {
        // The cancel sound plays on every second pick, and a match adds the pickup sound to it.
        PlayAt(kSoundMgCancel, pointer.x, pointer.y);
        PaperScrap& picked = *scraps[static_cast<size_t>(selectedIndex)];
        PaperScrap& second = *scraps[static_cast<size_t>(hit)];
        // Both scraps leave the cover lists before they fly, which can free the scraps under them.
        // They stay in scraps as flying, so every index held elsewhere stays valid.
        if (picked.kind == second.kind) {
            RemoveCover(hit);
            RemoveCover(selectedIndex);
            second.state = PaperScrap::kFlying;
            picked.state = PaperScrap::kFlying;
            PlayAt(kSoundPickupNotes, pointer.x, pointer.y);
        }
        selectedIndex = -1;
    }
    return 1;
}

int32_t PaperMinigame::Update(float dt, SceneObject** /*hover*/, SceneObject** /*highlight*/) {
    // UseHint shows the sparkles once and sets 5 pulses of 1 second. Each expiry here counts one
    // down and shows them again while pulses remain, so they appear five times before the pair is
    // forgotten.
    if (hintPulseTime > 0.0f) {
        hintPulseTime -= dt;
        if (hintPulseTime <= 0.0f) {
            hintPulseTime = 0.0f;
            --hintPulseCount;
            if (hintPulseCount > 0) {
                PlayAt(kSoundMgHintActivate, 400.0f, 300.0f);
                hintPulseTime = 1.0f;
                ShowHintSparkles(hintFirst);
                ShowHintSparkles(hintSecond);
            } else {
                hintFirst = -1;
                hintSecond = -1;
            }
        }
    }
    highlightPhase += dt;
    // The phase wraps into 0 to 1 for board::Glow.
    if (highlightPhase >= 1.0f) highlightPhase -= 1.0f;

    if (!ShellUpdate(dt)) return kStatusOk;
    int32_t left = 0;
    // left counts lying and flying scraps, so the win waits until the last pair has left the
    // board.
    for (const auto& scrap : scraps) {
        if (scrap->state != PaperScrap::kLying && scrap->state != PaperScrap::kFlying) continue;
        ++left;
        if (scrap->state != PaperScrap::kFlying) continue;
        scrap->angle += scrap->spin * dt;
        if (scrap->angle >= kTwoPi) {
            scrap->angle -= kTwoPi;
        } else if (scrap->angle < 0.0f) {
            scrap->angle += kTwoPi;
        }
        scrap->position += scrap->velocity * dt;
        const Vector3& p = scrap->position;
        // At 1000 pixels per second, a scrap flying right from (400, 205) passes 890 after about
        // 0.49 seconds and becomes gone.
        if (p.x < kFlightLeft || p.x >= kFlightRight || p.y < kFlightTop || p.y >= kFlightBottom)
            scrap->state = PaperScrap::kGone;
    }
    if (shuffleTime > 0.0f) {
        // Forcing left to 5 keeps the win from starting during a shuffle. shuffleTime runs from 1
        // down to 0 at 1.5 per second, about 0.67 seconds.
        left = 5;
        shuffleTime -= kShuffleRate * dt;
        if (shuffleTime <= 0.0f) {
            shuffleTime = 0.0f;
            FinishShuffle();
        }
    }
    // Once only the paper lies, left is 1 and the win sequence advances.
    if (left <= 1) StepWinSequence(dt, kWinRate, kWinEnd);
    return kStatusOk;
}

void PaperMinigame::DrawScrap(gfx::Device* device, const PaperScrap& scrap, const Vector3& at, float angle,
                              float covers, float opacity) const {
    Texture* texture = board::Resident(GetImage(scrap.kind));
    if (texture == nullptr || g_Application == nullptr) return;
    // Each covering scrap darkens the picture by a tenth. Three covers give 0.7 (grey 178), and
    // covers is capped at 5 by the caller in Draw, giving 0.5.
    const float b = 1.0f - 0.1f * covers;
    const uint8_t g = Grey(255.0f * b);
    g_Application->GetScreenRenderer()->DrawTextureSprite(device, 0, at.x, at.y, kScrapSize, angle, texture,
                                                          g, g, g, 0, opacity);
}

int32_t PaperMinigame::Draw(float alpha, gfx::Device* device) {
    if (device == nullptr) return kStatusFail;
    if (visible == 0) return kStatusOk;
    const float a = alpha * this->alpha;
    DrawFadeOverlay(a, device);
    const Vector3 origin(static_cast<float>(BoardOriginX()), static_cast<float>(BoardOriginY()), 0.0f);
    float d = 1.0f;
    float w = 0.0f;
    // d fades the scraps and w rises and falls as a triangle. effectTimer 0.5 gives d = 0.75 and w
    // = 0.5; 1.5 gives d = 0.25 and w = 0.5.
    if (effectTimer > 0.0f) {
        d = board::Clamp01(1.0f - effectTimer / 2.0f);
        w = effectTimer > 1.0f ? 2.0f - effectTimer : effectTimer;
        w = board::Clamp01(w);
    }
    board::DrawNatural(device, 0, origin.x, origin.y, GetImage(kBackground), a);
    if (w > 0.0f) board::DrawNatural(device, 3, origin.x, origin.y, GetImage(kBackground), a * w);

    SpriteRenderer* sprites = g_Application != nullptr ? g_Application->GetScreenRenderer() : nullptr;
    // The cover count is capped at 5, so the darkest scrap is drawn at half brightness.
    const auto covers = [](const std::vector<int32_t>& list) {
        return static_cast<float>(std::min<size_t>(list.size(), 5));
    };
    const auto glow = [&](const PaperScrap& scrap, const Vector3& at, float level, float b) {
        Texture* texture = board::Resident(GetImage(scrap.kind));
        if (texture == nullptr || sprites == nullptr) return;
        const uint8_t g = Grey(level * b);
        sprites->DrawTextureSprite(device, 3, at.x, at.y, kScrapSize, scrap.angle, texture, g, g, g, 0, 1.0f);
    };
    // t falls from 1 to 0, so each scrap moves and turns in a straight line from its old place and
    // angle to its shuffled ones. Its cover darkness blends from the old count to the new one.
    if (shuffleTime > 0.0f) {
        const float t = shuffleTime;
        for (const auto& scrap : shuffledScraps) {
            const Vector3 at = scrap->shufflePosition + (scrap->position - scrap->shufflePosition) * t;
            const float angle = (scrap->angle - scrap->shuffleAngle) * t + scrap->shuffleAngle;
            const float c1 = covers(scrap->coveredBy);
            const float c2 = covers(scrap->shuffleCoveredBy);
            DrawScrap(device, *scrap, origin + at, angle, (c1 - c2) * t + c2, a * d);
        }
    } else {
        for (size_t k = 0; k < scraps.size(); ++k) {
            const PaperScrap& scrap = *scraps[k];
            if (scrap.state != PaperScrap::kLying) continue;
            const Vector3 at = origin + scrap.position;
            const float c = covers(scrap.coveredBy);
            const float b = 1.0f - 0.1f * c;
            DrawScrap(device, scrap, at, scrap.angle, c, a * d);
            const auto index = static_cast<int32_t>(k);
            // The selected frame wins over the hover frame when a scrap is both hovered and
            // selected.
            if (index == hoverIndex || index == selectedIndex) {
                const float p = board::Glow(highlightPhase);
                glow(scrap, at, (100.0f * p + 100.0f) * a * d, b);
                Texture* frame =
                    board::Resident(GetImage(index == selectedIndex ? kSelectFrame : kHoverFrame));
                if (frame != nullptr && sprites != nullptr) {
                    const uint8_t g = Grey(255.0f * b);
                    sprites->DrawTextureSprite(device, 0, at.x, at.y, kScrapSize, scrap.angle, frame, g, g, g,
                                               0, a * d);
                }
            }
            // The hint glow follows the pulse clock, so it restarts with each 1-second pulse.
            if (index == hintFirst || index == hintSecond) {
                glow(scrap, at, 255.0f * board::Glow(hintPulseTime) * a * d, b);
            }
        }
    }
    // During the effect the paper is drawn again at full opacity, up to 1.5 times larger where w
    // reaches 1, with a second grey pass that grows with w.
    if (effectTimer > 0.0f && !scraps.empty() && sprites != nullptr) {
        const PaperScrap& paper = *scraps.front();
        if (Texture* texture = board::Resident(GetImage(paper.kind))) {
            const Vector3 at = origin + paper.position;
            const float size = kScrapSize * (1.0f + 0.5f * w);
            sprites->DrawTextureSprite(device, 0, at.x, at.y, size, paper.angle, texture, 255, 255, 255, 0,
                                       a);
            if (a * w > 0.0f) {
                const uint8_t g = Grey(255.0f * a * w);
                sprites->DrawTextureSprite(device, 3, at.x, at.y, size, paper.angle, texture, g, g, g, 0,
                                           1.0f);
            }
        }
    }
    // Flying scraps are drawn last, over the pile and the paper.
    for (const auto& scrap : scraps) {
        if (scrap->state == PaperScrap::kFlying)
            DrawScrap(device, *scrap, origin + scrap->position, scrap->angle, covers(scrap->coveredBy),
                      a * d);
    }
    if (g_Application != nullptr) {
        if (const char* caption = g_Application->GetText(captionTextId)) {
            const float s = CaptionScale(caption);
            // The caption is centred-offset from the board origin at (400, 412) and fades with a²,
            // faster than the board.
            g_Application->GetFontManager().DrawTextImmediate(
                kCaptionFont, 0, origin.x + 400.0f, origin.y + 412.0f, caption, 0xFFFFFF, a * a, 1, 1, s);
        }
    }
    DrawShellTop(a, effectTimer / 2.0f, device);
    return kStatusOk;
}
