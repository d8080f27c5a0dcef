// The definitions as text: the sample document of the developer tool's
// check (fixtures/btPuppet.dat, written here by the value format's writer)
// and its dump, worked out by hand from the document (fixtures/
// btPuppet.golden): the kind-wide definition "" sorts first; ".a" loses its
// trailing none; STAND's positive lead moves its hold to 1.5 and leaves the
// end unset; the face steps of duration 0 are dropped; events of equal time
// keep their order; the trail's alpha 0.8 gives the alpha byte 0xCC.

#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "puppet/definitions.h"
#include "puppet/definitions_dump.h"
#include "puppet_document.h"
#include "support/committed_fixture.h"
#include "support/source_tree.h"

namespace puppet_defs_dump_test {

using namespace tavrin::puppet;
using namespace puppet_testing;

json SampleDefinitions() {
    json root = json::object();
    json& hero = root["m"]["hero"];
    hero[".l"] = json::array({"hip", "hand_r", "head"});
    hero[".a"] = json::array({1, -1, 2, -1});
    hero[".s"] = json::array({0, 2});
    hero[".r"] = json::array({1, 2, "trail_a", 1, 0.5});
    hero[".f"] =
        json::array({"face", "smile", nullptr,
                     json::array({json::array({"blink0", "blink1"}),
                                  json::array({json::array({0.1, 0, 1}), json::array({0, 1})})})});
    hero["STAND"] = {{".A", json::array({json::array({9, 0.25, "stand"}), json::array({1, 0.5})})},
                     {".L", 0.5},
                     {".H", 1},
                     {".P", 0.75},
                     {".E", json::array({json::array({0, 0.2, "se_step", 0.5}),
                                         json::array({7, 0.1, -1, 0.6, 0xFF336699u, 0.8})})}};
    hero["walk"] = json::array({json::array({10, 3, "walk"})});
    root["m"][""]["BASIC"] = json::array({json::array({8, "basic"})});
    json& slime = root["s"]["slime"];
    slime[".l"] = "body";
    slime["JUMP"] = {{".A", json::array({json::array({12, 0.2, "jump"})})},
                     {".D", 2},
                     {".E", json::array({json::array({2, 0.5, 0, 1.5, true}),
                                         json::array({4, 0.5, 1, 0, 1, 0, 0, 0, 0, 2, 2, 2}),
                                         json::array({6, 0.6, 1, "open", "idle"}),
                                         json::array({5, 0.9, 1}), json::array({1, 1, 7, 0.25})})}};
    return root;
}

std::vector<std::string> GoldenLines() {
    std::ifstream in(testing_support::test_source_dir() / "puppet" / "fixtures" /
                     "btPuppet.golden");
    EXPECT_TRUE(in) << "the golden text";
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(PuppetDefinitionsDump, TheSampleDumpsAsWorkedOut) {
    const std::vector<std::uint8_t> bytes = Document(SampleDefinitions());
    testing_support::check_committed_file(
        testing_support::test_source_dir() / "puppet" / "fixtures" / "btPuppet.dat", bytes,
        "PUPPET_WRITE_FIXTURES");
    implement_t::shared_t store;
    load_definitions(store, std::span<const std::uint8_t>(bytes));
    const std::vector<std::string> golden = GoldenLines();
    const std::vector<std::string> dump = dump_definitions(store);
    ASSERT_EQ(dump.size(), golden.size());
    for (std::size_t i = 0; i < dump.size(); ++i) {
        EXPECT_EQ(dump[i], golden[i]) << "line " << i + 1;
    }
}

TEST(PuppetDefinitionsDump, APreparedAnimationShowsItsTimeline) {
    implement_t::shared_t store;
    definition_t& definition =
        store.definition(kind_sprite, tavrin::basic_string_t<char16_t>(u"p"));
    const std::shared_ptr<implement_t::anime_inf_t> inf = make_anime_inf();
    inf->def.reset();
    inf->length = 1.0;
    anime_part_t part;
    part.flags = 1;
    part.set_a(1.0);
    inf->parts.emplace(0.0, part);
    definition.animations.emplace(upper_string_t("idle"), inf);
    const std::vector<std::string> dump = dump_definitions(store);
    ASSERT_EQ(dump.size(), 6u);
    EXPECT_EQ(dump[4], "  anime \"IDLE\" prepared length=1 lead=0 hold=0 end=0 window=0 pull=nan");
    EXPECT_EQ(dump[5], "    at 0 part flags=0x1 a=1");
}

}  // namespace puppet_defs_dump_test
