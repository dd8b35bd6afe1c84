#pragma once
// The sound catalogue read from "sound\sounds.csv": one entry per sound name, one variant per
// row, chosen at random (optionally by key) each time the sound plays.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoundVariant {
  public:
    virtual ~SoundVariant() = default;

    int32_t loop = 0;
    int32_t key = -1;
    std::string path;  // "sound\" + the file column; empty when the column is absent
    bool hasPath = false;
    float panWeight = 0.0f;
    float volumeFactor = 1.0f;
    int32_t panByPosition = 1;
    int32_t sampleId = -1;
};

class SoundEntry {
  public:
    explicit SoundEntry(std::string entryName);
    virtual ~SoundEntry() = default;

    // A random variant among those with the key, -1 when none has it.
    int32_t PickVariant(int32_t key) const;
    const std::string& GetName() const { return name; }
    bool HasName() const { return !name.empty(); }

    std::string name;
    std::vector<std::unique_ptr<SoundVariant>> variants;
};

// The nine names that are music: streamed when played, never loaded as samples.
bool IsMusicSoundName(const std::string& name);

// One row of "sound\sounds.csv" split into fields.
using SoundCsvRow = std::vector<std::string>;
// Splits the file into data rows: lines end with LF (a CR before it is dropped); text after the
// last line end is ignored; empty lines are dropped; the first two lines are headers. Fields are
// separated by ";" without quoting or trimming.
std::vector<SoundCsvRow> ParseSoundCsv(const std::string& text);
