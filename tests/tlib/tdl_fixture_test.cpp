// The committed fixtures in tests/tlib/fixtures, which the developer tool's
// dump tests read, are exactly what the writer makes of the documents below.
// To make them again after a deliberate change:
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

namespace tdl_fixture_test {

namespace {

std::filesystem::path fixture(const char* name) {
    return testing_support::test_source_dir() / "tlib" / "fixtures" / name;
}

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

// Keys in mixed case and in Japanese (UTF-8), for reading with lowercased
// keys and through code page 932.
std::vector<std::uint8_t> keys_document() {
    auto w = tavrin::tdl::writer_t::open_object();
    w.put_string("Name");
    w.put_string("x");
    w.put_string(reinterpret_cast<const char*>(u8"\u540d\u524d"));
    w.put_int(1);
    return w.finish();
}

// The committed bytes of `name`, written first when asked to.
std::vector<std::uint8_t> committed(const char* name, const std::vector<std::uint8_t>& expected) {
    const std::filesystem::path path = fixture(name);
    if (std::getenv("TDL_WRITE_FIXTURES") != nullptr) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(expected.data()),
                  static_cast<std::streamsize>(expected.size()));
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(ValueFixture, CommittedFixtureIsWhatTheWriterWrites) {
    const std::vector<std::uint8_t> expected = small_document();
    const std::vector<std::uint8_t> bytes = committed("small_document.dat", expected);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(tdl_test::dump(tdl_test::parse(bytes)),
              R"(["fixture",1,-2,2.5,true,null,{"k":"v"},(binary:3)])");
}

TEST(ValueFixture, CommittedKeysFixtureIsWhatTheWriterWrites) {
    const std::vector<std::uint8_t> expected = keys_document();
    EXPECT_EQ(committed("keys_document.dat", expected), expected);
}

}  // namespace tdl_fixture_test
