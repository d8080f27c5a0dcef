// The kit's order dump of a hand-built act with every timed suborder
// family, checked line by line, and the failure for a class without a
// printer.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "act_snapshots_fixture.h"
#include "battle/presentation/act/small_orders.h"
#include "battle/presentation/act/timed_suborders.h"
#include "tools/battle_kit/state/order_dump.h"

namespace act_testing {
namespace act_snapshots_dump {

using strings = std::vector<std::string>;
using text_t = log_text_t;

using ActSnapshotsDump = ActSnapshotFixture;

// Builds one act by hand, gives it a subject and twenty timed suborders, puts it in a list with
// two other orders and a null, and compares the text from dump_orders with a literal copy, line by
// line. The act takes its serial from the fixture's kept values when it is built, and a log line
// does the same when it is pushed, so the moment the counter changes decides which number a line
// shows. The later tests feed the dump classes it cannot print, and check how single numbers are
// written.
TEST_F(ActSnapshotsDump, AHandBuiltActDumpsEveryFieldAndSuborderInOrder) {
    const auto user = Unit(1, 0, 1, 0, 0);
    const auto target = Unit(2, 0x02, 0, 3, 4);
    order_list_t orders;
    orders.push_back(std::make_shared<on_enemy_t>(2, 0));

    auto act = std::make_shared<action_t>(*user, skill_with(0x21000001), action_t::creation_t{});
    act->result_grade = 2;
    act->motion_id = 0x23000001;
    act->subjects.emplace_back(*target);
    // This reference points into the vector's storage, so no further subject may be appended while
    // it is in use: growth would leave it dangling.
    subject_t& s = act->subjects[0];
    s.to_cell = {4, 4, 5, 5};
    // The lowest 32-bit integer prints as "unset". The user keeps state 0, so both forms appear in
    // the act's line.
    s.state = static_cast<std::int32_t>(0x80000000u);
    // 0.1 has no exact binary form; the dump writes 17 significant digits, hence
    // 0.10000000000000001 in the expected text.
    s.result_offset = 0.1;
    // hp_change is empty until this call, which makes the record; without it the field would print
    // "hp=null", as it does for the user.
    add_hp_ex(s.hp_change, 30, 10, 50, -20.5, false, 7);
    s.direction_index = 6;
    s.result_grade = 2;
    // The subject owns this record. Its sides, state and cause are left alone and print as 0, and
    // its motion handle, never set, prints "gone".
    s.knockback = std::make_unique<crash_record_t>();
    s.knockback->unit = 3;
    s.knockback->record_id = 100;
    s.knockback->from = {5, 4, 6, 5};
    s.knockback->to = {6, 4, 7, 5};
    s.knockback->direction = 2;
    s.result_codes = {5, 9};
    s.died = true;
    s.after_direction = 3;
    s.shown_entry = {7, 8, true};

    // Entries hold weak handles, so the token has to stay in a local until the dump is taken; a
    // temporary would make the entry print "gone" instead of "live".
    auto token = std::make_shared<std::int32_t>(0);
    auto shows = std::make_unique<shows_so<3>>();
    shows->entries.emplace_back(2, token);
    shows->hold_out = true;
    act->suborders.push_back(std::move(shows));
    auto hides5 = std::make_unique<hides_so<5>>();
    // An empty handle prints "gone". The 0.5 between the unit number and the handle is this
    // entry's own fade.
    hides5->entries.emplace_back(2, 0.5, std::weak_ptr<std::int32_t>());
    hides5->mode = 2;
    act->suborders.push_back(std::move(hides5));
    // A suborder without entries still gets its line, with empty brackets.
    act->suborders.push_back(std::make_unique<hides_so<7>>());
    auto object = std::make_shared<int>(1);
    act->suborders.push_back(std::make_unique<discard_object_t<0>>(object));
    // A null object is kept as a suborder of its own and prints "object=null", so it still counts
    // towards the twenty.
    act->suborders.push_back(std::make_unique<discard_object_t<2>>(nullptr));
    act->suborders.push_back(std::make_unique<discard_object_t<3>>(object));
    act->suborders.push_back(std::make_unique<discard_object_t<4>>(object));
    act->suborders.push_back(std::make_unique<discard_object_t<6>>(object));
    act->suborders.push_back(std::make_unique<discard_object_t<7>>(object));
    // The null element stays in the list at its place: the line reads [live,null], not [live].
    act->suborders.push_back(std::make_unique<discard_objects_t<0>>(
        std::vector<std::shared_ptr<void>>{object, nullptr}));
    act->suborders.push_back(
        std::make_unique<discard_objects_t<4>>(std::vector<std::shared_ptr<void>>{}));
    act->add_show_log0(text_t(u"zero"));
    act->add_show_log1_moved(text_t(u"one"));
    // Built through the constructor to give it a flag, since the pushers pass none. The dump tells
    // whether a flag exists, not its value: this one is false and still prints "suppress=live".
    act->suborders.push_back(
        std::make_unique<show_log_t<2>>(text_t(u"two"), std::make_shared<bool>(false), &globals_));
    act->add_show_log3(text_t(u"three"));
    globals_.kept.act_serial = 42;  // the lines from here carry 42
    act->add_show_log4(text_t(u"four"));
    act->add_show_log5_moved(text_t(u"five"));
    act->add_show_log6_moved(text_t(u"six"));
    act->add_show_log7_moved(text_t(u"seven"));
    // An empty text does not drop the line; it prints as a pair of quotes with nothing between
    // them.
    act->add_show_log8(text_t(u""));
    orders.push_back(act);
    // A null order takes a line of its own, reading "null", so the orders after it keep their
    // places in the dump.
    orders.push_back(nullptr);
    orders.push_back(std::make_shared<turnend_t>(globals_, true, false));

    // Token and object are still held by locals here, which is why their handles read "live".
    const battle_kit::order_dump_t dump = battle_kit::dump_orders(orders);
    EXPECT_TRUE(dump.missing.empty());
    // The act: serial 41 taken at construction; no player (unset cell);
    // skill 0x21000001 = 553648129; the user's side word 0x100 = 256; motion
    // 0x23000001 = 587202561; camera 1 by default; aim = the user's cell.
    // The subject: a valet (sides 2) at (3, 4), state 0x80000000, HP record
    // {30, 10, 50, -20.5, not bounded, style 7}, blow 6, partner unit 3,
    // result codes 5 and 9, died, facing 3 after the act, shown {7, 8, 1}.
    const std::string user_text =
        "{id=1 rec=100 sides=256 silenced=0 hidden=0 fixing=0 commandable=0 free=0 "
        "cell=[0,0,1,1) to=[0,0,1,1) voices=[] spare=[] state=0 cause=0 offset=nan defeat=0 "
        "hp=null extra=0 carried=0 repeat=0}";
    // Fields not set above appear with their defaults, so a change to a default, to the field
    // order or to the set of printed fields shows up as a mismatch here.
    const std::string subject_text =
        "{id=2 rec=100 sides=2 silenced=0 hidden=0 fixing=0 commandable=0 free=0 "
        "cell=[3,4,4,5) to=[4,4,5,5) voices=[] spare=[] state=unset cause=0 "
        "offset=0.10000000000000001 defeat=0 hp={30,10,50,-20.5,0,7} extra=0 carried=0 "
        "repeat=0 blow=6 knockback={unit=3 rec=100 sides=0 from=[5,4,6,5) to=[6,4,7,5) dir=2 "
        "state=0 cause=0 motion=gone} pile=null reacted=0 extras=null r1=0 r2=0 r3=0 grade=2 "
        "supporter=0 supporter_unit=0 supporter_flag=0 codes=[5,9] reactions=[] died=1 "
        "endured=0 vital=null mp_change=0 fullness_change=0 reflected_back=0 instant_kill=0 "
        "sent_back=0 capture=0 after_cell=[unset,unset,unset,unset) after_dir=3 spared=0 "
        "shown={7,8,1}}";
    // One line per order, and one indented by two spaces per suborder under its act: 1 + 1 + 20 +
    // 1 + 1 = 24. The act's line also states "suborders=20", so a suborder added above needs both
    // a new line and a new count.
    const strings expected = {
        "on_enemy_t key=2 keys=[] A=0 B=1 mode=0",
        "action_t key=- keys=- A=- B=- mode=- act=41 system=set player=0 "
        "player_cell=[unset,unset,unset,unset) skill=553648129 value=0 options=0 user=" +
            user_text +
            " dir=0 creator_flag=0 passive_flag=0 passive_values=[] killer=null absorbed=0 "
            "subjects=[" +
            subject_text +
            "] movers=[] struck=0 supported=0 defeats=0 speaker=0 valets=[] others=[] warp=null "
            "motion=587202561 aim=[0,0,1,1) move_info=null scatter=null grade=2 flag=0 "
            "suborders=20 extra_hold=0 marked=0 preloads=null spare=0 camera=1 mark_at_user=0 "
            "popups=null effect_extras=[] motion_serial=0 result_display=0 side_flag=0 "
            "position_flag=0 position_byte=0 flagged_kind=0 reflection_logged=[] reflected=0 "
            "event_codes=[] appeared_kinds=null area_cells=0",
        "  shows_so<3> moment=3 entries=[{2 live}] hold_in=0 hold_out=1 mode=0",
        "  hides_so<5> moment=5 entries=[{2 0.5 gone}] hold_in=0 hold_out=0 mode=2",
        "  hides_so<7> moment=7 entries=[] hold_in=0 hold_out=0 mode=0",
        "  discard_object_t<0> moment=0 object=live",
        "  discard_object_t<2> moment=2 object=null",
        "  discard_object_t<3> moment=3 object=live",
        "  discard_object_t<4> moment=4 object=live",
        "  discard_object_t<6> moment=6 object=live",
        "  discard_object_t<7> moment=7 object=live",
        "  discard_objects_t<0> moment=0 objects=[live,null]",
        "  discard_objects_t<4> moment=4 objects=[]",
        "  show_log_t<0> moment=0 act=41 text=\"zero\" suppress=null log_owner=gone",
        "  show_log_t<1> moment=1 act=41 text=\"one\" suppress=null log_owner=gone",
        "  show_log_t<2> moment=2 act=41 text=\"two\" suppress=live log_owner=gone",
        "  show_log_t<3> moment=3 act=41 text=\"three\" suppress=null log_owner=gone",
        "  show_log_t<4> moment=4 act=42 text=\"four\" suppress=null log_owner=gone",
        "  show_log_t<5> moment=5 act=42 text=\"five\" suppress=null log_owner=gone",
        "  show_log_t<6> moment=6 act=42 text=\"six\" suppress=null log_owner=gone",
        "  show_log_t<7> moment=7 act=42 text=\"seven\" suppress=null log_owner=gone",
        "  show_log_t<8> moment=8 act=42 text=\"\" suppress=null log_owner=gone",
        "null",
        "turnend_t key=- keys=- A=- B=- mode=- count_step=1 count_turn=0",
    };
    // This has to stop the test on a mismatch, because the loop below indexes both lists with the
    // same k and would read past the end of the shorter one.
    ASSERT_EQ(dump.lines.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(dump.lines[k], expected[k]) << "line " << k;
}

// A suborder and an order of classes the dump has no printer for.
class unprinted_suborder_t : public timing_suborder_t<0> {
public:
    // The argument has no bearing on the test, which looks at class names and line starts.
    unprinted_suborder_t() : timing_suborder_t<0>(3) {}
    // Empty because the test dumps the suborder and never performs it.
    void body(interface_t&, const std::shared_ptr<tavrin::driver::has_push_t>&) override {}
};

// Derives straight from base_t, so it meets the dump at the level of orders, while the class above
// meets it inside an act.
class unprinted_order_t : public base_t {
public:
    void perform(stage_t&) override {}
};

// Entries in "missing" follow the walk through the list: the suborder comes first because its act
// is the first order, then the second order.
TEST_F(ActSnapshotsDump, AClassWithoutAPrinterIsNamed) {
    const auto user = Unit(1, 0, 1);
    auto act = std::make_shared<action_t>(*user, skill_with(1), action_t::creation_t{});
    act->suborders.push_back(std::make_unique<unprinted_suborder_t>());
    const order_list_t orders = {act, std::make_shared<unprinted_order_t>()};
    const battle_kit::order_dump_t dump = battle_kit::dump_orders(orders);
    ASSERT_EQ(dump.missing.size(), 2u);
    // A search rather than a comparison, so the reported name may carry other text around the
    // class name.
    EXPECT_NE(dump.missing[0].find("unprinted_suborder_t"), std::string::npos);
    EXPECT_NE(dump.missing[1].find("unprinted_order_t"), std::string::npos);
    // The act's own line plus one placeholder for each unknown class: a missing printer does not
    // remove a line or stop the dump.
    ASSERT_EQ(dump.lines.size(), 3u);
    // rfind with position 0 can match at the very start alone, so this is a prefix test. The two
    // spaces are the suborder indent, absent from the order's line below.
    EXPECT_EQ(dump.lines[1].rfind("  <no printer: ", 0), 0u);
    EXPECT_EQ(dump.lines[2].rfind("<no printer: ", 0), 0u);
}

// Covers the special forms: the lowest integer reads "unset" while an ordinary negative keeps its
// digits, a whole double loses its decimal point, and NaN is spelled out.
TEST(ActSnapshotsDumpValues, NumbersFollowTheDumpsForms) {
    EXPECT_EQ(battle_kit::dump_int(static_cast<std::int32_t>(0x80000000u)), "unset");
    EXPECT_EQ(battle_kit::dump_int(-5), "-5");
    EXPECT_EQ(battle_kit::dump_double(0.1), "0.10000000000000001");
    EXPECT_EQ(battle_kit::dump_double(2.0), "2");
    EXPECT_EQ(battle_kit::dump_double(std::nan("")), "nan");
}

}  // namespace act_snapshots_dump
}  // namespace act_testing
