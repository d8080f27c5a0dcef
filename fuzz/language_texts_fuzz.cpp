// The text tables' check (tools/text_check): the input is a language
// resource file, whose numbered sections the check reads as the program's
// tables read them, id by id up to each built-in list's count.

#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/lang/binary_json.h"
#include "base/log.h"
#include "fuzz/fuzz_support.h"
#include "tools/text_check/reference_texts.h"
#include "tools/text_check/text_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const JsonOrError parsed = ParseBinaryJson(data, size);
    const nlohmann::json* document = std::get_if<nlohmann::json>(&parsed);
    if (document == nullptr || !document->is_object())
        return 0;
    const std::vector<CheckedTable> tables = ProgramTextTables();
    // A language file only adds texts: the built-in lists leave no id that
    // needs one without it, and hold every reference text.
    fuzz_support::Check(FindMissingTexts(tables, ReferenceTexts(), document).empty());
    std::ostringstream out;
    fuzz_support::Check(ReportTextProblems(tables, ReferenceTexts(), document, out) == 0);
    // The decode lines of the run are queued while no log is named: drop them.
    FlushPendingLog();
    return 0;
}
