-- A stealthy enemy beside the player, on the corridor battle's floor
-- (tables: tests/battle/scripts/stealth/data, written by
-- tests/battle/rules/logic/step/routines/stealth_run_test.cpp): record 500
-- carries passive kind 91, so it fades out while the player is near and
-- back in once the player has been away for more than a turn. The player
-- starts two cells inside the west edge of room 0 (unit cell (21, 15))
-- facing west, the enemy (2 x 2 cells, too wide for the doorway) three
-- cells east of it (unit cell (24, 15)). The player waits once, then walks
-- west through the doorway and along the corridor, away from the enemy.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(21, 15, 6))
print(BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir())
print(_BTL_AddAnyUnit(500, 24, 15, 6, 1, 0, 0, 0) ~= 0)
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
