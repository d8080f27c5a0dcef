#pragma once

// Atomic saves: the content goes into a temporary file ("VEL....tmp") in the
// target's own folder, which replaces the target only when the writing
// succeeded; a failed save leaves the target as it was. Every operation
// returns 1 on success and 0 on failure, logs its failure and never throws.
//
// The flush flag asks for the file's data and the rename to be written
// through to the disk before the call returns.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

class _CFile;

// Produces a file's content into the open file: non-zero for success, 0 for
// failure. A writer that throws has failed.
using SaveWriter = std::function<int(_CFile&)>;

// Writes one memory block with the file's write call. With no data pointer it
// writes nothing and succeeds.
class StandardWriter {
public:
    StandardWriter(const void* data, std::uint32_t size) : data_(data), size_(size) {}
    int operator()(_CFile& file) const;

private:
    const void* data_;
    std::uint32_t size_;
};

// Removes from `folder` the temporaries ("VEL....tmp") that saves killed
// midway left behind; the temporary of a save still running (in this or
// another process) stays. Logs how many went, when any did. SaveFile does
// this for its target's folder; start-up does it for the save and settings
// folders.
std::size_t RemoveStaleSaveTemporaries(std::u16string_view folder);

// Saves through a temporary file. The target's missing folders are created
// first; only when no temporary file can be made at all does it write the
// target in place (SaveFileNoTmp). An empty writer fails without touching
// anything.
int SaveFile(std::u16string_view path, const SaveWriter& writer, bool flush);

// Writes the target in place, creating missing folders. A writer that fails
// after the open leaves what it wrote; an empty writer fails before the open.
int SaveFileNoTmp(std::u16string_view path, const SaveWriter& writer, bool flush);

// SaveFile with a StandardWriter over the block.
int SaveBuffer(std::u16string_view path, const void* data, std::uint32_t size, bool flush);

// Saves the block as one zipped block (base/zip_block.h) at the default level.
int SaveZippedFile(std::u16string_view path, const void* data, std::uint32_t size, bool flush);
