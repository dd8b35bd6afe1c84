// Loading and saving by format type: the dispatch to the format classes, and the wrappers
// that put a file or a buffer behind an ImageStream.

#include <cstdio>
#include <string>

#include "image/codec_bmp.h"
#include "image/codec_gif.h"
#include "image/codec_jpeg.h"
#include "image/codec_png.h"
#include "image/codec_tga.h"
#include "image/codec_tiff.h"
#include "image/image.h"
#include "image/image_stream.h"

namespace {

// Error text stored by Decode, Encode and EncodeMultipage when a format type has no branch there.
constexpr const char* kUnsupported = "Unsupported operation for this format";

// Decodes into a temporary format object, passing the wanted frame only when withFrame is set (the
// GIF, ICO and TIF branches below). On failure the object's error text is copied to the target,
// and the target's own pixels are left as they were. On success Transfer moves the decoded
// buffers, header and info into the target and leaves the temporary empty.
template <typename Format>
bool DecodeWith(Image& target, ImageStream* stream, bool withFrame) {
    Format format;
    if (withFrame) format.SetFrameToRead(target.GetFrameToRead());
    if (!format.Decode(stream)) {
        target.SetLastError(format.GetLastError());
        return false;
    }
    target.Transfer(format);
    return true;
}

// The format object borrows the source's buffers through ShareFrom rather than copying them. This
// holds because the object is local and ends before the source does. A failure's error text is
// written back to the source.
template <typename Format>
bool EncodeWith(Image& source, ImageStream* stream) {
    Format format;
    format.ShareFrom(source);
    if (!format.Encode(stream)) {
        source.SetLastError(format.GetLastError());
        return false;
    }
    return true;
}

// UTF-16 to UTF-8 for the wide-path variants.
std::string Utf8FromUtf16(const char16_t* text) {
    std::string out;
    if (text == nullptr) return out;
    // A high surrogate followed by a low one becomes one code point: 0xD83D 0xDE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, written as four bytes. Reading text[i + 1] stays inside the
    // string because text[i] is not the terminator. A surrogate without its partner is written as
    // a three-byte sequence.
    for (size_t i = 0; text[i] != 0; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

// PCX has a decoder branch here but no branch in Encode, so a PCX image can be loaded but saving
// with that type reports kUnsupported.
bool Image::Decode(ImageStream* stream, int32_t formatType) {
    switch (formatType) {
        case kImageFormatBmp:
            return DecodeWith<ImageBmp>(*this, stream, false);
        case kImageFormatGif:
            return DecodeWith<ImageGif>(*this, stream, true);
        case kImageFormatJpg:
            return DecodeWith<ImageJpg>(*this, stream, false);
        case kImageFormatPng:
            return DecodeWith<ImagePng>(*this, stream, false);
        case kImageFormatIco:
            return DecodeWith<ImageIco>(*this, stream, true);
        case kImageFormatTif:
            return DecodeWith<ImageTif>(*this, stream, true);
        case kImageFormatTga:
            return DecodeWith<ImageTga>(*this, stream, false);
        case kImageFormatPcx:
            return DecodeWith<ImagePcx>(*this, stream, false);
        default:
            SetLastError(kUnsupported);
            return false;
    }
}

bool Image::Encode(ImageStream* stream, int32_t formatType) {
    switch (formatType) {
        case kImageFormatBmp:
            return EncodeWith<ImageBmp>(*this, stream);
        case kImageFormatGif:
            return EncodeWith<ImageGif>(*this, stream);
        case kImageFormatJpg:
            return EncodeWith<ImageJpg>(*this, stream);
        case kImageFormatPng:
            return EncodeWith<ImagePng>(*this, stream);
        case kImageFormatIco:
            return EncodeWith<ImageIco>(*this, stream);
        case kImageFormatTif:
            return EncodeWith<ImageTif>(*this, stream);
        case kImageFormatTga:
            return EncodeWith<ImageTga>(*this, stream);
        default:
            SetLastError(kUnsupported);
            return false;
    }
}

// Only TIF and GIF take several pages. The format object borrows this image's buffers and gets the
// page array as it stands; every other type only sets the unsupported text and returns false.
bool Image::EncodeMultipage(ImageStream* stream, Image** images, int32_t count,
                            int32_t formatType) {
    bool ok = false;
    if (formatType == kImageFormatTif) {
        ImageTif format;
        format.ShareFrom(*this);
        ok = format.EncodeMultipage(stream, images, count);
        if (!ok) SetLastError(format.GetLastError());
    } else if (formatType == kImageFormatGif) {
        ImageGif format;
        format.ShareFrom(*this);
        ok = format.EncodeMultipage(stream, images, count);
        if (!ok) SetLastError(format.GetLastError());
    } else {
        SetLastError(kUnsupported);
    }
    return ok;
}

bool Image::EncodeMultipageFile(FILE* file, Image** images, int32_t count, int32_t formatType) {
    ImageStream stream(file);
    return EncodeMultipage(&stream, images, count, formatType);
}

// A null path or a file that cannot be opened returns false without setting the last error text.
// The file is opened in binary mode and closed whether or not decoding succeeds.
bool Image::Load(const char* path, int32_t formatType) {
    if (path == nullptr) return false;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    const bool ok = DecodeFile(file, formatType);
    std::fclose(file);
    return ok;
}

// The converted UTF-8 string is a temporary that lives until Load returns, so its c_str() pointer
// stays valid through the open.
bool Image::LoadWide(const char16_t* path, int32_t formatType) {
    if (path == nullptr) return false;
    return Load(Utf8FromUtf16(path).c_str(), formatType);
}

// As in Load, a null path or a failed open returns false and leaves the error text untouched.
bool Image::Save(const char* path, int32_t formatType) {
    if (path == nullptr) return false;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    bool ok = EncodeFile(file, formatType);
    // A file that cannot be completed is a failed save.
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

bool Image::SaveWide(const char16_t* path, int32_t formatType) {
    if (path == nullptr) return false;
    return Save(Utf8FromUtf16(path).c_str(), formatType);
}

bool Image::DecodeFile(FILE* file, int32_t formatType) {
    ImageStream stream(file);
    return Decode(&stream, formatType);
}

bool Image::EncodeFile(FILE* file, int32_t formatType) {
    ImageStream stream(file);
    return Encode(&stream, formatType);
}

// The stream reads straight from data and size, so the caller must keep that buffer alive for the
// whole call.
bool Image::DecodeMemory(const void* data, size_t size, int32_t formatType) {
    ImageStream stream(data, size);
    return Decode(&stream, formatType);
}
