/*
 * Writes a plain-text diagnostic log and turns numeric device codes into readable text. Open
 * appends to a file and stamps a session header with the replaceable clock, and Close stamps a
 * trailer. Every other writer checks for an open file and flushes right after writing. Each *Line
 * variant calls its base writer, then WriteNewLine, and reports only the base writer's result. The
 * code-to-text writers scan three fixed tables, and the first Logger built becomes g_Logger until
 * it is destroyed.
 */
#include "core/logger.h"

#include <ctime>
#include <string>
#include <utility>

#include "core/folders.h"

namespace {

// Packs four characters into 32 bits with the first in the lowest byte, so FourCC('A', 'B', 'C',
// 'D') is 0x44434241; these codes share kFormatNames with the small numeric format codes.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

struct Name {
    uint32_t code;
    const char* text;
};

// The names written by WriteFormatName; each text carries its own square brackets.
constexpr Name kFormatNames[] = {
    {0, "[Unknown]"},
    {20, "[24-bit R8G8B8]"},
    {21, "[32-bit A8R8G8B8]"},
    {22, "[32-bit X8R8G8B8]"},
    {23, "[16-bit R5G6B5]"},
    {24, "[16-bit X1R5G5B5]"},
    {25, "[16-bit A1R5G5B5]"},
    {26, "[16-bit A4R4G4B4]"},
    {27, "[8-bit R3G3B2]"},
    {28, "[8-bit A8]"},
    {29, "[16-bit A8R3G3B2]"},
    {30, "[16-bit X4R4G4B4]"},
    {40, "[16-bit A8P8(color indexed)]"},
    {41, "[8-bit P8(color indexed)]"},
    {50, "[8-bit L8(luminance)]"},
    {51, "[16-bit A8L8(alpha luminance)]"},
    {52, "[8-bit A4L4(alpha luminance)]"},
    {60, "[8-bit V8U8(bump-map)]"},
    {61, "[16-bit L6V5U5(bump-map with luminance)]"},
    {62, "[32-bit X8L8V8U8(bump-map with luminance)]"},
    {63, "[32-bit Q8W8V8U8(bump-map)]"},
    {64, "[32-bit V16U16(bump-map)]"},
    {65, "[32-bit W11V11U10(bump-map)]"},
    {FourCC('U', 'Y', 'V', 'Y'), "[UYVY format]"},
    {FourCC('Y', 'U', 'Y', '2'), "[YUY2 format]"},
    {FourCC('D', 'X', 'T', '1'), "[DXT1 compression texture format]"},
    {FourCC('D', 'X', 'T', '2'), "[DXT2 compression texture format]"},
    {FourCC('D', 'X', 'T', '3'), "[DXT3 compression texture format]"},
    {FourCC('D', 'X', 'T', '4'), "[DXT4 compression texture format]"},
    {FourCC('D', 'X', 'T', '5'), "[DXT5 compression texture format]"},
    {70, "[16-bit z-buffer lockable D16]"},
    {71, "[32-bit z-buffer D32]"},
    {73, "[16-bit z-buffer with stencil D15S1]"},
    {75, "[32-bit z-buffer with stencil D24S8]"},
    {77, "[32-bit z-buffer D24X8]"},
    {79, "[32-bit z-buffer with stencil D24X4S4]"},
    {80, "[16-bit z-buffer D16]"},
    {100, "[vertex buffer surface]"},
    {101, "[16-bit index buffer bit depth]"},
    {102, "[32-bit index buffer bit depth]"},
    {0x7FFFFFFF, "[Not used]"},
};

constexpr Name kResourceTypeNames[] = {
    {1, "Surface resource"},      {2, "Volume resource"},
    {3, "Texture resource"},      {4, "Volume texture resource"},
    {5, "Cube texture resource"}, {6, "Vertex buffer resource"},
    {7, "Index buffer resource"}, {0x7FFFFFFF, "This value is not used"},
};

// Each sentence ends with "]" because WriteError writes the opening "[" itself, so code 0 comes
// out as "ErrorCode: 0x0 [No error occurred.]".
constexpr Name kErrorSentences[] = {
    {0x00000000, "No error occurred.]"},
    // Graphics device results.
    {0x88760818, "The pixel format of the texture surface is not valid.]"},
    {0x88760819, "The device does not support a specified texture-blending operation for color values.]"},
    {0x8876081A, "The device does not support a specified texture-blending argument for color values.]"},
    {0x8876081B,
     "The device does not support a specified texture-blending operation for the alpha channel.]"},
    {0x8876081C, "The device does not support a specified texture-blending argument for the alpha channel.]"},
    {0x8876081D,
     "The application is requesting more texture-filtering operations than the device supports.]"},
    {0x8876081E, "The current texture filters cannot be used together.]"},
    {0x8876081F, "The device does not support the specified texture factor value.]"},
    {0x88760821, "The currently set render states cannot be used together.]"},
    {0x88760822, "The device does not support the specified texture filter.]"},
    {0x88760826, "The current textures cannot be used simultaneously.]"},
    {0x88760827, "Internal driver error.]"},
    {0x88760866, "The requested item was not found.]"},
    {0x88760867, "There is more data available than the specified buffer size can hold.]"},
    {0x88760868,
     "The device is lost and cannot be restored at the current time, so rendering is not possible.]"},
    {0x88760869, "The device cannot be reset.]"},
    {0x8876086A, "This device does not support the queried technique.]"},
    {0x8876086B, "The requested device type is not valid.]"},
    {0x8876086C, "The method call is invalid. For example, a method's parameter may have an invalid value.]"},
    {0x8876017C, "The device does not have enough display memory to perform the operation.]"},
    // Sound device results.
    {0x0878000A, "The buffer was created, but another 3D algorithm was substituted.]"},
    {0x08780014, "The method succeeded, but not all the optional effects were obtained.]"},
    {0x8878000A,
     "The request failed because resources, such as a priority level, were already in use by another "
     "caller.]"},
    {0x8878001E, "The buffer control (volume, pan, and so on) requested by the caller is not available.]"},
    {0x88780046, "A cooperative level of priority or higher is required.]"},
    {0x88780064, "The specified wave format is not supported.]"},
    {0x88780078, "No sound driver is available for use, or the given GUID is not a valid sound device ID.]"},
    {0x88780082, "The object is already initialized.]"},
    {0x88780096, "The buffer memory has been lost and must be restored.]"},
    {0x887800A0, "Another application has a higher priority level, preventing this call from succeeding.]"},
    {0x887800AA, "The sound object has not been initialized.]"},
    {0x887800B4, "The buffer size is not great enough to enable effects processing.]"},
    {0x887800BE, "A newer sound interface is required for this operation.]"},
    {0x88781161, "The requested object was not found.]"},
    // General results.
    {0x80004001, "The function called is not supported at this time.]"},
    {0x80004002, "The requested interface is not supported.]"},
    {0x80004005, "An undetermined error occurred inside the Direct3D subsystem.]"},
    {0x80040110, "The object does not support aggregation.]"},
    {0x80070005, "Access is denied.]"},
    {0x8007000E, "Not enough memory is available to complete the operation.]"},
    {0x80070057, "An invalid parameter was passed to the returning function.]"},
};

// Scans in table order and returns the first matching text, or null when no row has the code; the
// writers pass that null to Write, which then writes nothing and returns 0.
template <size_t N>
const char* Lookup(const Name (&table)[N], uint32_t code) {
    for (const Name& name : table) {
        if (name.code == code) return name.text;
    }
    return nullptr;
}

// localtime_r fills the caller's record instead of a shared static one.
std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm result{};
    ::localtime_r(&now, &result);
    return result;
}

}  // namespace

// The clock starts as local time; only a Logger built while g_Logger is empty registers itself,
// and later ones leave the global as it is.
Logger::Logger() : clock(LocalNow) {
    if (g_Logger == nullptr) g_Logger = this;
}

Logger::~Logger() {
    // The global is cleared only when it points at this object, so destroying a second Logger does
    // not unregister the first.
    if (g_Logger == this) g_Logger = nullptr;
    if (file != nullptr) std::fclose(file);
}

void Logger::SetClock(std::function<std::tm()> newClock) {
    // An empty function would throw std::bad_function_call when Open calls it, so it falls back to
    // local time.
    clock = newClock ? std::move(newClock) : LocalNow;
}

int32_t Logger::Open(const char* path) {
    // Already open counts as success and writes no second session header.
    if (file != nullptr) return 1;
    std::string target = path != nullptr ? std::string(path) : GetUserFolder() + "/log.txt";
    // Mode "a" keeps earlier sessions and appends after them; file must be set before the header
    // lines, since each writer returns 0 while it is null.
    file = std::fopen(target.c_str(), "a");
    if (file == nullptr) return 0;
    // Two blank lines, "Start new session" and the clock's date line make up the session header.
    WriteNewLine();
    WriteNewLine();
    WriteLine("Start new session");
    WriteDateLine(clock());
    return 1;
}

int32_t Logger::Close() {
    // Closing a closed log succeeds without writing anything.
    if (file == nullptr) return 1;
    // The trailer has to be written while the file is still open.
    WriteLine("Close session");
    int result = std::fclose(file);
    // The handle is dropped even when fclose fails (then 0 is returned), so a later Open starts
    // afresh.
    file = nullptr;
    return result == 0 ? 1 : 0;
}

int32_t Logger::Write(const char* text) {
    if (file == nullptr || text == nullptr) return 0;
    // Each piece is flushed as soon as it is written.
    std::fputs(text, file);
    std::fflush(file);
    return 1;
}

int32_t Logger::WriteLine(const char* text) {
    // The newline is written even when the text write fails, so WriteLine(nullptr) on an open log
    // adds an empty line and returns 0.
    int32_t result = Write(text);
    WriteNewLine();
    return result;
}

int32_t Logger::WriteNewLine() {
    return Write("\n");
}

int32_t Logger::WriteDate(const std::tm& time) {
    if (file == nullptr) return 0;
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900; minutes and seconds are
    // separated by a dot.
    std::fprintf(file, "Date - %02i.%02i.%i     Time - %02i:%02i.%02i", time.tm_mday, time.tm_mon + 1,
                 time.tm_year + 1900, time.tm_hour, time.tm_min, time.tm_sec);
    std::fflush(file);
    return 1;
}

int32_t Logger::WriteDateLine(const std::tm& time) {
    int32_t result = WriteDate(time);
    WriteNewLine();
    return result;
}

int32_t Logger::WriteInt(int32_t value) {
    if (file == nullptr) return 0;
    std::fprintf(file, "%i", value);
    std::fflush(file);
    return 1;
}

int32_t Logger::WriteIntLine(int32_t value) {
    int32_t result = WriteInt(value);
    WriteNewLine();
    return result;
}

int32_t Logger::WriteFloat(float value) {
    if (file == nullptr) return 0;
    // Two decimals, rounded by printf: 3.14159f prints "3.14" and 2.5f prints "2.50"; the cast
    // matches what %f reads.
    std::fprintf(file, "%.2f", static_cast<double>(value));
    std::fflush(file);
    return 1;
}

int32_t Logger::WriteFloatLine(float value) {
    int32_t result = WriteFloat(value);
    WriteNewLine();
    return result;
}

int32_t Logger::WriteFormatName(uint32_t format) {
    // A code not in kFormatNames, such as 19, returns 0 and writes nothing.
    return Write(Lookup(kFormatNames, format));
}

int32_t Logger::WriteFormatNameLine(uint32_t format) {
    int32_t result = WriteFormatName(format);
    WriteNewLine();
    return result;
}

int32_t Logger::WriteError(uint32_t code) {
    if (file == nullptr) return 0;
    // The code prints in lowercase hex without padding, so 0x8007000E appears as 0x8007000e; a
    // code not in the table writes only this prefix and still returns 1.
    std::fprintf(file, "ErrorCode: 0x%x [", code);
    if (const char* sentence = Lookup(kErrorSentences, code)) std::fputs(sentence, file);
    std::fflush(file);
    return 1;
}

int32_t Logger::WriteErrorLine(uint32_t code) {
    int32_t result = WriteError(code);
    WriteNewLine();
    return result;
}

int32_t Logger::WriteSurfaceDesc(const SurfaceDescription* desc) {
    if (file == nullptr || desc == nullptr) return 0;
    // Width and height print as signed decimals; format and resource type go through their tables,
    // so an unlisted code leaves its name out between the labels. The result is 1 once the file is
    // open, whatever the inner writes return.
    std::fprintf(file, "SurfaceDesc: Width - %i; Height - %i; Format - ", static_cast<int>(desc->width),
                 static_cast<int>(desc->height));
    WriteFormatName(static_cast<uint32_t>(desc->format));
    Write("; ResourceType - ");
    WriteResourceType(static_cast<uint32_t>(desc->type));
    Write(";");
    return 1;
}

int32_t Logger::WriteSurfaceDescLine(const SurfaceDescription* desc) {
    int32_t result = WriteSurfaceDesc(desc);
    WriteNewLine();
    return result;
}

int32_t Logger::WriteResourceType(uint32_t type) {
    // Codes 1 to 7 and 0x7FFFFFFF have names; any other type returns 0 and writes nothing.
    return Write(Lookup(kResourceTypeNames, type));
}

int32_t Logger::WriteResourceTypeLine(uint32_t type) {
    int32_t result = WriteResourceType(type);
    WriteNewLine();
    return result;
}
