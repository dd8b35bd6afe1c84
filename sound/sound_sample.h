#pragma once
// A sound effect held whole in memory as PCM data with its wave format, loaded from a RIFF WAVE
// or an Ogg Vorbis file, and the catalogue of loaded samples (a sample's index is its id).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"

class SoundSample {
  public:
    SoundSample(const char* file, float volumeFactor, float panWeight, int32_t panByPosition);
    ~SoundSample() = default;
    SoundSample(const SoundSample&) = delete;
    SoundSample& operator=(const SoundSample&) = delete;

    // Stores the name (a generated "UnknownWave%03i" for null) and loads the file.
    void SetNameAndLoad(const char* name);
    int32_t Load();

    double GetLength() const;
    int32_t CopyData(void* destination, int32_t bytes, int32_t* copied) const;

    // The format record, null when none was read; the extra format bytes of non-PCM files.
    const audio::WaveFormat* GetFormat() const { return format ? &*format : nullptr; }
    const std::vector<uint8_t>& GetFormatExtra() const { return formatExtra; }
    int32_t GetDataSize() const { return dataSize; }
    // The PCM data, null when none was read.
    const uint8_t* GetData() const { return hasData ? data.data() : nullptr; }
    const char* GetName() const { return name.c_str(); }
    float GetVolumeFactor() const { return volumeFactor; }
    float GetPanWeight() const { return panWeight; }
    int32_t IsPanByPosition() const { return panByPosition; }
    int32_t GetIndex() const { return index; }
    void SetIndex(int32_t value) { index = value; }

  private:
    int32_t LoadOgg();
    int32_t LoadWave();
    void FreeData();

    int32_t index = -1;
    std::optional<audio::WaveFormat> format;
    std::vector<uint8_t> formatExtra;
    int32_t dataSize = 0;
    std::vector<uint8_t> data;
    bool hasData = false;
    std::string name;
    float volumeFactor = 1.0f;
    float panWeight = 0.0f;
    int32_t panByPosition = 0;
};

class SampleCatalog {
  public:
    SampleCatalog();
    virtual ~SampleCatalog() = default;

    int32_t Add(const char* file, float volumeFactor, float panWeight, int32_t panByPosition);
    SoundSample* GetSample(int32_t id) const;
    SoundSample* FindSample(const char* name) const;
    int32_t FindSampleId(const char* name) const;
    int32_t CopySampleData(int32_t id, void* destination, int32_t bytes, int32_t* copied) const;
    void Clear();
    int32_t GetCount() const { return static_cast<int32_t>(samples.size()); }

  private:
    std::vector<std::unique_ptr<SoundSample>> samples;
};
