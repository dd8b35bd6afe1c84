// Reads a pack file built from the fuzzer's bytes: the directory, every lookup, the entry
// streams and one extraction must stay inside the file and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_reader.h"
#include "core/pack_archive.h"

namespace {

// One private folder per process, removed at exit; the per-user folder points into it so that
// extractions stay inside.
struct FuzzFolder {
    FuzzFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "vm_fuzz_packXXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path = templ;
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
        packPath = path + "/data.grp";
    }
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
    std::string packPath;
};

FuzzFolder& Folder() {
    static FuzzFolder folder;
    return folder;
}

constexpr int32_t kMaxEntriesChecked = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder& folder = Folder();
    FILE* out = std::fopen(folder.packPath.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);

    PackArchive pack;
    pack.OpenPath(folder.packPath);
    std::vector<uint8_t> buffer;
    for (int32_t i = 0; i < pack.EntryCount() && i < kMaxEntriesChecked; ++i) {
        const PackEntry* entry = pack.GetEntry(i);
        if (entry == nullptr || static_cast<uint64_t>(entry->offset) + entry->size > size) __builtin_trap();
        // A stored name that is a valid key must be found (maybe as a duplicate of the same name).
        const std::string& name = entry->name;
        if (!name.empty() && name.size() <= kMaxGameNameLength && name.find("DATA\\") != std::string::npos &&
            name.find('/') == std::string::npos) {
            int32_t found = pack.FindEntry(name.c_str());
            if (found < 0 || pack.GetEntry(found)->name != name) __builtin_trap();
        }
        uint32_t entrySize = 0;
        FILE* stream = pack.OpenEntryAt(i, &entrySize);
        if (stream == nullptr) continue;
        uint64_t end = 0;
        if (!pack.IsEntryStream(stream, &end) || end != static_cast<uint64_t>(entry->offset) + entrySize)
            __builtin_trap();
        FileReader reader(stream, entrySize);
        buffer.resize(entrySize);
        if (!reader.ReadBytes(buffer.data(), buffer.size())) __builtin_trap();
        pack.ForgetStream(stream);
        std::fclose(stream);
    }
    if (pack.EntryCount() > 0) {
        const std::string copy = pack.ExtractToTempAt(0, 1);
        if (copy.empty() || std::filesystem::file_size(copy) != pack.GetEntry(0)->size) __builtin_trap();
        pack.DeleteAllTempFiles();
        if (std::filesystem::exists(copy)) __builtin_trap();
    }
    // The input's first bytes as a lookup name, up to and past the name limit.
    const std::string key(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
    pack.FindEntry(key.c_str());
    return 0;
}
