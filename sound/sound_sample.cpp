/*
 * Loads a sound file whole into memory. A name containing ".ogg" in any case is decoded through
 * OggDecoder in 64 KB pieces. Any other name is parsed as RIFF WAVE: its fmt record, any extra
 * format bytes, then the data chunk. Each load attempt ends by deleting pack temporary files. A
 * failure or an exception leaves hasData false with the data freed. SampleCatalog owns the
 * samples; a sample's id is its position, set on the sample once Add has stored it. Name lookup
 * returns the first match in id order.
 */
#include "sound/sound_sample.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/application.h"
#include "core/file_reader.h"
#include "core/status.h"
#include "platform/little_endian.h"
#include "platform/riff.h"
#include "sound/ogg_decoder.h"

namespace {

// Only ever counts up, so generated names are UnknownWave000, UnknownWave001 and so on; past 999
// they get four digits.
int32_t g_UnknownWaveCount = 0;

constexpr uint32_t kFmt = riff::MakeFourCc('f', 'm', 't', ' ');
constexpr uint32_t kData = riff::MakeFourCc('d', 'a', 't', 'a');
constexpr uint32_t kWave = riff::MakeFourCc('W', 'A', 'V', 'E');

void DeletePackTempFiles() {
    if (g_Application) g_Application->DeletePackTempFiles();
}

// A reader over the data of the chunk `file` stands at (just descended into): the chunk's
// bytes up to its size or the end of the file, read into `storage`. A failed read gives a
// failed reader.
FileReader ChunkReader(riff::File& file, const riff::ChunkInfo& chunk, std::vector<uint8_t>& storage) {
    // Limits the read to what the file still holds: a chunk claiming 40 bytes with 18 left reads
    // 18. A short read clears storage, and the resulting empty reader fails every read.
    storage.resize(static_cast<size_t>(std::min<uint64_t>(chunk.size, file.BytesLeft())));
    if (file.Read(storage.data(), storage.size()) != static_cast<int64_t>(storage.size())) storage.clear();
    return FileReader(storage.data(), storage.size());
}

bool ContainsOggExtension(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Matches anywhere in the name, so "a.ogg.wav" is loaded as Ogg.
    return upper.find(".OGG") != std::string::npos;
}

}  // namespace

SoundSample::SoundSample(const char* file, float volume, float pan, int32_t byPosition)
    : volumeFactor(volume), panWeight(pan), panByPosition(byPosition) {
    SetNameAndLoad(file);
    // Stays -1 until SampleCatalog::Add assigns the sample's position.
    index = -1;
}

void SoundSample::FreeData() {
    format.reset();
    formatExtra.clear();
    data.clear();
    data.shrink_to_fit();
    hasData = false;
}

void SoundSample::SetNameAndLoad(const char* newName) {
    if (newName) {
        name = newName;
    } else {
        char generated[32];
        std::snprintf(generated, sizeof(generated), "UnknownWave%03i", g_UnknownWaveCount++);
        name = generated;
    }
    try {
        // Any exception from loading, such as a failed allocation, ends with the data freed
        // instead of escaping the constructor.
        Load();
    } catch (...) {
        FreeData();
    }
}

int32_t SoundSample::Load() {
    FreeData();
    // Reset before loading, so a loader that fails early reports zero length.
    dataSize = 0;
    return ContainsOggExtension(name) ? LoadOgg() : LoadWave();
}

int32_t SoundSample::LoadOgg() {
    auto decoder = std::make_unique<OggDecoder>();
    if (decoder->Open(name.c_str()) < 0) {
        decoder.reset();
        DeletePackTempFiles();
        return kStatusFail;
    }
    format = decoder->GetFormat();
    dataSize = decoder->GetPcmSize();
    // Decoded in pieces, so that a file claiming more samples than it holds cannot make us
    // allocate what it does not contain: the data ends where the decoded stream ends.
    constexpr int32_t kPiece = 1 << 16;
    while (static_cast<int32_t>(data.size()) < dataSize) {
        const int32_t want = std::min(kPiece, dataSize - static_cast<int32_t>(data.size()));
        const size_t at = data.size();
        const int32_t before = decoder->GetDecodedBytes();
        data.resize(at + static_cast<size_t>(want));
        decoder->Read(data.data() + at, want, 0);
        // Read pads with zeros and always reports the full request, so the real amount comes from
        // the decoded-bytes count. If dataSize is 150000 and the third piece yields only 10000 of
        // its 18928 bytes, data and dataSize are cut to 141072.
        const int32_t got = decoder->GetDecodedBytes() - before;
        if (got < want) {
            data.resize(at + static_cast<size_t>(std::max(got, 0)));
            dataSize = static_cast<int32_t>(data.size());
            break;
        }
    }
    hasData = dataSize > 0;
    decoder.reset();
    DeletePackTempFiles();
    return kStatusOk;
}

int32_t SoundSample::LoadWave() {
    const std::string path = g_Application ? g_Application->ResolveFilePath(name.c_str()) : std::string();
    riff::File file;
    const bool opened = file.Open(path) == riff::kOk;
    auto fail = [&file]() {
        file.Close();
        DeletePackTempFiles();
        return kStatusFail;
    };
    if (!opened) return fail();

    riff::ChunkInfo riffChunk;
    if (file.Descend(riffChunk, nullptr, 0) != riff::kOk || riffChunk.id != riff::kRiff ||
        riffChunk.formType != kWave) {
        return fail();
    }
    riff::ChunkInfo fmtChunk;
    fmtChunk.id = kFmt;
    // 16 bytes is the fixed record read below; a shorter fmt chunk fails.
    if (file.Descend(fmtChunk, &riffChunk, riff::kFindChunk) != riff::kOk || fmtChunk.size < 16)
        return fail();
    // The format record, its extra-size count and extra bytes are read inside the chunk.
    std::vector<uint8_t> fmtBytes;
    FileReader fmt = ChunkReader(file, fmtChunk, fmtBytes);
    uint8_t pcm[16];
    if (!fmt.ReadBytes(pcm, sizeof pcm)) return fail();
    audio::WaveFormat record;
    record.formatTag = LoadU16Le(pcm);
    record.channels = LoadU16Le(pcm + 2);
    record.samplesPerSecond = LoadU32Le(pcm + 4);
    record.averageBytesPerSecond = LoadU32Le(pcm + 8);
    record.blockAlign = LoadU16Le(pcm + 12);
    record.bitsPerSample = LoadU16Le(pcm + 14);
    record.extraSize = 0;
    // Plain PCM keeps extraSize 0 and ignores any further bytes in the chunk. Other tags must
    // carry a 16-bit count followed by that many bytes.
    if (record.formatTag == audio::kFormatPcm) {
        format = record;
    } else {
        uint16_t count = 0;
        if (!fmt.ReadU16(count)) return fail();
        record.extraSize = count;
        format = record;
        formatExtra.assign(count, 0);
        if (!fmt.ReadBytes(formatExtra.data(), count)) return fail();
    }
    if (file.Ascend(fmtChunk) != riff::kOk) return fail();
    // Moves just past the RIFF chunk's four-byte form type, so the data chunk is searched from the
    // first subchunk whatever the chunk order.
    if (file.Seek(riffChunk.dataOffset + 4) != riff::kOk) return fail();
    riff::ChunkInfo dataChunk;
    dataChunk.id = kData;
    if (file.Descend(dataChunk, &riffChunk, riff::kFindChunk) != riff::kOk) return fail();
    dataSize = static_cast<int32_t>(dataChunk.size);
    if (dataSize <= 0) return fail();
    // A size past the end of the file is cut to the bytes that follow before anything is allocated.
    dataSize = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(dataSize), file.BytesLeft()));
    if (dataSize <= 0) return fail();
    std::vector<uint8_t> bytes;
    try {
        // An allocation failure fails the load instead of throwing.
        bytes.resize(static_cast<size_t>(dataSize));
    } catch (const std::bad_alloc&) {
        return fail();
    }
    if (file.Read(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) return fail();
    // data is replaced only after the full read succeeds, so a failed read leaves it empty.
    data = std::move(bytes);
    hasData = true;
    file.Close();
    DeletePackTempFiles();
    return kStatusOk;
}

double SoundSample::GetLength() const {
    if (!format || format->averageBytesPerSecond == 0) return 0.0;
    return static_cast<double>(dataSize) / format->averageBytesPerSecond;
}

int32_t SoundSample::CopyData(void* destination, int32_t bytes, int32_t* copied) const {
    // Copies from the start of the data. With bytes 4096 and dataSize 1000, 1000 bytes are copied;
    // a zero count, null destination or missing data fails with copied 0.
    const int32_t n = std::min(bytes, dataSize);
    if (n >= 1 && destination && hasData) {
        std::memcpy(destination, data.data(), static_cast<size_t>(n));
        if (copied) *copied = n;
        return kStatusOk;
    }
    if (copied) *copied = 0;
    return kStatusFail;
}

// ---- SampleCatalog ------------------------------------------------------------------------

SampleCatalog::SampleCatalog() {
    samples.reserve(1000);
}

int32_t SampleCatalog::Add(const char* file, float volumeFactor, float panWeight, int32_t panByPosition) {
    samples.push_back(std::make_unique<SoundSample>(file, volumeFactor, panWeight, panByPosition));
    // Ids are positions and are never reused while the catalogue lives; adding a name twice gives
    // two ids, and lookups find the first.
    const int32_t id = static_cast<int32_t>(samples.size()) - 1;
    samples.back()->SetIndex(id);
    return id;
}

SoundSample* SampleCatalog::GetSample(int32_t id) const {
    if (id < 0 || id >= static_cast<int32_t>(samples.size())) return nullptr;
    return samples[static_cast<size_t>(id)].get();
}

SoundSample* SampleCatalog::FindSample(const char* name) const {
    const int32_t id = FindSampleId(name);
    return id >= 0 ? samples[static_cast<size_t>(id)].get() : nullptr;
}

int32_t SampleCatalog::FindSampleId(const char* name) const {
    // Null or empty names never match, and samples with empty names are skipped.
    if (!name || !*name) return -1;
    for (size_t i = 0; i < samples.size(); ++i) {
        const char* own = samples[i]->GetName();
        if (*own && std::strcmp(own, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t SampleCatalog::CopySampleData(int32_t id, void* destination, int32_t bytes, int32_t* copied) const {
    const SoundSample* sample = GetSample(id);
    if (!sample) return kStatusFail;
    return sample->CopyData(destination, bytes, copied);
}

void SampleCatalog::Clear() {
    // Destroys every sample; all ids handed out so far then yield null from GetSample until new
    // samples fill those positions.
    samples.clear();
}
