// The speaker name table (script/stage/speaker_names.h): the records of any bytes,
// read as the program reads "mainName.dat", with every record's format
// checked and applied to a name.

#include <string>

#include "fuzz/fuzz_support.h"
#include "script/stage/speaker_names.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const std::vector<SpeakerName> records = ParseSpeakerNames(file);
    // The division rounds down: bytes after the last whole record yield no record, and a file
    // shorter than one record yields an empty table.
    if (records.size() != size / kSpeakerNameRecordSize)
        __builtin_trap();
    for (const SpeakerName& r : records) {
        if (r.name.size() > kSpeakerNameFieldChars || r.format.size() > kSpeakerNameFieldChars)
            __builtin_trap();
        const std::u16string shown = FormatSpeakerName(UsableSpeakerFormat(r), r.name);
        // A length equal to the capacity fails too, which leaves one unit free for a terminating
        // zero.
        if (shown.size() >= kShownNameCapacity)
            __builtin_trap();
    }
    if (WriteSpeakerNames(records).size() != records.size() * kSpeakerNameRecordSize)
        __builtin_trap();

    // The file must be in place before the reload, or the lookups below would not be reading this
    // input's table.
    fuzz_support::WriteWorkFile("data/mainName.dat", file);
    ReloadSpeakerNames();
    // A null name yields the first record, or the default one when the table is empty.
    const SpeakerName& fallback = FindSpeakerName(nullptr);
    if (records.empty() && !(fallback == DefaultSpeakerName()))
        __builtin_trap();
    if (!records.empty() && !(fallback == records.front()))
        __builtin_trap();
    for (const SpeakerName& r : records)
        static_cast<void>(FindSpeakerName(r.name.c_str()));
    return 0;
}
