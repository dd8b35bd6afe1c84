#pragma once
// Ogg Vorbis decoding with vorbisfile into 16-bit signed little-endian PCM, from a game file
// opened through the file layer. Serves the sample loader (whole files) and the music streams.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/audio.h"

struct OggVorbis_File;

class OggDecoder {
  public:
    OggDecoder();
    virtual ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    virtual int32_t Open(const char* name);
    virtual void Rewind();
    // Delivers `bytes` bytes whenever a file is open: at the end of the data it rewinds and goes
    // on when looping, else fills the rest with zeros. 0 without an open file.
    virtual int32_t Read(uint8_t* destination, int32_t bytes, int32_t loop);
    virtual void Close();

    audio::WaveFormat GetFormat() const { return format; }
    int32_t GetPcmSize() const { return pcmSize; }
    int32_t GetDecodedBytes() const { return decoded; }
    bool IsOpen() const { return file != nullptr; }
    double GetLength() const;
    double GetPosition() const;

  private:
    // Decodes into destination[delivered..bytes) until full or the data ends.
    void ReadPass(uint8_t* destination, int32_t bytes, int32_t* delivered);

    std::unique_ptr<OggVorbis_File> vorbis;
    FILE* file = nullptr;
    audio::WaveFormat format;
    int32_t pcmSize = 0;
    int32_t decoded = 0;
};
