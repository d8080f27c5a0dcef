-- The stealth run's battle with a second, visible enemy and a player that
-- senses danger (tables: tests/battle/scripts/stealth_sense/data, written by
-- tests/battle/rules/logic/step/routines/stealth_run_test.cpp): record 10
-- carries a kind-152 row, so an enemy stepping into reach of the player
-- makes the player act at once with the row's skill, a party bonus that
-- needs a second entered player (record 20, who stays off the floor).
-- Record 500 is the stealthy enemy of stealth.lua (hidden enemies never
-- count for the sense); record 501, one cell, starts two cells north of
-- the player (unit cell (21, 13)). The player waits one turn.
print(KIT_EnterPlayer(20))
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(21, 15, 6))
print(BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir())
print(_BTL_AddAnyUnit(500, 24, 15, 6, 1, 0, 0, 0) ~= 0)
print(_BTL_AddAnyUnit(501, 19, 15, 2, 1, 0, 0, 0) ~= 0)
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
