// The menus' ports: an open menu's implementation installed as every one of
// them, and the logged refusals while none is.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ports.h"
#include "game_io_test_util.h"
#include "gamedata/io/menu_ports.h"
#include "support/log_capture.h"

namespace menu_ports_test {

using namespace game_io_test;
using tavrin::camp::io_t;
using tavrin::camp::menu_io_installation_t;
namespace camp = tavrin::camp;

// Each menu port as the registry holds it, and as the implementation is
// cast to it.
struct port_case_t {
    // The same name is looked up in the absent list and in the logged refusal, so it must match
    // the port's registered name exactly.
    const char* name;
    // Gives null while no implementation is installed for the port.
    const void* (*installed)();
    const void* (*as_port)(io_t&);
};

template <class Port>
port_case_t port_case(const char* name) {
    // The cast to Port has to come before the one to void: the base parts of one object can lie at
    // different addresses, so a void pointer made straight from io_t could differ from the
    // installed one. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    return {name, [] { return static_cast<const void*>(FindPort<Port>()); },
            [](io_t& io) { return static_cast<const void*>(static_cast<Port*>(&io)); }};
}

// The tests loop over this table, so a port without a row here is not checked by those loops.
const port_case_t port_cases[] = {
    port_case<camp::place_port_t>("menu_place"),
    port_case<camp::gauges_port_t>("menu_gauges"),
    port_case<camp::valets_port_t>("menu_valets"),
    port_case<camp::skills_port_t>("menu_skills"),
    port_case<camp::item_lists_port_t>("item_lists"),
    port_case<camp::bag_port_t>("menu_bag"),
    port_case<camp::equipment_port_t>("menu_equipment"),
    port_case<camp::floor_items_port_t>("menu_floor"),
    port_case<camp::messages_port_t>("menu_messages"),
};

class MenuPortsTest : public GameIoTest {
protected:
    // Ports are registered globally, so they are cleared before and after each test to keep an
    // installation or a logged absence from carrying over into the next.
    MenuPortsTest() { ResetPortsForTesting(); }
    ~MenuPortsTest() override { ResetPortsForTesting(); }
};

TEST_F(MenuPortsTest, AnOpenMenusImplementationFillsEveryPortUntilItCloses) {
    const auto io = std::make_shared<camp_io_t>();
    {
        // The installation lasts as long as this object. It needs a name, since an unnamed
        // temporary would be gone before the checks run.
        const menu_io_installation_t open(io);
        for (const port_case_t& c : port_cases) {
            EXPECT_EQ(c.installed(), c.as_port(*io)) << c.name;
        }
        const std::vector<std::string> absent = AbsentPorts();
        for (const port_case_t& c : port_cases) {
            EXPECT_EQ(std::count(absent.begin(), absent.end(), c.name), 0) << c.name;
        }
    }
    // The installation ended with the block while io is still alive, so the empty ports come from
    // closing the menu and not from the implementation's destruction.
    for (const port_case_t& c : port_cases) {
        EXPECT_EQ(c.installed(), nullptr) << c.name;
    }
}

TEST_F(MenuPortsTest, ANullImplementationInstallsNothing) {
    const menu_io_installation_t open(nullptr);
    EXPECT_EQ(open.io(), nullptr);
    for (const port_case_t& c : port_cases) {
        EXPECT_EQ(c.installed(), nullptr) << c.name;
    }
}

TEST_F(MenuPortsTest, WithoutAnOpenMenuEveryPortRefusesAndLogsItsAbsenceOnce) {
    data::set_int_value(data::active_player_var, hero);
    // Gives a call that wrongly got through something to change, which the bag checks at the end
    // would show.
    set_bag({entry(salve, 3)});
    // The capture has to start before the first GetPort call, or the absence lines would be
    // missed.
    const testing_support::log_capture log;

    EXPECT_FALSE(GetPort<camp::place_port_t>().menu_available());
    // A second call on the same port, here and on item_lists below, puts the once-only logging to
    // the test.
    EXPECT_FALSE(GetPort<camp::place_port_t>().menus_unlocked());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(GetPort<camp::gauges_port_t>().player_hp(), (camp::value_pair_t<double>{0.0, 0.0}));
    EXPECT_EQ(GetPort<camp::valets_port_t>().floor_valet_count(), 0);
    EXPECT_TRUE(GetPort<camp::skills_port_t>().skill_list().empty());
    EXPECT_FALSE(GetPort<camp::item_lists_port_t>().can_add_item(entry(salve)));
    EXPECT_EQ(GetPort<camp::item_lists_port_t>().add_item(entry(salve)), camp::result::refused);
    EXPECT_EQ(GetPort<camp::bag_port_t>().use_item(0, nullptr, nullptr, nullptr),
              camp::result::refused);
    const camp::equip_request_t request{hero, 0};
    EXPECT_EQ(GetPort<camp::equipment_port_t>().unequip_item(&request), camp::result::refused);
    EXPECT_EQ(GetPort<camp::floor_items_port_t>().support_effect(nullptr), camp::result::refused);
    EXPECT_FALSE(GetPort<camp::messages_port_t>().push_caption({}, {}, true));

    // Nothing was changed: the bag still holds its three pieces alone.
    ASSERT_EQ(bag().entries.size(), 1u);
    EXPECT_EQ(bag().entries[0].stack, 3);
    const std::string text = log.text();
    for (const port_case_t& c : port_cases) {
        const std::string line = std::string("the \"") + c.name + "\" port is not installed";
        const std::size_t first = text.find(line);
        EXPECT_NE(first, std::string::npos) << c.name;
        // Searches again from just past the first match. If there was none, first + 1 wraps to 0
        // and this check passes, leaving the one above to report the failure.
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << c.name;
    }
}

// A battle's implementation stand-in: in the dungeon.
class dungeon_io_t : public camp_io_t {
public:
    // Differs from the answer given when no battle is running, so a true result shows that the
    // battle's implementation replied.
    bool in_dungeon() override { return true; }
};

class battle_source_t : public camp::battle_io_source_i {
public:
    // Set by the test; null stands for no battle in progress.
    std::shared_ptr<io_t> io;
    std::shared_ptr<io_t> battle_io() override { return io; }
};

TEST_F(MenuPortsTest, AMenuOpenedOverABattleAnswersFromTheBattle) {
    battle_source_t battle;
    battle.io = std::make_shared<dungeon_io_t>();
    {
        const menu_io_installation_t open(camp::make_io(&battle));
        EXPECT_TRUE(GetPort<camp::place_port_t>().in_dungeon());
    }
    // Changed only after the first installation has closed, so the next make_io call finds no
    // battle and supplies an implementation of its own.
    battle.io = nullptr;
    const menu_io_installation_t open(camp::make_io(&battle));
    EXPECT_FALSE(GetPort<camp::place_port_t>().in_dungeon());
    // Rules out a missing port as the reason for the false above, because menu_available() is also
    // false when nothing is installed.
    EXPECT_TRUE(GetPort<camp::place_port_t>().menu_available());
}

}  // namespace menu_ports_test
