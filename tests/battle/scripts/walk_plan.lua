-- A walk plan carried out by the screen, on the first battle's floor (the
-- tables of tests/battle/scripts/walk_plan: the first battle's floor and
-- the player's walk skill 0x22001C10 of two cells). The player alone at
-- the room's centre facing east uses the walk: the act leaves a plan of
-- two steps, which the screen walks one step per screen step before it
-- takes the next command.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(2, 2, 2))
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
