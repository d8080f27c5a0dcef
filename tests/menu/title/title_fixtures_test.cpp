// The gallery files that the developer tool's test reads (tests/menu/
// fixtures), made by our own writers; with MENU_WRITE_FIXTURES set the test
// writes them first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/title/title_gallery.h"
#include "support/committed_fixture.h"
#include "support/source_tree.h"

namespace {

TEST(TitleFixtures, CommittedFlagFileAndCodeAreWhatTheWritersWrite) {
    const std::uint32_t code = 0x2468ACE1u;
    const std::string names =
        std::string("cg01.png") + '\0' + "ev_03.png" + '\0' + "\xC9t\xE9.png" + '\0';
    const std::vector<std::uint8_t> flags = WriteTitleFlagFile(
        std::vector<std::uint8_t>(names.begin(), names.end()), 0x0BADF00Du, code);
    const std::vector<std::uint8_t> code_file{0xE1, 0xAC, 0x68, 0x24};
    const auto folder = testing_support::test_source_dir() / "menu" / "fixtures";
    testing_support::check_committed_file(folder / "title_flags.dat", flags, "MENU_WRITE_FIXTURES");
    testing_support::check_committed_file(folder / "title_code.dat", code_file,
                                          "MENU_WRITE_FIXTURES");
}

}  // namespace
