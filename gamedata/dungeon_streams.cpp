/*
 * Draws random numbers from the dungeon record's generator words and reads and writes some of its
 * plain fields. Nothing is kept outside the record: a stream is just a reference to one word, so
 * two streams on the same generator continue one sequence, whichever draws first. The named
 * factories choose the word, and a draw stores the advanced state before it returns.
 */
#include "gamedata/dungeon_streams.h"

#include "gamedata/dungeon_record.h"
#include "gamedata/random_helpers.h"

namespace tavrin::data {

dungeon_stream_t::dungeon_stream_t(dungeon_state_t& dungeon, int n) : word_(dungeon.generator(n)) {}

bool dungeon_stream_t::chance(double p) {
    Xorshift::xorshift_t<32> generator(word_);
    // The qualification is needed: inside the class, plain chance would find this member and not
    // the free function.
    const bool result = tavrin::chance(generator, p);
    word_ = generator.state();
    return result;
}

double dungeon_stream_t::uniform_real() {
    Xorshift::xorshift_t<32> generator(word_);
    const double u = generator.uniform_real();
    word_ = generator.state();
    return u;
}

std::uint32_t dungeon_stream_t::uniform_below(std::uint32_t n) {
    Xorshift::xorshift_t<32> generator(word_);
    const std::uint32_t r = generator.uniform_below(n);
    word_ = generator.state();
    return r;
}

std::int32_t dungeon_stream_t::uniform_int(std::int32_t lo, std::int32_t hi) {
    // Returning before a generator is built leaves the word untouched, so a one-value range such
    // as 3 to 3 does not shift later draws.
    if (hi <= lo) {
        return lo;
    }
    Xorshift::xorshift_t<32> generator(word_);
    const std::int32_t drawn = tavrin::uniform_int(generator, lo, hi);
    word_ = generator.state();
    return drawn;
}

// The number ties the rule to one saved sequence; another number would change these draws and
// could also advance another rule's stream.
dungeon_stream_t duration_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 5);
}

dungeon_stream_t facing_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 6);
}

dungeon_stream_t use_roll_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 7);
}

dungeon_stream_t reflect_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 16);
}

dungeon_stream_t mutant_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 1);
}

dungeon_stream_t critical_stream(dungeon_state_t& dungeon) {
    return dungeon_stream_t(dungeon, 2);
}

// The field choice: the record's layout names no field; these are the
// per-floor byte and value (flag D, value K), the saved floor id (value J)
// and the scheduled turn (value C), all saved in the dungeon document.
void clear_floor_fields(dungeon_state_t& dungeon) {
    dungeon.flag_d = false;
    dungeon.value_k = 0;
}

void set_saved_floor_id(dungeon_state_t& dungeon, std::int32_t floor_id) {
    dungeon.value_j = floor_id;
}

std::int32_t saved_floor_id(const dungeon_state_t& dungeon) {
    return dungeon.value_j;
}

void set_scheduled_turn(dungeon_state_t& dungeon, std::int32_t turn) {
    dungeon.value_c = turn;
}

std::int32_t scheduled_turn(const dungeon_state_t& dungeon) {
    return dungeon.value_c;
}

// The granter pairs are values C/D (0x24000001) and E/F (0x24000007).
void set_hold_granter(dungeon_state_t& dungeon, granter_pair_t pair) {
    dungeon.value_c = pair.record_id;
    dungeon.value_d = pair.sides;
}

granter_pair_t hold_granter(const dungeon_state_t& dungeon) {
    return {dungeon.value_c, dungeon.value_d};
}

// This pair has fields of its own, so recording one giver leaves the other kind's giver as it was.
void set_hug_granter(dungeon_state_t& dungeon, granter_pair_t pair) {
    dungeon.value_e = pair.record_id;
    dungeon.value_f = pair.sides;
}

granter_pair_t hug_granter(const dungeon_state_t& dungeon) {
    return {dungeon.value_e, dungeon.value_f};
}

}  // namespace tavrin::data
