#pragma once
// The byte stream every codec reads and writes through: an open C file, or a memory block
// that grows in 4096-byte steps while it is written.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ImageStream {
public:
    enum Mode : int32_t { kModeFile = 0, kModeMemory = 1 };

    // A closed stream of the given mode (open it with Open).
    explicit ImageStream(int32_t mode);
    // A file stream over a file the caller opened and closes (borrowed).
    explicit ImageStream(FILE* file);
    // A read-only memory stream over the caller's bytes (borrowed; writes are refused).
    ImageStream(const void* data, size_t size);
    // Takes over the other stream: all of its state; the other keeps no handle.
    ImageStream(ImageStream&& other) noexcept;
    ImageStream& operator=(ImageStream&&) = delete;
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;
    ~ImageStream();

    // File mode: opens the path; memory mode: a new empty owned block. Returns the handle;
    // an already open stream returns its handle unchanged.
    void* Open(const char* path, const char* mode);
    // -1 for a borrowed stream (left attached) or a bad mode; 0 without handle; else the
    // close result. The handle is null afterwards.
    int32_t Close();

    // Whole items read; the bytes of a partial last item are consumed but not counted.
    size_t Read(void* destination, size_t itemSize, size_t itemCount);
    // Items written (memory mode: all or nothing).
    size_t Write(const void* source, size_t itemSize, size_t itemCount);
    int32_t PutChar(int32_t value);
    int32_t GetChar();

    // Origin 0 start, 1 current position, 2 end. 0 on success, -1 on failure.
    int32_t Seek(int64_t offset, int32_t origin);
    int64_t Tell() const;
    int32_t GetPos(int64_t* position) const;
    int64_t GetSize();
    int32_t Flush();
    int32_t IsEof() const;
    int32_t HasError() const;

    // Grows an owned memory block to at least the given capacity (in 4096-byte steps from the
    // current capacity). Returns the block, or null when it cannot grow.
    void* Reserve(int64_t minimumCapacity);

    // Memory mode: the written bytes.
    const uint8_t* Data() const { return memory; }
    int64_t Size() const { return size; }
    bool HasHandle() const { return attached; }
    int32_t GetMode() const { return mode; }
    bool IsBorrowed() const { return borrowed; }

private:
    bool MemoryWritable() const { return memory != nullptr && !readOnly; }

    FILE* file = nullptr;
    uint8_t* memory = nullptr;
    int32_t mode = kModeFile;
    int64_t position = 0;
    int64_t size = 0;
    int64_t capacity = 0;
    bool attached = false;  // a file or a memory block is open
    bool borrowed = false;
    bool readOnly = false;
};
