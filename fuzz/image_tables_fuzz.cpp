// The image and image-font tables (gamedata/tables/image_tables.h): both tables
// loaded from "data\NAME.dat" as the game loads them, then every lookup run
// over what they hold, and the file path of every image record built.
//
// Input: a 32-bit length and that many bytes of "btImage", then the rest as
// "btChCode".

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "gamedata/tables/image_tables.h"
#include "gamedata/tables/tables.h"

namespace info = tavrin::info;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::uint32_t length = input.U32();
    fuzz_support::WriteWorkFile("data/btImage.dat", input.Take(length));
    fuzz_support::WriteWorkFile("data/btChCode.dat", input.Rest());
    info::invalidate_tables();

    for (const tavrin::imageinf_t& record : info::tables().image) {
        const tavrin::imageinf_t* found = tavrin::find_imageinf(record.id());
        fuzz_support::Check(found != nullptr && found->id() == record.id() && found <= &record);
        fuzz_support::Check(record.file_name().size() <= tavrin::imageinf_t::file_name_capacity);
        (void)tavrin::image_file_path(record);
        (void)record.icon_code();
    }
    for (const tavrin::charcodeinf_t& record : info::tables().charcode) {
        const std::span<const tavrin::charcodeinf_t> font =
            tavrin::charcodeinf_range(record.font_id());
        fuzz_support::Check(!font.empty() && font.front().font_id() == record.font_id() &&
                            &font.front() <= &record && &record <= &font.back());
        for (std::size_t i = 0; i < tavrin::charcodeinf_t::entry_count; ++i) {
            const tavrin::charcode_entry_t entry = record.entry(i);
            if (entry.is_kerning())
                (void)entry.is_empty_kerning();
            else
                (void)entry.image_id();
        }
    }
    info::invalidate_tables();
    return 0;
}
