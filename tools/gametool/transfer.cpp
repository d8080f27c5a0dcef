// gametool transfer: the transfer-information tables "mainProduct",
// "mainSeries" and "mainEdition" as the script functions give them.

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "script/host/transfer_info.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

// Prints three kinds of fixed-size record files, with one verb for each. The verbs share one path:
// read_file loads the whole file, a parser splits it into records, count_line reports how many
// there are, and each record follows on a numbered line. The three functions are declared first
// because the topic points at them while they take their usage text from the topic.
int products(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int series(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int editions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const topic_t& transfer_topic() {
    // The verbs' order matters: products, series and editions fetch their usage text as verbs[0],
    // verbs[1] and verbs[2].
    static const topic_t topic{
        "transfer",
        "the transfer-information tables \"data\\mainProduct.dat\", \"mainSeries.dat\" and "
        "\"mainEdition.dat\"",
        {{"products", "FILE",
          "print each 80-byte record as GetProductsInfoForTransfer gives it: "
          "{text 0, text 16, {byte 78[, 79]}, number 74, {byte 76[, 77]}}",
          products},
         {"series", "FILE", "print each 32-byte record's name as GetSeriesInfoForTransfer does",
          series},
         {"editions", "FILE",
          "print each 64-byte record as GetEditionsInfoForTransfer gives it: "
          "{text 0, text 16, number 60}",
          editions}}};
    return topic;
}

// Replaces whatever bytes held with the file's contents. If the file cannot be opened, it prints
// the reason under the verb's name, returns false and leaves bytes alone.
bool read_file(const std::string& verb, const std::string& path, std::vector<std::uint8_t>& bytes,
               std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "gametool transfer " << verb << ": cannot read \"" << path
            << "\": " << errno_words(errno) << "\n";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The count line, with the bytes of a trailing partial record.
void count_line(std::size_t count, std::size_t size, std::size_t record, std::ostream& out) {
    out << count << " record(s)";
    // With 80-byte records, a file of 170 bytes leaves 10 over, reported as "10 trailing byte(s)
    // ignored"; a file that divides evenly gets the count alone.
    if (size % record != 0)
        out << "; " << size % record << " trailing byte(s) ignored";
    out << "\n";
}

int products(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1)
        return usage_error(transfer_topic(), transfer_topic().verbs[0], err);
    std::vector<std::uint8_t> bytes;
    if (!read_file("products", args[0], bytes, err))
        return 1;
    // Parsing gives no error path here: once the file has been read, the verb returns 0 whatever
    // it contained.
    const std::vector<ProductTransferRecord> records = ParseProductTransfer(bytes);
    count_line(records.size(), bytes.size(), kProductRecordSize, out);
    // Numbers start at 1, so records[0] is printed as [1].
    for (std::size_t i = 0; i < records.size(); ++i)
        out << "[" << i + 1 << "] " << FormatProductTransfer(records[i]) << "\n";
    return 0;
}

int series(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1)
        return usage_error(transfer_topic(), transfer_topic().verbs[1], err);
    std::vector<std::uint8_t> bytes;
    if (!read_file("series", args[0], bytes, err))
        return 1;
    const std::vector<std::string> names = ParseSeriesTransfer(bytes);
    // The record size serves only to work out the leftover bytes; the count comes from the parser,
    // so the two must agree on the size.
    count_line(names.size(), bytes.size(), kSeriesRecordSize, out);
    // A series record yields a bare name, not a table, so it is quoted as a Lua string here where
    // the other verbs call a formatter.
    for (std::size_t i = 0; i < names.size(); ++i)
        out << "[" << i + 1 << "] " << QuoteLuaString(names[i]) << "\n";
    return 0;
}

int editions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1)
        return usage_error(transfer_topic(), transfer_topic().verbs[2], err);
    std::vector<std::uint8_t> bytes;
    if (!read_file("editions", args[0], bytes, err))
        return 1;
    const std::vector<EditionTransferRecord> records = ParseEditionTransfer(bytes);
    count_line(records.size(), bytes.size(), kEditionRecordSize, out);
    for (std::size_t i = 0; i < records.size(); ++i)
        out << "[" << i + 1 << "] " << FormatEditionTransfer(records[i]) << "\n";
    return 0;
}

// Runs during static initialisation. The topic is a local static built on first call, so it is
// complete by the time it is passed on.
const topic_registrar transfer_registrar(transfer_topic());

}  // namespace
}  // namespace gametool
