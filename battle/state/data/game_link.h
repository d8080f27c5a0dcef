#pragma once

// What a battle system asks of the saved game data while it is made and
// destroyed. The battle's installation implements it on the program's game
// data; the battle kit implements it in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/math/random.h"
#include "gamedata/unit_tables/passive_table.h"

namespace tavrin::info {
struct difficultyinf_t;
}

namespace tavrin::data {
struct status_state_t;
struct level_exp_t;
struct dungeon_state_t;
struct dungeon2_state_t;
struct random_stream_t;
class item_list_t;
struct valet_record_t;
struct latest_result_t;
struct mode_values_t;
struct drop_random_state_t;
}  // namespace tavrin::data

namespace tavrin::battle {

class game_link_t {
public:
    virtual ~game_link_t() = default;

    // The integer variables; one beyond the end reads 0.
    virtual std::size_t int_value_count() const = 0;
    virtual std::int32_t int_value(std::size_t n) const = 0;
    // Grows the array as needed; the variables' saved form is dropped.
    virtual void set_int_value(std::size_t n, std::int32_t value) = 0;
    // The difficulty record of the script variable "Difficulty" (0 when the
    // variable does not exist); never null.
    virtual const info::difficultyinf_t* difficulty() = 0;
    // The player record's best level.
    virtual std::int32_t player_best_level() const = 0;
    // How many players have entered the party.
    virtual std::size_t entered_player_count() const = 0;
    // Empties the saved battle document that a load kept.
    virtual void clear_battle_document() = 0;
    // Whether a load kept a saved battle document (not empty).
    virtual bool has_battle_document() = 0;
    // The saved battle document that a load kept, taken out (the kept copy
    // is empty afterwards); empty when there is none.
    virtual std::vector<std::uint8_t> take_battle_document() = 0;
    // The latest result becomes "no result"; equipment-derived data is
    // dropped.
    virtual void reset_latest_result() = 0;
    // The count of resets of all game data (a new game, a load): it moves
    // with each, and the table rows read before it are gone.
    virtual std::uint32_t reset_generation() const = 0;
    // The scenario label of the last save (UTF-8; empty without one).
    virtual std::string saved_label() = 0;
    // Loads the dungeon record and drops its saved form.
    virtual void touch_dungeon_record() = 0;
    // Loads the set of active companions ("avalet") and drops its saved form.
    virtual void touch_active_valets() = 0;
    // Adds a companion id to that set.
    virtual void add_active_valet(std::int32_t id) = 0;
    // Removes a companion id from that set and drops the set's saved form.
    virtual void remove_active_valet(std::int32_t id) = 0;

    // ---- The companions' records, keyed by valet id (the id of a
    // companion's unit record). Their battle states are in the status
    // record (status().valets).

    // The valet record for reading; null when the id is no companion's.
    virtual const data::valet_record_t* valet_record(std::int32_t id) = 0;
    // The valet record for a change: the valet map's saved form is dropped
    // (for any id but 0, a companion's or not); null when the id is no
    // companion's.
    virtual data::valet_record_t* valet_record_for_change(std::int32_t id) = 0;
    // The companions' level cap.
    virtual std::int32_t valet_max_level() = 0;
    // Raises the best experience kept for the companion ("bexp") to the
    // record's experience (nothing when that is 0).
    virtual void record_best_exp(const data::valet_record_t& valet) = 0;
    // The youriki rank of a unit id ("ryriki"); 0 when it has none.
    virtual std::int32_t youriki_rank(std::int32_t id) = 0;

    // ---- The player's records, which the player unit is a view of. Each
    // getter loads its record first; a writer calls the matching *_changed
    // so that the record's saved form is written again.

    // The status record: HP, MP, fullness, DP, the granted passives and the
    // player unit's cache words.
    virtual data::status_state_t& status() = 0;
    virtual void status_changed() = 0;
    // The player record (save key "pc"): level, best level, experience.
    virtual data::level_exp_t& player_level() = 0;
    virtual void player_level_changed() = 0;
    // The dungeon record (its HP and fullness bonuses) and the second
    // dungeon record (its step counters).
    virtual const data::dungeon_state_t& dungeon() = 0;
    virtual const data::dungeon2_state_t& dungeon2() = 0;
    // The bag.
    virtual const data::item_list_t& bag() = 0;
    // The bag for a change: its saved blob is dropped, so that it is saved
    // again as changed.
    virtual data::item_list_t& bag_for_change() = 0;
    // The shared passive table of the current player.
    virtual data::passive_table_ptr player_passives() = 0;
    // The game data's equipment revision: moves (never to 0) with every
    // equipment change.
    virtual std::int32_t equipment_revision() = 0;
    // The equipment-change notification: the revision moves, derived data is
    // dropped and the status record's cache words and standard skill reset.
    virtual void equipment_changed() = 0;

    // ---- Floors, saves and the script (floor loading, the battle's life
    // cycle and its saves).

    // The mode values (gamedata/tables/drops.h): set_dungeon_mode and its reset.
    virtual void set_mode_globals(std::int32_t mode, std::int32_t difficulty,
                                  std::int32_t parameter, bool flag) = 0;
    virtual void reset_mode_globals() = 0;
    // The maze-like level: the mode values' maze rank.
    virtual std::int32_t maze_level() const = 0;
    // The mode values as they stand (gamedata/tables/drops.h mode_values).
    virtual data::mode_values_t mode_state() = 0;
    // The dungeon record, loaded, its saved form dropped: every caller
    // changes it or draws from its generators.
    virtual data::dungeon_state_t& dungeon_for_change() = 0;
    // Captures the state for the next save (none: no title, no label) into
    // the snapshot of slot kind `kind` (0 automatic, 1 interruption); with
    // `write_now` the snapshot is written to that kind's slot at once.
    virtual void take_snapshot(const std::optional<std::u16string>& title,
                               const std::optional<std::string>& label, bool write_now,
                               bool overwrite, std::int32_t kind) = 0;
    // System flag `n` of the scenario engine.
    virtual bool system_flag(std::int32_t n) = 0;

    // ---- The party and the floor's population (battle/rules/party_service).

    // The entered players (player ids that joined the party), ascending.
    virtual std::vector<std::int32_t> entered_player_ids() = 0;
    // The valet map's ids, ascending.
    virtual std::vector<std::int32_t> valet_ids() = 0;
    // The active companions ("avalet"), ascending.
    virtual std::vector<std::int32_t> active_valet_ids() = 0;
    // Whether unit id `id` is in the "kill" set.
    virtual bool killed(std::int32_t id) = 0;
    // The floor's drop rank: the mode values' parameter when their
    // difficulty is above 0, else 0.
    virtual std::int32_t drop_rank() = 0;

    // ---- The battle rules' random sources and use marks.

    // The per-key random stream of `key` (gamedata/state/variables.h
    // random_stream_for with the key as its value) and whether it was made
    // by this call.
    virtual std::pair<data::random_stream_t*, bool> random_stream_for(std::int32_t key) = 0;
    // The shared 64-bit generator (gamedata/state/variables.h shared_xorshift).
    virtual Xorshift::xorshift_t<64>& shared_xorshift() = 0;
    // The luck testers of the initial bonus items for a change
    // (gamedata/tables/drops.h drop_random_state_for_change).
    virtual data::drop_random_state_t& drop_random_state_for_change() = 0;
    // The second dungeon record for a change (its use marks); made when
    // missing.
    virtual data::dungeon2_state_t& dungeon2_for_change() = 0;

    // ---- Defeats (battle/rules/logic/action/defeat/defeat_resolution.cpp).

    // Adds unit id `id` to the "kill" set; the set's saved form is dropped.
    virtual void record_kill(std::int32_t id) = 0;
    // The latest-result record ("result") for a change; its saved form is
    // dropped.
    virtual data::latest_result_t& latest_result_for_change() = 0;
    // The latest-result record for reading (the battle's save writes it).
    virtual const data::latest_result_t& latest_result_view() = 0;
    // The best experience kept for companion `id` ("bexp"); 0 without one.
    virtual std::int32_t best_exp(std::int32_t id) = 0;
    // Companion `id`'s youriki ("vyriki") plus `delta`, clamped by the game
    // data; answers the stored value.
    virtual std::int32_t add_valet_youriki(std::int32_t id, std::int32_t delta) = 0;

    // ---- Captures (battle/rules/logic/action/warp_capture/capture.h).

    // The companion made of unit id `id` at `level` when it is none yet
    // (gamedata/party/valets.h capture_valet): its record and whether it was made
    // now; {null, false} without a unit record. A record drops the id's
    // capture attempts.
    virtual std::pair<data::valet_record_t*, bool> capture_valet(std::int32_t id,
                                                                 std::int32_t level) = 0;
    // Counts one more capture attempt on unit id `id` ("cvalet"; its saved
    // form is dropped) and answers the new count.
    virtual std::int32_t count_capture_attempt(std::int32_t id) = 0;
    // Whether the mode values were set since the program started
    // (gamedata/tables/drops.h mode_values().mode_set).
    virtual bool mode_values_set() = 0;
};

}  // namespace tavrin::battle
