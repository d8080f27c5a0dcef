#pragma once

// What the camp's shops pay and ask for items, and which storage extension
// they sell next.
//
// Battle configuration cells: 14 the buy factor of weapons and armour, 15
// that of every other item, 16 the factor applied once per append (each a
// real, default 1.0).

#include <cstdint>

#include "gamedata/state/item_entry.h"

namespace tavrin::data {

// The sell value of an item of `record` (null gives 0), with its entry when
// there is one:
// - kinds other than 6 to 11: 0;
// - kinds 6, 10, 11: a storage extension (use kind 7) the price of the next
//   extension (0 when none is left), any other item 10 x its price base;
// - kinds 7 to 9: 10 x the price base; for a weapon or armour entry with a
//   positive price base, plus the build-up cost of its level (when not 0)
//   truncated to tens, then times cell 16 to the power of its appends
//   counting the extra append, truncated.
// The price base is a signed 21-bit number, so a field of 0x1FFFFF is worth
// -10: callers never pay out a value of 0 or less.
std::int32_t item_sell_value(const info::unitinf_t* record, const item_t* entry);

// The sell value times cell 14 (kinds 7 and 8) or cell 15, truncated and at
// least 1; 0 when the sell value is 0 or less.
std::int32_t item_buy_price(const info::unitinf_t* record, const item_t* entry);

// The index of the next storage extension: the lowest clear bit among bits
// 12 to 30 of integer variable 17, less 12 (19 when all are set); -1 when the
// extension price table has no record of that index.
std::int32_t next_storage_extension();

}  // namespace tavrin::data
