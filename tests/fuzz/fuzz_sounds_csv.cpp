// Splits arbitrary bytes as "sound\sounds.csv" into rows and fields.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "sound/sound_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t fields = 0;
    for (const SoundCsvRow& row : ParseSoundCsv(text)) {
        fields += row.size();
        for (const std::string& field : row) {
            // A field that holds a newline aborts the run.
            if (field.find('\n') != std::string::npos) std::abort();
            (void)std::atoi(field.c_str());
            (void)std::atof(field.c_str());
        }
    }
    // There may be at most one more field than there are bytes: for example, 3 bytes allow 4
    // fields.
    if (fields > size + 1) std::abort();
    return 0;
}
