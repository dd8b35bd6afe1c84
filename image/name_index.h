#pragma once
// The bisection the texture and animation managers use over their name indexes: a list of
// handles kept in ascending strcmp order of the entries' stored names.
//
// The search moves a bound onto its neighbour when the two are adjacent, so it reaches both
// ends; it stops when the probe does not move, and on a missing or empty probed name.

#include <cstdint>
#include <cstring>
#include <vector>

namespace name_index {

// The outcome of one bisection.
struct Probe {
    bool found = false;
    bool brokenEntry = false;   // a probed entry had no name
    int32_t position = -1;      // the final probe
    int lastStep = 0;           // +1 after a greater-key step, -1 after a smaller-key step
};

// `nameOf(handle)` gives the stored name of a handle, or null for a missing entry.
template <typename NameOf>
Probe Search(const std::vector<int32_t>& index, const char* key, NameOf nameOf) {
    Probe result;
    const int32_t count = static_cast<int32_t>(index.size());
    if (count == 0 || key == nullptr) return result;
    int32_t low = 0;
    int32_t high = count - 1;
    int32_t probe = (count - 1) / 2;
    for (;;) {
        result.position = probe;
        const char* probed = nameOf(index[static_cast<size_t>(probe)]);
        if (probed == nullptr || probed[0] == '\0') {
            result.brokenEntry = true;
            return result;
        }
        const int cmp = std::strcmp(key, probed);
        if (cmp == 0) {
            result.found = true;
            return result;
        }
        if (cmp > 0) {
            low = probe;
            if (high - low < 2) low = high;
            result.lastStep = 1;
        } else {
            high = probe;
            if (high - low < 2) high = low;
            result.lastStep = -1;
        }
        const int32_t next = (low + high) / 2;
        if (next == probe || next < 0 || next >= count) return result;
        probe = next;
    }
}

// The handle with this (already upper-cased) name, or -1.
template <typename NameOf>
int32_t Find(const std::vector<int32_t>& index, const char* upperKey, NameOf nameOf) {
    const Probe probe = Search(index, upperKey, nameOf);
    return probe.found ? index[static_cast<size_t>(probe.position)] : -1;
}

// Where a handle whose stored name is `name` goes: in front of an equal name, after the final
// probe when the search ended on a greater-key step, at it after a smaller-key step; at the end
// for an empty index, an empty name or a broken probed entry.
template <typename NameOf>
size_t InsertPosition(const std::vector<int32_t>& index, const char* name, NameOf nameOf) {
    if (index.empty() || name == nullptr || name[0] == '\0') return index.size();
    const Probe probe = Search(index, name, nameOf);
    if (probe.brokenEntry) return index.size();
    if (probe.found) return static_cast<size_t>(probe.position);
    return static_cast<size_t>(probe.position + (probe.lastStep > 0 ? 1 : 0));
}

// Appends every handle 0..count-1, then bubble-sorts the index: count-1 passes, swapping
// neighbours whose names compare greater; a pair with a missing or empty name stays.
template <typename NameOf>
void AppendAllAndSort(std::vector<int32_t>& index, int32_t count, NameOf nameOf) {
    for (int32_t handle = 0; handle < count; ++handle) index.push_back(handle);
    const size_t n = index.size();
    if (n < 2) return;
    for (size_t pass = 0; pass + 1 < n; ++pass) {
        for (size_t i = 0; i + 1 < n; ++i) {
            const char* a = nameOf(index[i]);
            const char* b = nameOf(index[i + 1]);
            if (a == nullptr || b == nullptr || a[0] == '\0' || b[0] == '\0') continue;
            if (std::strcmp(a, b) > 0) std::swap(index[i], index[i + 1]);
        }
    }
}

}  // namespace name_index
