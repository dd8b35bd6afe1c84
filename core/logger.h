#pragma once
// Diagnostic log: appends lines to "log.txt" in the per-user folder while it is open; every
// writer is a no-op returning 0 while it is closed.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>

struct SurfaceDescription {
    int32_t format = 0;
    int32_t type = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

class Logger {
  public:
    Logger();
    // Flushes and closes an open file without the closing line.
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Appends to `path`, or to "log.txt" in the per-user folder when it is null.
    int32_t Open(const char* path);
    int32_t Close();
    bool IsOpen() const { return file != nullptr; }

    int32_t WriteNewLine();
    // "Date - DD.MM.YYYY     Time - hh:mm.ss" of a local time record.
    int32_t WriteDate(const std::tm& time);
    int32_t WriteDateLine(const std::tm& time);
    int32_t WriteInt(int32_t value);
    int32_t WriteIntLine(int32_t value);
    int32_t WriteFloat(float value);
    int32_t WriteFloatLine(float value);
    int32_t Write(const char* text);
    int32_t WriteLine(const char* text);
    int32_t WriteFormatName(uint32_t format);
    int32_t WriteFormatNameLine(uint32_t format);
    int32_t WriteError(uint32_t code);
    int32_t WriteErrorLine(uint32_t code);
    int32_t WriteSurfaceDesc(const SurfaceDescription* desc);
    int32_t WriteSurfaceDescLine(const SurfaceDescription* desc);
    int32_t WriteResourceType(uint32_t type);
    int32_t WriteResourceTypeLine(uint32_t type);

    // The clock the opening lines read (local time by default); tests replace it.
    void SetClock(std::function<std::tm()> clock);

  private:
    FILE* file = nullptr;
    std::function<std::tm()> clock;
};

extern Logger* g_Logger;
