// The script-variable block of a saved game ("SCR ", gamedata/common/script_variables.h)
// read as a load reads it; a block that reads is written again, and the
// written block must read back to the same variables.

#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gamedata/common/script_variables.h"

namespace {

bool SameVariables(const ScriptVariableMap& a, const ScriptVariableMap& b) {
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.first != j->second.first ||
            i->second.second != j->second.second)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScriptVariableMap map;
    if (!LoadScriptVariableBlock(map, data, size))
        return 0;
    const std::vector<std::uint8_t> written = WriteScriptVariableBlock(map);
    ScriptVariableMap again;
    if (!LoadScriptVariableBlock(again, written.data(), written.size()) ||
        !SameVariables(map, again))
        std::abort();
    return 0;
}
