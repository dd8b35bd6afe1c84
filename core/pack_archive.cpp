#include "core/pack_archive.h"

PackArchive::PackArchive(const char* /*fileName*/, uint32_t /*keepOpen*/) {}
PackArchive::~PackArchive() = default;
