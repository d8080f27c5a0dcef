// The order dump of the presence, move, actor, voice and effect classes:
// every class has a printer, and each field prints in its order.

#include <memory>
#include <string>
#include <vector>

#include "act_snapshots_fixture.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/move.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/voice_orders.h"
#include "tools/battle_kit/state/order_dump.h"

namespace act_testing {
namespace act_orders_dump {

using strings = std::vector<std::string>;

// Fills orders and suborders with telling field values, prints them through the kit's dump
// functions and compares the text line by line. The first test gathers orders in a list for
// dump_orders, the second hangs suborders on one act for dump_act, and both require an empty list
// of missing printers. Expected lines follow the order of the pushes, so an entry put in the
// middle needs its line at the same place. Fields that a test leaves alone are printed too, so
// these lines also pin the defaults.
class ActOrdersDump : public ActSnapshotFixture {};

TEST_F(ActOrdersDump, EveryOrderPrintsItsFieldsInOrder) {
    // Stays in scope until the dump is made, which is why the holders given this token print
    // "live".
    auto token = std::make_shared<std::int32_t>(0);
    order_list_t orders;
    orders.push_back(std::make_shared<discard_t>(1, 0, std::vector<std::shared_ptr<void>>{token}));
    // A null token is kept in the list and printed as "null" rather than dropped. The second
    // argument, 2, comes back as mode=2.
    orders.push_back(std::make_shared<waited_discard_t>(
        1, 2, std::vector<std::shared_ptr<void>>{token, nullptr}, 0.5));
    auto hide = std::make_shared<hide_t>(3, 0);
    hide->token = token;
    hide->level = 0.25;
    hide->unit = 3;
    hide->first_flag = true;
    orders.push_back(hide);
    // The token is left unset on purpose and prints as "gone". The values fade_mode=1 and
    // first_flag=1 in the expected line are defaults, as nothing here sets them.
    auto show = std::make_shared<show_t>(3, 0);
    show->unit = 3;
    orders.push_back(show);
    auto hides = std::make_shared<hides_t>(0, 0);
    // One live and one empty weak token, so that both forms of an entry are printed: {live 0.5 4}
    // and {gone 0 5}.
    hides->entries = {{token, 0.5, 4}, {std::weak_ptr<std::int32_t>(), 0.0, 5}};
    hides->flag = true;
    orders.push_back(hides);
    // 0.4 has no exact binary form, so it prints with 17 digits as 0.40000000000000002, while
    // exact values such as 0.25 stay short.
    orders.push_back(std::make_shared<del_unit_actor_t>(6, 0, 6, 0.4));
    const auto unit = Unit(7, 0, 1, 2, 3);
    // Only the unit and the appearance are passed; the order takes its cell from the unit, so the
    // 2 and 3 given above print as cell_x=2 cell_y=3.
    orders.push_back(std::make_shared<add_unit_actor_t>(7, 0, unit, 1));
    // Takes a key but no mode, and still prints mode=1, unlike the orders around it that are given
    // 0.
    auto imm = std::make_shared<imm_move_t>(8);
    imm->unit = 8;
    imm->cell_x = 1;
    imm->cell_y = 2;
    imm->direction = 3;
    orders.push_back(imm);
    auto hug = std::make_shared<end_hug_t>(9, 0, 9);
    hug->cell_x = 4;
    hug->direction = 7;
    orders.push_back(hug);
    // The single target 10 is printed twice, as target and as mirrored.
    auto mirror = std::make_shared<mirror_t>(10, 0, 10);
    mirror->rect = {1, 1, 3, 3};
    orders.push_back(mirror);
    // A move has none of the common key, A, B and mode values, so the dump writes "-" for each of
    // them. Its duration is left unset and prints as nan.
    auto move = std::make_shared<move_t>(&globals_);
    move->unit = 11;
    move->cell_x = 5;
    move->direction = 1;
    move->first_step = true;
    move->speed_mode = 2;
    orders.push_back(move);
    auto still = std::make_shared<still_t>();
    still->unit = 12;
    still->run_in_place = true;
    orders.push_back(still);
    auto speak = std::make_shared<speak_t>(13, 0);
    speak->voices = std::make_shared<const voice_lines_t>(voice_lines_t{{13, 0, 16}});
    orders.push_back(speak);
    auto se_speak = std::make_shared<se_speak_t>(13, 0, 13);
    se_speak->se_key = u"sc001";
    orders.push_back(se_speak);
    auto log = std::make_shared<log_t>(0, 0);
    // The serial is printed under another label, as act=41. The link is never set and therefore
    // prints as "gone".
    log->serial = 41;
    log->log_text = u"line";
    log->delay = 0.25;
    orders.push_back(log);
    auto singly = std::make_shared<singly_od>(14, 0);
    singly->singly_id = 80;
    singly->subject = {14, {0, 0, 1, 1}};
    singly->object = {14, {0, 0, 1, 1}};
    orders.push_back(singly);

    const battle_kit::order_dump_t dump = battle_kit::dump_orders(orders);
    // Checked apart from the lines, so that a class without a printer is reported as such and not
    // only as a text difference.
    EXPECT_TRUE(dump.missing.empty());
    const strings expected = {
        "discard_t key=1 keys=[] A=0 B=1 mode=0 tokens=[live]",
        "waited_discard_t key=1 keys=[] A=0 B=1 mode=2 tokens=[live,null] delay=0.5",
        "hide_t key=3 keys=[] A=0 B=1 mode=0 token=live level=0.25 unit=3 fade_mode=2 "
        "first_flag=1 second_flag=0",
        "show_t key=3 keys=[] A=0 B=1 mode=0 token=gone unit=3 fade_mode=1 first_flag=1 "
        "second_flag=0",
        "hides_t key=0 keys=[] A=0 B=1 mode=0 entries=[{live 0.5 4},{gone 0 5}] flag=1",
        "del_unit_actor_t key=6 keys=[] A=0 B=1 mode=0 target=6 fade_time=0.40000000000000002",
        "add_unit_actor_t key=7 keys=[] A=0 B=1 mode=0 unit=live cell_x=2 cell_y=3 direction=0 "
        "appearance=1",
        "imm_move_t key=8 keys=[] A=0 B=1 mode=1 unit=8 cell_x=1 cell_y=2 direction=3",
        "end_hug_t key=9 keys=[] A=0 B=1 mode=0 target=9 cell_x=4 cell_y=0 direction=7",
        "mirror_t key=10 keys=[] A=0 B=1 mode=0 target=10 mirrored=10 rect=[1,1,3,3)",
        "move_t key=- keys=- A=- B=- mode=- unit=11 cell_x=5 cell_y=0 direction=1 duration=nan "
        "first_step=1 second_step=0 block_fast_forward=0 speed_mode=2 regard_unit=0",
        "still_t key=- keys=- A=- B=- mode=- unit=12 direction=-1 run_in_place=1",
        "speak_t key=13 keys=[] A=0 B=1 mode=0 voices=[{13 0 16}]",
        "se_speak_t key=13 keys=[] A=0 B=1 mode=0 target=13 se_key=\"sc001\" voices=[]",
        "log_t key=0 keys=[] A=0 B=1 mode=0 act=41 text=\"line\" link=gone delay=0.25",
        "singly_od key=14 keys=[] A=0 B=1 mode=0 singly_id=80 subject={14 [0,0,1,1)} "
        "object={14 [0,0,1,1)} delay=0",
    };
    // Must stop the test on a mismatch, because the loop below indexes dump.lines by the expected
    // count and would read past the end of a shorter dump.
    ASSERT_EQ(dump.lines.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(dump.lines[k], expected[k]) << "line " << k;
}

TEST_F(ActOrdersDump, EverySuborderPrintsItsFieldsInOrder) {
    const auto user = Unit(1, 0, 1, 4, 5);
    // The suborders are hung on this act, which owns them; dump_act then prints them in the order
    // in which they were pushed.
    auto act = std::make_shared<action_t>(*user, skill_with(1), action_t::creation_t{});
    auto add = std::make_unique<add_actor_t>(user);
    add->serial = 1;
    add->max_hp = 30.0;
    add->hp = 20.0;
    add->conditions = {3};
    add->entry_mode = 4;
    // The act takes ownership and leaves the local pointer empty, so the fields have to be set
    // before the push. The same holds for each suborder below.
    act->suborders.push_back(std::move(add));
    auto ignite = std::make_unique<ignite_actor_t>();
    ignite->unit = 1;
    ignite->second_flag = true;
    act->suborders.push_back(std::move(ignite));
    auto dash = std::make_unique<dash_actor_t>();
    dash->unit = 1;
    dash->direction = 2;
    dash->cell = {6, 7};
    act->suborders.push_back(std::move(dash));
    auto erase = std::make_unique<erase_actors_t>();
    erase->units = {2, 3};
    erase->vanish_size = 2;
    act->suborders.push_back(std::move(erase));
    // The values sit in a nested record but are printed flat on one line. at_zero belongs to the
    // suborder itself and still appears between the record's footer_arg and rect.
    auto modify = std::make_unique<modify_actor_s>();
    modify->record.unit = 1;
    modify->record.shape = 140;
    modify->record.footer_text = u"x";
    modify->at_zero = true;
    act->suborders.push_back(std::move(modify));
    auto begin = std::make_unique<begin_hug_so>();
    begin->unit = 1;
    begin->partner = 2;
    act->suborders.push_back(std::move(begin));
    auto shake = std::make_unique<shake_so>();
    shake->strength = 1.5;
    shake->duration = 0.5;
    shake->lead = 0.5;
    act->suborders.push_back(std::move(shake));
    auto sound = std::make_unique<sound_so>();
    sound->se_key = u"sc113";
    sound->volume = 0.5f;
    sound->at_anchor = true;
    act->suborders.push_back(std::move(sound));
    // Subject and object are left alone, which pins how an empty one prints: {0 [0,0,0,0)}.
    auto flash = std::make_unique<flash_unit_so>();
    flash->singly_id = 9;
    flash->at_end = true;
    act->suborders.push_back(std::move(flash));

    const battle_kit::order_dump_t dump = battle_kit::dump_act(*act);
    EXPECT_TRUE(dump.missing.empty());
    const strings expected = {
        "  add_actor_t unit=live cell_x=4 cell_y=5 direction=0 serial=1 max_hp=30 hp=20 "
        "conditions=[3] auras=[] hidden=0 handle=null entry_mode=4 visibility=gone",
        "  ignite_actor_t unit=1 first_flag=0 second_flag=1",
        "  dash_actor_t unit=1 direction=2 cell=(6,7) keep_regard=0",
        "  erase_actors_t units=[2,3] held=null late=0 vanish_size=2",
        "  modify_actor_s unit=1 shape=140 category=0 size=1 opacity=1 shape_flag=0 marker=0 "
        "footer_text=\"x\" max_value=0 value=0 footer_arg=0 at_zero=1 rect=[0,0,0,0) guarded=0",
        "  begin_hug_so unit=1 partner=2 gentle=0",
        "  shake_so strength=1.5 duration=0.5 at_anchor=0 lead=0.5",
        "  sound_so se_key=\"sc113\" volume=0.5 at_anchor=1",
        "  flash_unit_so singly_id=9 subject={0 [0,0,0,0)} object={0 [0,0,0,0)} offset=0 "
        "at_end=1",
    };
    ASSERT_EQ(dump.lines.size(), expected.size() + 1) << "the act's own line first";
    // Expected line k is compared with dump line k + 1, which steps over the act's own line at
    // index 0.
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(dump.lines[k + 1], expected[k]) << "line " << k;
}

}  // namespace act_orders_dump
}  // namespace act_testing
