// Save files (menu/save/save_image.h): the first byte chooses what the rest is,
// 0 a whole ".dat" file (zipped block, then the image), anything else a save
// image as it comes out of the block. The blocks found are read further as
// the loader reads them: the "SCR " variables and the resume entries.

#include "fuzz/fuzz_support.h"
#include "gamedata/common/script_variables.h"
#include "menu/save/save_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const bool zipped = input.Byte() == 0;
    const std::span<const std::uint8_t> rest = input.Rest();
    SaveSnapshot snapshot;
    const bool read =
        zipped ? ReadSaveFileBytes(rest, 1252, &snapshot) : ParseSaveImage(rest, 1252, &snapshot);
    if (!read)
        return 0;
    ScriptVariableMap variables;
    const std::span<const std::uint8_t> script = snapshot.ScriptBlock();
    LoadScriptVariableBlock(variables, script.data(), script.size());
    (void)snapshot.Document();
    (void)ParseResumeBlock(snapshot.resume);
    (void)snapshot.header.Title();
    (void)snapshot.header.Label();
    return 0;
}
