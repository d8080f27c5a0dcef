// The root of the battle objects: construction, saved keys, the actor
// attachment, names and voices.

#include "battle/rules/unit/object.h"

#include <utility>

#include "base/format.h"
#include "gamedata/tables/bttext.h"
#include "tlib/tdl_writer.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::unit {

namespace {

// Battle text group of object names.
constexpr std::int32_t name_group = 1;

// A missing record counts as id 0, so serialize saves "race" as 0 and display_name shows "R(0)"
// instead of failing.
std::int32_t id_of(const info::unitinf_t* record) {
    return record != nullptr ? record->id() : 0;
}

}  // namespace

object_t::object_t(battle_ref_t battle, std::uint32_t serial,
                   std::shared_ptr<void> actor_attachment, const info::unitinf_t* record)
    : system(battle.state),
      battle_state(battle.state),
      serial(serial),
      actor_attachment(std::move(actor_attachment)),
      origin_record(record),
      record(record) {}

object_t::~object_t() = default;

// The origin record is saved, not the current one, so a transformed unit still writes the id it
// was made with.
void object_t::serialize(tdl::writer_t& writer) const {
    writer.put_string("unit");
    writer.put_int(static_cast<std::int32_t>(serial));
    writer.put_string("race");
    writer.put_int(id_of(origin_record));
}

void object_t::relink(const serial_map_t&, const serial_map_t&) {}

void object_t::prepare_actor() {}

wide_text_t object_t::name() const {
    if (record == nullptr) {
        return {};
    }
    return bttext::wide_text(bttext::find(name_group, record->id()));
}

wide_text_t object_t::detail_name() const {
    return name();
}

// Calls the virtual name, so a class that overrides it changes this text too. The fallback takes
// its id from the origin record, although name looks at the current one.
wide_text_t object_t::display_name() const {
    wide_text_t text = name();
    if (!text.empty()) {
        return text;
    }
    // The longest result, "R(-2147483648)", takes 14 characters and a terminator, so 32 are
    // enough.
    char16_t buffer[32];
    FormatWide(buffer, u"R(%d)", id_of(origin_record));
    return wide_text_t(buffer);
}

// The entries come from the virtual append_voices, so a class that overrides only that one changes
// both operations.
voice_list_t object_t::collect_voices(std::int32_t event, std::int32_t extra) const {
    voice_list_t list;
    append_voices(list, event, extra);
    return list;
}

void object_t::append_voices(voice_list_t& list, std::int32_t event, std::int32_t) const {
    // The null test must stay first, as the next one reads the record. can_voice is asked last,
    // only for a record that allows voices.
    if (record == nullptr || !record->may_play_voices() || !can_voice(event)) {
        return;
    }
    list.push_back({record->id(), 0, event});
}

bool object_t::can_voice(std::int32_t) const {
    return true;
}

bool object_t::is_targetable() const {
    return true;
}

}  // namespace tavrin::battle::unit
