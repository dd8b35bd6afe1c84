// libpng failing to create its structures (it does so only when memory runs out). The test
// binary stands in for the two creation functions and passes every other call on to libpng.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>

#include "image/image.h"
#include "image_test_support.h"

namespace {

// When set, the replacement creation functions below return null before libpng is reached.
bool failStruct = false;
bool failInfo = false;

// dlsym with RTLD_NEXT finds the next definition of the name after this binary's own, which is
// libpng's.
template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

png_structp png_create_read_struct(png_const_charp version, png_voidp errorPointer, png_error_ptr errorFunction,
                                   png_error_ptr warningFunction) {
    if (failStruct) return nullptr;
    // The static keeps the looked-up libpng function after the first call.
    static const auto real = Real<png_structp (*)(png_const_charp, png_voidp, png_error_ptr, png_error_ptr)>(
        "png_create_read_struct");
    return real(version, errorPointer, errorFunction, warningFunction);
}

png_structp png_create_write_struct(png_const_charp version, png_voidp errorPointer, png_error_ptr errorFunction,
                                    png_error_ptr warningFunction) {
    if (failStruct) return nullptr;
    static const auto real = Real<png_structp (*)(png_const_charp, png_voidp, png_error_ptr, png_error_ptr)>(
        "png_create_write_struct");
    return real(version, errorPointer, errorFunction, warningFunction);
}

png_infop png_create_info_struct(png_const_structrp png) {
    if (failInfo) return nullptr;
    static const auto real = Real<png_infop (*)(png_const_structrp)>("png_create_info_struct");
    return real(png);
}

}  // extern "C"

namespace {

// The bytes are encoded before any flag is set, so they are a valid PNG and each decode below
// fails only because a structure is refused.
TEST(PngAdapter, StructuresThatCannotBeCreated) {
    Image image(4, 4, 24, kImageFormatBmp);
    const std::string bytes = EncodeBytes(image, kImageFormatPng);
    ASSERT_FALSE(bytes.empty());
    struct Case {
        bool structFails;
        const char* error;
    };
    for (const Case& c : {Case{true, "Failed to create PNG structure"}, Case{false, "Failed to initialize PNG info structure"}}) {
        // Each case fails exactly one creation step: the PNG structure, or the info structure with
        // the PNG structure intact. Both reading and writing go through both steps.
        failStruct = c.structFails;
        failInfo = !c.structFails;
        Decoded d;
        DecodeBytes(d, bytes, kImageFormatPng);
        bool ok = true;
        EncodeBytes(image, kImageFormatPng, &ok);
        // The flags are cleared right after the two calls, so the checks and the closing decode
        // run against libpng's real functions.
        failStruct = false;
        failInfo = false;
        EXPECT_FALSE(d.ok);
        EXPECT_STREQ(d.image.GetLastError(), c.error);
        EXPECT_FALSE(ok);
        EXPECT_STREQ(image.GetLastError(), c.error);
    }
    // A decode after the failures succeeds, so no trace of them persists.
    Decoded again;
    DecodeBytes(again, bytes, kImageFormatPng);
    EXPECT_TRUE(again.ok);
}

}  // namespace
