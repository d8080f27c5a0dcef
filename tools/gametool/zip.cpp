// gametool zip: zipped blocks (the 12-byte header and raw deflate stream that
// saves are written in).

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/store/zip_block.h"
#include "command.h"
#include "menu/save/save_image.h"
#include "platform/local_memory.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Inflates one zipped block from a file into another file. The size cap is settled first, then the
// block is read whole and its header compared with the cap, and only then is it handed to
// ZipToByte. Checking the claimed size beforehand means an oversized block is refused before any
// inflating starts. Usage errors return 2, and failures in reading, inflating or writing return 1.
int unpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& zip_topic() {
    static const topic_t topic{
        "zip",
        "zipped blocks (a 12-byte header and a raw deflate stream, as saves write them)",
        {{"unpack", "BLOCK OUT [--max-size BYTES]",
          "inflate the zipped block in the file BLOCK as the game reads it and write the data "
          "to OUT; a damaged block gives the reader's own reason on standard error. A block "
          "that claims more than BYTES (by default 67108864, the most a save may hold) is "
          "refused before it is inflated; --max-size 0 lifts the cap",
          unpack}}};
    return topic;
}

int unpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--max-size"}, "gametool zip unpack", parsed, err))
        return 2;
    if (parsed.positional.size() != 2)
        return usage_error(zip_topic(), zip_topic().verbs[0], err);
    std::uint64_t cap = kMaxSaveImageLength;
    if (const std::string text = parsed.option("--max-size"); !text.empty()) {
        char* end = nullptr;
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise reject a good number.
        errno = 0;
        const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
        // Catches text without digits, text after the digits, a leading minus and overflow. The
        // minus needs its own test because strtoull would turn "-1" into the largest value.
        if (end == text.c_str() || *end != '\0' || text[0] == '-' || errno == ERANGE) {
            err << "gametool zip unpack: --max-size takes a number of bytes (0: no cap)\n";
            return 2;
        }
        cap = n;
    }
    const std::string& source = parsed.positional[0];
    const std::string& target = parsed.positional[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        err << "gametool zip unpack: cannot read \"" << source << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // The cap applies to a head the reader would believe (its stream inside
    // the file, a claim the stream can hold); any other the reader refuses
    // with its own reason.
    const auto u32 = [&](std::size_t at) {
        // Reads four bytes, lowest first: 00 00 01 00 gives 65536. It does no bounds check, so the
        // caller must know that at + 3 lies inside the block.
        return std::uint32_t{block[at]} | std::uint32_t{block[at + 1]} << 8 |
               std::uint32_t{block[at + 2]} << 16 | std::uint32_t{block[at + 3]} << 24;
    };
    // The size test comes first because the u32 reads depend on it. Offset 8 holds the stream's
    // length and offset 4 the inflated size it claims. Both sums are done in 64 bits, so a huge
    // length cannot wrap round and look small.
    if (block.size() >= ZIP_BLOCK_HEADER_SIZE && cap != 0 &&
        ZIP_BLOCK_HEADER_SIZE + std::uint64_t{u32(8)} <= block.size() &&
        std::uint64_t{u32(4)} <= std::uint64_t{u32(8)} * ZIP_BLOCK_MAX_INFLATE_RATIO) {
        const std::uint32_t claimed = u32(4);
        // A claim equal to the cap still passes.
        if (claimed > cap) {
            err << "gametool zip unpack: \"" << source << "\" claims " << claimed
                << " bytes, more than the cap of " << cap
                << "; --max-size BYTES raises it, --max-size 0 lifts it\n";
            return 1;
        }
    }
    // The reader's failure line goes to standard error.
    SetLogDebuggerOutput(true);
    std::uint32_t size = 0;
    void* data = ZipToByte(block.data(), block.size(), &size);
    // Switched off again on both outcomes, before the result is looked at.
    SetLogDebuggerOutput(false);
    if (!data) {
        err << "gametool zip unpack: \"" << source << "\" is not a whole zipped block\n";
        return 1;
    }
    // The result is kept so that the buffer, which this function has to free, is released whether
    // or not the write worked.
    const bool written = write_output_file(target, data, size, "gametool zip unpack", err);
    LocalFree(data);
    if (!written)
        return 1;
    out << "unpacked " << size << " bytes from " << block.size() << " into \"" << target << "\"\n";
    return 0;
}

const topic_registrar registrar(zip_topic());

}  // namespace
}  // namespace gametool
