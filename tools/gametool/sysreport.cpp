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
        std::string text = platform::utf16_to_utf8(line).value_or(std::string());
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.replace(at, 2, "\n");
        out << text << "\n";
    }
    return out.good() ? 0 : 1;
}

const topic_registrar registrar(topic_t{
    "sysreport",
    "The system information report (the log's \"[Information]\" section).",
    {{"print", "", "Prints the report to standard output.", print_report}},
    "print",
});

}  // namespace
}  // namespace gametool
