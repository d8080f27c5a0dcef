// The scatter placement and its two kinds of pieces: bombs (kind 45) and
// floor objects (kind 93).

#include "battle/rules/logic/action/calls/scatter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/math/math_helpers.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/motion/sequences.h"
#include "battle/rules/logic/action/calls/call_shared.h"
#include "battle/rules/logic/action/make_action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/grid.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/skill_record.h"
#include "tlib/tdl_numeric.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t bomb_text_key = 162;
constexpr std::int32_t foot_text_key = 297;
constexpr std::int32_t scatter_south = 4;
constexpr std::int32_t scatter_default_level = static_cast<std::int32_t>(0x80000000u);
// Limits the draws made for one candidate while looking for a cell outside the avoided list.
constexpr int scatter_draws = 8;
constexpr std::int32_t scatter_effect_moment = 2;

// Row order, y before x. Sorting and binary search share it, and they must agree for the lookups
// to work.
bool scatter_less(const scatter_cell_t& a, const scatter_cell_t& b) {
    return std::tie(a.y, a.x) < std::tie(b.y, b.x);
}

void scatter_sort_unique(std::vector<scatter_cell_t>& cells) {
    std::sort(cells.begin(), cells.end(), scatter_less);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// Valid only on a list ordered by scatter_less, which is why each list searched here goes through
// scatter_sort_unique after it grows.
bool scatter_has(const std::vector<scatter_cell_t>& sorted, const scatter_cell_t& cell) {
    return std::binary_search(sorted.begin(), sorted.end(), cell, scatter_less);
}

bool scatter_inside(const h_rect_t<std::int32_t>& r, const scatter_cell_t& c) {
    return c.x >= r.x0 && c.x < r.x1 && c.y >= r.y0 && c.y < r.y1;
}

void scatter_append_rect(const h_rect_t<std::int32_t>& r, std::vector<scatter_cell_t>& out) {
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        for (std::int32_t x = r.x0; x < r.x1; ++x) {
            out.push_back({x, y});
        }
    }
}

// The upper edges are excluded, so {3, 3, 4, 4} grown by 1 becomes {2, 2, 5, 5}: one cell turns
// into three by three.
h_rect_t<std::int32_t> scatter_grown(const h_rect_t<std::int32_t>& r, std::int32_t m) {
    return {r.x0 - m, r.y0 - m, r.x1 + m, r.y1 + m};
}

// The Chebyshev distance from a cell to the nearest cell of a rectangle
// (0 inside it).
std::int32_t scatter_distance(const scatter_cell_t& c, const h_rect_t<std::int32_t>& r) {
    // The last cell inside is x1 - 1. With x0 = 3, x1 = 5 and a cell at x = 7, the terms are -4, 0
    // and 3, so dx is 3. The 64-bit arithmetic avoids overflow at extreme coordinates.
    const std::int64_t dx = std::max<std::int64_t>(
        {std::int64_t{r.x0} - c.x, 0, std::int64_t{c.x} - (std::int64_t{r.x1} - 1)});
    const std::int64_t dy = std::max<std::int64_t>(
        {std::int64_t{r.y0} - c.y, 0, std::int64_t{c.y} - (std::int64_t{r.y1} - 1)});
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::max(dx, dy), 0x7FFFFFFF));
}

// The act's placement list, made on first use with its anchor on the centre
// of the user's footprint.
act::scatter_record_t& scatter_list(act::action_t& act, const h_rect_t<std::int32_t>& user) {
    // Only the first call uses the rectangle; later entries join the same list and keep its first
    // anchor.
    if (act.scatter == nullptr) {
        auto made = std::make_unique<act::scatter_record_t>();
        const stratum::point_t centre = stratum::rect_center(user);
        made->source_x = centre.x;
        made->source_y = centre.y;
        made->source_rect = user;
        act.scatter = std::move(made);
    }
    // The cast is unchecked, so act.scatter may hold nothing but a scatter_record_t.
    return static_cast<act::scatter_record_t&>(*act.scatter);
}

std::u16string scatter_text(std::int32_t key, const unit::unit_t* user, std::int32_t named) {
    bttext::message_t message(bttext::plain_text(key, 0));
    if (user != nullptr) {
        replace_unit_tag(message, *user);
    }
    message.set_str(bttext::wide_text(bttext::find(1, named)));
    return message.str();
}

}  // namespace

// ---- scatter_any_t

scatter_any_t::scatter_any_t(act::action_t& act, target_t& user, identified_set_t& identified,
                             use_context_t& use, const info::skillinf_t& row,
                             const info::skillinf_t* base_row)
    : base_call_t(act, user, identified, use, row, base_row), params(row.bytes + 32) {}

scatter_any_t::~scatter_any_t() = default;

// The default search for a free cell; the floor objects override it to accept cells where they can
// merge.
free_cell_t scatter_any_t::find_cell(const info::unitinf_t& record, scatter_cell_t cell,
                                     std::int32_t direction) {
    return call_free_cell(*system, record, cell, direction);
}

// Leaves the buckets as they are and draws nothing from the generator.
void scatter_any_t::adjust(scatter_buckets_t&, Xorshift::xorshift_t<32>&) {}

// Sorts the floor's cells into buckets by distance from the user, then places pieces from the
// nearest bucket outward. The derived kinds plug in through adjust, avoid, prepare, find_cell,
// place and finish, called in that order of stages; prepare may rely on what avoid gathered. Each
// way out returns true, including the early one that places nothing.
bool scatter_any_t::global_before_compute(target_list_t&) {
    // 1.
    const info::unitinf_t* record = info::find_unitinf(row->i32_at(32));
    // The place and finish steps of both kinds use user->unit without testing it again, so this
    // check has to stay ahead of them.
    if (record == nullptr || system == nullptr || system->game() == nullptr || user == nullptr ||
        user->unit == nullptr) {
        return true;
    }
    // 2.
    data::dungeon_stream_t stream = data::placement_stream(system->game()->dungeon_for_change());
    // The copy is taken before the stored stream advances. All draws of this use come from the
    // copy, so the stored stream moves on by one call however many draws are needed.
    Xorshift::xorshift_t<32> generator = stream.copy();
    stream.advance();
    // 3.
    const h_rect_t<std::int32_t> footprint = user->unit->footprint;
    const std::int32_t nearest = row->i32_at(48);
    scatter_buckets_t buckets;
    const stratum::implement_t* grid =
        system->floor != nullptr ? system->floor->implementation() : nullptr;
    const std::int32_t width = grid != nullptr ? grid->width() : 0;
    // Without a floor grid the width is 0; skipping the loop avoids dividing by it and leaves the
    // buckets empty.
    if (width > 0) {
        for (const std::int32_t index :
             system->list_floor_cells(false, false, false, true, false)) {
            const scatter_cell_t cell{index % width, index / width};
            // Distances below the row's minimum share its bucket: with a minimum of 3, cells at
            // distance 0 to 3 all land under key 3 and are equally near.
            buckets[std::max(scatter_distance(cell, footprint), nearest)].push_back(cell);
        }
    }
    // 4.
    adjust(buckets, generator);
    // Cells are later picked by index, so a fixed order is needed for the same draw to give the
    // same cell, whatever order adjust left behind.
    for (auto& [key, cells] : buckets) {
        std::sort(cells.begin(), cells.end(), scatter_less);
    }
    // 5.
    std::vector<scatter_cell_t> avoided = avoid(buckets);
    scatter_sort_unique(avoided);
    // 6.
    std::int32_t lo = row->i32_at(36);
    const std::int32_t hi = row->i32_at(40);
    // Stands when the range is empty or reversed; then no number is drawn for the count.
    std::int32_t count = hi;
    if (lo < hi) {
        // Mended: a span wider than 2^31 would never pass the 31-bit
        // rejection; it is drawn from 0 on.
        if (std::int64_t{hi} - lo + 1 > (std::int64_t{1} << 31)) {
            LogPrintfW(
                u"warning: battle: scatter of skill 0x%08x: piece count range [%d, %d] "
                u"drawn from 0",
                static_cast<unsigned>(row->id()), lo, hi);
            // A span this wide means hi is at least 0, so [0, hi] is a valid range and holds at
            // most 2^31 values.
            lo = 0;
        }
        count = uniform_int(generator, lo, hi);
    }
    // At least one piece is tried, even for a range of 0 to 0 or a negative count.
    count = std::max(count, 1);
    // 7.
    prepare(count);
    // 8. A pass ends at its first found cell; once every bucket is empty
    // the passes left make nothing.
    bool exhausted = false;
    for (std::int32_t pass = 0; pass < count && !exhausted; ++pass) {
        bool ended = false;
        // Starts from the nearest bucket on each pass; a farther one is reached only when those
        // before it have been emptied without a find.
        for (auto& [key, cells] : buckets) {
            while (!cells.empty() && !ended) {
                std::int32_t r = 0;
                // Draws again while the cell is on the avoided list, but the eighth draw is taken
                // as it is. Avoided cells are therefore unlikely, not forbidden, and a crowded
                // floor can still take pieces.
                for (int draw = 0; draw < scatter_draws; ++draw) {
                    r = uniform_int(generator, 0, static_cast<std::int32_t>(cells.size()) - 1);
                    if (!scatter_has(avoided, cells[static_cast<std::size_t>(r)])) {
                        break;
                    }
                }
                const scatter_cell_t wanted = cells[static_cast<std::size_t>(r)];
                const free_cell_t found = find_cell(*record, wanted, scatter_south);
                // The candidate leaves the bucket whether or not a place was found, so each try
                // shrinks the bucket and the loop must end.
                cells.erase(cells.begin() + r);
                if (!found.found) {
                    continue;
                }
                // The cell found may differ from the one drawn; the piece goes to the found one.
                const scatter_placed_t made = place(*record, found.cell);
                if (made.placed) {
                    // Clears the piece's area from the current bucket only. Cells of that area in
                    // other buckets stay and are held off by the avoided list.
                    std::erase_if(cells, [&made](const scatter_cell_t& c) {
                        return scatter_inside(made.rect, c);
                    });
                    scatter_append_rect(made.rect, avoided);
                    // The appended cells break the order that the binary search in scatter_has
                    // needs.
                    scatter_sort_unique(avoided);
                }
                // Reached after a failed placement too: once a cell was found the pass is spent,
                // and the piece is not tried elsewhere.
                ended = true;
            }
            if (ended) {
                break;
            }
        }
        // A pass ends without a find only after it has emptied every bucket, so further passes
        // could do nothing.
        exhausted = !ended;
    }
    // 9.
    finish();
    return true;
}

// ---- take_bomb_t

take_bomb_t::~take_bomb_t() = default;

void take_bomb_t::prepare(std::int32_t count) {
    bombs.reserve(static_cast<std::size_t>(count));
    // Made before the first placement because each bomb's entry copies this pointer, and finish
    // passes the same one on.
    handle = std::make_shared<std::int32_t>(1);
}

// Spawns the bomb on the cell and adds an entry for its flight there. A failed spawn adds no entry
// and reports nothing placed, so neither the buckets nor the avoided list change.
scatter_placed_t take_bomb_t::place(const info::unitinf_t& record, scatter_cell_t cell) {
    auto own = std::make_shared<std::int32_t>(0);
    spawned_unit_t made = system->spawn_unit(&record, cell, scatter_south, 0, scatter_default_level,
                                             false, false, false, own, 0, 0);
    if (made.unit == nullptr) {
        return {cell, {}, false};
    }
    // The flight waits for the use's handle and holds the bomb's own until
    // it starts.
    act::scatter_entry_t entry;
    entry.unit = made.unit->serial;
    entry.kind = 0;
    entry.watched = handle;
    entry.hold = own;
    entry.to_x = cell.x;
    entry.to_y = cell.y;
    scatter_list(*act, user->unit->footprint).entries.push_back(std::move(entry));
    // Copied before the unit is moved into the list, as made.unit is empty afterwards.
    const h_rect_t<std::int32_t> footprint = made.unit->footprint;
    bombs.push_back(std::move(made.unit));
    // Reports the footprint with a margin of one cell, so later bombs tend to leave a gap: a bomb
    // on (5, 5) alone reports {4, 4, 7, 7}, nine cells.
    return {{footprint.x0, footprint.y0}, scatter_grown(footprint, 1), true};
}

void take_bomb_t::finish() {
    std::u16string text = scatter_text(bomb_text_key, user->unit, row->i32_at(32));
    if (introduce_units(bombs, true, 0, false, handle) && !text.empty()) {
        act->add_show_log4_moved(act::log_text_t(text));
    }
}

// Treats living units in two ways: the cells they stand on are removed from the buckets and can't
// be drawn, while the returned cells are only avoided by redrawing.
std::vector<scatter_cell_t> take_bomb_t::avoid(scatter_buckets_t& buckets) {
    std::vector<scatter_cell_t> out;
    for (const auto& entry : system->units) {
        const auto& u = entry.second;
        // Units with less than one hit point don't block their cells.
        if (u == nullptr || u->raw_hp() < 1.0) {
            continue;
        }
        for (auto& [key, cells] : buckets) {
            std::erase_if(
                cells, [&u](const scatter_cell_t& c) { return scatter_inside(u->footprint, c); });
        }
        // Bit 1 of byte 70 in the unit's record widens the avoided area by one cell all round;
        // those extra cells stay in the buckets and can still be chosen.
        const bool object_like = u->record != nullptr && (u->record->u8_at(70) & 0x02) != 0;
        scatter_append_rect(object_like ? scatter_grown(u->footprint, 1) : u->footprint, out);
    }
    return out;
}

// ---- scatter_foot_t

scatter_foot_t::scatter_foot_t(act::action_t& act, target_t& user, identified_set_t& identified,
                               use_context_t& use, const info::skillinf_t& row,
                               const info::skillinf_t* base_row)
    : scatter_any_t(act, user, identified, use, row, base_row), second_params(row.bytes + 32) {
    // Record 1014 is laid on its own layer and merged with those lying.
    const bool own_layer = row.i32_at(32) == scatter_foot_record;
    effect_layer = own_layer ? 3 : 0;
    merge = own_layer ? 1 : 0;
}

scatter_foot_t::~scatter_foot_t() = default;

void scatter_foot_t::prepare(std::int32_t count) {
    placed.reserve(static_cast<std::size_t>(count));
    // Avoid has filled merge_cells by now, in the order of the floor's objects; find_cell and
    // place search it by bisection, so it must be sorted before the first pass.
    scatter_sort_unique(merge_cells);
    handle = std::make_shared<std::int32_t>(0);
    // The queued suborder shares the handle that record_effect later hands to each entry to watch,
    // so both must refer to this one object.
    act->push_suborder(act::make_discard_object2(std::shared_ptr<void>(handle)));
    const auto e = tdl::truncate_to<std::int32_t>(row->f32_at(52));
    // The value is truncated first, so 0.9 counts as 0. Without an effect the pointer stays null
    // and record_effect adds nothing.
    if (e != 0 && user != nullptr && user->unit != nullptr) {
        effect = std::make_shared<std::tuple<std::int32_t, gameid::UNIT_ID, std::uint32_t>>(
            e, static_cast<gameid::UNIT_ID>(user->unit->record_id()), user->unit->side.word());
    }
}

free_cell_t scatter_foot_t::find_cell(const info::unitinf_t& record, scatter_cell_t cell,
                                      std::int32_t direction) {
    // A cell with a matching object is accepted as it is, since nothing new will be laid there;
    // the usual search could turn it down or move it.
    if (merge != 0 && scatter_has(merge_cells, cell)) {
        return {cell, true};
    }
    return scatter_any_t::find_cell(record, cell, direction);
}

// Either merges with a matching object already on the cell, adding only an effect entry, or lays a
// new object. Both report three by three cells around the spot, so later pieces tend to keep a
// distance.
scatter_placed_t scatter_foot_t::place(const info::unitinf_t& record, scatter_cell_t cell) {
    if (merge != 0 && scatter_has(merge_cells, cell)) {
        // The upper edges are excluded: the cell (5, 5) gives {4, 4, 7, 7}.
        const h_rect_t<std::int32_t> rect{cell.x - 1, cell.y - 1, cell.x + 2, cell.y + 2};
        // No new object exists to be kept hidden, so the entry gets no handle to hold.
        record_effect(cell, rect, nullptr);
        return {cell, rect, true};
    }
    auto object_handle = std::make_shared<std::int32_t>(0);
    const placed_lower_t made = system->add_floor_object(&record, cell, 0, 0, object_handle, true);
    if (made.object == nullptr) {
        return {cell, {}, false};
    }
    // Read back from the object, so the area and the effect follow where it really lies.
    const scatter_cell_t at{made.object->x, made.object->y};
    const h_rect_t<std::int32_t> rect{at.x - 1, at.y - 1, at.x + 2, at.y + 2};
    // Keeps the object together with its handle for finish; merged cells add nothing here and so
    // are not introduced as new.
    placed.emplace_back(made.object, object_handle);
    record_effect(at, rect, object_handle);
    return {at, rect, true};
}

void scatter_foot_t::record_effect(scatter_cell_t cell, const h_rect_t<std::int32_t>&,
                                   const std::shared_ptr<std::int32_t>& object_handle) {
    // Reached for each placement, with or without an effect, so the test is made here once for
    // both callers.
    if (effect == nullptr) {
        return;
    }
    // The presentation's entry has no slot for the area or the layer: the
    // effect flies to the cell once the use's handle is let go at moment 2,
    // keeping the object hidden until it lands.
    auto descriptor = std::make_shared<act::scatter_effect_t>();
    descriptor->state = std::get<2>(*effect);
    descriptor->kind_id = static_cast<std::int32_t>(std::get<1>(*effect));
    descriptor->effect_id = std::get<0>(*effect);
    act::scatter_entry_t entry;
    entry.effect = std::move(descriptor);
    entry.kind = 1;
    entry.moment = scatter_effect_moment;
    entry.watched = handle;
    entry.hold = object_handle;
    entry.to_x = cell.x;
    entry.to_y = cell.y;
    scatter_list(*act, user->unit->footprint).entries.push_back(std::move(entry));
}

void scatter_foot_t::finish() {
    std::u16string text = scatter_text(foot_text_key, user->unit, row->i32_at(32));
    // The list holds only newly laid objects. The text is added only if introducing them succeeds.
    if (introduce_objects(placed) && !text.empty()) {
        act->add_show_log4_moved(act::log_text_t(text));
    }
}

// Pulls a random quarter of each bucket into the next nearer one, so some farther cells compete
// early. It works from the far end inward, and cells just moved count for the next step. Three
// buckets of 8 cells become 8 + 2 = 10 in the nearest, 8 in the middle and 6 in the farthest: 2 of
// 8 move first, then 2 of 10, since 2.5 rounds to the even 2.
void scatter_foot_t::adjust(scatter_buckets_t& buckets, Xorshift::xorshift_t<32>& generator) {
    if (buckets.empty()) {
        return;
    }
    // The nearest bucket only receives cells; the loop stops before it, so no key below it is
    // created.
    const std::int32_t lowest = buckets.begin()->first;
    for (std::int32_t k = buckets.rbegin()->first; k > lowest; --k) {
        // Indexing creates an empty bucket for a distance that has none; its count of 0 then skips
        // the step unless cells were moved in.
        std::vector<scatter_cell_t>& cells = buckets[k];
        const auto m =
            static_cast<std::size_t>(round_half_even(static_cast<double>(cells.size()) * 0.25));
        // Buckets of 0, 1 or 2 cells give nothing away, as 2 x 0.25 = 0.5 rounds to 0, and they
        // make no draws.
        if (m == 0) {
            continue;
        }
        // After the shuffle the last m cells are a random choice, so they can be cut off the end.
        shuffle_with_stream(generator, cells);
        // This may insert a missing key while cells is still in use, so the container must keep
        // references valid on insertion.
        std::vector<scatter_cell_t>& inner = buckets[k - 1];
        inner.insert(inner.end(), cells.end() - static_cast<std::ptrdiff_t>(m), cells.end());
        cells.erase(cells.end() - static_cast<std::ptrdiff_t>(m), cells.end());
    }
}

// Divides the objects on the floor into those a new piece can merge with and those that block.
// Blocking cells leave every bucket, while merge cells stay in them and can be drawn like free
// ones.
std::vector<scatter_cell_t> scatter_foot_t::avoid(scatter_buckets_t& buckets) {
    std::vector<scatter_cell_t> out;
    if (system->lowers == nullptr) {
        return out;
    }
    for (const lower_list_t::entry_t& entry : system->lowers->entries()) {
        if (entry.object == nullptr) {
            continue;
        }
        const scatter_cell_t cell{entry.object->x, entry.object->y};
        // Only objects with the same record as the one being laid qualify, and only while merging
        // is on; otherwise they block like the rest.
        if (merge != 0 && entry.object->record != nullptr &&
            entry.object->record->id() == row->i32_at(32)) {
            merge_cells.push_back(cell);
            continue;
        }
        for (auto& [key, cells] : buckets) {
            std::erase(cells, cell);
        }
        out.push_back(cell);
    }
    return out;
}

}  // namespace tavrin::battle::logic
