// The field's text formats (field/map): the first input byte picks the
// format (bit 0: material extension file or environment file) and the
// thread's ANSI code page (the rest of the byte), the rest is the text. A
// material file's entries keep their ranges and are found again by their
// names; an environment's record stays usable.

#include <cmath>
#include <cstdint>
#include <span>

#include "base/trans_code.h"
#include "core/field_port.h"
#include "field/map/field_extend.h"
#include "field/map/xfile_extend.h"
#include "fuzz/fuzz_support.h"
#include "platform/codepage.h"

namespace {

using fuzz_support::Check;

class quiet_material_t : public CXFileExtend {
public:
    void Log(const char16_t*) override {}
};

class quiet_environment_t : public CFieldExtend {
public:
    explicit quiet_environment_t(SFieldEnvironment& record) : CFieldExtend(record, 16.0f / 9.0f) {}
    void Log(const char16_t*) override {}
};

void FuzzMaterial(std::span<const std::uint8_t> text) {
    quiet_material_t loader;
    (void)loader.ParseText(text.data(), text.size());
    const auto& entries = loader.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SXFileExtendEntry& e = entries[i];
        Check(e.kind == 1 || e.kind == 2);
        Check(e.layer >= 0 && e.layer <= 15);
        Check(e.blend >= 0 && e.blend < BLEND_COUNT);
        Check(e.scroll_mode >= 0 && e.scroll_mode <= 2);
        Check(e.anime_frames.size() <= static_cast<std::size_t>(CXFileExtend::kMostAnimeFrames));
        Check(std::isnan(e.z_bias) || (e.z_bias >= 0.0f && e.z_bias <= 16.0f));
        const SXFileExtendEntry* found = loader.FindEntry(e.kind, e.name.c_str());
        Check(found != nullptr && found <= &e && found->kind == e.kind);
    }
    const CXFileExtend copy = loader;
    Check(copy.Entries().size() == entries.size());
}

void FuzzEnvironment(std::span<const std::uint8_t> text) {
    SFieldEnvironment record(16.0f / 9.0f);
    quiet_environment_t loader(record);
    (void)loader.ParseText(text.data(), text.size());
    Check(record.bg_form >= 0 && record.bg_form <= 3);
    SFieldEnvironment moved(1.0f);
    (void)moved.ApproachCamera(record.camera, 1.0 / 60, SFieldEnvironment::kReferenceStep);
    (void)moved.ApproachPerspective(record.projection, 1.0 / 60, SFieldEnvironment::kReferenceStep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    const std::uint8_t first = input.Byte();
    static const unsigned kCodePages[] = {1252, 932, 936, 949, 950, 65001};
    platform::set_ansi_code_page(kCodePages[(first >> 1) % 6]);
    TRANS_CODE::ClearThreadAnsiCodePage();
    const std::span<const std::uint8_t> text = input.Rest();
    if ((first & 1) == 0)
        FuzzMaterial(text);
    else
        FuzzEnvironment(text);
    return 0;
}
