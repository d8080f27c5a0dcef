/*
 * Turns battle orders into plain text lines that a test can compare. dump_orders and dump_act hand
 * each order to dump_one, which looks up a printer by the object's exact class, builds a line in a
 * fields_t and, for an act, goes on to its suborders. The printers sit in one table, built on
 * first use and only read afterwards. A class without a row still gets a line, and its name is
 * also added to the dump's `missing` list. dump_scatter stands apart: it spells out a record that
 * the act's own line shows merely as live or null.
 */
#include "tools/battle_kit/state/order_dump.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <typeindex>
#include <typeinfo>

#include "base/text_convert.h"
#include "base/trans_code.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/dead_orders.h"
#include "battle/presentation/act/defeat_orders.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/hud/hud_top_orders.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/move.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/presentation/act/view/view_orders.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/presentation/interface/warp_record.h"
#include "battle/presentation/motion/combine_sequence.h"
#include "battle/presentation/motion/sequences.h"

namespace battle_kit {

// A named namespace: in the kit's unity batch an anonymous one would carry
// its using-declarations into the files that follow.
namespace order_dump_detail {

// Declared here, so that they win over the facade's names that other files
// of the kit's batch bring in (the facade's unit_t among them).
using tavrin::basic_string_t;
using tavrin::battle::act::action_t;
using tavrin::battle::act::cell_rect;
using tavrin::battle::act::crash_record_t;
using tavrin::battle::act::discard_object_t;
using tavrin::battle::act::discard_objects_t;
using tavrin::battle::act::hide_entry_t;
using tavrin::battle::act::hides_so;
using tavrin::battle::act::hp_ex;
using tavrin::battle::act::on_enemy_t;
using tavrin::battle::act::order_list_t;
using tavrin::battle::act::order_ptr;
using tavrin::battle::act::order_t;
using tavrin::battle::act::show_entry_t;
using tavrin::battle::act::show_hide_so;
using tavrin::battle::act::show_log_t;
using tavrin::battle::act::shows_so;
using tavrin::battle::act::subject_t;
using tavrin::battle::act::suborder_ptr;
using tavrin::battle::act::suborder_t;
using tavrin::battle::act::timing_suborder_t;
using tavrin::battle::act::toppable_t;
using tavrin::battle::act::turnend_t;
using tavrin::battle::act::unit_t;

// "name=value" pairs of one line.
class fields_t {
public:
    // `head` is the text in front of the first pair, taken as it is. A head that opens a brace,
    // such as "{id=7", leaves the closing one to the caller, who adds it after str().
    explicit fields_t(std::string head) : line_(std::move(head)) {}

    // The other field methods all end here, so the layout of a pair is decided in this one place.
    // The space goes in front of the name, so a head needs no trailing blank and a finished line
    // has none. Values are not escaped: nested braces and quoted texts go in as built. Fields
    // appear in the order of the calls, so moving a call changes the dump.
    fields_t& raw(const char* name, const std::string& value) {
        line_ += ' ';
        line_ += name;
        line_ += '=';
        line_ += value;
        return *this;
    }
    // Goes through dump_int, so a 32-bit field holding the lowest value reads as "unset" and not
    // as a number.
    fields_t& i(const char* name, std::int64_t value) { return raw(name, dump_int(value)); }
    // A float argument is widened to double first and printed with 17 digits, so a float field of
    // 0.1 comes out as 0.10000000149011612.
    fields_t& d(const char* name, double value) { return raw(name, dump_double(value)); }
    fields_t& b(const char* name, bool value) { return raw(name, value ? "1" : "0"); }
    fields_t& rect(const char* name, const cell_rect& r) { return raw(name, rect_text(r)); }
    // Prints whether something is held and not the address, because an address differs from run to
    // run and would make two equal dumps look different.
    template <class T>
    fields_t& handle(const char* name, const std::shared_ptr<T>& h) {
        return raw(name, h ? "live" : "null");
    }
    // "gone" covers both a pointer that was never set and one whose object has died, since
    // expired() is true for both. The object is not locked, so dumping does not prolong its life.
    template <class T>
    fields_t& handle(const char* name, const std::weak_ptr<T>& h) {
        return raw(name, h.expired() ? "gone" : "live");
    }
    // Takes the pointer by reference, so ownership stays with the order being printed.
    template <class T>
    fields_t& handle(const char* name, const std::unique_ptr<T>& h) {
        return raw(name, h ? "live" : "null");
    }
    // Takes whatever container a range-for can walk, if its elements convert to a 64-bit integer.
    // The numbers come out in the container's own order, and an empty one gives "[]". Each element
    // passes through dump_int, so a list can read "[3,unset,5]".
    template <class T>
    fields_t& ints(const char* name, const T& values) {
        std::string s = "[";
        bool first = true;
        for (const auto& v : values) {
            s += (first ? "" : ",") + dump_int(v);
            first = false;
        }
        return raw(name, s + "]");
    }

    // Static, because the printers also need a rectangle inside a larger value, where there is no
    // line to append to. The text opens with a square bracket and closes with a round one: 2, 3,
    // 3, 4 gives "[2,3,3,4)". Both i-style "unset" and negative numbers can appear inside.
    static std::string rect_text(const cell_rect& r) {
        return "[" + dump_int(r.x0) + "," + dump_int(r.y0) + "," + dump_int(r.x1) + "," +
               dump_int(r.y1) + ")";
    }
    static std::string text(const basic_string_t<char16_t>& t) {
        // Only a pointer is passed on, without a length, so the text ends at its first zero
        // character. The converted bytes are copied into a std::string at once and the pointer is
        // not kept. Quotes within the text are not escaped.
        const char8_t* utf8 = WideToUtf8(t.c_str());
        return "\"" + std::string(reinterpret_cast<const char*>(utf8)) + "\"";
    }

    std::string str() const { return line_; }

private:
    // The head and all pairs so far. It only grows, through raw(), and str() hands out a copy, so
    // a line can still be extended after it was read.
    std::string line_;
};

// Gives the fields that sit between an order's name and its own fields. An order that is not a
// toppable_t gets dashes in the same places, so all order lines share the same leading columns.
// With key 3, keys 1 and 2, only the stage flag set and mode 0, the result is " key=3 keys=[1,2]
// A=1 B=0 mode=0". The leading space matters, as dump_one appends this directly to the name.
std::string chaining(const order_t& order) {
    const auto* top = dynamic_cast<const toppable_t*>(&order);
    if (top == nullptr) {
        return " key=- keys=- A=- B=- mode=-";
    }
    std::string keys = "[";
    for (std::size_t k = 0; k < top->keys.size(); ++k) {
        keys += (k ? "," : "") + dump_int(top->keys[k]);
    }
    // A stands for chain_in_stage and B for wait_in_main. The bracket that closes the key list is
    // in the literal in front of A, not in the loop above.
    return " key=" + dump_int(top->key) + " keys=" + keys +
           "] A=" + (top->chain_in_stage ? "1" : "0") + " B=" + (top->wait_in_main ? "1" : "0") +
           " mode=" + dump_int(top->wait_mode);
}

// {id rec sides cell to ...} of a unit snapshot.
std::string unit_text(const unit_t& u) {
    // The brace opened here is closed by the return at the end. subject_text counts on that brace
    // being the very last character, so nothing may be added after it.
    fields_t f("{id=" + dump_int(u.id));
    f.i("rec", u.record_id)
        .i("sides", u.sides)
        .b("silenced", u.silenced)
        .b("hidden", u.is_hidden())
        .b("fixing", u.fixing)
        .b("commandable", u.commandable)
        .b("free", u.free_for_command)
        .rect("cell", u.cell)
        .rect("to", u.to_cell)
        .ints("voices", u.voice_kinds)
        .ints("spare", u.spare_voice_kinds)
        .i("state", u.state)
        .i("cause", u.cause)
        .d("offset", u.result_offset)
        .i("defeat", u.defeat_kind);
    // An absent change still prints "hp=null", so the field is present in each unit's text. The
    // six values are old, new, maximum, requested delta, bounded flag and footer argument, joined
    // by commas: "{30,25,40,-5,1,0}" is a fall from 30 to 25 out of 40.
    if (u.hp_change) {
        const hp_ex& h = *u.hp_change;
        f.raw("hp", "{" + dump_double(h.old_value) + "," + dump_double(h.new_value) + "," +
                        dump_double(h.max_value) + "," + dump_double(h.requested_delta) + "," +
                        (h.bounded ? "1" : "0") + "," + dump_int(h.footer_arg) + "}");
    } else {
        f.raw("hp", "null");
    }
    // Of the carried units only the number goes out, so a difference inside one of them does not
    // show in the dump.
    f.d("extra", u.extra_amount).i("carried", static_cast<std::int64_t>(u.carried_units.size()));
    f.b("repeat", u.repeat);
    return f.str() + "}";
}

// Borrows the pointer by reference, so the subject keeps its record. A subject without one yields
// the bare word "null", which stands where the braces would be.
std::string crash_text(const std::unique_ptr<crash_record_t>& r) {
    if (!r) {
        return "null";
    }
    fields_t f("{unit=" + dump_int(r->unit));
    f.i("rec", r->record_id)
        .i("sides", r->sides)
        .rect("from", r->from)
        .rect("to", r->to)
        .i("dir", r->direction)
        .i("state", r->state)
        .i("cause", r->cause)
        .handle("motion", r->motion);
    return f.str() + "}";
}

// Extends the text of the unit part with the fields a subject has beyond it, all within one pair
// of braces. Since unit_text does the first half, a field added there shows up in users and
// subjects alike.
std::string subject_text(const subject_t& s) {
    std::string u = unit_text(s);
    // Drops the closing brace so that the new fields land inside it: "{id=7 ... repeat=0}" becomes
    // "{id=7 ... repeat=0 blow=2 ...}". The shortened text then serves as the head of a new line,
    // and the return puts the brace back.
    u.pop_back();
    fields_t f(u);
    f.i("blow", s.direction_index)
        .raw("knockback", crash_text(s.knockback))
        .handle("pile", s.pile)
        .b("reacted", s.reacted)
        .handle("extras", s.extras)
        .b("r1", s.first_result)
        .b("r2", s.second_result)
        .b("r3", s.third_result)
        .i("grade", s.result_grade)
        .i("supporter", s.supporter_id)
        .i("supporter_unit", s.supporter_unit)
        .b("supporter_flag", s.supporter_flag)
        .ints("codes", s.result_codes)
        .ints("reactions", s.reactions)
        .b("died", s.died)
        .d("endured", s.endured)
        .handle("vital", s.vital)
        .d("mp_change", s.mp_change)
        .d("fullness_change", s.fullness_change)
        .b("reflected_back", s.reflected_back)
        .b("instant_kill", s.instant_kill)
        .b("sent_back", s.sent_back)
        .i("capture", s.capture_result)
        .rect("after_cell", s.after_cell)
        .i("after_dir", s.after_direction)
        .b("spared", s.spared)
        .raw("shown", "{" + dump_int(s.shown_entry.id) + "," + dump_int(s.shown_entry.value) + "," +
                          (s.shown_entry.flag ? "1" : "0") + "}");
    return f.str() + "}";
}

// "[(x,y) ...]", an unset coordinate printed as the others.
std::string extras_text(const std::vector<tavrin::horizontal_t<std::int32_t>>& cells) {
    // Pairs are joined by commas, so the cell 4, 5 followed by an unset one gives
    // "[(4,5),(unset,unset)]". The explicit std::string makes the sum a string from its first
    // addition on; two plain literals could not be added.
    std::string s = "[";
    for (std::size_t k = 0; k < cells.size(); ++k)
        s += (k ? "," : "") + std::string("(") + dump_int(cells[k].x) + "," + dump_int(cells[k].y) +
             ")";
    return s + "]";
}

// Puts the whole act on one line, apart from its suborders, of which only the number appears here;
// dump_suborders prints them below. Missing parts are written as "null" and not left out, so two
// acts can be compared field by field. The fields from "dir" to "absorbed" belong to the user,
// though they stand outside the user's braces, because unit_text does not know them.
void print_action(const action_t& a, fields_t& f) {
    f.i("act", static_cast<std::int64_t>(a.serial))
        .raw("system", a.system != nullptr ? "set" : "null")
        .i("player", a.player_id)
        .rect("player_cell", a.player_cell)
        .i("skill", a.skill.id())
        .i("value", a.value)
        .i("options", a.options)
        .raw("user", unit_text(a.user))
        .i("dir", a.user.direction)
        .b("creator_flag", a.user.creator_flag)
        .b("passive_flag", a.user.passive_flag)
        .ints("passive_values", a.user.passive_values)
        .handle("killer", a.user.killer)
        .d("absorbed", a.user.absorbed);
    // Subjects are listed in their stored order, so the same subjects in another order give a
    // different line.
    std::string subjects = "[";
    for (std::size_t k = 0; k < a.subjects.size(); ++k) {
        subjects += (k ? "," : "") + subject_text(a.subjects[k]);
    }
    f.raw("subjects", subjects + "]");
    // The ids are copied into a vector first because ints() prints numbers and not id and unit
    // pairs. The units behind the ids are left out, so a changed mover with the same id does not
    // alter the line.
    std::vector<std::int32_t> movers;
    for (const auto& [id, unit] : a.movers) {
        movers.push_back(id);
    }
    f.ints("movers", movers)
        .i("struck", static_cast<std::int64_t>(a.struck.size()))
        .i("supported", static_cast<std::int64_t>(a.supported.size()))
        .i("defeats", static_cast<std::int64_t>(a.defeats.size()))
        .i("speaker", a.speaker)
        .ints("valets", a.valets);
    // Handled like the movers: the ids alone are shown, in the order the container yields them.
    std::vector<std::int32_t> others;
    for (const auto& [id, unit] : a.others) {
        others.push_back(id);
    }
    f.ints("others", others);
    // Unlike the hp braces, the values inside carry their own names and are separated by spaces.
    // `info` is shown by its presence alone.
    if (a.warp) {
        f.raw("warp", "{value=" + dump_int(a.warp->value) + " unit=" + dump_int(a.warp->unit) +
                          " info=" + (a.warp->info ? "live" : "null") +
                          " serial=" + dump_int(a.warp->serial) + "}");
    } else {
        f.raw("warp", "null");
    }
    f.i("motion", a.motion_id)
        .rect("aim", a.aim)
        .handle("move_info", a.move_info)
        .handle("scatter", a.scatter)
        .i("grade", a.result_grade)
        .i("flag", a.flag)
        .i("suborders", static_cast<std::int64_t>(a.suborders.size()))
        .d("extra_hold", a.extra_hold)
        .i("marked", static_cast<std::int64_t>(a.marked.size()))
        .handle("preloads", a.preloads)
        .i("spare", a.spare)
        .i("camera", a.camera)
        .i("mark_at_user", a.mark_at_user)
        .handle("popups", a.popups)
        .raw("effect_extras", extras_text(a.effect_extras))
        .i("motion_serial", a.motion_serial)
        .i("result_display", a.result_display)
        .i("side_flag", a.side_flag)
        .i("position_flag", a.position_flag)
        .i("position_byte", a.position_byte)
        .b("flagged_kind", a.flagged_kind)
        .ints("reflection_logged", a.reflection_logged)
        .b("reflected", a.reflected)
        .ints("event_codes", a.event_codes)
        .raw("appeared_kinds", a.appeared_kinds ? "live" : "null")
        .i("area_cells", static_cast<std::int64_t>(a.area_cells.size()));
}

// Serves both kinds of entry. A show entry has two parts and prints as "{12 live}"; a hide entry
// has three and prints as "{12 0.5 live}". The choice must be made with `if constexpr`, since the
// members read in one branch do not exist on the other kind and a plain `if` would not compile.
template <class Entry>
std::string entries_text(const std::vector<Entry>& entries) {
    std::string s = "[";
    bool first = true;
    for (const Entry& e : entries) {
        s += first ? "" : ",";
        first = false;
        if constexpr (std::is_same_v<Entry, show_entry_t>) {
            s += "{" + dump_int(e.first) + " " + (e.second.expired() ? "gone" : "live") + "}";
        } else {
            s += "{" + dump_int(std::get<0>(e)) + " " + dump_double(std::get<1>(e)) + " " +
                 (std::get<2>(e).expired() ? "gone" : "live") + "}";
        }
    }
    return s + "]";
}

// Takes the common base of the shows and hides, so the compiler finds `Entry` from the argument
// and one body serves all their numbered forms.
template <class Entry>
void print_show_hide(const show_hide_so<Entry>& s, fields_t& f) {
    f.raw("entries", entries_text(s.entries))
        .b("hold_in", s.hold_in)
        .b("hold_out", s.hold_out)
        .i("mode", s.mode);
}

using order_printer = std::function<void(const order_t&, fields_t&)>;
using suborder_printer = std::function<void(const suborder_t&, fields_t&)>;

// Rows are keyed by the exact class of the object: a class derived from a registered one is not
// found through its base and needs a row of its own. The name is written by hand because the text
// that typeid gives differs between compilers, while the dump's text should not.
struct printers_t {
    std::map<std::type_index, std::pair<std::string, order_printer>> orders;
    std::map<std::type_index, std::pair<std::string, suborder_printer>> suborders;
};

// Wraps a printer for T in one that takes the base class, so that all of them fit one map. The
// static_cast holds because dump_one finds the row by typeid, so the object handed in is exactly a
// T. T has to be spelled out at the call, as it cannot be deduced from a lambda. Registering the
// same class twice does not fail: the later row replaces the earlier one.
template <class T>
void add_order(printers_t& p, const char* name, std::function<void(const T&, fields_t&)> print) {
    p.orders[typeid(T)] = {
        name, [print](const order_t& o, fields_t& f) { print(static_cast<const T&>(o), f); }};
}

// The counterpart for suborders, with the same rule for the cast: dump_suborders must go on
// choosing the row by the object's own class. Orders and suborders have separate maps, so a name
// may occur in both.
template <class T>
void add_suborder(printers_t& p, const char* name, std::function<void(const T&, fields_t&)> print) {
    p.suborders[typeid(T)] = {
        name, [print](const suborder_t& s, fields_t& f) { print(static_cast<const T&>(s), f); }};
}

// Each N makes a class of its own with its own type key, so each needs its own call although the
// fields are the same.
template <std::int32_t N>
void add_log(printers_t& p, const char* name) {
    add_suborder<show_log_t<N>>(p, name, [](const show_log_t<N>& s, fields_t& f) {
        // The serial goes out under the name "act", the name print_action uses for its own serial,
        // so a log line can be matched with the act line that carries the same number.
        f.i("act", static_cast<std::int64_t>(s.serial))
            .raw("text", fields_t::text(s.text))
            .handle("suppress", s.suppress)
            .handle("log_owner", s.log_owner);
    });
}

// For the single-object discards: all the dump can tell is whether the object is still held, as
// its type says nothing printable.
template <class T>
void add_discard(printers_t& p, const char* name) {
    add_suborder<T>(p, name, [](const T& s, fields_t& f) { f.handle("object", s.object); });
}

// The form for several objects keeps one entry per slot, empty ones included, so two held objects
// around an empty slot give "[live,null,live]" and the positions stay readable.
template <class T>
void add_discards(printers_t& p, const char* name) {
    add_suborder<T>(p, name, [](const T& s, fields_t& f) {
        std::string held = "[";
        for (std::size_t k = 0; k < s.objects.size(); ++k) {
            held += std::string(k ? "," : "") + (s.objects[k] ? "live" : "null");
        }
        f.raw("objects", held + "]");
    });
}

// Presence orders: discards, shows and hides, removal, entry, immediate
// moves, hugs and the mirror.
void add_presence_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    // The printers below capture this helper by value, and must: they are stored in a table that
    // outlives this function, so a reference to the local would dangle. The tokens are pointers to
    // void, which leaves nothing but their presence to print.
    const auto tokens = [](const std::vector<std::shared_ptr<void>>& held) {
        std::string s = "[";
        for (std::size_t k = 0; k < held.size(); ++k) {
            s += std::string(k ? "," : "") + (held[k] ? "live" : "null");
        }
        return s + "]";
    };
    add_order<ba::discard_t>(p, "discard_t", [tokens](const ba::discard_t& o, fields_t& f) {
        f.raw("tokens", tokens(o.tokens));
    });
    add_order<ba::waited_discard_t>(p, "waited_discard_t",
                                    [tokens](const ba::waited_discard_t& o, fields_t& f) {
                                        f.raw("tokens", tokens(o.tokens)).d("delay", o.delay);
                                    });
    add_order<ba::hide_t>(p, "hide_t", [](const ba::hide_t& o, fields_t& f) {
        f.handle("token", o.token)
            .d("level", o.level)
            .i("unit", o.unit)
            .i("fade_mode", o.fade_mode)
            .b("first_flag", o.first_flag)
            .b("second_flag", o.second_flag);
    });
    add_order<ba::show_t>(p, "show_t", [](const ba::show_t& o, fields_t& f) {
        f.handle("token", o.token)
            .i("unit", o.unit)
            .i("fade_mode", o.fade_mode)
            .b("first_flag", o.first_flag)
            .b("second_flag", o.second_flag);
    });
    // The pointer comes first in these entries, then the number with a fraction, then the integer:
    // "{live 0.5 2}". That differs from the entries of the hide suborders, where the id leads and
    // the pointer is last.
    add_order<ba::hides_t>(p, "hides_t", [](const ba::hides_t& o, fields_t& f) {
        std::string s = "[";
        for (std::size_t k = 0; k < o.entries.size(); ++k) {
            const ba::hides_entry_t& e = o.entries[k];
            s += std::string(k ? "," : "") + "{" + (std::get<0>(e).expired() ? "gone" : "live") +
                 " " + dump_double(std::get<1>(e)) + " " + dump_int(std::get<2>(e)) + "}";
        }
        f.raw("entries", s + "]").b("flag", o.flag);
    });
    add_order<ba::del_unit_actor_t>(p, "del_unit_actor_t",
                                    [](const ba::del_unit_actor_t& o, fields_t& f) {
                                        f.i("target", o.target).d("fade_time", o.fade_time);
                                    });
    add_order<ba::add_unit_actor_t>(p, "add_unit_actor_t",
                                    [](const ba::add_unit_actor_t& o, fields_t& f) {
                                        f.handle("unit", o.unit)
                                            .i("cell_x", o.cell_x)
                                            .i("cell_y", o.cell_y)
                                            .i("direction", o.direction)
                                            .i("appearance", o.appearance);
                                    });
    add_order<ba::imm_move_t>(p, "imm_move_t", [](const ba::imm_move_t& o, fields_t& f) {
        f.i("unit", o.unit).i("cell_x", o.cell_x).i("cell_y", o.cell_y).i("direction", o.direction);
    });
    add_order<ba::end_hug_t>(p, "end_hug_t", [](const ba::end_hug_t& o, fields_t& f) {
        f.i("target", o.target)
            .i("cell_x", o.cell_x)
            .i("cell_y", o.cell_y)
            .i("direction", o.direction);
    });
    add_order<ba::mirror_t>(p, "mirror_t", [](const ba::mirror_t& o, fields_t& f) {
        f.i("target", o.target).i("mirrored", o.mirrored).rect("rect", o.rect);
    });
}

// The steps of a walk and a unit that stays.
void add_move_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    // Both flags and the two modes are printed even at their defaults, so a step that merely loses
    // a flag shows up as a difference. The target cell is written as two fields here, while the
    // suborder move_actor_t writes it as one pair.
    add_order<ba::move_t>(p, "move_t", [](const ba::move_t& o, fields_t& f) {
        f.i("unit", o.unit)
            .i("cell_x", o.cell_x)
            .i("cell_y", o.cell_y)
            .i("direction", o.direction)
            .d("duration", o.duration)
            .b("first_step", o.first_step)
            .b("second_step", o.second_step)
            .b("block_fast_forward", o.block_fast_forward)
            .i("speed_mode", o.speed_mode)
            .i("regard_unit", o.regard_unit);
    });
    add_order<ba::still_t>(p, "still_t", [](const ba::still_t& o, fields_t& f) {
        f.i("unit", o.unit).i("direction", o.direction).b("run_in_place", o.run_in_place);
    });
}

// The actor suborders of an act.
void add_actor_suborder_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    // Writes a cell as one value, "(4,5)". It is captured by value below for the sake of the
    // stored printers, which are called long after this function has returned.
    const auto cell = [](const tavrin::Interface::grid_cell_t& c) {
        return "(" + dump_int(c.x) + "," + dump_int(c.y) + ")";
    };
    add_suborder<ba::add_actor_t>(p, "add_actor_t", [](const ba::add_actor_t& s, fields_t& f) {
        f.handle("unit", s.unit)
            .i("cell_x", s.cell_x)
            .i("cell_y", s.cell_y)
            .i("direction", s.direction)
            .i("serial", s.serial)
            .d("max_hp", s.max_hp)
            .d("hp", s.hp)
            .ints("conditions", s.conditions)
            .ints("auras", s.auras)
            .b("hidden", s.hidden)
            .handle("handle", s.handle)
            .i("entry_mode", s.entry_mode)
            .handle("visibility", s.visibility);
    });
    add_suborder<ba::ignite_actor_t>(
        p, "ignite_actor_t", [](const ba::ignite_actor_t& s, fields_t& f) {
            f.i("unit", s.unit).b("first_flag", s.first_flag).b("second_flag", s.second_flag);
        });
    add_suborder<ba::turn_actor_t>(p, "turn_actor_t", [](const ba::turn_actor_t& s, fields_t& f) {
        f.i("unit", s.unit).i("direction", s.direction);
    });
    add_suborder<ba::move_actor_t>(
        p, "move_actor_t", [cell](const ba::move_actor_t& s, fields_t& f) {
            f.i("unit", s.unit).i("direction", s.direction).raw("cell", cell(s.cell));
        });
    add_suborder<ba::dash_actor_t>(p, "dash_actor_t",
                                   [cell](const ba::dash_actor_t& s, fields_t& f) {
                                       f.i("unit", s.unit)
                                           .i("direction", s.direction)
                                           .raw("cell", cell(s.cell))
                                           .b("keep_regard", s.keep_regard);
                                   });
    add_suborder<ba::combine_t>(p, "combine_t", [](const ba::combine_t& s, fields_t& f) {
        f.i("unit", s.unit)
            .i("style", s.style)
            .i("first_direction", s.first_direction)
            .i("second_direction", s.second_direction)
            .i("partner", s.partner)
            .i("kept", s.kept)
            .i("extra", s.extra)
            .b("held", s.held != nullptr);
        // The one field here that is left out when absent, instead of being written as "null". Its
        // six numbers are the unit's x, y and direction, then the partner's, as in
        // "(3,4,2,5,4,6)". They use std::to_string and not dump_int, so none of them is ever
        // written as "unset".
        if (s.placement != nullptr) {
            const ba::combine_placement_t& at = *s.placement;
            f.raw("placement", "(" + std::to_string(at.unit_x) + "," + std::to_string(at.unit_y) +
                                   "," + std::to_string(at.unit_direction) + "," +
                                   std::to_string(at.partner_x) + "," +
                                   std::to_string(at.partner_y) + "," +
                                   std::to_string(at.partner_direction) + ")");
        }
    });
    add_suborder<ba::erase_actor_t>(
        p, "erase_actor_t", [](const ba::erase_actor_t& s, fields_t& f) {
            f.i("unit", s.unit).d("fade_time", s.fade_time).b("late", s.late);
        });
    add_suborder<ba::erase_actors_t>(p, "erase_actors_t",
                                     [](const ba::erase_actors_t& s, fields_t& f) {
                                         f.ints("units", s.units)
                                             .handle("held", s.held)
                                             .b("late", s.late)
                                             .i("vanish_size", s.vanish_size);
                                     });
    add_suborder<ba::hide_actor_t>(p, "hide_actor_t", [](const ba::hide_actor_t& s, fields_t& f) {
        f.i("unit", s.unit)
            .handle("handle", s.handle)
            .i("fade_mode", s.fade_mode)
            .b("first_flag", s.first_flag)
            .b("second_flag", s.second_flag)
            .b("keep_token", s.keep_token);
    });
    add_suborder<ba::modify_actor_s>(p, "modify_actor_s",
                                     [](const ba::modify_actor_s& s, fields_t& f) {
                                         // The record's fields are printed flat, next to the
                                         // suborder's own: "unit" to "footer_arg" come from the
                                         // record, while "at_zero", "rect" and "guarded" belong to
                                         // the suborder itself.
                                         const ba::actor_modification_t& r = s.record;
                                         f.i("unit", r.unit)
                                             .i("shape", r.shape)
                                             .i("category", r.category)
                                             .d("size", r.size)
                                             .d("opacity", r.opacity)
                                             .b("shape_flag", r.shape_flag)
                                             .b("marker", r.marker)
                                             .raw("footer_text", fields_t::text(r.footer_text))
                                             .d("max_value", r.max_value)
                                             .d("value", r.value)
                                             .i("footer_arg", r.footer_arg)
                                             .b("at_zero", s.at_zero)
                                             .rect("rect", s.rect)
                                             .b("guarded", s.guarded);
                                     });
    add_suborder<ba::begin_hug_so>(p, "begin_hug_so", [](const ba::begin_hug_so& s, fields_t& f) {
        f.i("unit", s.unit).i("partner", s.partner).b("gentle", s.gentle);
    });
    // The cell is a single pair here, while the order end_hug_t prints the same kind of place as
    // cell_x and cell_y. A comparison of the two forms has to allow for that.
    add_suborder<ba::end_hug_so>(p, "end_hug_so", [cell](const ba::end_hug_so& s, fields_t& f) {
        f.i("unit", s.unit).raw("cell", cell(s.cell)).i("direction", s.direction);
    });
}

// Voices, log lines, single effects, effects, sounds and shakes.
void add_voice_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    // Each line becomes "{speaker variant kind}", in the order of the list, so a swap of two
    // voices is visible.
    const auto voices = [](const ba::voice_lines_t& lines) {
        std::string s = "[";
        for (std::size_t k = 0; k < lines.size(); ++k) {
            s += std::string(k ? "," : "") + "{" + dump_int(lines[k].speaker) + " " +
                 dump_int(lines[k].variant) + " " + dump_int(lines[k].kind) + "}";
        }
        return s + "]";
    };
    // Joins a unit and its rectangle into one value, such as "{5 [2,3,3,4)}", so that a subject
    // and an object can each stand as one field.
    const auto place = [](const ba::unit_place_t& u) {
        return "{" + dump_int(u.unit) + " " + fields_t::rect_text(u.rect) + "}";
    };
    // This order may have no list at all, which prints as "null"; a list with nothing in it prints
    // as "[]". se_speak_t holds its list directly, so there the first case does not arise.
    add_order<ba::speak_t>(p, "speak_t", [voices](const ba::speak_t& o, fields_t& f) {
        f.raw("voices", o.voices ? voices(*o.voices) : std::string("null"));
    });
    add_order<ba::se_speak_t>(p, "se_speak_t", [voices](const ba::se_speak_t& o, fields_t& f) {
        f.i("target", o.target)
            .raw("se_key", fields_t::text(o.se_key))
            .raw("voices", voices(o.voices));
    });
    add_order<ba::log_t>(p, "log_t", [](const ba::log_t& o, fields_t& f) {
        f.i("act", static_cast<std::int64_t>(o.serial))
            .raw("text", fields_t::text(o.log_text))
            .handle("link", o.link)
            .d("delay", o.delay);
    });
    add_order<ba::singly_od>(p, "singly_od", [place](const ba::singly_od& o, fields_t& f) {
        f.i("singly_id", o.singly_id)
            .raw("subject", place(o.subject))
            .raw("object", place(o.object))
            .d("delay", o.delay);
    });
    // One body for two classes. It takes a singly_so, and a flash_unit_so can be passed as one,
    // but the lookup goes by exact class, so both need a row below. Fields that flash_unit_so
    // might add would have to be printed by a separate body.
    const auto singly = [place](const ba::singly_so& s, fields_t& f) {
        f.i("singly_id", s.singly_id)
            .raw("subject", place(s.subject))
            .raw("object", place(s.object))
            .d("offset", s.offset)
            .b("at_end", s.at_end);
    };
    add_suborder<ba::singly_so>(p, "singly_so", singly);
    add_suborder<ba::flash_unit_so>(p, "flash_unit_so", singly);
    add_suborder<ba::effect_so>(p, "effect_so", [](const ba::effect_so& s, fields_t& f) {
        f.i("effect_id", s.effect_id)
            .i("flags", s.flags)
            .i("kind_id", s.kind_id)
            .i("direction", s.direction)
            .rect("source_rect", s.source_rect)
            .i("unit", s.unit)
            .i("unit_direction", s.unit_direction)
            .rect("unit_rect", s.unit_rect)
            .i("unit_again", s.unit_again)
            .d("offset", s.offset)
            .b("at_end", s.at_end);
    });
    add_suborder<ba::sound_so>(p, "sound_so", [](const ba::sound_so& s, fields_t& f) {
        f.raw("se_key", fields_t::text(s.se_key)).d("volume", s.volume).b("at_anchor", s.at_anchor);
    });
    add_suborder<ba::shake_so>(p, "shake_so", [](const ba::shake_so& s, fields_t& f) {
        f.d("strength", s.strength)
            .d("duration", s.duration)
            .b("at_anchor", s.at_anchor)
            .d("lead", s.lead);
    });
}

// The DP gauge, the unit flash and the level display of the HUD library.
void add_gauge_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    add_order<ba::change_dp_t>(p, "change_dp_t",
                               [](const ba::change_dp_t& o, fields_t& f) { f.i("dp", o.dp); });
    add_order<ba::flash_unit_t>(
        p, "flash_unit_t", [](const ba::flash_unit_t& o, fields_t& f) { f.i("target", o.target); });
    add_suborder<ba::show_dp_t>(p, "show_dp_t",
                                [](const ba::show_dp_t& s, fields_t& f) { f.i("dp", s.dp); });
    // Written against burn_item_t<0>, which the forms 3 and 6 can be passed as. Note the labels:
    // "x" and "y" come from the item's place, while "item" is second_kind and not the item
    // structure.
    const auto burn = [](const ba::burn_item_t<0>& s, fields_t& f) {
        f.i("unit", s.unit).i("x", s.item.x).i("y", s.item.y).i("item", s.second_kind);
    };
    add_suborder<ba::burn_item_t<3>>(p, "burn_item_t<3>", burn);
    add_suborder<ba::burn_item_t<6>>(p, "burn_item_t<6>", burn);
    add_suborder<ba::show_levelup_t>(p, "show_levelup_t",
                                     [](const ba::show_levelup_t& s, fields_t& f) {
                                         f.i("role", s.role)
                                             .i("unit", s.unit)
                                             .rect("cell", s.cell)
                                             .i("level", s.level)
                                             .d("hp", s.hp)
                                             .d("hp_max", s.hp_max)
                                             .i("footer_style", s.footer_style)
                                             .i("result_kind", s.result_kind)
                                             .b("pop_flag", s.pop_flag);
                                     });
}

// HUD orders: footer, HP and level gauges, conditions, the scope, and the
// act suborders of HP, conditions and markers.
void add_hud_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    // The same six values in the same order as the hp braces of a unit, but separated by spaces:
    // "{30 25 40 -5 1 0}" here against "{30,25,40,-5,1,0}" there. Whoever compares the two must
    // compare values and not text.
    const auto change = [](const ba::hp_ex& c) {
        return "{" + dump_double(c.old_value) + " " + dump_double(c.new_value) + " " +
               dump_double(c.max_value) + " " + dump_double(c.requested_delta) + " " +
               (c.bounded ? "1" : "0") + " " + dump_int(c.footer_arg) + "}";
    };
    add_order<ba::footer_t>(p, "footer_t", [](const ba::footer_t& o, fields_t& f) {
        f.i("target", o.target).raw("footer", fields_t::text(o.footer));
    });
    add_order<ba::change_hp_t>(p, "change_hp_t", [change](const ba::change_hp_t& o, fields_t& f) {
        f.i("target", o.target)
            .raw("change", change(o.change))
            .rect("rect", o.rect)
            .b("is_player", o.is_player)
            .b("is_valet", o.is_valet)
            .b("pop", o.pop)
            .d("delay", o.delay);
    });
    add_order<ba::pop_hp_t>(p, "pop_hp_t", [change](const ba::pop_hp_t& o, fields_t& f) {
        f.i("target", o.target)
            .raw("change", change(o.change))
            .rect("rect", o.rect)
            .b("negative", o.negative)
            .d("delay", o.delay);
    });
    // Carries the serial as "act" like the log printers, since this order brings its own log text
    // along.
    add_order<ba::change_lv_t>(p, "change_lv_t", [](const ba::change_lv_t& o, fields_t& f) {
        f.i("target", o.target)
            .i("level", o.level)
            .d("hp", o.hp)
            .d("max_hp", o.max_hp)
            .i("pop_count", o.pop_count)
            .rect("rect", o.rect)
            .i("footer_arg", o.footer_arg)
            .b("is_player", o.is_player)
            .b("is_valet", o.is_valet)
            .b("pop_flag", o.pop_flag)
            .i("camera_arg", o.camera_arg)
            .i("other_unit", o.other_unit)
            .i("act", static_cast<std::int64_t>(o.serial))
            .raw("log_text", fields_t::text(o.log_text))
            .handle("payload", o.payload);
    });
    add_order<ba::change_valet_turn_t>(
        p, "change_valet_turn_t", [](const ba::change_valet_turn_t& o, fields_t& f) {
            f.i("race", o.race).i("zero", o.zero).i("first", o.first).i("second", o.second);
        });
    // Additions and removals are two separate lists, so a condition that is replaced shows up in
    // both. The suborder form below adds two flags in front of them.
    add_order<ba::actor_condition_t>(
        p, "actor_condition_t", [](const ba::actor_condition_t& o, fields_t& f) {
            f.i("target", o.target).ints("added", o.added).ints("removed", o.removed);
        });
    add_order<ba::scope_t>(p, "scope_t", [](const ba::scope_t& o, fields_t& f) {
        f.i("scope_id", o.scope_id).handle("scope", o.scope).b("flag", o.flag);
    });
    // A companion's cockpit entry, as an order (a called companion) and as
    // an act's suborder (a summon).
    const auto cockpit = [](const ba::valet_cockpit_t& c, fields_t& f) {
        // Appends to the line it is given, and does not return a value, so the order and the
        // suborder show the same fields in the same sequence. A new cockpit field added here
        // appears in both.
        f.i("valet", c.valet)
            .i("valet_key", c.valet_key)
            .i("level", c.level)
            .d("hp", c.hp)
            .d("hp_max", c.hp_max)
            .raw("order", "{" + dump_int(c.order.key) + " " + (c.order.flag ? "1" : "0") + "}");
    };
    add_order<ba::add_valet_cockpit_t>(
        p, "add_valet_cockpit_t",
        [cockpit](const ba::add_valet_cockpit_t& o, fields_t& f) { cockpit(o.cockpit, f); });
    add_suborder<ba::add_valet_cockpit_so>(
        p, "add_valet_cockpit_so",
        [cockpit](const ba::add_valet_cockpit_so& s, fields_t& f) { cockpit(s.cockpit, f); });
    add_suborder<ba::show_hp_t>(p, "show_hp_t", [](const ba::show_hp_t& s, fields_t& f) {
        f.i("id", s.id)
            .i("role", s.role)
            .i("valet", s.valet)
            .d("hp", s.hp)
            .d("hp_max", s.hp_max)
            .i("value", s.value)
            .b("at_zero", s.at_zero);
    });
    add_suborder<ba::actor_condition_so>(p, "actor_condition_so",
                                         [](const ba::actor_condition_so& s, fields_t& f) {
                                             f.i("unit", s.unit)
                                                 .b("at_finish", s.at_finish)
                                                 .b("at_end", s.at_end)
                                                 .ints("added", s.added)
                                                 .ints("removed", s.removed);
                                         });
    add_suborder<ba::update_marker_t>(p, "update_marker_t",
                                      [](const ba::update_marker_t& s, fields_t& f) {
                                          f.b("set_mode", s.set_mode)
                                              .i("request", s.request)
                                              .b("refresh_all", s.refresh_all)
                                              .d("delay", s.delay);
                                      });
}

// The floor states' show suborders and the darkness order.
void add_field_state_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    add_suborder<ba::show_alert_so>(
        p, "show_alert_so", [](const ba::show_alert_so& s, fields_t& f) { f.b("on", s.on); });
    add_suborder<ba::show_anacoustic_so>(
        p, "show_anacoustic_so",
        [](const ba::show_anacoustic_so& s, fields_t& f) { f.b("on", s.on); });
    add_suborder<ba::show_loss_so>(p, "show_loss_so",
                                   [](const ba::show_loss_so& s, fields_t& f) { f.b("on", s.on); });
    // The suborder calls its values "level" and "mode"; the order at the end of this function
    // prints "darkness" and "dark_arg". The labels follow the members of each class, so the two
    // lines do not match word for word.
    add_suborder<ba::show_dark_so>(p, "show_dark_so", [](const ba::show_dark_so& s, fields_t& f) {
        f.d("level", s.level).i("mode", s.mode);
    });
    add_suborder<ba::the_world_so>(p, "the_world_so", [](const ba::the_world_so& s, fields_t& f) {
        f.handle("holder", s.holder);
    });
    add_order<ba::show_dark_t>(p, "show_dark_t", [](const ba::show_dark_t& o, fields_t& f) {
        f.d("darkness", o.darkness).i("dark_arg", o.dark_arg);
    });
}

// The order has a kind and a time that the suborder lacks; unit, record_id and flag appear in
// both. The flag is printed as a number, so values other than 0 and 1 stay visible.
void add_dead_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    add_order<ba::dead_to_hide_like_t>(p, "dead_to_hide_like_t",
                                       [](const ba::dead_to_hide_like_t& o, fields_t& f) {
                                           f.i("kind", o.kind)
                                               .i("unit", o.unit)
                                               .i("record_id", o.record_id)
                                               .i("flag", o.flag)
                                               .d("time", o.time);
                                       });
    add_suborder<ba::dead_to_hide_like_so>(
        p, "dead_to_hide_like_so", [](const ba::dead_to_hide_like_so& s, fields_t& f) {
            f.i("unit", s.unit).i("record_id", s.record_id).i("flag", s.flag);
        });
}

void add_defeat_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    add_order<ba::dead_anime_t>(p, "dead_anime_t", [](const ba::dead_anime_t& o, fields_t& f) {
        f.i("target", o.target).d("delay", o.delay);
    });
    // `enabled` is compared with zero, so 1 and 2 both print as "1". The four footprint values are
    // packed into a cell_rect in index order, just to get the bracket form the other rectangles
    // have.
    add_order<ba::dead_to_hide_t>(
        p, "dead_to_hide_t", [](const ba::dead_to_hide_t& o, fields_t& f) {
            f.i("reserved", o.reserved_word)
                .b("enabled", o.enabled != 0)
                .i("target", o.target)
                .i("unit_id", o.unit_id)
                .rect("footprint", {o.footprint[0], o.footprint[1], o.footprint[2], o.footprint[3]})
                .b("friendly", o.friendly)
                .b("special", o.special)
                .b("spare", o.spare)
                .i("style", o.style);
        });
    add_suborder<ba::show_valet_turn_t>(
        p, "show_valet_turn_t", [](const ba::show_valet_turn_t& o, fields_t& f) {
            f.i("race", o.race).i("a", o.value_a).i("b", o.value_b).i("c", o.value_c);
        });
}

void add_status_printers(printers_t& p) {
    namespace ba = tavrin::battle::act;
    // Written as "{kind first second}" and shared by the order and the suborder, so an aura reads
    // the same in both lines.
    const auto aura = [](const ba::aura_t& a) {
        return "{" + dump_int(a.kind) + " " + dump_double(a.first) + " " + dump_double(a.second) +
               "}";
    };
    add_order<ba::change_aura_t>(
        p, "change_aura_t", [aura](const ba::change_aura_t& o, fields_t& f) {
            f.i("target", o.target).raw("aura", aura(o.aura)).b("flag", o.flag);
        });
    add_order<ba::set_passive_t>(p, "set_passive_t", [](const ba::set_passive_t& o, fields_t& f) {
        f.i("target", o.target)
            .i("passive", o.passive)
            .b("first_flag", o.first_flag)
            .b("second_flag", o.second_flag);
    });
    // Here the marker is printed as a number, whereas the suborder modify_actor_s prints its
    // marker as a flag. The footer is one value in braces, with its text in quotes first, then
    // value, maximum and argument.
    add_order<ba::modify_actor_t>(
        p, "modify_actor_t", [](const ba::modify_actor_t& o, fields_t& f) {
            f.i("target", o.target)
                .i("unit", o.unit)
                .rect("rect", o.rect)
                .b("force", o.force)
                .i("shape", o.shape)
                .d("shape_a", o.shape_a)
                .d("shape_b", o.shape_b)
                .b("shape_flag", o.shape_flag)
                .b("skip_effects", o.skip_effects)
                .b("instant", o.instant)
                .i("marker", o.marker)
                .raw("footer",
                     "{" + fields_t::text(o.footer.text) + " " + dump_double(o.footer.value) + " " +
                         dump_double(o.footer.max_value) + " " + dump_int(o.footer.arg) + "}");
        });
    add_order<ba::change_tp_t>(p, "change_tp_t", [](const ba::change_tp_t& o, fields_t& f) {
        f.i("target", o.target).i("max_tp", o.max_tp).i("tp", o.tp).b("flag", o.flag);
    });
    add_suborder<ba::change_aura_so>(
        p, "change_aura_so", [aura](const ba::change_aura_so& s, fields_t& f) {
            f.i("unit", s.unit).raw("aura", aura(s.aura)).b("flag", s.flag);
        });
    add_suborder<ba::set_pasive_so>(p, "set_pasive_so",
                                    [](const ba::set_pasive_so& s, fields_t& f) {
                                        f.i("unit", s.unit)
                                            .i("passive", s.passive)
                                            .b("first_flag", s.first_flag)
                                            .b("second_flag", s.second_flag);
                                    });
    add_suborder<ba::show_tp_t>(p, "show_tp_t", [](const ba::show_tp_t& s, fields_t& f) {
        f.i("unit", s.unit).i("tp", s.tp).i("tp_max", s.tp_max).b("show_change", s.show_change);
    });
}

// The view orders of the player's sight (markers, sight switch, scope).
void add_view_printers(printers_t& p) {
    namespace bv = tavrin::battle::act;
    // A set is walked in ascending order, so the text does not depend on the order in which the
    // units were added: 7 and then 3 gives "[3,7]".
    const auto marks = [](const std::set<std::int32_t>& units) {
        std::string s = "[";
        bool first = true;
        for (const std::int32_t unit : units) {
            s += (first ? "" : ",") + dump_int(unit);
            first = false;
        }
        return s + "]";
    };
    add_order<bv::marker_t>(p, "marker_t", [marks](const bv::marker_t& o, fields_t& f) {
        f.raw("units", marks(o.units));
    });
    add_order<bv::marker_blind_t>(
        p, "marker_blind_t",
        [](const bv::marker_blind_t& o, fields_t& f) { f.b("unlimited", o.unlimited); });
    add_order<bv::upd_marker_t>(p, "upd_marker_t", [](const bv::upd_marker_t& o, fields_t& f) {
        f.b("set_mode", o.set_mode).i("mode", o.mode).b("refresh_all", o.refresh_all);
    });
    add_suborder<bv::scope_so>(p, "scope_so", [](const bv::scope_so& s, fields_t& f) {
        f.i("unit", s.unit).handle("scope", s.scope).b("flag", s.flag);
    });
    add_suborder<bv::marker_so>(p, "marker_so", [marks](const bv::marker_so& s, fields_t& f) {
        f.raw("units", marks(s.units)).b("early", s.early);
    });
    add_suborder<bv::marker_blind_so>(
        p, "marker_blind_so",
        [](const bv::marker_blind_so& s, fields_t& f) { f.b("blind", s.blind); });
}

// The table of printers: every order and suborder class has one.
const printers_t& printers() {
    // Built by the lambda on the first call and constant from then on, so the reference returned
    // stays valid for the rest of the run. C++ makes the initialization of such a local happen
    // once, even with several threads. A new order or suborder class needs a row, here or in one
    // of the add functions called below; without it, its lines carry no fields and its name lands
    // in `missing`.
    static const printers_t table = [] {
        printers_t p;
        add_order<action_t>(p, "action_t",
                            [](const action_t& a, fields_t& f) { print_action(a, f); });
        add_order<turnend_t>(p, "turnend_t", [](const turnend_t& t, fields_t& f) {
            f.b("count_step", t.count_step).b("count_turn", t.count_turn);
        });
        // There are no fields to print, but the row is still needed: without it this order would
        // count as one without a printer.
        add_order<on_enemy_t>(p, "on_enemy_t", [](const on_enemy_t&, fields_t&) {});
        add_order<tavrin::battle::act::show_alert_t>(
            p, "show_alert_t",
            [](const tavrin::battle::act::show_alert_t& o, fields_t& f) { f.b("on", o.on); });
        add_order<tavrin::battle::act::show_anacoustic_t>(
            p, "show_anacoustic_t",
            [](const tavrin::battle::act::show_anacoustic_t& o, fields_t& f) { f.b("on", o.on); });
        add_view_printers(p);
        add_order<tavrin::battle::act::pop_item_t>(
            p, "pop_item_t", [](const tavrin::battle::act::pop_item_t& o, fields_t& f) {
                f.i("item", o.item_id).i("x0", o.x0).i("y0", o.y0).i("flag", o.flag);
            });

        // Each numbered form is a separate class to the lookup, so it is registered by itself. The
        // lambda passes the object on to print_show_hide, where the entry kind is worked out from
        // the base class.
        add_suborder<shows_so<3>>(p, "shows_so<3>",
                                  [](const shows_so<3>& s, fields_t& f) { print_show_hide(s, f); });
        add_suborder<hides_so<5>>(p, "hides_so<5>",
                                  [](const hides_so<5>& s, fields_t& f) { print_show_hide(s, f); });
        add_suborder<hides_so<7>>(p, "hides_so<7>",
                                  [](const hides_so<7>& s, fields_t& f) { print_show_hide(s, f); });
        // Only the numbers listed have a row. A discard with another number, such as 1, would be
        // dumped as having no printer until a line is added for it.
        add_discard<discard_object_t<0>>(p, "discard_object_t<0>");
        add_discard<discard_object_t<2>>(p, "discard_object_t<2>");
        add_discard<discard_object_t<3>>(p, "discard_object_t<3>");
        add_discard<discard_object_t<4>>(p, "discard_object_t<4>");
        add_discard<discard_object_t<6>>(p, "discard_object_t<6>");
        add_discard<discard_object_t<7>>(p, "discard_object_t<7>");
        add_discards<discard_objects_t<0>>(p, "discard_objects_t<0>");
        add_discards<discard_objects_t<4>>(p, "discard_objects_t<4>");
        add_log<0>(p, "show_log_t<0>");
        add_log<1>(p, "show_log_t<1>");
        add_log<2>(p, "show_log_t<2>");
        add_log<3>(p, "show_log_t<3>");
        add_log<4>(p, "show_log_t<4>");
        add_log<5>(p, "show_log_t<5>");
        add_log<6>(p, "show_log_t<6>");
        add_log<7>(p, "show_log_t<7>");
        add_log<8>(p, "show_log_t<8>");
        // The order of these calls has no effect on the dump, as each one fills in rows for other
        // classes. It would matter only if two of them registered the same class, when the later
        // one would win.
        add_presence_printers(p);
        add_move_printers(p);
        add_actor_suborder_printers(p);
        add_voice_printers(p);
        add_hud_printers(p);
        add_gauge_printers(p);
        add_status_printers(p);
        add_dead_printers(p);
        add_field_state_printers(p);
        add_defeat_printers(p);
        return p;
    }();
    return table;
}

// Adds exactly one line per suborder, in list order, even for an empty slot or a class without a
// row. The number of indented lines therefore equals the "suborders" count on the act's line. The
// two leading spaces are what marks a line as belonging to the act above it.
void dump_suborders(const action_t& act, order_dump_t& out) {
    for (const suborder_ptr& sub : act.suborders) {
        if (!sub) {
            out.lines.push_back("  null");
            continue;
        }
        // typeid applied to a reference to a polymorphic object names the object's real class.
        // Applied to the pointer itself it would name the pointer's type, and no row would be
        // found.
        const auto& suborder = *sub;
        const auto found = printers().suborders.find(typeid(suborder));
        if (found == printers().suborders.end()) {
            out.lines.push_back(std::string("  <no printer: ") + typeid(suborder).name() + ">");
            // The name goes in once per occurrence, so a class used three times without a printer
            // is listed three times. The spelling is the compiler's own, unlike the names in the
            // table.
            out.missing.push_back(typeid(suborder).name());
            continue;
        }
        std::string head = "  " + found->second.first;
        // The moment is shown for suborders built on timing_suborder_t<0>; for others the field is
        // absent, not "unset". It is part of the head, so it stands in front of the printer's own
        // fields.
        if (const auto* timed = dynamic_cast<const timing_suborder_t<0>*>(sub.get())) {
            head += " moment=" + dump_int(timed->moment);
        }
        fields_t f(head);
        found->second.second(*sub, f);
        out.lines.push_back(f.str());
    }
}

// The common path for a single act and for a list, which is why both give the same text for the
// same order. Writes the order's line first and, for an act, the suborder lines after it; that
// sequence is what ties the indented lines to their act.
void dump_one(const order_t& order, order_dump_t& out) {
    const auto found = printers().orders.find(typeid(order));
    if (found == printers().orders.end()) {
        out.lines.push_back(std::string("<no printer: ") + typeid(order).name() + ">");
        out.missing.push_back(typeid(order).name());
        // Leaves before the suborder step, so an order without a row gives a single line even if
        // it is a kind of act.
        return;
    }
    fields_t f(found->second.first + chaining(order));
    found->second.second(order, f);
    out.lines.push_back(f.str());
    if (const auto* act = dynamic_cast<const action_t*>(&order)) {
        dump_suborders(*act, out);
    }
}

}  // namespace order_dump_detail

// The lowest 32-bit integer, -2147483648, is the mark for a value that was not set, and gets a
// word so that it stands out. The cast yields that negative number, which is then widened for the
// comparison. So -2147483648 gives "unset", while -1 gives "-1" and an unsigned 2147483648,
// widened without a sign, stays a number.
std::string dump_int(std::int64_t value) {
    if (value == static_cast<std::int32_t>(0x80000000u)) {
        return "unset";
    }
    return std::to_string(value);
}

// Seventeen significant digits are enough to tell any two different doubles apart, so equal text
// means equal values and a tiny drift is not hidden. The price is that 0.1 prints as
// 0.10000000000000001. A negative zero prints as "-0" and so differs from "0".
std::string dump_double(double value) {
    // Caught first because printf may write a NaN in several ways, with a sign or extra text,
    // depending on the platform and on the value's bits.
    if (std::isnan(value)) {
        return "nan";
    }
    // The longest text this format gives is 24 characters, as in -1.7976931348623157e+308, so with
    // the closing zero it fits with room to spare.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Dumps the orders in list order. An empty slot keeps its place as an unindented "null", while an
// empty suborder slot is indented. Since an act adds lines for its suborders, a line's index is
// not the index of its order. An empty list gives an empty dump.
order_dump_t dump_orders(const tavrin::battle::act::order_list_t& orders) {
    order_dump_t out;
    for (const tavrin::battle::act::order_ptr& order : orders) {
        if (!order) {
            out.lines.push_back("null");
            continue;
        }
        order_dump_detail::dump_one(*order, out);
    }
    return out;
}

// For a test that has an act at hand without a list around it. The act is only borrowed, and the
// first line is the act itself, with its suborders following.
order_dump_t dump_act(const tavrin::battle::act::action_t& act) {
    order_dump_t out;
    order_dump_detail::dump_one(act, out);
    return out;
}

// Gives one line for the record and one indented line per entry, so three entries give four lines
// and a record without entries gives one. An empty result means there was no scatter record to
// print, which differs from a record with no entries.
std::vector<std::string> dump_scatter(const tavrin::battle::act::action_t& act) {
    using order_dump_detail::fields_t;
    std::vector<std::string> out;
    // The cast gives null both when the act has no scatter and when it holds some other kind of
    // record, so one check covers the two cases. The act keeps ownership; the pointer is used only
    // within this call.
    const auto* record =
        dynamic_cast<const tavrin::battle::act::scatter_record_t*>(act.scatter.get());
    if (record == nullptr) {
        return out;
    }
    // The chained calls all work on one temporary, which lives until the end of the statement.
    // str() returns a copy, so the line stored in `out` does not depend on it.
    out.push_back(fields_t("scatter")
                      .d("source_x", record->source_x)
                      .d("source_y", record->source_y)
                      .rect("rect", record->source_rect)
                      .str());
    for (const auto& e : record->entries) {
        out.push_back(fields_t("  entry")
                          .i("unit", e.unit)
                          .i("kind", e.kind)
                          .i("to_x", e.to_x)
                          .i("to_y", e.to_y)
                          .i("outcome", e.outcome)
                          .raw("text", fields_t::text(e.text))
                          .handle("hold", e.hold)
                          .str());
    }
    return out;
}

}  // namespace battle_kit
