#pragma once

// The order dump: a text form of an order list that the battle tests
// compare line by line with goldens worked out by hand.
//
// One line per order: "<class> key=K keys=[..] A=a B=b mode=m" (the
// toppable chaining fields: key, key list, chain in stage, wait in main,
// wait mode; "-" for an order that is not toppable), then the order's own
// fields in order as "name=value". An act's suborders follow it, one line
// each, indented by two spaces, in list order, "moment=" first.
//
// Values: integers in decimal, 0x80000000 as "unset"; doubles with
// "%.17g", NaN as "nan"; bools 0 or 1; rectangles "[x0,y0,x1,y1)"; texts in
// double quotes (UTF-8); handles "live", "null" or "gone"; the act serial
// as "act=".
//
// Every class registers a printer (order_dump.cpp keeps the table); an
// order or suborder of a class without one dumps as "<no printer: NAME>"
// and is named in `missing`, so a test fails on it.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/presentation/act/order.h"

namespace tavrin::battle::act {
class action_t;
class suborder_t;
}  // namespace tavrin::battle::act

namespace battle_kit {

struct order_dump_t {
    std::vector<std::string> lines;
    // The classes met without a printer.
    std::vector<std::string> missing;
};

order_dump_t dump_orders(const tavrin::battle::act::order_list_t& orders);
// The lines of one act (its own line and its suborders).
order_dump_t dump_act(const tavrin::battle::act::action_t& act);
// The act's scatter record: a "scatter" line with its source, then one
// "  entry" line per flight, in order; empty without a record.
std::vector<std::string> dump_scatter(const tavrin::battle::act::action_t& act);

// The text forms the printers share.
std::string dump_int(std::int64_t value);
std::string dump_double(double value);

}  // namespace battle_kit
