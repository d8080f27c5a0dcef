// The party services in the program: the game data's battle port is the
// party's, on the program's battle.

#include <gtest/gtest.h>

#include "base/ports.h"
#include "battle/mode/life/battle_mode_life_install.h"
#include "gamedata/common/battle_port.h"
#include "gamedata/saved_state_reset.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/battle_link.h"
#include "support/port_swap.h"

namespace party_service_install_test {

namespace {

namespace data = tavrin::data;

class PartyServiceInstall : public testing::Test {
protected:
    PartyServiceInstall() { gamedata_test::ResetSavedState(); }
    ~PartyServiceInstall() override { gamedata_test::ResetSavedState(); }

    port_testing::KeptPort<data::battle_port_t> kept_;
};

TEST_F(PartyServiceInstall, TheProgramsPortSwitchesThePlayerWithoutABattle) {
    port_testing::ReplacePort<data::battle_port_t>(nullptr);
    // Not installed: the plain answer runs no battle and refuses.
    EXPECT_FALSE(data::battle_port_t::Plain().battle_running());
    EXPECT_FALSE(data::battle_port_t::Plain().set_active_player(30));
    tavrin::battle::install_party_service();
    data::battle_port_t* port = FindPort<data::battle_port_t>();
    ASSERT_NE(port, nullptr);
    // Installing again keeps the one port.
    tavrin::battle::install_party_service();
    EXPECT_EQ(FindPort<data::battle_port_t>(), port);
    // The program has no battle body: only integer variable 0 changes.
    ASSERT_EQ(tavrin::battle::current_system(), nullptr);
    EXPECT_FALSE(port->battle_running());
    EXPECT_FALSE(port->set_active_player(0));
    EXPECT_EQ(data::get_int_value(0), 0);
    EXPECT_TRUE(port->set_active_player(30));
    EXPECT_EQ(data::get_int_value(0), 30);
}

TEST_F(PartyServiceInstall, ItemGenerationReachesTheProgramsBattleThroughThePort) {
    port_testing::ReplacePort<data::battle_port_t>(nullptr);
    tavrin::battle::install_party_service();
    data::battle_port_t* port = FindPort<data::battle_port_t>();
    ASSERT_NE(port, nullptr);
    // Not the plain answer's link outside every battle: the program's one.
    EXPECT_EQ(&port->link(), &tavrin::battle::program_battle_link());
    EXPECT_NE(&port->link(), &data::battle_port_t::Plain().link());
    EXPECT_FALSE(port->link().battle_running());
}

}  // namespace

}  // namespace party_service_install_test
