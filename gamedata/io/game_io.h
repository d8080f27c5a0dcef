#pragma once

// An open menu's implementation of the game-data ports
// (gamedata/io/menu_ports.h): camp::io_t fills every one of them, and an
// installation puts it on the registry for as long as the menu is open. The
// camp answers from the saved game data alone (camp::camp_io_t,
// gamedata/io/camp_io.h); the battle answers from the saved data plus the live
// battle and hands acts to its screen. data::io_t holds the bodies both
// share. User-interface thread only.

#include <cstdint>
#include <memory>
#include <utility>

#include "gamedata/io/menu_ports.h"

namespace tavrin::camp {

// Every service of the menus, as one implementation fills them.
class io_t : public place_port_t,
             public gauges_port_t,
             public valets_port_t,
             public skills_port_t,
             public item_lists_port_t,
             public bag_port_t,
             public equipment_port_t,
             public floor_items_port_t,
             public messages_port_t {
public:
    io_t() = default;
    ~io_t() override = default;
    io_t(const io_t&) = delete;
    io_t& operator=(const io_t&) = delete;
};

// Installs `io` as every menu port while this object lives, then takes the
// ports out again (those another installation has not replaced). One open
// menu at a time: installing over another installation is a wiring fault
// (base/ports.h). A null `io` installs nothing.
class menu_io_installation_t {
public:
    explicit menu_io_installation_t(std::shared_ptr<io_t> io);
    ~menu_io_installation_t();
    menu_io_installation_t(const menu_io_installation_t&) = delete;
    menu_io_installation_t& operator=(const menu_io_installation_t&) = delete;

    io_t* io() const { return io_.get(); }

private:
    std::shared_ptr<io_t> io_;
};

// The menus' implementation source in a running battle: the battle's
// implementation while a dungeon battle with a screen runs, else null.
class battle_io_source_i {
public:
    virtual ~battle_io_source_i() = default;
    virtual std::shared_ptr<io_t> battle_io() = 0;
};

}  // namespace tavrin::camp

namespace tavrin::data {

// The bodies both implementations share; the unit stats and passive
// queries (slots 86 to 90) are each implementation's.
class io_t : public camp::io_t {
public:
    // {0, 0}.
    camp::value_pair_t<std::int32_t> empty_pair() override { return {0, 0}; }
    // 1.0.
    double scale_one() override { return 1.0; }
    camp::level_info_t player_level_info() override;
    camp::params_t unit_params(std::int32_t unit, const item_t* candidate, bool equip,
                               std::int32_t colour) override;
    camp::params_t player_params(const item_t* candidate, bool equip, std::int32_t colour) override;
    // Both ask player_params, as overridden.
    camp::params_t player_params4(const item_t* candidate, bool equip,
                                  std::int32_t colour) override {
        return player_params(candidate, equip, colour);
    }
    camp::params_t player_params_default() override { return player_params(nullptr, true, 0); }
    bool can_add_item(const item_t& entry) override;
    std::int32_t add_item(const item_t& entry) override;
    bool is_free_entry(item_list_section_t* list, std::int32_t index) override;
    camp::result_pair_t take_from_stack(item_list_section_t* list, std::int32_t index,
                                        std::int32_t count) override;
    bool can_change_level(item_list_section_t* list, std::int32_t index,
                          std::int32_t delta) override;
    camp::result_pair_t change_level(item_list_section_t* list, std::int32_t index,
                                     std::int32_t delta) override;
    bool can_transfer(item_list_section_t* destination, item_list_section_t* source,
                      std::int32_t index) override;
    std::int32_t transfer(item_list_section_t* destination, item_list_section_t* source,
                          std::int32_t index, bool whole_stack) override;
    std::pair<bool, bool> can_players_equip(std::int32_t index, bool cursed) override;
    bool can_equip(const camp::equip_request_t* request, bool cursed) override;
    bool can_unequip(const camp::equip_request_t* request, bool cursed) override;
};

// The entry at `index` of `list`, or null for a negative index or one past
// the end.
item_t* entry_at(item_list_t& list, std::int32_t index);
const item_t* entry_at(const item_list_t& list, std::int32_t index);

}  // namespace tavrin::data
