#pragma once

// The consumption suborder of an act: the party's new MP, fullness and DP
// and their maxima, for the unit that paid. A value the act did not change
// stays unset (NaN for the reals, 0x80000000 for the integers).

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "battle/presentation/act/suborder.h"
#include "battle/presentation/interface/values.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

class show_consumed_t : public suborder_t {
public:
    static constexpr std::int32_t unset_int = static_cast<std::int32_t>(0x80000000u);

    // One snapshot of the party's gauges.
    struct status_t {
        double hp = std::numeric_limits<double>::quiet_NaN();
        std::int32_t mp = unset_int;
        std::int32_t fullness = unset_int;
        float dp = std::numeric_limits<float>::quiet_NaN();
    };

    explicit show_consumed_t(gameid::UNIT_ID unit) : unit(unit) {}
    ~show_consumed_t() override;

    // At the act's start, each set value in turn: the player's HP gauge,
    // the MP gauge, the fullness drawer, the DP drawer (as an integer);
    // then, a quarter of a second later, the voices when there are any.
    // Unset values are skipped.
    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit;
    status_t current;
    status_t maximum;
    std::shared_ptr<void> handle;
    // The voice lines spoken for `unit`; null or empty for none.
    std::shared_ptr<const std::vector<tavrin::Interface::result_entry_t>> voices;
};

// A consumption suborder for `unit` with every value unset.
std::unique_ptr<show_consumed_t> make_show_consumed(gameid::UNIT_ID unit);

}  // namespace tavrin::battle::act
