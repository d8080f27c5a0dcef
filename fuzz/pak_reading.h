#pragma once

// The steps of the packed-archive targets: mounts the archive file as the
// program does and reads every entry its index names.

#include <cstdint>
#include <span>

namespace fuzz_support {

// Writes `archive` as "fuzz.pak" in the work folder, opens it (the index
// parse included), lists its tree, looks up and reads every entry, then
// unmounts it.
void MountAndReadArchive(std::span<const std::uint8_t> archive);

}  // namespace fuzz_support
