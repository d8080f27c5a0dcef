// The committed fixture tests/tlib/fixtures/small_document.dat, which the
// developer tool's dump test reads, is exactly what the writer makes of the
// document below. To make it again after a deliberate change:
//   TDL_WRITE_FIXTURES=1 ctest -R tdl_fixture

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "support/source_tree.h"
#include "tdl_test_util.h"
#include "tlib/tdl_writer.h"

namespace {

const std::filesystem::path fixture =
    testing_support::test_source_dir() / "tlib" / "fixtures" / "small_document.dat";

std::vector<std::uint8_t> small_document() {
    auto w = tavrin::tdl::writer_t::open_array();
    w.put_string("fixture");
    w.put_int(1);
    w.put_int(-2);
    w.put_double(2.5);
    w.put_bool(true);
    w.put_null();
    {
        auto object = w.begin_object();
        w.put_string("k");
        w.put_string("v");
    }
    const std::uint8_t blob[] = {1, 2, 3};
    w.put_binary(blob, blob + 3);
    return w.finish();
}

}  // namespace

TEST(ValueFixture, CommittedFixtureIsWhatTheWriterWrites) {
    const std::vector<std::uint8_t> expected = small_document();
    if (std::getenv("TDL_WRITE_FIXTURES") != nullptr) {
        std::ofstream out(fixture, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(expected.data()),
                  static_cast<std::streamsize>(expected.size()));
    }
    std::ifstream in(fixture, std::ios::binary);
    ASSERT_TRUE(in) << fixture;
    const std::vector<std::uint8_t> committed((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, expected);
    EXPECT_EQ(tdl_test::dump(tdl_test::parse(committed)),
              R"(["fixture",1,-2,2.5,true,null,{"k":"v"},(binary:3)])");
}
