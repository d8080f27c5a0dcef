// The pop-up numbers 704 to 712 (the miss and level-up labels, numbers in
// the five colour rows) and the ring-column numbers 234 to 236, 247, 262,
// 263 and 377.

#include "effect/catalogue/rising/popup.h"
#include "effect/catalogue/rising/ring_column.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

using efEffect::CPopup;
using efEffect::PopupKind;

EffectHandle miss_label(runtime_t& runtime, const EffectRequest& request) {
    new CPopup(runtime, request.position, PopupKind::Miss);
    return {};
}

EffectHandle level_up_label(runtime_t& runtime, const EffectRequest& request) {
    new CPopup(runtime, request.position, PopupKind::LevelUp);
    return {};
}

// The value is param1's 32 bits as a signed integer; param2 other than 0
// asks for the large form.
template <PopupKind Row>
EffectHandle number_in_row(runtime_t& runtime, const EffectRequest& request) {
    new CPopup(runtime, request.position, request.param1_int(), Row, Param2Flag(request));
    return {};
}

// A column with one spark per step instead of the burst's two.
EffectHandle single_spark_column(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnRingColumn(runtime, request.position, u"s_ring0", s, kRingColumnHeight);
    for (int i = 0; i < 10; ++i)
        SpawnColumnSpark(runtime, request.position, s, kRingColumnHeight, s / 6.0f, 0.05 * i);
    PlaySE(runtime, u"ef805", 100, 0.0);
    PlaySE(runtime, u"ef071", 100, 0.0);
    PlaySE(runtime, u"ef108", 100, 0.0);
    return {};
}

EffectHandle column_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnRingColumnBurst(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle column_cluster(runtime_t& runtime, const EffectRequest& request) {
    SpawnRingColumnCluster(runtime, request.position, request.scale[0]);
    return {};
}

}  // namespace

void WireRisingNumbers(effect_case_table_t& table) {
    table.wire(704, miss_label);
    table.wire(705, level_up_label);
    table.wire(706, number_in_row<PopupKind::Row0>);
    table.wire(707, number_in_row<PopupKind::Row3>);
    table.wire(708, number_in_row<PopupKind::Row0>);
    table.wire(709, number_in_row<PopupKind::Row1>);
    table.wire(710, number_in_row<PopupKind::Row2>);
    table.wire(711, number_in_row<PopupKind::Row3>);
    table.wire(712, number_in_row<PopupKind::Row4>);
    table.wire(234, single_spark_column);
    for (std::int32_t number : {235, 247, 262})
        table.wire(number, column_burst);
    for (std::int32_t number : {236, 263, 377})
        table.wire(number, column_cluster);
}

}  // namespace tavrin::effect
