// gametool zip: zipped blocks (the 12-byte header and raw deflate stream that
// saves are written in).

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/store/zip_block.h"
#include "command.h"
#include "platform/local_memory.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

int unpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& zip_topic() {
    static const topic_t topic{
        "zip",
        "zipped blocks (a 12-byte header and a raw deflate stream, as saves write them)",
        {{"unpack", "BLOCK OUT",
          "inflate the zipped block in the file BLOCK as the game reads it and write the data "
          "to OUT; a damaged block gives the reader's own reason on standard error",
          unpack}}};
    return topic;
}

int unpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2)
        return usage_error(zip_topic(), zip_topic().verbs[0], err);
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        err << "gametool zip unpack: cannot read \"" << args[0] << "\": " << errno_words(errno)
            << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // The reader's failure line goes to standard error.
    SetLogDebuggerOutput(true);
    std::uint32_t size = 0;
    void* data = ZipToByte(block.data(), block.size(), &size);
    SetLogDebuggerOutput(false);
    if (!data) {
        err << "gametool zip unpack: \"" << args[0] << "\" is not a whole zipped block\n";
        return 1;
    }
    const bool written = write_output_file(args[1], data, size, "gametool zip unpack", err);
    LocalFree(data);
    if (!written)
        return 1;
    out << "unpacked " << size << " bytes from " << block.size() << " into \"" << args[1] << "\"\n";
    return 0;
}

const topic_registrar zip_registrar(zip_topic());

}  // namespace
}  // namespace gametool
