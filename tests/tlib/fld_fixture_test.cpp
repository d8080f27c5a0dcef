// The committed fixture tests/tlib/fixtures/small_table.dat, which the
// developer tool's table dump test reads, is exactly what the table writer
// makes of the records below. To make it again after a deliberate change:
//   FLD_WRITE_FIXTURES=1 ctest -R fld_fixture

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "support/source_tree.h"
#include "tlib/fld_writer.h"

namespace fld_fixture_test {

namespace {

const std::filesystem::path fixture =
    testing_support::test_source_dir() / "tlib" / "fixtures" / "small_table.dat";

// Three records of 8 bytes: an index and its square, little-endian.
std::vector<std::uint8_t> SmallTable() {
    std::vector<std::uint8_t> records;
    for (std::uint32_t i = 1; i <= 3; ++i) {
        for (const std::uint32_t v : {i, i * i}) {
            for (int b = 0; b < 4; ++b)
                records.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
        }
    }
    return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, records, 8);
}

}  // namespace

TEST(TableFixture, CommittedFixtureIsWhatTheWriterWrites) {
    const std::vector<std::uint8_t> expected = SmallTable();
    if (std::getenv("FLD_WRITE_FIXTURES") != nullptr) {
        std::ofstream out(fixture, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(expected.data()),
                  static_cast<std::streamsize>(expected.size()));
    }
    std::ifstream in(fixture, std::ios::binary);
    ASSERT_TRUE(in) << fixture;
    const std::vector<std::uint8_t> committed((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, expected);
}

}  // namespace fld_fixture_test
