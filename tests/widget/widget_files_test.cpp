// The committed program folder tests/widget/fixtures, which the
// developer tool's "image" tests read, holds exactly what our writers make:
// the image table "btImage" with image 3 (the whole of "red", at its
// top-left corner) and image 4 (a missing file), the image-font table
// "btChCode" with font 1 (digits 0..9 all image 3, advance 64, width 64),
// and "bmp\red.png", a 64 x 32 red picture. To make them again after a deliberate change:
//   WIDGET_WRITE_FIXTURES=1 ctest -R widget_files

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/tables.h"
#include "support/committed_fixture.h"
#include "support/image_fixtures.h"
#include "support/source_tree.h"
#include "tlib/fld_writer.h"

namespace {

tavrin::imageinf_t Record(std::int32_t id, const std::string& name) {
    tavrin::imageinf_t r{};
    r.set_i32_at(0, id);
    r.set_f32_at(8, 0.0f);
    r.set_f32_at(12, 0.0f);
    r.set_f32_at(16, 0.0f);
    r.set_f32_at(20, 0.0f);
    r.set_f32_at(24, std::nanf(""));
    r.set_f32_at(28, std::nanf(""));
    for (std::size_t i = 0; i < name.size(); ++i)
        r.bytes[32 + i] = static_cast<std::uint8_t>(name[i]);
    return r;
}

TEST(WidgetFiles, CommittedFixturesAreWhatOurWritersMake) {
    const auto folder = testing_support::test_source_dir() / "widget" / "fixtures";
    const std::vector<tavrin::imageinf_t> records{Record(3, "red"), Record(4, "absent")};
    testing_support::check_committed_file(
        folder / "data" / "btImage.dat",
        tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                      std::span<const tavrin::imageinf_t>(records)),
        "WIDGET_WRITE_FIXTURES");
    std::vector<tavrin::charcodeinf_t> fonts(2);
    for (std::size_t r = 0; r < fonts.size(); ++r) {
        fonts[r].set_i32_at(0, 1);
        for (std::size_t i = 0; i < tavrin::charcodeinf_t::entry_count; ++i) {
            const std::size_t at = 4 + 20 * i;
            const auto glyph = static_cast<std::int32_t>(r * 6 + i);
            if (glyph > 9) {
                fonts[r].set_i32_at(at, -1);  // empty
                continue;
            }
            fonts[r].set_i32_at(at, glyph);
            fonts[r].set_i32_at(at + 4, 3);
            fonts[r].set_f32_at(at + 8, 0.0f);
            fonts[r].set_f32_at(at + 12, 64.0f);
            fonts[r].set_f32_at(at + 16, 64.0f);
        }
    }
    testing_support::check_committed_file(
        folder / "data" / "btChCode.dat",
        tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1,
                                      std::span<const tavrin::charcodeinf_t>(fonts)),
        "WIDGET_WRITE_FIXTURES");
    const image_testing::Bytes png =
        image_testing::PngBytes(image_testing::Solid(64, 32, 0xFFFF0000u), true);
    testing_support::check_committed_file(folder / "bmp" / "red.png",
                                          std::vector<std::uint8_t>(png.begin(), png.end()),
                                          "WIDGET_WRITE_FIXTURES");
}

}  // namespace
