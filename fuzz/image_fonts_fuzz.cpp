// The image fonts of the text widgets (widget/image_text.h): the image
// and image-font tables loaded from "data\NAME.dat" as the game loads them,
// then the glyph array and kerning map of every font built, and numbers laid
// out with each font (no device: the glyph pictures stay empty).
//
// Input: a 32-bit length and that many bytes of "btImage", then the rest as
// "btChCode".

#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "gamedata/tables/image_tables.h"
#include "gamedata/tables/tables.h"
#include "widget/image_text.h"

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
    tavrin::image_fonts().glyphs.clear();
    tavrin::image_fonts().kerning.clear();

    for (const tavrin::charcodeinf_t& record : info::tables().charcode) {
        const auto glyphs = tavrin::widget::image_font_glyphs(record.font_id());
        fuzz_support::Check(glyphs != nullptr &&
                            glyphs->size() <= tavrin::widget::max_image_glyph_index + 1u);
        (void)tavrin::widget::image_font_kerning(record.font_id());
        for (const std::int32_t number : {0, 1203, -12, 2147483647}) {
            auto text = std::make_shared<tavrin::widget::image_text_t>(
                record.font_id(), D3DXVECTOR2(10.3f, 5.0f), 1.0, 2.0f);
            text->set_prefix(10);
            text->set_number(number);
            text->prepare(tavrin::draw::context_t{});
            fuzz_support::Check(text->boxes.size() <= text->indices.size());
        }
    }
    info::invalidate_tables();
    return 0;
}
