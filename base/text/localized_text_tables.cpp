/*
 * Builds the process-wide pairs of section name and built-in list from one constant table and
 * hands them out by reference. The first request creates a heap-allocated store with a pair for
 * every row, and later requests only index into it. The enum value is used directly as that index,
 * so the compile-time checks on row count and row order are what keep a request from reaching
 * another table's texts.
 */
#include <deque>
#include <iterator>

#include "base/text/builtin_texts.h"
#include "base/text/localized_text.h"
#include "base/text/localized_text_testing.h"

namespace {

struct TextTableDescriptor {
    TextTable table;
    const char* section;
    const BuiltinTextList* fallback;
};

// One row per TextTable value, in its order.
constexpr TextTableDescriptor kTextTables[] = {
    {TextTable::system, "system", &kSystemBuiltinTexts},
    {TextTable::config, "config", &kConfigBuiltinTexts},
    {TextTable::saveload, "saveload", &kSaveLoadBuiltinTexts},
    {TextTable::app, "app", &kAppBuiltinTexts},
    {TextTable::pad_dinput, "pad_dinput", &kPadDInputBuiltinTexts},
    {TextTable::pad_xinput, "pad_xinput", &kPadXInputBuiltinTexts},
};
static_assert(std::size(kTextTables) == kTextTableCount);

constexpr bool RowsFollowTheEnum() {
    for (int i = 0; i < kTextTableCount; ++i) {
        if (static_cast<int>(kTextTables[i].table) != i)
            return false;
    }
    return true;
}
static_assert(RowsFollowTheEnum());

// A deque, since pairs (with their locks) cannot move.
using PairStore = std::deque<TextTablePair>;

void Fill(PairStore& store) {
    for (const TextTableDescriptor& row : kTextTables)
        store.emplace_back(row.section, *row.fallback);
}

// Never destroyed: texts handed out stay valid while the process exits.
PairStore& Pairs() {
    static PairStore* store = [] {
        auto* s = new PairStore;
        Fill(*s);
        return s;
    }();
    return *store;
}

}  // namespace

TextTablePair& GetTextTablePair(TextTable table) {
    // There is no range check, so `table` must be one of the enum's values.
    return Pairs()[static_cast<std::size_t>(table)];
}

void ResetTextTablesForTesting() {
    PairStore& store = Pairs();
    // The pairs are replaced inside the same store, so the pointer kept by Pairs() stays good.
    store.clear();
    Fill(store);
}
