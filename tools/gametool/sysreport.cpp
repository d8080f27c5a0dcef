// gametool sysreport: the system information report of this machine.

#include <ostream>
#include <string>
#include <vector>

#include "base/system/system_report.h"
#include "command.h"
#include "platform/codepage.h"

namespace gametool {
namespace {

// Writes the "[Information]" section as the game logs it, with the line
// breaks of standard output.
int print_report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "gametool sysreport print: takes no arguments\n";
        return 2;
    }
    for (const std::u16string& line : GetSystemReportLines()) {
        const std::string raw = platform::utf16_to_utf8(line).value_or(std::string());
        std::string text;
        text.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                continue;  // "\r\n" -> "\n"
            text.push_back(raw[i]);
        }
        out << text << "\n";
    }
    return out.good() ? 0 : 1;
}

const topic_registrar sysreport_registrar(topic_t{
    "sysreport",
    "The system information report (the log's \"[Information]\" section).",
    {{"print", "", "Prints the report to standard output.", print_report}},
    "print",
});

}  // namespace
}  // namespace gametool
