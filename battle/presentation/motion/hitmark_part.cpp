// The hit-mark part: the single effect of every struck target, with the
// result-dependent rows 50 (a hard hit) and 51 (a flagged hit) in place of
// the normal marks 52 and 53.

#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/interface/effect_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/motion/parts.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::grid_rect_t;

grid_rect_t mark_rect(const cell_rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// Parallel arrays: rects[i] belongs to units[i], and the count passed on is that of units, so both
// must be filled together.
struct mark_batch_t {
    std::vector<tavrin::Interface::unit_t> units;
    std::vector<grid_rect_t> rects;
};

void push_batch(const push_ptr& after, tavrin::Interface::interface_t& facade, std::int32_t row,
                const grid_rect_t& source, const mark_batch_t& batch) {
    // The volume query keeps a plain pointer to the facade, which it does not own.
    tavrin::Interface::interface_t* owner = &facade;
    after->push(tavrin::Interface::play_singly(
        facade.state(), row, source, batch.units.size(), batch.units.data(),
        sizeof(tavrin::Interface::unit_t), batch.rects.data(), sizeof(grid_rect_t),
        [owner](tavrin::Interface::rs_volume_t& volume, tavrin::Interface::unit_t unit) {
            return owner->query_unit_volume(volume, unit);
        }));
}

}  // namespace

void hitmark_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                        const motion_t&, bool) const {
    // A singly of 0 means the part has no mark to show.
    if (singly == 0 || nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    const bool whole = at_user || act.mark_at_user != 0;
    const bool normal_row = singly == 52 || singly == 53;
    const grid_rect_t source = mark_rect(act.user.cell);
    // A lone target is marked on its cell, while the batches below use to_cell.
    if (act.struck.size() == 1 && !whole) {
        const subject_t& subject = *act.struck.front();
        std::int32_t row = singly;
        // first_result is tested first, so a flagged hit shows row 51 even with a grade above 2.
        // Rows other than 52 and 53 are left as they are.
        if (normal_row) {
            if (subject.first_result)
                row = 51;
            else if (subject.result_grade > 2)
                row = 50;
        }
        const grid_rect_t at = mark_rect(subject.cell);
        nodes.second->push(facade.singly(row, source, subject.id, at));
        return;
    }
    mark_batch_t normal;
    mark_batch_t hard;
    for (const subject_t* subject : act.struck) {
        // Row 51 has no place here: only the grade splits the batch. With singly 52 and grades 1,
        // 3 and 4, one unit gets row 52 and two get row 50.
        mark_batch_t& batch = normal_row && subject->result_grade >= 3 ? hard : normal;
        batch.units.push_back(subject->id);
        // With whole set, every mark lands on the user's to_cell, though each target still has its
        // own entry.
        batch.rects.push_back(mark_rect(whole ? act.user.to_cell : subject->to_cell));
    }
    // Any other row keeps all targets in normal, so one batch is enough.
    if (!normal_row) {
        push_batch(nodes.second, facade, singly, source, normal);
        return;
    }
    // Each row is queued only if it has targets, so no struck target means no command.
    if (!normal.units.empty())
        push_batch(nodes.second, facade, singly, source, normal);
    if (!hard.units.empty())
        push_batch(nodes.second, facade, 50, source, hard);
}

}  // namespace tavrin::battle::act
