/*
 * Turns an Ogg Vorbis file into 16-bit PCM through vorbisfile. Open first closes any previous
 * stream, opens the file through the application's file layer, and rejects streams whose channel
 * count, rate or byte total do not fit 32-bit counts. It then fixes the format and pcmSize. Read
 * fills a caller's buffer by repeated ReadPass calls and tracks decoded bytes since the last
 * Rewind. Close releases the stream and zeroes all state, and Rewind and Read do nothing until
 * Open succeeds.
 */
#include "sound/ogg_decoder.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstring>

#include "core/application.h"
#include "core/status.h"

OggDecoder::OggDecoder() : vorbis(std::make_unique<OggVorbis_File>()) {
    // Starts from the same zeroed state that Close leaves behind.
    std::memset(vorbis.get(), 0, sizeof(OggVorbis_File));
}

OggDecoder::~OggDecoder() {
    Close();
}

int32_t OggDecoder::Open(const char* name) {
    Close();
    FILE* stream = g_Application && name ? g_Application->OpenFile(name, "rb", 1) : nullptr;
    if (!stream) return kStatusFail;
    if (ov_open_callbacks(stream, vorbis.get(), nullptr, 0, OV_CALLBACKS_DEFAULT) < 0) {
        // When opening fails, vorbisfile has not taken the stream, so it is closed here.
        std::fclose(stream);
        Close();
        return kStatusFail;
    }
    file = stream;  // vorbisfile owns it now and closes it in ov_clear
    const vorbis_info* info = ov_info(vorbis.get(), -1);
    const ogg_int64_t total = ov_pcm_total(vorbis.get(), -1);
    // Example: stereo data may hold at most INT32_MAX / 4 samples per channel, so that pcmSize and
    // decoded stay within int32_t.
    if (!info || info->channels < 1 || info->channels > 255 || info->rate < 1 || info->rate > INT32_MAX / 4 ||
        total < 0 || total > static_cast<ogg_int64_t>(INT32_MAX) / (info->channels * 2)) {
        // A stream whose size does not fit the 32-bit byte count cannot be played.
        Close();
        return kStatusFail;
    }
    format =
        audio::MakePcmFormat(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16);
    // Bytes are samples per channel times channels times two; 441000 stereo samples give 1764000
    // bytes.
    pcmSize = static_cast<int32_t>(total * info->channels * 2);
    Rewind();
    return kStatusOk;
}

void OggDecoder::Rewind() {
    if (!file) return;
    decoded = 0;
    ov_pcm_seek(vorbis.get(), 0);
}

void OggDecoder::ReadPass(uint8_t* destination, int32_t bytes, int32_t* delivered) {
    while (*delivered < bytes && decoded < pcmSize) {
        int bitstream = 0;
        // Asks vorbisfile for little-endian, 2-byte, signed samples. A result of zero or less,
        // whether end of data or an error, ends the pass.
        const long got = ov_read(vorbis.get(), reinterpret_cast<char*>(destination + *delivered),
                                 bytes - *delivered, 0, 2, 1, &bitstream);
        if (got <= 0) break;
        *delivered += static_cast<int32_t>(got);
        decoded += static_cast<int32_t>(got);
    }
}

int32_t OggDecoder::Read(uint8_t* destination, int32_t bytes, int32_t loop) {
    if (!file || !destination || bytes <= 0) return 0;
    int32_t delivered = 0;
    ReadPass(destination, bytes, &delivered);
    if (delivered < bytes && loop) {
        for (;;) {
            Rewind();
            const int32_t before = delivered;
            ReadPass(destination, bytes, &delivered);
            // A pass that adds nothing ends the loop, so an empty or unreadable stream cannot spin
            // forever.
            if (delivered >= bytes || delivered == before) break;
        }
    }
    if (delivered < bytes) std::memset(destination + delivered, 0, static_cast<size_t>(bytes - delivered));
    // Always reports the full request. Callers that need to know how much real data was decoded
    // compare GetDecodedBytes before and after the call.
    return bytes;
}

void OggDecoder::Close() {
    if (file) {
        ov_clear(vorbis.get());
        file = nullptr;
    }
    std::memset(vorbis.get(), 0, sizeof(OggVorbis_File));
    format = audio::WaveFormat();
    pcmSize = 0;
    decoded = 0;
}

double OggDecoder::GetLength() const {
    return format.averageBytesPerSecond ? static_cast<double>(pcmSize) / format.averageBytesPerSecond : 0.0;
}

double OggDecoder::GetPosition() const {
    return format.averageBytesPerSecond ? static_cast<double>(decoded) / format.averageBytesPerSecond : 0.0;
}
