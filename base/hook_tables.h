#pragma once

// The hook-slot tables checked with the ports (base/ports.h): a part that
// owns a table of HookSlots (base/hooks.h) whose slots name their filling
// library adds the table here once, from its installation file. Start-up
// logs the empty slots in one line beside the absent ports, and the
// whole-program test (tests/app/ports_run.cmake) fails on an empty slot
// whose filler the program links, unless the slot is listed as not built
// yet. A slot filled twice is a wiring fault of the slot itself.
//
// User-interface thread only.

#include <functional>
#include <string>
#include <vector>

// One slot as a table shows it.
struct HookSlotView {
    const char* name = "";
    const char* filler = "";
    bool filled = false;
};

// Hands each slot of a table to the visitor, in the table's order.
using HookTableWalk = std::function<void(const std::function<void(const HookSlotView&)>&)>;

// Adds a table; the walk runs each time the tables are read, so it sees
// the slots as they are then.
void AddHookTable(HookTableWalk walk);

// The empty slots of every table, in the order added: "name (filler)".
std::vector<std::string> EmptyHookSlots();

// Logs "Hook slots empty: name (filler), ..." once; nothing when every slot
// is filled.
void LogEmptyHookSlots();

// Forgets every table (tests).
void ResetHookTablesForTesting();
