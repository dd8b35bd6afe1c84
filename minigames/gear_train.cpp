// The gear train of the gears board: meshing, the drive chain with its teeth alignment, and the
// chain's turning.

#include <cmath>
#include <numbers>

#include "core/status.h"
#include "minigames/gears_minigame.h"

namespace {

// Works out which gears on the board turn, and how. Two gears mesh when the distance between their
// pegs lets the teeth overlap without reaching the other gear's inner radius. BuildDriveChain
// links each gear on a peg to the single turning gear it meshes with, setting its angle and
// direction through Attach. TurnDriveChain then steps every linked gear after its source each
// frame. Links are kept as peg indices in drivenFromPeg, with -1 meaning no source, so
// BuildDriveChain must run again whenever a gear goes on or off a peg.
constexpr float kFullTurn = 2.0f * std::numbers::pi_v<float>;

}  // namespace

// A size outside the table reads as 1, which keeps teeth ratios finite.
float GearsMinigame::BySize(const std::vector<float>& table, int32_t size) {
    return size >= 0 && static_cast<size_t>(size) < table.size() ? table[static_cast<size_t>(size)] : 1.0f;
}

const GearPeg* GearsMinigame::PegOf(const Gear& gear) const {
    return gear.peg >= 0 && static_cast<size_t>(gear.peg) < pegs.size() ? pegs[static_cast<size_t>(gear.peg)].get()
                                                                         : nullptr;
}

// Only states 2 and 3 count, and only with a peg index inside the peg list.
bool GearsMinigame::StandsOnPeg(const Gear& gear) const {
    return (gear.state == 2 || gear.state == 3) && PegOf(gear) != nullptr;
}

bool GearsMinigame::InChain(const Gear& gear) const {
    return StandsOnPeg(gear) && (gear.isDriver != 0 || gear.drivenFromPeg >= 0);
}

// The distance must exceed each inner radius plus the other's outer radius, and stay under both
// inner radii plus 80% of each tooth depth. Pegs 0 and 2 lie about 92.6 apart. A size-2 gear
// (27/45) and a size-1 gear (45/63) mesh between 90 and 100.8, so they do.
bool GearsMinigame::Meshes(const Gear& c, const Gear& j) const {
    const GearPeg* pc = PegOf(c);
    const GearPeg* pj = PegOf(j);
    if (pc == nullptr || pj == nullptr) return false;
    const float d = VectorLength(pc->position - pj->position);
    const float ic = c.innerRadius;
    const float oc = c.outerRadius;
    const float ij = j.innerRadius;
    const float oj = j.outerRadius;
    return d < ic + 0.8f * (oc - ic) + ij + 0.8f * (oj - ij) && ic + oj < d && oc + ij < d;
}

// Both pegs must be valid. a is the direction from j's peg to c's, and rj is how far into one of
// j's tooth periods the contact point lies. That phase is scaled by the teeth ratio, since both
// rims pass the same arc, and taken off c's half-period offset, so c's teeth fall between j's. c
// turns opposite to j; a j with direction 0 leaves c's direction as it was.
void GearsMinigame::Attach(Gear& c, const Gear& j) {
    c.drivenFromPeg = j.peg;
    const Vector3 u = NormalizeVector(PegOf(c)->position - PegOf(j)->position);
    const float a = DirectionAngle(u);
    const float teethJ = BySize(teethCounts, j.size);
    const float teethC = BySize(teethCounts, c.size);
    // Where the contact point lies within j's tooth period.
    const float pj = kFullTurn / teethJ;
    float phi = a - j.angle;
    if (phi < 0.0f) phi += kFullTurn;
    const float rj = phi - std::floor(phi / pj) * pj;
    const float b = kFullTurn - a;
    const float pc = kFullTurn / teethC;
    float rc = b - (std::ceil(b / pc) + 0.5f) * pc;
    rc -= rj * (teethJ / teethC);
    c.angle = -rc;
    if (j.direction < 0) c.direction = 1;
    if (j.direction > 0) c.direction = -1;
}

// Clears every link, then passes over the gears until nothing changes, linking each non-driver to
// the single chained gear it meshes with. A new link can let further gears join on the next pass.
// Links only go from -1 to a peg, so the loop ends. The count is taken when a gear is visited, so
// a second neighbour that joins later does not undo an earlier link.
int32_t GearsMinigame::BuildDriveChain() {
    for (auto& gear : gears) {
        if (StandsOnPeg(*gear)) gear->drivenFromPeg = -1;
    }
    bool changed = true;
    while (changed) {
        changed = false;
        for (auto& c : gears) {
            if (!StandsOnPeg(*c) || c->isDriver != 0 || c->drivenFromPeg != -1) continue;
            const Gear* driver = nullptr;
            int32_t count = 0;
            for (const auto& j : gears) {
                if (j == c || !InChain(*j) || !Meshes(*c, *j)) continue;
                if (driver == nullptr) driver = j.get();
                ++count;
            }
            // A gear held by two turning gears stays still.
            if (count != 1) continue;
            Attach(*c, *driver);
            changed = true;
        }
    }
    return kStatusOk;
}

// A gear moves only after the gear on its source peg is a driver or has already moved this call,
// so a chain steps outward from the motor whatever the vector order. Gears without a source are
// marked done without moving; Update turns the drivers.
int32_t GearsMinigame::TurnDriveChain() {
    for (auto& gear : gears) gear->updated = 0;
    bool changed = true;
    while (changed) {
        changed = false;
        for (auto& c : gears) {
            if (!StandsOnPeg(*c) || c->updated != 0) continue;
            if (c->drivenFromPeg == -1) {
                c->updated = 1;
                changed = true;
                continue;
            }
            const Gear* driver = nullptr;
            for (const auto& j : gears) {
                if (StandsOnPeg(*j) && j->peg == c->drivenFromPeg && (j->isDriver != 0 || j->updated != 0)) {
                    driver = j.get();
                    break;
                }
            }
            if (driver == nullptr) continue;
            // The step is scaled from size 2's teeth (the motor's size in Restart) to this gear's,
            // so a 16-tooth size-0 gear turns half as far and every rim moves at the same speed.
            const float step = angleStep * (BySize(teethCounts, 2) / BySize(teethCounts, c->size));
            if (c->direction == 1) {
                c->angle += step;
                if (c->angle > kFullTurn) c->angle -= kFullTurn;
                c->turning = 1;
            } else if (c->direction == -1) {
                c->angle -= step;
                if (c->angle < 0.0f) c->angle += kFullTurn;
                c->turning = 1;
            }
            c->updated = 1;
            changed = true;
        }
    }
    return kStatusOk;
}
